/*
 * Turns the raw bytes a terminal sends back into a capacites_terminal, and picks colours and a
 * graphics mode from it. lit_reponses walks the text, cuts out each escape sequence and hands its
 * body to csi, apc or dcs, which fill in the fields they recognise and leave the rest at their
 * "unknown" defaults. Nothing is kept between calls: each public function that takes answers
 * parses the text it is given from scratch, so a caller can pass a growing buffer again. A
 * sequence whose end has not arrived stops the walk and contributes nothing.
 */
#include "toolkit/terminal/reponses_terminal.h"

namespace {

constexpr int parametres_max = 16;
constexpr int valeur_max = 100000;  // larger numbers are no size nor attribute

// The numbers of a parameter string "62;4;22"; false when it holds
// anything else. Empty parameters count as 0.
bool parametres(std::string_view p, int (&v)[parametres_max], int& n) {
    n = 0;
    int courant = 0;
    bool chiffres = false;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            courant = courant * 10 + (c - '0');
            // Checked after each digit, so courant is at most 100000 before the next
            // multiplication and cannot overflow an int.
            if (courant > valeur_max) return false;
            chiffres = true;
        } else if (c == ';') {
            if (n == parametres_max) return false;
            v[n++] = courant;
            courant = 0;
            chiffres = false;
        } else {
            return false;
        }
    }
    // The last number has no ';' after it, so it is stored here. "62;" gives 62 and 0, while an
    // empty string gives n = 0 and still succeeds.
    if (chiffres || n > 0) {
        if (n == parametres_max) return false;
        v[n++] = courant;
    }
    return true;
}

void csi(std::string_view corps, char finale, capacites_terminal& c) {
    int v[parametres_max];
    int n = 0;
    if (finale == 'c' && !corps.empty() && corps[0] == '?') {
        c.attributs = true;  // even garbled: the last answer is in
        if (!parametres(corps.substr(1), v, n)) return;
        for (int i = 1; i < n; ++i)  // the first is the terminal's class
            if (v[i] == 4) c.sixel = true;
        return;
    }
    // Height comes before width: "4;600;800" sets zone_hauteur to 600 and zone_largeur to 800. A
    // zero size is dropped, since 0 in these fields means unknown.
    if (finale == 't' && parametres(corps, v, n) && n == 3 && v[1] > 0 && v[2] > 0) {
        if (v[0] == 4) {
            c.zone_hauteur = v[1];
            c.zone_largeur = v[2];
        } else if (v[0] == 6) {
            c.case_hauteur = v[1];
            c.case_largeur = v[2];
        }
    }
}

// "i=31;OK": the kitty reply to our question, and a success.
void apc(std::string_view corps, capacites_terminal& c) {
    if (corps.empty() || corps[0] != 'G') return;
    corps.remove_prefix(1);
    const std::size_t pv = corps.find(';');
    if (pv == std::string_view::npos) return;
    const std::string_view cles = corps.substr(0, pv), message = corps.substr(pv + 1);
    bool notre = false;
    std::size_t i = 0;
    // With <=, an empty last piece is still visited; i = f + 1 then goes past the size and ends
    // the loop.
    while (i <= cles.size()) {
        std::size_t f = cles.find(',', i);
        if (f == std::string_view::npos) f = cles.size();
        const std::string_view kv = cles.substr(i, f - i);
        if (kv.size() > 2 && kv.substr(0, 2) == "i=") {
            int v[parametres_max];
            int n = 0;
            // Assigned, not or-ed: if the key appears twice, the last one decides.
            notre = parametres(kv.substr(2), v, n) && n == 1 && v[0] == question_kitty;
        }
        i = f + 1;
    }
    if (notre && message == "OK") c.kitty = true;
}

int chiffre_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes written as hex pairs; false when that is not what h holds.
bool de_hex(std::string_view h, char* dest, std::size_t taille, std::size_t& n) {
    // The size test protects dest: an odd length or too many bytes is refused before anything is
    // written. After a bad digit, dest may be partly filled, so callers must not use it on false.
    if (h.size() % 2 != 0 || h.size() / 2 > taille) return false;
    n = h.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const int a = chiffre_hex(h[2 * i]), b = chiffre_hex(h[2 * i + 1]);
        if (a < 0 || b < 0) return false;
        dest[i] = static_cast<char>(a * 16 + b);
    }
    return true;
}

