// The terminal's screen, written by this file with the strings of the
// terminfo database (ncursesw's terminfo layer only: curses' refresh costs
// a colour reset at the end of every frame, which the spinner cannot pay),
// which terminfo.cpp looks up and builds.
//
// Two copies of the terminal's cells: what it shows and what the next
// rafraichit is to show. A refresh sends the changed cells in row-major
// order, moving the cursor only when it is not already in place and
// setting colours only when they differ from the terminal's current ones,
// which are kept from one frame to the next. Everything goes out in one
// write.
#include "toolkit/terminal/encodeur_trame.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include <ncursesw/term.h>

#include "toolkit/ecran/cp437.h"
#include "toolkit/terminal/terminal_io.h"
#include "toolkit/terminal/terminfo.h"

namespace ecran_terminal {

namespace {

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

bool ouvert = false;
std::array<wchar_t, 256> glyphes{};

int lignes_ = 0, colonnes_ = 0;
std::vector<case_terminal> montre_, voulu_, essai_;
std::vector<uint8_t> ligne_changee_;  // rows of voulu_ written since the last refresh
bool voulu_change_ = false;
bool a_effacer_ = false;  // cells unknown: the next frame starts with a clear
rendu etat_{};
bool etat_connu_ = false;
int cx_ = -1, cy_ = -1;  // cursor; −1: unknown
int forme_montree_ = -1, forme_voulue_ = 2;
int curx_ = 0, cury_ = 0;
std::string sortie_;

void ajoute(const char* s) { ajoute_a(sortie_, s); }

void ajoute_utf8(std::string& dest, wchar_t w) {
    char octets[4];
    dest.append(octets, static_cast<std::size_t>(cp437::encode_utf8(static_cast<char32_t>(w), octets)));
}

int longueur_utf8(wchar_t w) {
    char octets[4];
    return cp437::encode_utf8(static_cast<char32_t>(w), octets);
}

// A failure means the terminal is gone; the input side notices.
void envoie() {
    terminal_io::ecrit_tout(STDOUT_FILENO, sortie_.data(), sortie_.size());
    sortie_.clear();
}

rendu calcule_rendu(const case_terminal& c) {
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

// The same, looked up: colours −1 or CGA 0–15 on 0–7 (0–15 for the border).
std::array<std::array<rendu, 17>, 17> rendus_{};

void prepare_rendus() {
    for (int pp = -1; pp < 16; ++pp)
        for (int ap = pp < 0 ? -1 : 0; ap < 16; ++ap)  // a cell has both colours or neither
            rendus_[static_cast<size_t>(pp + 1)][static_cast<size_t>(ap + 1)] =
                calcule_rendu({L' ', static_cast<int8_t>(pp), static_cast<int8_t>(ap)});
}

rendu rendu_de(const case_terminal& c) { return rendus_[static_cast<size_t>(c.pp + 1)][static_cast<size_t>(c.ap + 1)]; }

// What a blank shows: neither its foreground nor boldness, unless reversed.
rendu vu_d_un_blanc(rendu r) {
    if (!r.inverse) {
        r.gras = false;
        if (r.pp >= 0) r.pp = 0;
    }
    return r;
}

// Whether a terminal cell showing a looks the same as one showing b.
bool pareil(const case_terminal& a, const case_terminal& b) {
    if (a.g != b.g) return false;
    if (a.pp == b.pp && a.ap == b.ap) return true;
    return a.g == L' ' && vu_d_un_blanc(rendu_de(a)) == vu_d_un_blanc(rendu_de(b));
}

// Whether erasing (clear, el, ech) in these colours leaves blanks of them:
// the terminal's own colours always; others only where erased cells take
// the current background (bce), and never reversed.
bool effacable(const rendu& r) { return r == rendu{} || (ch.bce && !r.inverse && r.ap >= 0); }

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
    // What changes, as one SGR where every part has the form CSI … m.
    std::array<const chaine_sgr*, 4> parts{};
    size_t n = 0;
    if (r.gras && !etat_.gras) parts[n++] = &gras_;
    if (r.inverse && !etat_.inverse) parts[n++] = &inverse_;
    if (r.pp != etat_.pp && r.pp >= 0) parts[n++] = &avant_plan_[static_cast<size_t>(r.pp)];
    if (r.ap != etat_.ap && r.ap >= 0) parts[n++] = &arriere_plan_[static_cast<size_t>(r.ap)];
    bool ensemble = n > 1;
    for (size_t i = 0; i < n && ensemble; ++i) ensemble = parts[i]->csi_m;
    if (ensemble) {
        sortie_ += "\033[";
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) sortie_ += ';';
            sortie_ += parts[i]->params();
        }
        sortie_ += 'm';
    } else {
        for (size_t i = 0; i < n; ++i) sortie_ += parts[i]->s;
    }
    etat_ = r;
}

