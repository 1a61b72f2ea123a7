// The progress popup around a save or a read, in both editions' file menus.
#pragma once

#include "donnees/fichier.h"
#include "toolkit/ecran/console.h"

// Shows `en_cours`, runs the operation, then shows `termine` on success or
// the failure's text in its place, and "[Touche]"; one key closes it.
resultat_fichier transfert(texte_ecran en_cours, texte_ecran termine, resultat_fichier (*operation)());
