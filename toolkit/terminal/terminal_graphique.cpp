#include "toolkit/terminal/terminal_graphique.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/ecran/console.h"
#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"
#include "toolkit/image/presentation_braille.h"
#include "toolkit/image/presentation_kitty.h"
#include "toolkit/image/presentation_sixel.h"
#include "toolkit/terminal/reponses_terminal.h"
#include "toolkit/terminal/encodeur_trame.h"
#include "toolkit/terminal/terminal_io.h"

namespace terminal_graphique {

namespace {

// Terminals that do not answer cost this much, once per graph.
constexpr int delai_questions_ms = 100;
// A cell's size when the terminal tells none (the common 8 × 16 font).
constexpr int case_largeur_defaut = 8, case_hauteur_defaut = 16;

capacites_terminal capacites;

// What is on the terminal: to send again only when it changed.
bool montree = false;
unsigned generation_montree = 0;
int ox_montre = -1, oy_montre = -1, lignes_montre = 0, colonnes_montre = 0;

std::array<case_braille, largeur_ecran * hauteur_ecran> cases;
grille_braille grille{};
// The picture as sent, the size of its area: reserved for the largest,
// the pages touched only as far as the area reaches.
std::array<uint8_t, largeur_zone_max * hauteur_zone_max> image;
std::string octets;

// The braille patterns go out as the text screens do, in UTF-8 whatever
// the user's locale (the CP437 glyphs need it just as much). The Linux
// console shows them only with a font that has all 256, as its map of
// characters to the font says; where it cannot be asked (TERM=linux on a
// pseudo-terminal), they are taken as missing.
bool police_console_braille() {
    static std::array<unipair, 8192> paires;
    unimapdesc carte{static_cast<unsigned short>(paires.size()), paires.data()};
    if (ioctl(STDOUT_FILENO, GIO_UNIMAP, &carte) != 0) return false;
    std::bitset<256> vus;
    for (std::size_t i = 0; i < carte.entry_ct && i < paires.size(); ++i)
        if (paires[i].unicode >= 0x2800 && paires[i].unicode <= 0x28FF) vus.set(paires[i].unicode - 0x2800u);
    return vus.all();
}

bool braille_affichable() {
    const char* t = std::getenv("TERM");
    if (t && std::strcmp(t, "dumb") == 0) return false;
    return !(t && std::strncmp(t, "linux", 5) == 0) || police_console_braille();
}

// A sixel picture larger than the largest one goes in tiles of whole
// cells, each within it, sent left to right and top to bottom.
std::array<uint8_t, largeur_sixel_max * hauteur_sixel_max> tuile;

void envoie_sixel(int x, int y, const taille_pixels& t, int cl, int ch) {
    // Cells larger than the largest picture (no terminal's): the picture whole.
    const bool par_tuiles = cl <= largeur_sixel_max && ch <= hauteur_sixel_max;
    const int colonnes_tuile = par_tuiles ? largeur_sixel_max / cl : largeur_ecran;
    const int lignes_tuile = par_tuiles ? hauteur_sixel_max / ch : hauteur_ecran;
    const int tl = colonnes_tuile * cl, th = lignes_tuile * ch;
    for (int y0 = 0, ligne = 0; y0 < t.hauteur; y0 += th, ligne += lignes_tuile)
        for (int x0 = 0, colonne = 0; x0 < t.largeur; x0 += tl, colonne += colonnes_tuile) {
            const int l = std::min(tl, t.largeur - x0), h = std::min(th, t.hauteur - y0);
            uint8_t* source = image.data();
            if (l != t.largeur) {  // a tile narrower than the picture: its rows brought together
                for (int k = 0; k < h; ++k)
                    std::copy_n(image.data() + static_cast<std::size_t>(y0 + k) * static_cast<std::size_t>(t.largeur) +
                                    static_cast<std::size_t>(x0),
                                l, tuile.data() + static_cast<std::size_t>(k * l));
                source = tuile.data();
            } else {
                source += static_cast<std::size_t>(y0) * static_cast<std::size_t>(t.largeur);
            }
            octets.clear();
            if (encode_sixel(source, l, h, octets) != graphique_ok) return;
            ecran_terminal::image(x + colonne, y + ligne, octets.data(), octets.size());
        }
}

// One cell in pixels: from the kernel, else from the terminal's answers,
// else a common font's.
void taille_case(int lignes, int colonnes, int& l, int& h) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
        ws.ws_row > 0) {
        l = ws.ws_xpixel / ws.ws_col;
        h = ws.ws_ypixel / ws.ws_row;
    } else if (capacites.zone_largeur > 0 && capacites.zone_hauteur > 0) {
        l = capacites.zone_largeur / colonnes;
        h = capacites.zone_hauteur / lignes;
    } else if (capacites.case_largeur > 0 && capacites.case_hauteur > 0) {
        l = capacites.case_largeur;
        h = capacites.case_hauteur;
    } else {
        l = case_largeur_defaut;
        h = case_hauteur_defaut;
    }
    if (l <= 0) l = case_largeur_defaut;
    if (h <= 0) h = case_hauteur_defaut;
}

