// Placeholder until the ncurses backend lands.
#include "terminal.h"
#include "console.h"
int lance_dans_terminal(void (*programme)()) {
    try { programme(); } catch (const programme_termine& f) { return f.statut; }
    return 0;
}
