// The terminal's screen, written by this file with the strings of the
// terminfo database (ncursesw's terminfo layer only: curses' refresh costs
// a colour reset at the end of every frame, which the spinner cannot pay).
//
// Two copies of the terminal's cells: what it shows and what the next
// rafraichit is to show. A refresh sends the changed cells in row-major
// order, moving the cursor only when it is not already in place and
// setting colours only when they differ from the terminal's current ones,
// which are kept from one frame to the next. Everything goes out in one
// write.
#include "terminal_ecran.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <ncursesw/term.h>

#include "cp437.h"
#include "terminal_io.h"

namespace ecran_terminal {

namespace {

// CGA colours as xterm-256 indices of the nearest fixed RGB values, so that
// no palette theme changes them; and as ANSI numbers for 16-colour
// terminals (ANSI swaps blue with red and cyan with brown).
constexpr std::array<short, 16> couleurs_xterm256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                                     240, 63, 83, 87, 203, 207, 227, 231};
constexpr std::array<short, 16> couleurs_ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class palette { monochrome, ansi8, ansi16, xterm256 };

constexpr wchar_t inconnu = static_cast<wchar_t>(0xFFFFFFFF);  // a cell whose content is not known

// A terminal cell: glyph, and CGA colours 0–15, or −1 for the terminal's own.
struct case_terminal {
    wchar_t g = L' ';
    int8_t pp = -1, ap = -1;
    bool operator==(const case_terminal&) const = default;
};

// What the terminal is told for some colours: colour numbers (−1: its
// own colours) and attributes.
struct rendu {
    short pp = -1, ap = -1;
    bool gras = false, inverse = false;
    bool operator==(const rendu&) const = default;
};

// The terminal's strings, looked up once; nullptr when it lacks one.
struct chaines {
    const char *cup, *hpa, *vpa, *cuf, *cuf1, *cub, *cub1, *cuu1, *cud1, *cr, *home;
    const char *sgr0, *op, *setaf, *setab, *setf, *setb, *bold, *rev;
    const char *civis, *cnorm, *cvvis, *smcup, *rmcup, *rmkx, *clear, *bel, *flash;
    const char *rmam, *smam, *smir, *rmir, *ich, *ich1;
    bool am, msgr;
};

bool ouvert = false;
chaines ch{};
palette palette_active = palette::monochrome;
bool par_setf = false;  // colours through setf/setb (CGA order) rather than setaf/setab
std::array<wchar_t, 256> glyphes{};

int lignes_ = 0, colonnes_ = 0;
std::vector<case_terminal> montre_, voulu_;
rendu etat_{};
bool etat_connu_ = false;
int cx_ = -1, cy_ = -1;  // cursor; −1: unknown
int forme_montree_ = -1, forme_voulue_ = 2;
int curx_ = 0, cury_ = 0;
bool vierge_ = false;  // cleared, and nothing sent since
std::string sortie_;

const char* cap(const char* nom) {
    const char* s = tigetstr(nom);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0' ? nullptr : s;
}

// Appends s without its padding ($<…>): delays that no terminal of today,
// nor a pseudo-terminal, needs.
void ajoute_a(std::string& dest, const char* s) {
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

void ajoute(const char* s) { ajoute_a(sortie_, s); }

std::string avec(const char* s, int a) {
    std::string r;
    if (s) ajoute_a(r, tiparm(s, a));
    return r;
}

std::string avec(const char* s, int a, int b) {
    std::string r;
    if (s) ajoute_a(r, tiparm(s, a, b));
    return r;
}

void ajoute_utf8(std::string& dest, wchar_t w) {
    char octets[4];
    dest.append(octets, static_cast<std::size_t>(cp437::encode_utf8(static_cast<char32_t>(w), octets)));
}

// A failure means the terminal is gone; the input side notices.
void envoie() {
    terminal_io::ecrit_tout(STDOUT_FILENO, sortie_.data(), sortie_.size());
    sortie_.clear();
}

rendu rendu_de(const case_terminal& c) {
    rendu r;
    if (c.pp < 0) return r;
    const int fg = c.pp, bg = c.ap;
    switch (palette_active) {
        case palette::monochrome:
            r.gras = fg >= 8;
            r.inverse = (bg & 7) != 0;
            break;
        case palette::ansi8:
            r.gras = fg >= 8;
            r.pp = par_setf ? static_cast<short>(fg & 7) : couleurs_ansi[static_cast<size_t>(fg & 7)];
            r.ap = par_setf ? static_cast<short>(bg & 7) : couleurs_ansi[static_cast<size_t>(bg & 7)];
            break;
        case palette::ansi16:
            r.pp = couleurs_ansi[static_cast<size_t>(fg)];
            r.ap = couleurs_ansi[static_cast<size_t>(bg)];
            break;
        case palette::xterm256:
            r.pp = couleurs_xterm256[static_cast<size_t>(fg)];
            r.ap = couleurs_xterm256[static_cast<size_t>(bg)];
            break;
    }
    return r;
}

// A blank shows neither foreground nor boldness (unless reversed): it
// takes those the terminal has on, which spares their sequences.
rendu pour(const rendu& r, bool blanc) {
    rendu v = r;
    if (blanc && !r.inverse && etat_connu_) {
        v.gras = etat_.gras;
        if (r.pp >= 0 && etat_.pp >= 0) v.pp = etat_.pp;
    }
    return v;
}

bool convient(const rendu& r, bool blanc) { return etat_connu_ && pour(r, blanc) == etat_; }

void passe_en(const rendu& voulu, bool blanc) {
    const rendu r = pour(voulu, blanc);
    if (etat_connu_ && r == etat_) return;
    // Attributes only go off all together, with sgr0; op as well where
    // sgr0 might leave colours on.
    if (!etat_connu_ || (etat_.gras && !r.gras) || (etat_.inverse && !r.inverse) ||
        (r.pp < 0 && etat_.pp >= 0) || (r.ap < 0 && etat_.ap >= 0)) {
        const bool couleurs = !etat_connu_ || etat_.pp >= 0 || etat_.ap >= 0;
        ajoute(ch.sgr0);
        if (couleurs && (r.pp < 0 || r.ap < 0)) ajoute(ch.op);
        etat_ = rendu{};
        etat_connu_ = true;
    }
    if (r.gras && !etat_.gras) ajoute(ch.bold);
    if (r.inverse && !etat_.inverse) ajoute(ch.rev);
    if (r.pp != etat_.pp) sortie_ += avec(par_setf ? ch.setf : ch.setaf, r.pp);
    if (r.ap != etat_.ap) sortie_ += avec(par_setf ? ch.setb : ch.setab, r.ap);
    etat_ = r;
}

// The cursor to (x, y), by the shortest of the terminal's moves.
void va(int x, int y) {
    if (cx_ == x && cy_ == y) return;
    if (!ch.msgr && etat_connu_ && !(etat_ == rendu{})) {  // moving in colour would smear it
        ajoute(ch.sgr0);
        ajoute(ch.op);
        etat_ = rendu{};
    }
    std::string mieux = avec(ch.cup, y, x);
    auto essaie = [&](std::string s) {
        if (!s.empty() && s.size() < mieux.size()) mieux = std::move(s);
    };
    auto repete = [](const char* s, int n) {
        std::string r;
        if (s == nullptr || n > 8) return r;
        for (int i = 0; i < n; ++i) ajoute_a(r, s);
        return r;
    };
    const bool cud1_sur = ch.cud1 && std::strcmp(ch.cud1, "\n") != 0;  // a bare LF may come out as CR LF
    if (x == 0 && y == 0 && ch.home) essaie(ch.home);
    if (cx_ >= 0 && cy_ >= 0) {
        if (cy_ == y) {
            if (x > cx_) {
                const int n = x - cx_;
                essaie(repete(ch.cuf1, n));
                essaie(avec(ch.cuf, n));
                // Writing again what the cells in between show.
                std::string r;
                bool possible = true;
                for (int i = cx_; i < x && possible && r.size() < mieux.size(); ++i) {
                    const case_terminal& c = montre_[static_cast<size_t>(y * colonnes_ + i)];
                    possible = c.g != inconnu && convient(rendu_de(c), c.g == L' ');
                    ajoute_utf8(r, c.g);
                }
                if (possible) essaie(r);
            } else {
                essaie(repete(ch.cub1, cx_ - x));
                essaie(avec(ch.cub, cx_ - x));
            }
            if (x == 0 && ch.cr) essaie(ch.cr);
            essaie(avec(ch.hpa, x));
        } else if (cx_ == x) {
            if (y < cy_) essaie(repete(ch.cuu1, cy_ - y));
            if (y > cy_ && cud1_sur) essaie(repete(ch.cud1, y - cy_));
            essaie(avec(ch.vpa, y));
        }
        if (x == 0 && y == cy_ + 1 && ch.cr && ch.cud1) essaie(std::string(ch.cr) + ch.cud1);
    }
    sortie_ += mieux;
    cx_ = x;
    cy_ = y;
}

// The cursor after a glyph written at (x, y): past the last column it is
// unknown, as terminals differ there (auto margins, pending wrap).
void avance(int x) { cx_ = x + 1 < colonnes_ ? x + 1 : -1; }

void pose(int x, int y, const case_terminal& c) {
    va(x, y);
    passe_en(rendu_de(c), c.g == L' ');
    ajoute_utf8(sortie_, c.g);
    montre_[static_cast<size_t>(y * colonnes_ + x)] = c;
    avance(x);
    vierge_ = false;
}

// The bottom-right cell on a terminal with auto margins: writing there
// would scroll the screen on some. With rmam/smam, margins go off for that
// one glyph; otherwise it is written one cell to its left and pushed into
// place by inserting its neighbour (smir/rmir, ich or ich1); without any of
// these it is left out, xenl or not, as xenl does not say the same thing
// on every terminal.
void pose_coin(int x, int y) {
    const auto i = static_cast<size_t>(y * colonnes_ + x);
    const case_terminal& c = voulu_[i];
    if (ch.rmam && ch.smam) {
        va(x, y);
        passe_en(rendu_de(c), c.g == L' ');
        ajoute(ch.rmam);
        ajoute_utf8(sortie_, c.g);
        ajoute(ch.smam);
        montre_[i] = c;
        cx_ = cy_ = -1;
        vierge_ = false;
        return;
    }
    const bool insertion = (ch.smir && ch.rmir) || ch.ich || ch.ich1;
    if (!insertion || x < 1) return;
    const case_terminal& voisin = voulu_[i - 1];
    pose(x - 1, y, c);
    va(x - 1, y);
    passe_en(rendu_de(voisin), voisin.g == L' ');
    // In insert mode ich1 is not sent as well: on most terminals it would
    // insert a blank of its own.
    if (ch.smir && ch.rmir) {
        ajoute(ch.smir);
        ajoute_utf8(sortie_, voisin.g);
        ajoute(ch.rmir);
    } else {
        if (ch.ich)
            sortie_ += avec(ch.ich, 1);
        else
            ajoute(ch.ich1);
        ajoute_utf8(sortie_, voisin.g);
    }
    montre_[i - 1] = voisin;
    montre_[i] = c;
    cx_ = cy_ = -1;
}

void choisit_palette() {
    const int couleurs = tigetnum("colors");
    par_setf = false;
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

void prend_chaines() {
    ch = chaines{cap("cup"),   cap("hpa"),   cap("vpa"),   cap("cuf"),   cap("cuf1"),  cap("cub"),
                 cap("cub1"),  cap("cuu1"),  cap("cud1"),  cap("cr"),    cap("home"),  cap("sgr0"),
                 cap("op"),    cap("setaf"), cap("setab"), cap("setf"),  cap("setb"),  cap("bold"),
                 cap("rev"),   cap("civis"), cap("cnorm"), cap("cvvis"), cap("smcup"), cap("rmcup"),
                 cap("rmkx"),  cap("clear"), cap("bel"),   cap("flash"), cap("rmam"),  cap("smam"),
                 cap("smir"),  cap("rmir"),  cap("ich"),   cap("ich1"),  tigetflag("am") > 0,
                 tigetflag("msgr") > 0};
}

void taille_modele(int l, int c) {
    lignes_ = l < 1 ? 1 : l > lignes_max ? lignes_max : l;
    colonnes_ = c < 1 ? 1 : c > colonnes_max ? colonnes_max : c;
    const auto n = static_cast<size_t>(lignes_) * static_cast<size_t>(colonnes_);
    montre_.assign(n, case_terminal{});
    voulu_.assign(n, case_terminal{});
}

}  // namespace

bool ouvre() {
    int erreur = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &erreur) != 0) return false;  // OK is curses.h's
    prend_chaines();
    if (ch.cup == nullptr) {  // no way to place anything
        del_curterm(cur_term);
        return false;
    }
    choisit_palette();
    for (size_t i = 0; i < glyphes.size(); ++i) {
        const auto g = static_cast<wchar_t>(cp437::glyphes[i]);
        glyphes[i] = wcwidth(g) == 1 ? g : L'?';
    }
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        taille_modele(ws.ws_row, ws.ws_col);
    else
        taille_modele(tigetnum("lines") > 0 ? tigetnum("lines") : 25, tigetnum("cols") > 0 ? tigetnum("cols") : 80);
    ouvert = true;
    reprend();
    return true;
}