// The cheapest horizontal move on the row from a to b, in bytes.
size_t cout_horizontal(int a, int b, int y) {
    if (a == b) return 0;
    size_t c = cup(b, y).size();
    auto essaie = [&](const std::string& s) {
        if (!s.empty() && s.size() < c) c = s.size();
    };
    if (b > a) {
        essaie(cuf_(b - a));
        if (b - a <= 8) essaie(cuf1_(b - a));
    }
    essaie(hpa_(b));
    return c;
}

// The cursor to (x, y), by the shortest of the terminal's moves.
void va(int x, int y, const std::vector<case_terminal>& vu) {
    if (cx_ == x && cy_ == y) return;
    if (!ch.msgr && etat_connu_ && !(etat_ == rendu{})) {  // moving in colour would smear it
        ajoute(ch.sgr0);
        ajoute(ch.op);
        etat_ = rendu{};
    }
    const std::string* mieux = &cup(x, y);
    auto essaie = [&](const std::string& s) {
        if (!s.empty() && s.size() < mieux->size()) mieux = &s;
    };
    const bool cud1_sur = ch.cud1 && std::strcmp(ch.cud1, "\n") != 0;  // a bare LF may come out as CR LF
    static const std::string home = [] {
        std::string h;
        ajoute_a(h, ch.home);
        return h;
    }();
    static const std::string cr_cud1 = [] {
        std::string h;
        if (ch.cr && ch.cud1) {
            ajoute_a(h, ch.cr);
            ajoute_a(h, ch.cud1);
        }
        return h;
    }();
    static const std::string cr = [] {
        std::string h;
        ajoute_a(h, ch.cr);
        return h;
    }();
    if (x == 0 && y == 0) essaie(home);
    // Writing again what the cells in between show.
    char reecrit[32];
    size_t n_reecrit = 0;
    std::string reecrit_s;
    if (cx_ >= 0 && cy_ >= 0) {
        if (cy_ == y) {
            if (x > cx_) {
                const int n = x - cx_;
                if (n <= 8) essaie(cuf1_(n));
                essaie(cuf_(n));
                bool possible = true;
                for (int i = cx_; i < x && possible; ++i) {
                    const case_terminal& c = vu[static_cast<size_t>(y * colonnes_ + i)];
                    possible = c.g != inconnu && convient(rendu_de(c), c.g == L' ');
                    char o[4];
                    const auto l = static_cast<size_t>(cp437::encode_utf8(static_cast<char32_t>(c.g), o));
                    if (n_reecrit + l >= mieux->size() || n_reecrit + l > sizeof reecrit) possible = false;
                    if (possible) {
                        std::memcpy(reecrit + n_reecrit, o, l);
                        n_reecrit += l;
                    }
                }
                if (possible) {
                    reecrit_s.assign(reecrit, n_reecrit);
                    essaie(reecrit_s);
                }
            } else {
                if (cx_ - x <= 8) essaie(cub1_(cx_ - x));
                essaie(cub_(cx_ - x));
            }
            if (x == 0) essaie(cr);
            essaie(hpa_(x));
        } else if (cx_ == x) {
            if (y < cy_ && cy_ - y <= 8) essaie(cuu1_(cy_ - y));
            if (y > cy_ && cud1_sur && y - cy_ <= 8) essaie(cud1_(y - cy_));
            essaie(vpa_(y));
        }
        if (x == 0 && y == cy_ + 1 && cud1_sur) essaie(cr_cud1);
    }
    sortie_ += *mieux;
    cx_ = x;
    cy_ = y;
}

