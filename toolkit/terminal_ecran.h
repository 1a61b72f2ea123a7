// The terminal's screen through ncursesw: cells of CP437 characters with
// PC attributes, the cursor, and one refresh sending what changed. Kept
// apart from console.h, whose conio names (getch…) curses.h also declares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecran_terminal {

// Starts ncurses on standard input and output; false if TERM is unknown.
bool ouvre();
// Leaves it: normal mode, cursor shown, colours reset, alternate screen left.
void ferme();

int lignes();
int colonnes();
// After a size change: the new size, and everything to be sent again.
void redimensionne(int lignes, int colonnes);
void efface();

// Cell (x, y), 0-based terminal coordinates; attr as on a PC (bits 0–3
// foreground, 4–6 background).
void cellule(int x, int y, uint8_t car, uint8_t attr);
// A blank cell in colour fond (0–15), for the border around the screen.
void fond(int x, int y, int fond);
// Text in the terminal's own colours, cut at the right edge.
void texte(int x, int y, const wchar_t* t);

// 0 hidden, 1 block, 2 normal.
void forme_curseur(int forme);
void place_curseur(int x, int y);
void rafraichit();
void sonne();

// The strings that give the terminal back (sgr0, cnorm, rmcup), without
// padding, for a signal handler to write as they are. Returns the length.
std::size_t sequence_restauration(char* dest, std::size_t taille);

}  // namespace ecran_terminal
