// The graphics framebuffer on the user's terminal: which presentation it
// can show (asked once per initgraph, best first: sixel, the kitty
// protocol, braille text), and the picture sent in place of the 80×25
// screen. terminal.cpp calls these from its backend.
#pragma once

#include "toolkit/terminal/reponses_terminal.h"

namespace terminal_graphique {

// Asks the terminal and chooses, then sizes the screen to draw on for the
// terminal's cells and the 80×25 area, whose top line is oy on a terminal
// of lignes × colonnes cells; graphique_ok, or why graphics cannot start.
int demarre(int oy, int lignes, int colonnes);
// Shows the framebuffer in the 80×25 area whose top-left cell is (ox, oy)
// on a terminal of lignes × colonnes cells; again only when the drawing
// or the layout changed, or when tout (the terminal was cleared).
void presente(int ox, int oy, int lignes, int colonnes, bool tout);
// No picture left; the text screen is to be sent again whole.
void arrete();

}  // namespace terminal_graphique
