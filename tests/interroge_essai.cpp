// Run by tests/e2e/interroge_pty.py in a pseudo-terminal: asks the terminal
// questions while keys are typed around the answers, then reads the keys
// until 'z' and writes the answers and the keys to the file named by its
// first argument, one per line. With "morcele" second, other questions,
// whose answers come byte by byte, some after their question's time.
#include <cstdio>
#include <string>
#include <string_view>

#include "toolkit/ecran/console.h"
#include "toolkit/terminal/terminal.h"
#include "toolkit/terminal/terminal_io.h"

namespace {

const char* chemin_rapport = nullptr;

bool fin_attributs(std::string_view r) {
    const auto debut = r.find("\x1b[?");
    return debut != std::string_view::npos && r.find('c', debut) != std::string_view::npos;
}
bool fin_chaine(std::string_view r) { return r.find("\x1b\\") != std::string_view::npos; }

// Bytes as Python writes them: printable ASCII, others as \xNN.
std::string lisible(std::string_view s) {
    std::string r;
    char b[8];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            r += static_cast<char>(c);
        } else {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            r += b;
        }
    }
    return r;
}

bool morcele = false;

void programme() {
    std::string rapport;
    if (morcele) {
        rapport += lisible(terminal_io::interroge("\x1b[c", 10000, fin_attributs)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 10000, fin_chaine)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1bP+q636f6c6f7273\x1b\\\x1b[14t\x1b[c", 10000, fin_attributs)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b[>c\x1b[c", 100, fin_attributs)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b[c", 10000, fin_attributs)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b[c", 100, fin_attributs)) + "\n";
    } else {
        rapport += lisible(terminal_io::interroge("\x1b[c", 10000, fin_attributs)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 10000, fin_chaine)) + "\n";
        rapport += lisible(terminal_io::interroge("\x1b]11;?\x1b\\", 10000, fin_chaine)) + "\n";
    }
    char b[8];
    for (;;) {
        const int t = bioskey(0);
        std::snprintf(b, sizeof b, "%04X ", t);
        rapport += b;
        if ((t & 0xFF) == 'z') break;
    }
    rapport += "\n";
    if (FILE* f = std::fopen(chemin_rapport, "w")) {
        std::fputs(rapport.c_str(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return 2;
    chemin_rapport = argv[1];
    morcele = argc == 3 && std::string_view(argv[2]) == "morcele";
    return lance_dans_terminal(programme);
}
