// One edition's reader and tally behind the report's edition-neutral
// record. Compiled once per edition, with that edition's count data.
#include <cerrno>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "rapport/releve.h"
#include "toolkit/ecran/cp437.h"

static_assert(valeurs_max == releve_valeurs);
static_assert(lignes_max <= releve_lignes_max && colonnes_max <= releve_colonnes_max);

namespace {

// message_fichier gives CP437 bytes, for the screens; the report writes UTF-8.
void copie_message(resultat_fichier r, echec_lecture& e) {
    const char* texte = message_fichier(r);
    cp437::vers_utf8(texte, std::strlen(texte), e.message, sizeof e.message);
    e.ligne = r.ligne;
}

}  // namespace

#if defined(VORANDE_CERCLES)
bool lit_releve_cercles(const char* chemin, releve& r, echec_lecture& e) {
#else
bool lit_releve_grille(const char* chemin, releve& r, echec_lecture& e) {
#endif
    const resultat_fichier res = lecture_chemin(chemin);
    if (res.code != fichier_ok) {
        copie_message(res, e);
        e.autre_edition = res.code == fichier_autre_edition;
        return false;
    }
#if defined(VORANDE_CERCLES)
    r.ed = edition::cercles;
    r.diametre = varcercle;
#else
    r.ed = edition::grille;
    r.diametre = 0;
#endif
    r.colonnes = xfintab;
    r.lignes = yfintab;
    r.negatifs = 0;
    r.table_ancienne = lecture_copie_ancienne;
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c) {
            const int16_t v = tableau[l][c];
            r.comptes[l - 1][c - 1] = v;
            if (v >= 0) continue;
            if (r.negatifs < negatifs_nommes_max)
                r.premiers_negatifs[static_cast<std::size_t>(r.negatifs)] = {static_cast<int16_t>(l),
                                                                             static_cast<int16_t>(c), v};
            ++r.negatifs;
        }
    r.plus_grand = calcule_effectifs();
    for (int v = 0; v <= r.plus_grand; ++v)
        r.effectifs[static_cast<std::size_t>(v)] = effectifs[static_cast<std::size_t>(v)];
    return true;
}

#if !defined(VORANDE_CERCLES)
void echec_ouverture(int erreur, echec_lecture& e) {
    const code_fichier c = erreur == ENOENT || erreur == ENOTDIR ? fichier_introuvable
                           : erreur == EACCES || erreur == EPERM ? fichier_acces_refuse
                                                                 : fichier_ouverture;
    copie_message({c, 0}, e);
}
#endif
