// A field that echoes what is typed, for bench_terminal_pty.py: each key
// changes one cell and moves the visible cursor by one, the commonest
// update of the editors. Escape ends it.
#include "toolkit/console.h"
#include "toolkit/terminal.h"
#include "toolkit/touches.h"

namespace {

void champ_echo() {
    textbackground(bleu);
    clrscr();
    textbackground(gris_clair);
    textcolor(noir);
    window(10, 10, 69, 10);
    clrscr();
    _setcursortype(2);
    for (;;) {
        const auto touche = static_cast<uint16_t>(bioskey(0));
        if (touche == touche_escape) fin_programme(1);
        const auto c = static_cast<char>(touche & 0xFF);
        if (static_cast<unsigned char>(c) >= 0x20) cprintf("%c", c);
    }
}

}  // namespace

int main() { return lance_dans_terminal(champ_echo); }
