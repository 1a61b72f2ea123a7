// The count file's common part: the file name as the file system wants
// it, and the user's text for every result. The reader is lecture.cpp,
// the text writer texte_tableau.cpp, the saves ecriture_disc.cpp and
// sauvegarde_sur_place.cpp, the emergency copy copie_secours.cpp; the lock and
// the temporary files that both kinds of save share, verrou.cpp.
#include "donnees/fichier.h"

#include <cstdio>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"
#include "toolkit/ecran/cp437.h"

inline namespace VORANDE_EDITION {

bool synchro_disque = true;

namespace {

// The grid edition's browser pads the name part with blanks up to its dot
// ("AB      .DAT"); those blanks are not part of the name on disk. A name
// part of blanks only keeps them: it has nothing else.
bool bourrage(std::size_t i) {
    bool apres_caractere = false;
    for (std::size_t k = 0; k < i; ++k) apres_caractere = apres_caractere || nomfichier[k] != ' ';
    if (!apres_caractere) return false;
    while (i < taille_nomfichier && nomfichier[i] == ' ') ++i;
    return i < taille_nomfichier && nomfichier[i] == '.';
}

}  // namespace

namespace fichier_interne {

char nom_utf8[taille_nomfichier * cp437::utf8_par_code + 1];

bool convertit_nom() {
    char nom[taille_nomfichier];
    std::size_t n = 0;
    for (std::size_t i = 0; i < taille_nomfichier && nomfichier[i] != '\0'; ++i)
        if (nomfichier[i] != ' ' || !bourrage(i)) nom[n++] = nomfichier[i];
    return cp437::vers_utf8(nom, n, nom_utf8, sizeof nom_utf8) > 0;
}

}  // namespace fichier_interne

const char* message_fichier(resultat_fichier r) {
    const char* texte = nullptr;
    bool avec_ligne = false;
    switch (r.code) {
        case fichier_ok: texte = "Opération réussie"_cp.c_str(); break;
        case fichier_nom_vide: texte = "Aucun nom de fichier"; break;
        case fichier_introuvable: texte = "Fichier introuvable"; break;
        case fichier_acces_refuse: texte = "Accès refusé"_cp.c_str(); break;
        case fichier_repertoire: texte = "Ce nom désigne un répertoire"_cp.c_str(); break;
        case fichier_special: texte = "Pas un fichier ordinaire"; break;
        case fichier_ouverture: texte = "Ouverture impossible"; break;
        case fichier_occupe: texte = "Fichier en cours d'utilisation"; break;
        case fichier_lecture: texte = "Erreur de lecture"; break;
        case fichier_trop_grand: texte = "Fichier trop volumineux"; break;
        case fichier_modifie: texte = "Fichier modifié pendant la lecture"_cp.c_str(); break;
        case fichier_interrompu: texte = "Sauvegarde interrompue"; break;
        case fichier_incomplet: texte = "fichier incomplet", avec_ligne = true; break;
        case fichier_nombre_attendu: texte = "nombre attendu", avec_ligne = true; break;
        case fichier_hors_limites: texte = "nombre hors bornes", avec_ligne = true; break;
        case fichier_dimensions: texte = "dimensions fausses", avec_ligne = true; break;
        case fichier_diametre: texte = "diamètre invalide"_cp.c_str(), avec_ligne = true; break;
        case fichier_en_trop: texte = "données en trop"_cp.c_str(), avec_ligne = true; break;
#if defined(VORANDE_CERCLES)
        case fichier_autre_edition: texte = "Fichier de l'édition grille"_cp.c_str(); break;
#else
        case fichier_autre_edition: texte = "Fichier de l'édition cercles"_cp.c_str(); break;
#endif
        case fichier_creation: texte = "Création du fichier impossible"_cp.c_str(); break;
        case fichier_disque_plein: texte = "Disque plein"; break;
        case fichier_ecriture: texte = "Erreur d'écriture"_cp.c_str(); break;
        case fichier_remplacement: texte = "Remplacement impossible"; break;
    }
    if (texte == nullptr) return "Erreur inconnue";
    if (!avec_ligne) return texte;
    static char message[48];
    if (r.ligne > 0) {
        std::snprintf(message, sizeof message, "Ligne %d : %s", r.ligne, texte);
    } else {  // the writer's refusals: no line to show
        std::snprintf(message, sizeof message, "%s", texte);
        message[0] = static_cast<char>(message[0] - 'a' + 'A');
    }
    return message;
}

}  // namespace VORANDE_EDITION