void reprend() {
    vierge_ = false;
    ajoute(ch.smcup);
    ajoute(ch.rmkx);  // cursor keys in their normal mode, as the key decoder expects
    forme_montree_ = -1;
    efface();
    envoie();
}

void ferme() {
    if (!ouvert) return;
    va(0, lignes_ - 1);  // for terminals without an alternate screen, the prompt below the last screen
    char s[256];
    sortie_.append(s, sequence_restauration(s, sizeof s));
    envoie();
    del_curterm(cur_term);
    ouvert = false;
}

int lignes() { return lignes_; }
int colonnes() { return colonnes_; }

void redimensionne(int l, int c) {
    if (l != lignes_ || c != colonnes_) {
        taille_modele(l, c);
        vierge_ = false;
    }
    efface();
}

// The terminal may have moved or dropped cells: cleared in its own colours,
// and all is sent again. Without clear, every cell counts as unknown.
void efface() {
    for (auto& c : voulu_) c = case_terminal{};
    if (vierge_) return;
    vierge_ = ch.clear != nullptr;
    ajoute(ch.sgr0);
    ajoute(ch.op);
    etat_ = rendu{};
    etat_connu_ = true;
    ajoute(ch.clear);
    cx_ = cy_ = -1;
    for (auto& c : montre_) c = ch.clear ? case_terminal{} : case_terminal{inconnu, -1, -1};
}

