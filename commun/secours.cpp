/*
 * Stores the pending count before sauvegarde_urgence checks the table for changes.
 */
#include "commun/secours.h"

#include "commun/texte_compte.h"
#include "donnees/fichier.h"

void secours_saisie() {
    range_saisie();
    sauvegarde_urgence();
}