void va(int x, int y) { va(x, y, montre_); }

// The cursor after glyphs written up to column x: past the last column it
// is unknown, as terminals differ there (auto margins, pending wrap).
void avance(int x) { cx_ = x + 1 < colonnes_ ? x + 1 : -1; }

void pose(int x, int y, const case_terminal& c, std::vector<case_terminal>& vu) {
    va(x, y, vu);
    passe_en(rendu_de(c), c.g == L' ');
    ajoute_utf8(sortie_, c.g);
    vu[static_cast<size_t>(y * colonnes_ + x)] = c;
    avance(x);
}

// The bottom-right cell on a terminal with auto margins: writing there
// would scroll the screen on some. A blank that can be erased is erased.
// With rmam/smam, margins go off for that one glyph; otherwise it is
// written one cell to its left and pushed into place by inserting its
// neighbour (smir/rmir, ich or ich1); without any of these it is left out,
// xenl or not, as xenl does not say the same thing on every terminal.
void pose_coin(int x, int y, std::vector<case_terminal>& vu) {
    const auto i = static_cast<size_t>(y * colonnes_ + x);
    const case_terminal& c = voulu_[i];
    if (c.g == L' ' && effacable(rendu_de(c)) && (ch.el || ch.ech)) {
        va(x, y, vu);
        passe_en(rendu_de(c), true);
        if (ch.el)
            ajoute(ch.el);
        else
            sortie_ += ech_(1);
        vu[i] = c;
        return;
    }
    if (ch.rmam && ch.smam) {
        va(x, y, vu);
        passe_en(rendu_de(c), c.g == L' ');
        ajoute(ch.rmam);
        ajoute_utf8(sortie_, c.g);
        ajoute(ch.smam);
        vu[i] = c;
        cx_ = cy_ = -1;
        return;
    }
    const bool insertion = (ch.smir && ch.rmir) || ch.ich || ch.ich1;
    if (!insertion || x < 1) return;
    const case_terminal& voisin = voulu_[i - 1];
    pose(x - 1, y, c, vu);
    va(x - 1, y, vu);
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
    vu[i - 1] = voisin;
    vu[i] = c;
    cx_ = cy_ = -1;
}

// Row y brought from vu to voulu_. Cells that differ go out as runs of
// like cells, each by the cheapest of: the glyphs, the glyph and rep,
// or for blanks ech, or el when the run reaches the end of the row.
void envoie_ligne(int y, std::vector<case_terminal>& vu) {
    const bool coin = ch.am && y == lignes_ - 1;
    const size_t base = static_cast<size_t>(y) * static_cast<size_t>(colonnes_);
    int x = 0;
    while (x < colonnes_) {
        case_terminal& montre = vu[base + static_cast<size_t>(x)];
        if (pareil(voulu_[base + static_cast<size_t>(x)], montre)) {
            montre = voulu_[base + static_cast<size_t>(x)];  // a blank in other colours that do not show: the same
            ++x;
            continue;
        }
        if (coin && x == colonnes_ - 1) {
            pose_coin(x, y, vu);
            break;
        }
        const case_terminal c = voulu_[base + static_cast<size_t>(x)];
        int n = 1;  // like cells from x, to the end of the row at most
        while (x + n < colonnes_ && pareil(voulu_[base + static_cast<size_t>(x + n)], c)) ++n;
        const bool jusqu_au_bout = x + n == colonnes_;
        if (coin && jusqu_au_bout) --n;  // the corner is written on its own, if not erased
        int m = n;  // up to the last one that differs
        while (m > 1 && pareil(voulu_[base + static_cast<size_t>(x + m - 1)], vu[base + static_cast<size_t>(x + m - 1)]))
            --m;
        const rendu r = rendu_de(c);
        const bool blanc = c.g == L' ';
        const bool efface = blanc && effacable(r);
        va(x, y, vu);
        passe_en(r, blanc);
        const size_t glyphe = static_cast<size_t>(longueur_utf8(c.g));
        size_t cout_glyphes = glyphe * static_cast<size_t>(m);
        // rep takes its character as one byte: ASCII glyphs only.
        const std::string& suffixe = m >= 2 && c.g < 0x80 ? rep_(m) : rep_(0);
        const size_t cout_rep = suffixe.empty() ? SIZE_MAX : glyphe + suffixe.size();
        // Erasing leaves the cursor at x: the move to what follows costs more.
        int suivante = x + m;
        while (suivante < colonnes_ && pareil(voulu_[base + static_cast<size_t>(suivante)], vu[base + static_cast<size_t>(suivante)]))
            ++suivante;
        size_t detour = 0;
        if (suivante < colonnes_) {
            const size_t depuis_x = cout_horizontal(x, suivante, y), apres = cout_horizontal(x + m, suivante, y);
            detour = depuis_x > apres ? depuis_x - apres : 0;
        }
        const std::string& e = efface && ch.ech ? ech_(m) : rep_(0);
        const size_t cout_ech = e.empty() ? SIZE_MAX : e.size() + detour;
        size_t cout_el = SIZE_MAX;
        if (efface && ch.el && jusqu_au_bout) {
            cout_el = std::strlen(ch.el);
            // Only what is left on the row is erased: whatever else differs there
            // is among the like cells, so nothing further is to be moved to.
        }
        const size_t meilleur = std::min({cout_glyphes, cout_rep, cout_ech, cout_el});
        if (meilleur == cout_el) {
            ajoute(ch.el);
            for (int i = x; i < colonnes_; ++i) vu[base + static_cast<size_t>(i)] = c;
            return;
        }
        if (meilleur == cout_ech) {
            sortie_ += e;
            for (int i = x; i < x + m; ++i) vu[base + static_cast<size_t>(i)] = c;
        } else {
            if (meilleur == cout_rep) {
                ajoute_utf8(sortie_, c.g);
                sortie_ += suffixe;
            } else {
                for (int i = 0; i < m; ++i) ajoute_utf8(sortie_, c.g);
            }
            for (int i = x; i < x + m; ++i) vu[base + static_cast<size_t>(i)] = c;
            avance(x + m - 1);
        }
        x += m;
    }
}

