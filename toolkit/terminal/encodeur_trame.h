// The terminal's screen, written with the strings of its terminfo entry:
// cells of CP437 characters with PC attributes, the cursor, and one
// refresh sending what changed. Kept apart from toolkit/ecran/console.h,
// as term.h defines macros (lines, columns…) that other code would trip
// over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecran_terminal {

// Reads the terminfo entry of TERM for standard output and takes the
// terminal over (alternate screen, cleared); false if TERM is unknown or
// cannot place the cursor. Terminal modes (raw input) are the caller's.
bool ouvre();
// Gives it back: colours reset, cursor shown, alternate screen left.
void ferme();
// After the program was stopped and the terminal given back meanwhile:
// takes it over again, everything to be sent again.
void reprend();

// Whether the terminal is to be asked how many colours it has (its entry
// gives fewer than 256); then, when it says 256, the colours nearest the
// PC's among them, sent as SGR 38;5 and 48;5. Before the first frame.
bool couleurs_a_demander();
void prend_256_couleurs();

// The largest size drawn: past it, a terminal's cells are left alone
// (a size of 65535 × 65535 is a terminal's error, not a screen).
inline constexpr int lignes_max = 500, colonnes_max = 1000;

int lignes();
int colonnes();
// After a size change: the new size (bounded), and everything to be sent again.
void redimensionne(int lignes, int colonnes);
void efface();

// Cell (x, y), 0-based terminal coordinates; attr as on a PC (bits 0–3
// foreground, 4–6 background).
void cellule(int x, int y, uint8_t car, uint8_t attr);
// n cells from (x, y) on, as (character, attribute) byte pairs.
void cellules(int x, int y, const uint8_t* car_attr, int n);
// A blank cell in colour fond (0–15), for the border around the screen.
void fond(int x, int y, int fond);
// Text in the terminal's own colours, cut at the right edge.
void texte(int x, int y, const wchar_t* t);
// A cell of any one-column character (a braille pattern), attr as for cellule.
void cellule_unicode(int x, int y, char32_t g, uint8_t attr);
// Sends what changed, then the bytes of a picture (sixel, kitty) with the
// cursor at cell (x, y). The cells keep what they were told to show: only
// efface makes the terminal forget the picture.
void image(int x, int y, const char* octets, std::size_t n);

// 0 hidden, 1 block, 2 normal.
void forme_curseur(int forme);
void place_curseur(int x, int y);
void rafraichit();
void sonne();

// The strings that give the terminal back (sgr0, cnorm, rmcup), without
// padding, for a signal handler to write as they are. Returns the length.
std::size_t sequence_restauration(char* dest, std::size_t taille);

}  // namespace ecran_terminal