// "1+r636f6c6f7273=323536": capabilities found (name=value, ';' between),
// in hex. "0+r…" says the terminal knows none of those asked.
// ">|XTerm(379)": the terminal's name and version.
void dcs(std::string_view corps, capacites_terminal& c) {
    if (corps.substr(0, 2) == ">|") {
        c.xterm = corps.substr(2, 6) == "XTerm(";
        return;
    }
    if (corps.substr(0, 3) != "1+r") return;
    corps.remove_prefix(3);
    std::size_t i = 0;
    while (i <= corps.size()) {
        std::size_t f = corps.find(';', i);
        if (f == std::string_view::npos) f = corps.size();
        const std::string_view cap = corps.substr(i, f - i);
        // Advanced before the tests below, so that each continue moves on to the next capability.
        i = f + 1;
        const std::size_t egal = cap.find('=');
        if (egal == std::string_view::npos) continue;
        char nom[16], valeur[16];
        std::size_t nn = 0, nv = 0;
        if (!de_hex(cap.substr(0, egal), nom, sizeof nom, nn) || !de_hex(cap.substr(egal + 1), valeur, sizeof valeur, nv))
            continue;
        const std::string_view n(nom, nn);
        if (n != "colors" && n != "Co") continue;
        int v[parametres_max];
        int k = 0;
        // Past the bound (16777216 for direct colour) is more than 256 all the same.
        const std::string_view chiffres(valeur, nv);
        // Six digits or more could exceed what parametres accepts, so "16777216" is stored as
        // 100000, whereas "256" goes through parametres unchanged.
        if (nv > 5 && chiffres.find_first_not_of("0123456789") == std::string_view::npos)
            c.couleurs = valeur_max;
        else if (parametres(chiffres, v, k) && k == 1 && !chiffres.empty())
            c.couleurs = v[0];
    }
}

}  // namespace

namespace {

// Reads the answers from i on, one by one, until lu(c) is true after one
// of them; returns the index just past that one, or npos.
template <class Lu>
std::size_t lit_reponses(std::string_view r, std::size_t i, capacites_terminal& c, Lu lu) {
    while (i < r.size()) {
        if (r[i] != '\x1b' || i + 1 >= r.size()) {
            ++i;
            continue;
        }
        const char type = r[i + 1];
        if (type == '[') {
            std::size_t j = i + 2;
            while (j < r.size() && static_cast<unsigned char>(r[j]) >= 0x20 && static_cast<unsigned char>(r[j]) < 0x40) ++j;
            if (j >= r.size()) break;
            csi(r.substr(i + 2, j - i - 2), r[j], c);
            i = j + 1;
            if (lu(c)) return i;
        } else if (type == '_' || type == 'P' || type == ']' || type == '^') {
            const std::size_t fin = r.find("\x1b\\", i + 2);
            const std::size_t bel = type == ']' ? r.find('\a', i + 2) : std::string_view::npos;
            // npos is the largest value, so the smaller of the two is the terminator that comes
            // first, or npos when neither is there.
            const std::size_t f = bel < fin ? bel : fin;
            if (f == std::string_view::npos) break;
            if (type == '_') apc(r.substr(i + 2, f - i - 2), c);
            if (type == 'P' && f == fin) dcs(r.substr(i + 2, f - i - 2), c);
            i = f + (f == bel ? 1 : 2);
        } else {
            i += 2;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// The predicate is never true, so the whole text is read and the returned index is of no use.
capacites_terminal analyse_reponses(std::string_view r) {
    capacites_terminal c;
    lit_reponses(r, 0, c, [](const capacites_terminal&) { return false; });
    return c;
}

// Starts from a blank state, so an attributes answer located before debut does not count.
std::size_t apres_attributs(std::string_view r, std::size_t debut) {
    capacites_terminal c;
    return lit_reponses(r, debut, c, [](const capacites_terminal& vu) { return vu.attributs; });
}

// Counts both spellings separately, resuming after each match; question_couleurs gives 1, as its
// "\x1b[>q" matches neither.
int questions_attributs(std::string_view requete) {
    int n = 0;
    for (std::string_view q : {std::string_view("\x1b[c"), std::string_view("\x1b[0c")})
        for (std::size_t i = requete.find(q); i != std::string_view::npos; i = requete.find(q, i + q.size())) ++n;
    return n;
}

bool attributs_recus(std::string_view reponses) { return analyse_reponses(reponses).attributs; }

// A reported number outranks the name: an xterm that answers 8 is not taken as having 256.
bool a_256_couleurs(const capacites_terminal& c) { return c.couleurs >= 256 || (c.couleurs == 0 && c.xterm); }

presentation_graphique choisit_presentation(const capacites_terminal& c, bool braille_affichable) {
    if (c.sixel) return presentation_graphique::sixel;
    if (c.kitty) return presentation_graphique::kitty;
    return braille_affichable ? presentation_graphique::braille : presentation_graphique::aucune;
}