// One way of showing the framebuffer: the calls below never ask which.
// A sixel picture leaves the cursor on the line below it: one reaching the
// terminal's last line would make the terminal scroll, so it stops a line
// short there.
struct presentation {
    bool ligne_libre;  // the picture must leave the terminal's last line free
    // Checks that it can show pictures, then sizes the framebuffer for
    // cells of cl × ch pixels and the 80×25 area whose top line is oy on
    // a terminal of lignes; graphique_ok, or why not.
    int (*prepare)(int oy, int lignes, int cl, int ch);
    // The framebuffer in the 80×25 area whose top-left cell is (ox, oy)
    // on a terminal of lignes × colonnes cells.
    void (*montre)(int ox, int oy, int lignes, int colonnes);
    // What the picture leaves on the terminal once cleared; nullptr: nothing.
    void (*efface)();
};

// The one chosen at initgraph; nullptr while graphics are off.
const presentation* choix = nullptr;

// The picture's area for cells of cl × ch pixels, a line short of the
// terminal's last where the presentation needs it free.
place_image place(int oy, int lignes, int cl, int ch) {
    return place_dans_ecran(cl, ch, choix->ligne_libre && oy + hauteur_ecran >= lignes);
}

int prepare_braille(int, int, int cl, int ch) {
    const ecran_braille e = ecran_pour_cases(cl, ch, graphique.avec_axes ? &graphique.axes : nullptr);
    grille = e.grille;
    dimensionne_graphique(e.taille.largeur, e.taille.hauteur);
    return graphique_ok;
}

void montre_braille(int ox, int oy, int, int) {
    rendu_braille(vue_graphique(), grille, largeur_ecran, hauteur_ecran, cases.data());
    for (int y = 0; y < hauteur_ecran; ++y)
        for (int x = 0; x < largeur_ecran; ++x) {
            const case_braille& c = cases[static_cast<std::size_t>(y * largeur_ecran + x)];
            ecran_terminal::cellule_unicode(ox + x, oy + y, c.glyphe, c.couleur);
        }
    ecran_terminal::rafraichit();
}

// A pixel picture: drawn for its area at initgraph; a terminal made larger
// or smaller since shows it at the scale that fits its area now, over
// blank cells. envoie sends the picture composed for the area.
int prepare_pixels(int oy, int lignes, int cl, int ch) {
    const ecran_virtuel e = ecran_pour_zone(place(oy, lignes, cl, ch).taille);
    dimensionne_graphique(e.taille.largeur, e.taille.hauteur);
    return graphique_ok;
}

