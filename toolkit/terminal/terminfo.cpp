// The terminal's strings: looked up in its terminfo entry, and built
// once for each parameter value and colour.
#include "toolkit/terminal/terminfo.h"

#include <ncursesw/term.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace ecran_terminal {

// Turns the terminal's entry into strings ready to send. prend_chaines fills ch, choisit_palette
// derives the palette and its flags from it, and prepare_chaines builds the colour strings and
// empties the caches, whose builders read ch at first use. They must run in that order, after
// setupterm, and a later change to ch or the flags shows only once prepare_chaines has run again,
// as in passe_en_256_direct.
chaines ch{};
palette palette_active = palette::monochrome;
bool par_setf = false;
bool sgr_256_direct = false;

cache_chaines<colonnes_max> cuf_, cub_, hpa_, ech_, rep_;
cache_chaines<lignes_max> vpa_;
cache_chaines<8> cuf1_, cub1_, cuu1_, cud1_;
// One place per slot, the newcomer replacing the other: (0, 0) and (35, 31) share slot 0, as 31 ×
// 131 + 35 = 4096.
std::array<place_cup, 4096> cup_{};
std::array<chaine_sgr, 256> avant_plan_{}, arriere_plan_{};
chaine_sgr gras_{}, inverse_{};

namespace {

// Empty beyond 8 repeats, the largest index of the caches it fills.
std::string repete(const char* s, int n) {
    std::string r;
    if (s == nullptr || n > 8) return r;
    for (int i = 0; i < n; ++i) ajoute_a(r, s);
    return r;
}

// The repeat string for n of a character, without the character: when it
// is the character followed by a part of its own, as on xterm. Empty
// otherwise, and rep is not used.
std::string suffixe_rep(int n) {
    // Built for two characters to see what depends on them: if n = 5 gives "A\033[4b" and
    // "B\033[4b", the result is "\033[4b".
    if (ch.rep == nullptr || n < 2) return {};
    std::string a = avec(ch.rep, 'A', n), b = avec(ch.rep, 'B', n);
    if (a.size() < 2 || a[0] != 'A' || b.size() != a.size() || b[0] != 'B' || a.compare(1, a.npos, b, 1) != 0)
        return {};
    return a.substr(1);
}

chaine_sgr sgr(std::string s) {
    chaine_sgr r{std::move(s), false};
    const std::string& t = r.s;
    bool forme = t.size() > 3 && t[0] == '\033' && t[1] == '[' && t.back() == 'm';
    // Only digits and semicolons may stand between "\033[" and "m", so params() can be joined with
    // others: "\033[38;5;12m" gives "38;5;12". The size test refuses "\033[m", which has none.
    for (size_t i = 2; forme && i + 1 < t.size(); ++i) forme = (t[i] >= '0' && t[i] <= '9') || t[i] == ';';
    r.csi_m = forme;
    return r;
}

}  // namespace

const char* cap(const char* nom) {
    const char* s = tigetstr(nom);
    // tigetstr returns -1 for a name that is no string capability; with that and the empty string
    // folded into nullptr, callers need one test.
    return s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0' ? nullptr : s;
}

std::string avec(const char* s, int a) {
    std::string r;
    // Copied at once, as the next tiparm may reuse its buffer.
    if (s) ajoute_a(r, tiparm(s, a));
    return r;
}

std::string avec(const char* s, int a, int b) {
    std::string r;
    if (s) ajoute_a(r, tiparm(s, a, b));
    return r;
}

