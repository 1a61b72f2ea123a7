// The progress bar on standard error, for a long run on a terminal:
// "[####....] 12/40 fichiers", redrawn in place.
#pragma once

// The bar appears from this many files, and only on a terminal.
inline constexpr int fichiers_pour_barre = 10;

// Whether this run draws it: set once, before the files.
extern bool barre_active;

// `faits` of `total` done ("fichiers", or what `quoi` names); one write
// per step of the bar.
void dessine_barre(int faits, int total, const char* quoi = "fichiers");
// One file's randomisations, when the files have no bar: the bar goes
// once they are done.
void barre_randomisations(int faites, int total);
// Before anything else goes to the terminal, the bar's line is wiped.
void efface_barre();
// The finished bar stays on its line.
void termine_barre();
