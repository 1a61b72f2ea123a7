// vorande10 under key storms, from its main menu.
#include <cstdlib>

#include "commun/texte_compte.h"
#include "scenario_cercles.h"
#include "tempete.h"

namespace {

using namespace tempete;

// The two layouts, written out: every layout value the grid uses, with the
// position of the first circle.
struct disposition_attendue {
    int16_t diametre, colonnes, lignes, pas_colonne, pas_ligne, decalage, fin_colonne, fin_ligne;
    int origine;
};
constexpr disposition_attendue dispositions[] = {
    {25, 9, 11, 5, 2, 2, 43, 23, 3},
    {50, 5, 5, 9, 4, 5, 41, 21, 5},
};

const disposition_attendue* disposition_actuelle() {
    for (const disposition_attendue& d : dispositions)
        if (d.diametre == varcercle) return &d;
    return nullptr;
}

// A number written on the status line from column x, blanks around it.
int nombre_a(int x, int y) {
    const std::string texte(lit_ecran(x, y, 4));
    char* fin = nullptr;
    const long n = std::strtol(texte.c_str(), &fin, 10);
    return fin == texte.c_str() ? -1 : static_cast<int>(n);
}

// The data entry is on the screen with the cursor shown: the cursor stands
// in a circle, at most a count's width after its first column, and the
// status line names that circle.
void verifie_curseur_de_saisie(const disposition_attendue& d) {
    if (console.forme_curseur == 0 || !texte_a(54, 15, cp("Déplacement grille  :"_cp))) return;
    const int x = console.curx, y = console.cury;
    if ((y - d.origine) % d.pas_ligne != 0 || y < d.origine) return faute("entry cursor between rows");
    const int l = (y - d.origine) / d.pas_ligne + 1;
    if (l > d.lignes) return faute("entry cursor below the grid");
    const int debut = d.origine + (l % 2 == 0 ? d.decalage : 0);
    if (x < debut) return faute("entry cursor left of the row");
    const int c = (x - debut) / d.pas_colonne + 1;
    if (c > d.colonnes || x - (debut + (c - 1) * d.pas_colonne) > largeur_compte)
        return faute("entry cursor outside its circle");
    if (nombre_a(10, 25) != l || nombre_a(25, 25) != c) faute("status line names another circle");
}

void verifie_cercles(const console_sans_terminal& sortie);

// A move or Escape stores the circle's text: one cell of the grid at most;
// F3 (the purge confirmed) clears the grid's cells only; Enter may also
// have read a file, which sets everything.
void verifie_changement_cercles(uint16_t derniere) {
    if (derniere == touche_entree) return;
    int changees = 0;
    for (int l = 0; l < lignes_tableau; ++l)
        for (int c = 0; c < colonnes_tableau; ++c) {
            if (controle.tableau_avant[l][c] == tableau[l][c]) continue;
            ++changees;
            const bool dans_la_grille = l <= yfintab && c <= xfintab;
            if (!dans_la_grille) return faute("a count changed outside the grid shown");
            if (derniere == touche_f3 && tableau[l][c] != 0) return faute("the purge left a count");
            if (derniere != touche_f3 && (l == 0 || c == 0)) return faute("a count stored outside the circles");
        }
    if (derniere != touche_f3 && changees > 1) faute("one key changed several circles");
}

bool peut_changer_cercles(uint16_t t) {
    return t == touche_entree || t == touche_echap || t == touche_f3 || t == touche_haut || t == touche_bas ||
           t == touche_gauche || t == touche_droite || t == touche_debut || t == touche_fin || t == 0;
}

void verifie_cercles(const console_sans_terminal& sortie) {
    compte_attente(sortie);
    verifie_console();
    verifie_repertoire();
    const disposition_attendue* d = disposition_actuelle();
    if (d == nullptr) return faute("diameter " + std::to_string(varcercle));
    if (xfintab != d->colonnes || yfintab != d->lignes) faute("dimensions not those of the diameter");
    if (valdepcol != d->pas_colonne || valdeplig != d->pas_ligne || pasdedep != d->decalage ||
        fincol != d->fin_colonne || finlig != d->fin_ligne || origine_grille() != d->origine)
        faute("layout not that of the diameter");
    if ((constab25 != 0 && constab25 != 1) || (constab50 != 0 && constab50 != 1)) faute("picture flags");
    if (highval < 0) faute("highval below 0");
    verifie_curseur_de_saisie(*d);
    verifie_tableau(sortie.derniere_touche, peut_changer_cercles, verifie_changement_cercles);
}

TEST(TempeteTouches, CircleEditionStaysSaneKeyAfterKey) {
    repertoire_temporaire rep;
    ASSERT_TRUE(rep.pret());
    std::vector<famille> familles = familles_communes();
    familles.push_back({4, {touche_f3, touche_f4, touche_f10}});
    for (unsigned graine : graines({1u, 2u, 3u})) {
        reinitialise_cercles();
        controle = {};
        controle.repertoire = rep.chemin();
        std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
        const issue_scenario issue =
            joue_scenario(menu_principal, touches_au_hasard(familles, graine, 200000), 0, verifie_cercles);
        EXPECT_FALSE(issue.termine) << pour_rejouer(graine);
        EXPECT_EQ(controle.premiere_faute, "") << pour_rejouer(graine);
        EXPECT_GT(controle.attentes, 200000) << pour_rejouer(graine);
        EXPECT_EQ(reste_du_repertoire(), "") << pour_rejouer(graine);
    }
}

// A million keys in runs that keep the counts, the diameter and the file name.
TEST(Endurance, AMillionKeysAndTheMemoryDoesNotGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory figures under AddressSanitizer are its own";
#endif
    std::vector<famille> familles = familles_communes();
    familles.push_back({4, {touche_f3, touche_f4, touche_f10}});
    reinitialise_cercles();
    endurance(menu_principal, reinitialise_menu, familles, verifie_cercles);
}

}  // namespace