void prepare_chaines() {
    cuf_.construit = [](int n) { return avec(ch.cuf, n); };
    cub_.construit = [](int n) { return avec(ch.cub, n); };
    hpa_.construit = [](int n) { return avec(ch.hpa, n); };
    vpa_.construit = [](int n) { return avec(ch.vpa, n); };
    ech_.construit = [](int n) { return avec(ch.ech, n); };
    rep_.construit = suffixe_rep;
    cuf1_.construit = [](int n) { return repete(ch.cuf1, n); };
    cub1_.construit = [](int n) { return repete(ch.cub1, n); };
    cuu1_.construit = [](int n) { return repete(ch.cuu1, n); };
    cud1_.construit = [](int n) { return repete(ch.cud1, n); };
    for (auto* c : {&cuf_, &cub_, &hpa_, &ech_, &rep_}) c->oublie();
    vpa_.oublie();
    for (auto* c : {&cuf1_, &cub1_, &cuu1_, &cud1_}) c->oublie();
    // Back to (-1, -1), which matches no cell, so cup() builds each string anew.
    for (auto& p : cup_) p = place_cup{};
    std::string vide;
    for (int i = 0; i < 256; ++i) {
        if (sgr_256_direct) {
            avant_plan_[static_cast<size_t>(i)] = sgr("\033[38;5;" + std::to_string(i) + "m");
            arriere_plan_[static_cast<size_t>(i)] = sgr("\033[48;5;" + std::to_string(i) + "m");
            continue;
        }
        avant_plan_[static_cast<size_t>(i)] = sgr(avec(par_setf ? ch.setf : ch.setaf, i));
        arriere_plan_[static_cast<size_t>(i)] = sgr(avec(par_setf ? ch.setb : ch.setab, i));
    }
    std::string g, v;
    ajoute_a(g, ch.bold);
    ajoute_a(v, ch.rev);
    gras_ = sgr(g);
    inverse_ = sgr(v);
}

void choisit_palette() {
    const int couleurs = tigetnum("colors");
    par_setf = false;
    sgr_256_direct = false;
    // Richest first: 88 colours fall to ansi16. A missing count is negative and ends in
    // monochrome.
    if (ch.setaf && ch.setab && couleurs >= 256)
        palette_active = palette::xterm256;
    else if (ch.setaf && ch.setab && couleurs >= 16)
        palette_active = palette::ansi16;
    else if (ch.setaf && ch.setab && couleurs >= 8)
        palette_active = palette::ansi8;
    else if (ch.setf && ch.setb && couleurs >= 8) {
        palette_active = palette::ansi8;  // setf numbers colours in CGA order
        par_setf = true;
    } else
        palette_active = palette::monochrome;
}

bool moins_de_256_couleurs() {
    const int couleurs = tigetnum("colors");
    if (ch.setaf == nullptr || ch.setab == nullptr || couleurs < 8 || couleurs >= 256) return false;
    const char* t = std::getenv("TERM");
    // Compared by prefix, so "screen-256color" is excluded too.
    return t != nullptr && std::strncmp(t, "linux", 5) != 0 && std::strncmp(t, "screen", 6) != 0;
}

void passe_en_256_direct() {
    palette_active = palette::xterm256;
    par_setf = false;
    // Set before prepare_chaines, which reads it; choisit_palette would clear it.
    sgr_256_direct = true;
    prepare_chaines();
}

void prend_chaines() {
    // Filled by position: the order must stay that of the struct's members, as two swapped strings
    // would still compile. The pointers belong to the entry loaded by setupterm and end with
    // del_curterm.
    ch = chaines{cap("cup"),   cap("hpa"),   cap("vpa"),   cap("cuf"),   cap("cuf1"),  cap("cub"),
                 cap("cub1"),  cap("cuu1"),  cap("cud1"),  cap("cr"),    cap("home"),  cap("sgr0"),
                 cap("op"),    cap("setaf"), cap("setab"), cap("setf"),  cap("setb"),  cap("bold"),
                 cap("rev"),   cap("civis"), cap("cnorm"), cap("cvvis"), cap("smcup"), cap("rmcup"),
                 cap("rmkx"),  cap("clear"), cap("bel"),   cap("flash"), cap("rmam"),  cap("smam"),
                 cap("smir"),  cap("rmir"),  cap("ich"),   cap("ich1"),  cap("ech"),   cap("el"),
                 cap("rep"),   cap("Ss"),    cap("Se"),    tigetflag("am") > 0, tigetflag("msgr") > 0,
                 tigetflag("bce") > 0};
}

}  // namespace ecran_terminal
