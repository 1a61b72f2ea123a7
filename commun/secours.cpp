#include "commun/secours.h"

#include <cstdint>

#include "commun/texte_compte.h"
#include "donnees/donnees.h"
#include "donnees/fichier.h"

void secours_saisie() {
    range_saisie();
    sauvegarde_urgence();
}

namespace {

// When the table was first seen ahead of the recovery copy; -1: it is not.
long long retard_depuis = -1;
unsigned long touches_vues = ~0UL;
int echecs = 0;  // writes in a row that failed: tried again less often

}  // namespace

int veille_recuperation(long long maintenant, long long calme, unsigned long touches) {
    // The table changes only through keys: without a new key, nothing
    // needs comparing (the cost of an idle wait is this test).
    if (touches == touches_vues && retard_depuis < 0) return -1;
    touches_vues = touches;
    // The count being typed is in the copy, as Escape would store it; the
    // cell gets its own value back at once.
    int16_t* cellule = nullptr;
    int16_t tapee = 0, avant = 0;
    const bool saisie = saisie_en_cours(cellule, tapee);
    if (saisie) {
        avant = *cellule;
        *cellule = tapee;
    }
    int reste = -1;
    if (!recuperation_en_retard()) {
        retard_depuis = -1;
        if (!table_modifiee() && chemin_recuperation()[0] != '\0') retire_recuperation();  // saved, or read anew
    } else {
        if (retard_depuis < 0) retard_depuis = maintenant;
        const long long pause = echecs > 0 ? retard_recuperation_max_ms : 0;
        const long long du_calme = calme_recuperation_ms + pause - calme;
        const long long du_retard = retard_recuperation_max_ms + pause - (maintenant - retard_depuis);
        if (du_calme <= 0 || du_retard <= 0) {
            if (ecriture_recuperation().code == fichier_ok) {
                retard_depuis = -1;
                echecs = 0;
            } else {
                retard_depuis = maintenant;  // the next try in a while, not at every wait
                ++echecs;
                reste = static_cast<int>(retard_recuperation_max_ms * 2);
            }
        } else {
            reste = static_cast<int>(du_calme < du_retard ? du_calme : du_retard);
        }
    }
    if (saisie) *cellule = avant;
    return reste;
}