// The clear that leaves most of the frame in place: in the background
// most of voulu_'s blanks have (where erased cells take it), with the
// foreground most of the glyphs on it have, else in the terminal's own
// colours. vu is then what the terminal shows.
void efface_pour(std::vector<case_terminal>& vu) {
    // Blanks by background (256: the terminal's own colours).
    std::array<int, 257> blancs{};
    std::array<int, 257> exemple{};
    for (size_t i = 0; i < voulu_.size(); ++i) {
        const case_terminal& c = voulu_[i];
        if (c.g != L' ') continue;
        const rendu r = rendu_de(c);
        if (!effacable(r)) continue;
        const size_t k = r == rendu{} ? 256 : static_cast<size_t>(r.ap);
        if (blancs[k]++ == 0) exemple[k] = static_cast<int>(i);
    }
    size_t fond_choisi = 256;
    for (size_t k = 0; k < 256; ++k)
        if (blancs[k] > blancs[fond_choisi]) fond_choisi = k;
    case_terminal blanc{L' ', -1, -1};
    rendu r{};
    if (fond_choisi < 256) {
        blanc = voulu_[static_cast<size_t>(exemple[fond_choisi])];
        r = rendu_de(blanc);
        // The commonest glyph colours on that background: the first glyphs need no SGR.
        std::array<int, 512> glyphes_par_couleur{};
        std::array<int, 512> ex{};
        for (size_t i = 0; i < voulu_.size(); ++i) {
            const case_terminal& c = voulu_[i];
            if (c.g == L' ' || c.pp < 0) continue;
            const rendu q = rendu_de(c);
            if (q.ap != r.ap || q.inverse || q.pp < 0) continue;
            const size_t k = static_cast<size_t>(q.pp) * 2 + (q.gras ? 1 : 0);
            if (glyphes_par_couleur[k]++ == 0) ex[k] = static_cast<int>(i);
        }
        size_t k_max = 0;
        for (size_t k = 1; k < 512; ++k)
            if (glyphes_par_couleur[k] > glyphes_par_couleur[k_max]) k_max = k;
        if (glyphes_par_couleur[k_max] > 0) {
            const case_terminal& c = voulu_[static_cast<size_t>(ex[k_max])];
            blanc = {L' ', c.pp, c.ap};
            r = rendu_de(c);
        }
    }
    passe_en(r, false);
    ajoute(ch.clear);
    cx_ = cy_ = 0;  // clear homes the cursor
    for (auto& c : vu) c = blanc;
}

