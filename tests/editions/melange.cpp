// A caller of the count data, built for one edition or the other: it must
// link against its own edition's library and fail to link against the
// other's, whose tables have other sizes under the same names.
#include "donnees/donnees.h"
#include "donnees/fichier.h"

int main() {
    reinitialise_donnees();
    xfintab = colonnes_max;
    yfintab = lignes_max;
    tableau[lignes_max][colonnes_max] = 3;
    if (calcule_effectifs() != 3 || effectifs[3] != 1) return 1;
    nomfichier[0] = '\0';
    return ecriture_disc().code == fichier_nom_vide ? 0 : 2;
}