void cellule(int x, int y, uint8_t car, uint8_t attr) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    voulu_[static_cast<size_t>(y * colonnes_ + x)] = {glyphes[car], static_cast<int8_t>(attr & 0x0F),
                                                       static_cast<int8_t>((attr >> 4) & 0x07)};
}

void fond(int x, int y, int f) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    voulu_[static_cast<size_t>(y * colonnes_ + x)] = {L' ', 0, static_cast<int8_t>(f & 0x0F)};
}

void texte(int x, int y, const wchar_t* t) {
    if (y < 0 || y >= lignes_ || x < 0) return;
    for (; *t && x < colonnes_; ++t, ++x)
        voulu_[static_cast<size_t>(y * colonnes_ + x)] = {wcwidth(*t) == 1 ? *t : L'?', -1, -1};
}

void cellule_unicode(int x, int y, char32_t g, uint8_t attr) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    const auto w = static_cast<wchar_t>(g);
    voulu_[static_cast<size_t>(y * colonnes_ + x)] = {wcwidth(w) == 1 ? w : L'?', static_cast<int8_t>(attr & 0x0F),
                                                       static_cast<int8_t>((attr >> 4) & 0x07)};
}

void image(int x, int y, const char* octets, std::size_t n) {
    rafraichit();
    va(x, y);
    sortie_.append(octets, n);
    cx_ = cy_ = -1;  // where the picture leaves the cursor differs from one terminal to the next
    vierge_ = false;
    envoie();
}

