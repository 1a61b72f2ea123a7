#include "terminal_ecran.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "cp437.h"

namespace ecran_terminal {

namespace {

// CGA colours as xterm-256 indices of the nearest fixed RGB values, so that
// no palette theme changes them; and as ANSI numbers for 16-colour
// terminals (ANSI swaps blue with red and cyan with brown).
constexpr std::array<short, 16> couleurs_xterm256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                                     240, 63, 83, 87, 203, 207, 227, 231};
constexpr std::array<short, 16> couleurs_ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class palette { monochrome, ansi8, ansi16, xterm256 };

SCREEN* ecran = nullptr;
palette palette_active = palette::monochrome;
bool paire_manquante = false;  // 64-pair terminals: brown on brown has none
std::array<wchar_t, 256> glyphes{};

// Colour pair (and extra attributes) for foreground 0–15 on background
// 0–15; 0 when the terminal has no pair for it. Pairs 1–128 are the 16
// foregrounds on the 8 backgrounds, 129–136 the bright border colours.
short paire(int fg, int bg, attr_t& a) {
    switch (palette_active) {
        case palette::monochrome:
            if (fg >= 8) a |= A_BOLD;
            if ((bg & 7) != 0) a |= A_REVERSE;
            return 0;
        case palette::ansi8: {
            if (fg >= 8) a |= A_BOLD;
            // Numbered so that the combination a 64-pair terminal lacks is
            // brown on brown.
            const int k = ((bg & 7) * 8 + (fg & 7) + 10) % 64;
            return static_cast<short>(paire_manquante ? k : k + 1);
        }
        default:
            if (bg >= 8) return static_cast<short>(1 + 16 * 8 + (bg - 8));
            return static_cast<short>(1 + bg * 16 + fg);
    }
}

void prepare_couleurs() {
    if (!has_colors() || start_color() == ERR) return;
    // Every cell has a pair of its own, so pair 0 may be the terminal's
    // default colours: ncurses goes back to pair 0 after each refresh, and
    // this makes that orig_pair and sgr0 instead of those and setaf, setab.
    use_default_colors();
    constexpr int paires_utiles = 16 * 8 + 8;
    if (COLORS >= 256 && COLOR_PAIRS > paires_utiles)
        palette_active = palette::xterm256;
    else if (COLORS >= 16 && COLOR_PAIRS > paires_utiles)
        palette_active = palette::ansi16;
    else if (COLORS >= 8)
        palette_active = palette::ansi8;
    else
        return;
    attr_t a = 0;
    if (palette_active == palette::ansi8) {
        paire_manquante = COLOR_PAIRS <= 64;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (const short p = paire(fg, bg, a))
                    init_pair(p, couleurs_ansi[static_cast<size_t>(fg)], couleurs_ansi[static_cast<size_t>(bg)]);
        return;
    }
    const auto& table = palette_active == palette::xterm256 ? couleurs_xterm256 : couleurs_ansi;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
            init_pair(paire(fg, bg, a), table[static_cast<size_t>(fg)], table[static_cast<size_t>(bg)]);
    for (int bg = 8; bg < 16; ++bg)
        init_pair(paire(0, bg, a), table[0], table[static_cast<size_t>(bg)]);
}

void pose(int x, int y, wchar_t g, attr_t a, short p) {
    const wchar_t texte_cellule[2] = {g, L'\0'};
    cchar_t cc;
    setcchar(&cc, texte_cellule, a, p, nullptr);
    mvadd_wch(y, x, &cc);
}

}  // namespace

bool ouvre() {
    ecran = newterm(nullptr, stdout, stdin);
    if (!ecran) return false;
    set_term(ecran);
    raw();  // every key, Ctrl-C and Ctrl-Z included, goes to the program
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);  // never put off showing the screen because keys wait
    prepare_couleurs();
    for (size_t i = 0; i < glyphes.size(); ++i) {
        const auto g = static_cast<wchar_t>(cp437::glyphes[i]);
        glyphes[i] = wcwidth(g) == 1 ? g : L'?';
    }
    return true;
}

void ferme() {
    if (!ecran) return;
    endwin();
    delscreen(ecran);
    ecran = nullptr;
}

int lignes() { return LINES; }
int colonnes() { return COLS; }

void redimensionne(int l, int c) {
    if (l != LINES || c != COLS) resizeterm(l, c);
    efface();
}

// The terminal may have moved or dropped cells: the next refresh clears it
// and sends everything.
void efface() { clear(); }

void cellule(int x, int y, uint8_t car, uint8_t attr) {
    attr_t a = A_NORMAL;
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    if (const short p = paire(fg, bg, a); p != 0 || palette_active != palette::ansi8)
        pose(x, y, glyphes[car], a, p);
    else
        pose(x, y, L' ', a, paire(0, bg, a));  // no pair: the background alone
}

void fond(int x, int y, int f) {
    attr_t a = A_NORMAL;
    const short p = paire(0, f & 0x0F, a);
    pose(x, y, L' ', a, p);
}

void texte(int x, int y, const wchar_t* t) {
    if (y < 0 || y >= LINES || x < 0 || x >= COLS) return;
    attrset(A_NORMAL);
    mvaddnwstr(y, x, t, COLS - x);
}

void forme_curseur(int forme) {
    curs_set(forme == 0 ? 0 : forme == 1 ? 2 : 1);
    // Hidden: no cursor movement is sent to put it back after drawing.
    leaveok(stdscr, forme == 0 ? TRUE : FALSE);
}

void place_curseur(int x, int y) { move(y, x); }

void rafraichit() { refresh(); }

void sonne() { beep(); }

std::size_t sequence_restauration(char* dest, std::size_t taille) {
    std::size_t n = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
        const char* s = tigetstr(const_cast<char*>(cap));
        if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
        for (const char* p = s; *p && n < taille; ++p) {
            if (p[0] == '$' && p[1] == '<') {  // padding: a delay, not bytes
                if (const char* f = std::strchr(p, '>')) {
                    p = f;
                    continue;
                }
            }
            dest[n++] = *p;
        }
    }
    return n;
}

}  // namespace ecran_terminal
