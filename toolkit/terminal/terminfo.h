// The terminal's strings from its terminfo entry, looked up once, and
// those of each parameter value built once: what the frame encoder
// (encodeur_trame.cpp) chooses among by their length. Without term.h,
// whose macros other code would trip over. Internal to toolkit/terminal.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/terminal/encodeur_trame.h"

namespace ecran_terminal {

// CGA colours as xterm-256 indices of the nearest fixed RGB values, so that
// no palette theme changes them; and as ANSI numbers for 16-colour
// terminals (ANSI swaps blue with red and cyan with brown).
constexpr std::array<short, 16> couleurs_xterm256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                                     240, 63, 83, 87, 203, 207, 227, 231};
constexpr std::array<short, 16> couleurs_ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class palette { monochrome, ansi8, ansi16, xterm256 };

// The terminal's strings, looked up once; nullptr when it lacks one.
struct chaines {
    const char *cup, *hpa, *vpa, *cuf, *cuf1, *cub, *cub1, *cuu1, *cud1, *cr, *home;
    const char *sgr0, *op, *setaf, *setab, *setf, *setb, *bold, *rev;
    const char *civis, *cnorm, *cvvis, *smcup, *rmcup, *rmkx, *clear, *bel, *flash;
    const char *rmam, *smam, *smir, *rmir, *ich, *ich1;
    const char *ech, *el, *rep, *Ss, *Se;
    bool am, msgr, bce;
};

// A string of the entry; nullptr when it lacks it.
const char* cap(const char* nom);

extern chaines ch;
extern palette palette_active;
extern bool par_setf;  // colours through setf/setb (CGA order) rather than setaf/setab
// The terminal said it has 256 colours where its entry has fewer: they
// go out as SGR 38;5;n and 48;5;n, which the entry's setaf cannot say.
extern bool sgr_256_direct;

// Appends s without its padding ($<…>): delays that no terminal of today,
// nor a pseudo-terminal, needs.
inline void ajoute_a(std::string& dest, const char* s) {
    if (s == nullptr) return;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* f = std::strchr(p, '>')) {
                p = f;
                continue;
            }
        }
        dest += *p;
    }
}

// s with its parameters, without padding; empty when s is nullptr.
std::string avec(const char* s, int a);
std::string avec(const char* s, int a, int b);

// The strings of one parameter, built once for each value: a move is a
// look-up, not a tiparm. Empty when the terminal lacks the string.
template <int N>
struct cache_chaines {
    std::array<std::string, N + 1> v;
    std::array<bool, N + 1> fait{};
    std::string (*construit)(int) = nullptr;
    void oublie() { fait.fill(false); }
    const std::string& operator()(int n) {
        const auto i = static_cast<size_t>(n < 0 ? 0 : n > N ? N : n);
        if (!fait[i]) {
            v[i] = construit(static_cast<int>(i));
            fait[i] = true;
        }
        return v[i];
    }
};

extern cache_chaines<colonnes_max> cuf_, cub_, hpa_, ech_, rep_;
extern cache_chaines<lignes_max> vpa_;
extern cache_chaines<8> cuf1_, cub1_, cuu1_, cud1_;

// cup of the last places asked for.
struct place_cup {
    int x = -1, y = -1;
    std::string s;
};
extern std::array<place_cup, 4096> cup_;

inline const std::string& cup(int x, int y) {
    place_cup& p = cup_[static_cast<size_t>((y * 131 + x) & 4095)];
    if (p.x != x || p.y != y) {
        p.s = avec(ch.cup, y, x);
        p.x = x;
        p.y = y;
    }
    return p.s;
}

// Colour strings, and their parameters when they have the form CSI … m,
// which lets several go out as one SGR.
struct chaine_sgr {
    std::string s;
    bool csi_m = false;
    std::string_view params() const { return std::string_view(s).substr(2, s.size() - 3); }
};
extern std::array<chaine_sgr, 256> avant_plan_, arriere_plan_;
extern chaine_sgr gras_, inverse_;

// The strings of TERM's entry (setupterm done), then the palette they
// allow, then the strings of every parameter value and colour.
void prend_chaines();
void choisit_palette();
void prepare_chaines();
// Whether the entry sets colours in fewer than 256 on a terminal that
// reads a DCS string as one (the Linux console would print it, GNU screen
// hand it on raw): the terminal is then asked how many it has.
bool moins_de_256_couleurs();
// It has 256: the xterm-256 palette, by SGR 38;5 and 48;5.
void passe_en_256_direct();

}  // namespace ecran_terminal
