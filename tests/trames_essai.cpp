// vorande02's menu in the terminal, for tests/e2e/trames_pty.py: after each
// wait it writes the console as the terminal should show it to the file
// named by its argument (overwritten at offset 0): per cell the glyph's
// code point (4 bytes, little-endian) and the attribute, then the cursor
// column, line, shape and the border colour.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "grille/grille.h"
#include "toolkit/ecran/console.h"
#include "toolkit/ecran/cp437.h"
#include "toolkit/terminal/terminal.h"
#include "toolkit/terminal/terminal_io.h"

namespace {

int fichier = -1;

void ecrit_console() {
    std::array<unsigned char, largeur_ecran * hauteur_ecran * 5 + 4> o{};
    size_t n = 0;
    for (const cellule& c : console.cellules) {
        const auto g = static_cast<uint32_t>(cp437::glyphes[c.car]);
        for (int i = 0; i < 4; ++i) o[n++] = static_cast<unsigned char>(g >> (8 * i));
        o[n++] = c.attr;
    }
    o[n++] = static_cast<unsigned char>(console.curx);
    o[n++] = static_cast<unsigned char>(console.cury);
    o[n++] = static_cast<unsigned char>(console.forme_curseur);
    o[n++] = static_cast<unsigned char>(console.bordure);
    [[maybe_unused]] const ssize_t e = pwrite(fichier, o.data(), n, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    fichier = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fichier < 0) return 2;
    terminal_io::apres_presentation = ecrit_console;
    return lance_dans_terminal(menu_principal);
}
