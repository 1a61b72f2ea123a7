#include "toolkit/terminal/terminal_graphique.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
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

presentation_graphique choix = presentation_graphique::aucune;
capacites_terminal capacites;

// What is on the terminal: to send again only when it changed.
bool montree = false;
unsigned generation_montree = 0;
int ox_montre = -1, oy_montre = -1, lignes_montre = 0, colonnes_montre = 0;

std::array<case_braille, largeur_ecran * hauteur_ecran> cases;
std::array<uint8_t, largeur_graphique * hauteur_graphique> reduite;
std::string octets;

// The user's locale, before the program set its own for the CP437 glyphs.
bool locale_utf8_utilisateur() {
    for (const char* nom : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(nom);
        if (v == nullptr || *v == '\0') continue;
        return std::strstr(v, "UTF-8") || std::strstr(v, "utf8") || std::strstr(v, "UTF8") || std::strstr(v, "utf-8");
    }
    return false;
}

// The Linux console's fonts have no braille patterns.
bool braille_affichable() {
    const char* t = std::getenv("TERM");
    if (t && (std::strncmp(t, "linux", 5) == 0 || std::strcmp(t, "dumb") == 0)) return false;
    return locale_utf8_utilisateur();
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

void presente_braille(int ox, int oy) {
    rendu_braille(vue_graphique(), largeur_ecran, hauteur_ecran, cases.data());
    for (int y = 0; y < hauteur_ecran; ++y)
        for (int x = 0; x < largeur_ecran; ++x) {
            const case_braille& c = cases[static_cast<std::size_t>(y * largeur_ecran + x)];
            ecran_terminal::cellule_unicode(ox + x, oy + y, c.glyphe, c.couleur);
        }
    ecran_terminal::rafraichit();
}

void presente_pixels(int ox, int oy, int lignes, int colonnes) {
    int cl = 0, ch = 0;
    taille_case(lignes, colonnes, cl, ch);
    // A sixel picture leaves the cursor on the line below it: one reaching
    // the terminal's last line would make the terminal scroll.
    const bool derniere_ligne = oy + hauteur_ecran >= lignes;
    const place_image p = place_dans_ecran(cl, ch, choix == presentation_graphique::sixel && derniere_ligne);
    const taille_pixels t = p.taille;
    if (t.largeur <= 0 || t.hauteur <= 0) return;
    reduit(vue_graphique(), t.largeur, t.hauteur, reduite.data());
    for (int y = 0; y < hauteur_ecran; ++y)
        for (int x = 0; x < largeur_ecran; ++x) ecran_terminal::cellule(ox + x, oy + y, ' ', 0);
    octets.clear();
    if (choix == presentation_graphique::kitty)
        encode_kitty(reduite.data(), t.largeur, t.hauteur, octets);
    else if (encode_sixel(reduite.data(), t.largeur, t.hauteur, octets) != graphique_ok)
        return;
    ecran_terminal::image(ox + p.colonne, oy + p.ligne, octets.data(), octets.size());
}

}  // namespace

int demarre() {
    montree = false;
    // The kitty question first, the size questions next, the device
    // attributes last: every terminal answers these, and in order, so
    // their answer says all answers are in.
    char question[96];
    std::snprintf(question, sizeof question, "\x1b_Gi=%d,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[c",
                  question_kitty);
    capacites = analyse_reponses(terminal_io::interroge(question, delai_questions_ms, attributs_recus));
    choix = choisit_presentation(capacites, braille_affichable());
    if (choix == presentation_graphique::aucune) return graphique_sans_affichage;
    if (choix == presentation_graphique::sixel) {
        std::string essai;
        uint8_t pixel = 0;
        if (encode_sixel(&pixel, 1, 1, essai) != graphique_ok) {
            choix = presentation_graphique::aucune;
            return graphique_sans_memoire;
        }
    }
    return graphique_ok;
}

void presente(int ox, int oy, int lignes, int colonnes, bool tout) {
    ecran_terminal::forme_curseur(0);
    if (montree && !tout && generation_montree == graphique.generation && ox == ox_montre && oy == oy_montre &&
        lignes == lignes_montre && colonnes == colonnes_montre) {
        ecran_terminal::rafraichit();
        return;
    }
    if (choix == presentation_graphique::braille)
        presente_braille(ox, oy);
    else
        presente_pixels(ox, oy, lignes, colonnes);
    montree = true;
    generation_montree = graphique.generation;
    ox_montre = ox;
    oy_montre = oy;
    lignes_montre = lignes;
    colonnes_montre = colonnes;
}

void arrete() {
    if (choix == presentation_graphique::kitty) {
        std::string efface;
        efface_kitty(efface);
        terminal_io::ecrit_tout(STDOUT_FILENO, efface.data(), efface.size());
    }
    // Cleared, and every cell of the text screen sent again.
    ecran_terminal::efface();
    montree = false;
    choix = presentation_graphique::aucune;
}

}  // namespace terminal_graphique