void taille_modele(int l, int c) {
    lignes_ = l < 1 ? 1 : l > lignes_max ? lignes_max : l;
    colonnes_ = c < 1 ? 1 : c > colonnes_max ? colonnes_max : c;
    const auto n = static_cast<size_t>(lignes_) * static_cast<size_t>(colonnes_);
    montre_.assign(n, case_terminal{});
    voulu_.assign(n, case_terminal{});
    essai_.assign(n, case_terminal{});
    ligne_changee_.assign(static_cast<size_t>(lignes_), 1);
}

// The cursor shapes as Ss numbers: a steady block, a steady underline.
constexpr int ss_bloc = 2, ss_souligne = 4;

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
    prepare_rendus();
    prepare_chaines();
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

bool couleurs_a_demander() { return ouvert && moins_de_256_couleurs(); }

void prend_256_couleurs() {
    passe_en_256_direct();
    prepare_rendus();
    efface();
}

void reprend() {
    ajoute(ch.smcup);
    ajoute(ch.rmkx);  // cursor keys in their normal mode, as the key decoder expects
    forme_montree_ = -1;
    etat_connu_ = false;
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
    if (l != lignes_ || c != colonnes_) taille_modele(l, c);
    efface();
}

// The terminal may have moved or dropped cells: all is sent again, after a
// clear that the next frame sends in the colours that suit it. Without
// clear, every cell counts as unknown.
void efface() {
    for (auto& c : voulu_) c = case_terminal{};
    for (auto& c : montre_) c = case_terminal{inconnu, -1, -1};
    ligne_changee_.assign(ligne_changee_.size(), 1);
    voulu_change_ = true;
    a_effacer_ = ch.clear != nullptr;
    cx_ = cy_ = -1;
}

namespace {
void ecrit_voulu(int x, int y, const case_terminal& c) {
    case_terminal& v = voulu_[static_cast<size_t>(y * colonnes_ + x)];
    if (v == c) return;
    v = c;
    ligne_changee_[static_cast<size_t>(y)] = 1;
    voulu_change_ = true;
}
}  // namespace

void cellule(int x, int y, uint8_t car, uint8_t attr) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    ecrit_voulu(x, y, {glyphes[car], static_cast<int8_t>(attr & 0x0F), static_cast<int8_t>((attr >> 4) & 0x07)});
}

void cellules(int x, int y, const uint8_t* car_attr, int n) {
    if (y < 0 || y >= lignes_ || x < 0) return;
    if (n > colonnes_ - x) n = colonnes_ - x;
    case_terminal* v = &voulu_[static_cast<size_t>(y * colonnes_ + x)];
    bool change = false;
    for (int i = 0; i < n; ++i, car_attr += 2) {
        const case_terminal c{glyphes[car_attr[0]], static_cast<int8_t>(car_attr[1] & 0x0F),
                              static_cast<int8_t>((car_attr[1] >> 4) & 0x07)};
        if (v[i] == c) continue;
        v[i] = c;
        change = true;
    }
    if (change) {
        ligne_changee_[static_cast<size_t>(y)] = 1;
        voulu_change_ = true;
    }
}

void fond(int x, int y, int f) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    ecrit_voulu(x, y, {L' ', 0, static_cast<int8_t>(f & 0x0F)});
}

void texte(int x, int y, const wchar_t* t) {
    if (y < 0 || y >= lignes_ || x < 0) return;
    for (; *t && x < colonnes_; ++t, ++x) ecrit_voulu(x, y, {wcwidth(*t) == 1 ? *t : L'?', -1, -1});
}

void cellule_unicode(int x, int y, char32_t g, uint8_t attr) {
    if (y < 0 || y >= lignes_ || x < 0 || x >= colonnes_) return;
    const auto w = static_cast<wchar_t>(g);
    ecrit_voulu(x, y, {wcwidth(w) == 1 ? w : L'?', static_cast<int8_t>(attr & 0x0F), static_cast<int8_t>((attr >> 4) & 0x07)});
}

