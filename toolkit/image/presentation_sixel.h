// The framebuffer as a sixel image (DEC's pixel protocol, xterm -ti vt340,
// mlterm, foot, WezTerm…), encoded by libsixel with the 16 colours as its
// palette.
#pragma once

#include <cstdint>
#include <string>

// The largest sixel picture sent at once: xterm's own largest by default
// (its maxGraphicSize resource), past which it shows nothing of the
// picture. A larger one goes in several.
inline constexpr int largeur_sixel_max = 1000, hauteur_sixel_max = 1000;

// pixels: colours 0–15, row by row, already at the size to show. Appends
// the whole DCS sequence to sortie; graphique_ok, or graphique_sans_memoire
// when libsixel could not get its memory.
int encode_sixel(uint8_t* pixels, int largeur, int hauteur, std::string& sortie);