void forme_curseur(int forme) { forme_voulue_ = forme; }

void place_curseur(int x, int y) {
    curx_ = x < 0 ? 0 : x >= colonnes_ ? colonnes_ - 1 : x;
    cury_ = y < 0 ? 0 : y >= lignes_ ? lignes_ - 1 : y;
}

void rafraichit() {
    const bool change_forme = forme_voulue_ != forme_montree_;
    if (change_forme && forme_voulue_ == 0) ajoute(ch.civis);  // before drawing, so that it does not flicker
    for (int y = 0; y < lignes_; ++y)
        for (int x = 0; x < colonnes_; ++x) {
            const auto i = static_cast<size_t>(y * colonnes_ + x);
            if (voulu_[i] == montre_[i]) continue;
            if (ch.am && y == lignes_ - 1 && x == colonnes_ - 1)
                pose_coin(x, y);
            else
                pose(x, y, voulu_[i]);
        }
    if (forme_voulue_ != 0) {
        va(curx_, cury_);
        if (change_forme) {
            ajoute(ch.cnorm);
            if (forme_voulue_ == 1) ajoute(ch.cvvis);
        }
    }
    forme_montree_ = forme_voulue_;
    envoie();
}

void sonne() {
    ajoute(ch.bel ? ch.bel : ch.flash);
    envoie();
}

std::size_t sequence_restauration(char* dest, std::size_t taille) {
    std::string s;
    for (const char* c : {"sgr0", "cnorm", "rmcup"}) ajoute_a(s, cap(c));
    const std::size_t n = s.size() < taille ? s.size() : taille;
    std::memcpy(dest, s.data(), n);
    return n;
}

}  // namespace ecran_terminal