template <void (*envoie)(int x, int y, const taille_pixels& t, int cl, int ch)>
void montre_pixels(int ox, int oy, int lignes, int colonnes) {
    int cl = 0, ch = 0;
    taille_case(lignes, colonnes, cl, ch);
    const place_image p = place(oy, lignes, cl, ch);
    const taille_pixels t = p.taille;
    if (t.largeur <= 0 || t.hauteur <= 0) return;
    compose(vue_graphique(), t, image.data());
    for (int y = 0; y < hauteur_ecran; ++y)
        for (int x = 0; x < largeur_ecran; ++x) ecran_terminal::cellule(ox + x, oy + y, ' ', 0);
    envoie(ox + p.colonne, oy + p.ligne, t, cl, ch);
}

// Libsixel must get its memory before the graph counts on it.
int prepare_sixel(int oy, int lignes, int cl, int ch) {
    std::string essai;
    uint8_t pixel = 0;
    if (encode_sixel(&pixel, 1, 1, essai) != graphique_ok) return graphique_sans_memoire;
    return prepare_pixels(oy, lignes, cl, ch);
}

void envoie_kitty(int x, int y, const taille_pixels& t, int, int) {
    octets.clear();
    encode_kitty(image.data(), t.largeur, t.hauteur, octets);
    ecran_terminal::image(x, y, octets.data(), octets.size());
}

void efface_image_kitty() {
    std::string efface;
    efface_kitty(efface);
    terminal_io::ecrit_tout(STDOUT_FILENO, efface.data(), efface.size());
}

constexpr presentation braille{false, prepare_braille, montre_braille, nullptr};
constexpr presentation kitty{false, prepare_pixels, montre_pixels<envoie_kitty>, efface_image_kitty};
constexpr presentation sixel{true, prepare_sixel, montre_pixels<envoie_sixel>, nullptr};

// In the order of presentation_graphique: none, braille, kitty, sixel.
constexpr const presentation* presentations[] = {nullptr, &braille, &kitty, &sixel};
static_assert(static_cast<int>(presentation_graphique::aucune) == 0 &&
              static_cast<int>(presentation_graphique::braille) == 1 &&
              static_cast<int>(presentation_graphique::kitty) == 2 && static_cast<int>(presentation_graphique::sixel) == 3);

}  // namespace

int demarre(int oy, int lignes, int colonnes) {
    montree = false;
    // The kitty question first, the size questions next, the device
    // attributes last: every terminal answers these, and in order, so
    // their answer says all answers are in.
    char question[96];
    std::snprintf(question, sizeof question, "\x1b_Gi=%d,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[c",
                  question_kitty);
    capacites = analyse_reponses(terminal_io::interroge(question, delai_questions_ms, attributs_recus));
    choix = presentations[static_cast<std::size_t>(choisit_presentation(capacites, braille_affichable()))];
    if (!choix) return graphique_sans_affichage;
    // The size to draw on, for the terminal's cells as they are now.
    int cl = 0, ch = 0;
    taille_case(lignes, colonnes, cl, ch);
    const int r = choix->prepare(oy, lignes, cl, ch);
    if (r != graphique_ok) choix = nullptr;
    return r;
}

void presente(int ox, int oy, int lignes, int colonnes, bool tout) {
    ecran_terminal::forme_curseur(0);
    if (montree && !tout && generation_montree == graphique.generation && ox == ox_montre && oy == oy_montre &&
        lignes == lignes_montre && colonnes == colonnes_montre) {
        ecran_terminal::rafraichit();
        return;
    }
    if (!choix) return;
    choix->montre(ox, oy, lignes, colonnes);
    montree = true;
    generation_montree = graphique.generation;
    ox_montre = ox;
    oy_montre = oy;
    lignes_montre = lignes;
    colonnes_montre = colonnes;
}

void arrete() {
    if (choix && choix->efface) choix->efface();
    // Cleared, and every cell of the text screen sent again.
    ecran_terminal::efface();
    montree = false;
    choix = nullptr;
}

}  // namespace terminal_graphique
