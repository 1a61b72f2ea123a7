// The framebuffer as a sixel image (DEC's pixel protocol, xterm -ti vt340,
// mlterm, foot, WezTerm…), encoded by libsixel with the 16 colours as its
// palette.
#pragma once

#include <cstdint>
#include <string>

// pixels: colours 0–15, row by row, already at the size to show. Appends
// the whole DCS sequence to sortie; graphique_ok, or graphique_sans_memoire
// when libsixel could not get its memory.
int encode_sixel(uint8_t* pixels, int largeur, int hauteur, std::string& sortie);