void image(int x, int y, const char* octets, std::size_t n) {
    rafraichit();
    va(x, y);
    sortie_.append(octets, n);
    cx_ = cy_ = -1;  // where the picture leaves the cursor differs from one terminal to the next
    envoie();
}

void forme_curseur(int forme) { forme_voulue_ = forme; }

void place_curseur(int x, int y) {
    curx_ = x < 0 ? 0 : x >= colonnes_ ? colonnes_ - 1 : x;
    cury_ = y < 0 ? 0 : y >= lignes_ ? lignes_ - 1 : y;
}

namespace {

// The changed rows of voulu_ sent over vu; returns the cells that differed.
void envoie_lignes(std::vector<case_terminal>& vu, bool toutes) {
    for (int y = 0; y < lignes_; ++y)
        if (toutes || ligne_changee_[static_cast<size_t>(y)]) envoie_ligne(y, vu);
}

int cellules_differentes() {
    int n = 0;
    for (int y = 0; y < lignes_; ++y) {
        if (!ligne_changee_[static_cast<size_t>(y)]) continue;
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(colonnes_);
        for (size_t i = base; i < base + static_cast<size_t>(colonnes_); ++i) n += !pareil(voulu_[i], montre_[i]);
    }
    return n;
}

// The frame: after a clear when the cells are unknown; when most of them
// change, whichever of a clear and the changes alone is shorter.
void envoie_trame() {
    if (a_effacer_) {
        efface_pour(montre_);
        a_effacer_ = false;
        envoie_lignes(montre_, true);
        return;
    }
    int lignes_changees = 0;
    for (uint8_t c : ligne_changee_) lignes_changees += c;
    if (ch.clear == nullptr || lignes_changees * 2 < lignes_ || cellules_differentes() * 2 < lignes_ * colonnes_) {
        envoie_lignes(montre_, false);
        return;
    }
    const size_t debut = sortie_.size();
    const rendu etat = etat_;
    const bool connu = etat_connu_;
    const int x = cx_, y = cy_;
    essai_ = montre_;
    envoie_lignes(essai_, false);
    const std::string changes = sortie_.substr(debut);
    const rendu etat_changes = etat_;
    const int x_changes = cx_, y_changes = cy_;
    sortie_.resize(debut);
    etat_ = etat;
    etat_connu_ = connu;
    cx_ = x;
    cy_ = y;
    efface_pour(montre_);
    envoie_lignes(montre_, true);
    if (changes.size() < sortie_.size() - debut) {
        sortie_.resize(debut);
        sortie_ += changes;
        montre_.swap(essai_);
        etat_ = etat_changes;
        etat_connu_ = true;
        cx_ = x_changes;
        cy_ = y_changes;
    }
}

}  // namespace

void rafraichit() {
    const bool change_forme = forme_voulue_ != forme_montree_;
    if (change_forme && forme_voulue_ == 0) ajoute(ch.civis);  // before drawing, so that it does not flicker
    if (voulu_change_) {
        envoie_trame();
        ligne_changee_.assign(ligne_changee_.size(), 0);
        voulu_change_ = false;
    }
    if (forme_voulue_ != 0) {
        va(curx_, cury_);
        if (change_forme) {
            if (forme_montree_ <= 0 || !ch.Ss) ajoute(ch.cnorm);
            if (ch.Ss)
                sortie_ += avec(ch.Ss, forme_voulue_ == 1 ? ss_bloc : ss_souligne);
            else if (forme_voulue_ == 1)
                ajoute(ch.cvvis);
        }
    }
    forme_montree_ = forme_voulue_;
    if (!sortie_.empty()) envoie();
}

void sonne() {
    ajoute(ch.bel ? ch.bel : ch.flash);
    envoie();
}

std::size_t sequence_restauration(char* dest, std::size_t taille) {
    std::string s;
    for (const char* c : {"sgr0", "cnorm", "Se", "rmcup"}) ajoute_a(s, cap(c));
    const std::size_t n = s.size() < taille ? s.size() : taille;
    std::memcpy(dest, s.data(), n);
    return n;
}

}  // namespace ecran_terminal
