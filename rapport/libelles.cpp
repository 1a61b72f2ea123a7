/*
 * Turns the report's enums, counts and records into French wording. Fixed texts come back as
 * string literals, which the caller must not free; wording with figures goes straight to a stream
 * or into the caller's buffer, cut to the size given. Nothing is kept between calls, so they can
 * come in any order. The spatial sentences build on each other: one loop over the neighbourhoods
 * calls the two sentence writers, which pick their noun through the edition that the neighbourhood
 * belongs to.
 */
#include "rapport/libelles.h"

const char* nom_edition(edition e) { return e == edition::cercles ? "cercles" : "grille"; }

const char* texte_verdict(verdict v) {
    switch (v) {
        case verdict::aleatoire: return "aléatoire";
        case verdict::agregee: return "agrégée";
        case verdict::reguliere: return "régulière";
        case verdict::non_poissonnienne: return "non poissonnienne";
        // Breaks to the return below, which also answers for a value outside the enum.
        case verdict::indetermine: break;
    }
    return "indéterminée";
}

// Takes a single flag, not a mask: two flags combined match no case and give the empty string.
// pour_chaque_attention splits the mask before calling.
const char* texte_alerte(alerte a) {
    switch (a) {
        case alerte_aucun_cercle: return "aucun cercle compté : aucune statistique";
        case alerte_un_cercle: return "un seul cercle : variance, indices et tests non définis";
        case alerte_moyenne_nulle:
            return "moyenne nulle : indices rapportés à la moyenne et ajustement à Poisson non définis";
        case alerte_moins_de_deux_objets: return "moins de deux objets : indices de Green et de Morisita non définis";
        case alerte_variance_egale_moyenne: return "variance égale à la moyenne : k de la binomiale négative non défini";
        case alerte_poisson_classes:
            return "moins de trois classes d'au moins 5 cercles attendus : ajustement à Poisson non testé";
    }
    return "";
}

const char* nom_voisinage(voisinage v) {
    switch (v) {
        case voisinage::tour: return "tour";
        case voisinage::reine: return "reine";
        case voisinage::cercles: break;
    }
    return "cercles";
}

const char* texte_voisinage(voisinage v) {
    switch (v) {
        case voisinage::tour: return "cellules à un côté commun (tour)";
        case voisinage::reine: return "cellules à un côté ou un coin commun (reine)";
        case voisinage::cercles: break;
    }
    return "cercles à bord commun sur l'image";
}

void ecrit_edition(std::FILE* f, const releve& r) {
    if (r.ed == edition::cercles)
        std::fprintf(f, "cercles (vorande10), diamètre %d\u202fcm", r.diametre);
    else
        std::fputs("grille (vorande02)", f);
}

void ecrit_dimensions(std::FILE* f, const releve& r) {
    // French keeps the singular for 0 and 1, hence the test for more than 1.
    std::fprintf(f, "%d colonne%s × %d ligne%s", r.colonnes, r.colonnes > 1 ? "s" : "", r.lignes,
                 r.lignes > 1 ? "s" : "");
}

void titre_taylor(char* t, std::size_t place, int fichiers) {
    std::snprintf(t, place, "Loi de puissance de Taylor log10 s² = log10 a + b log10 m (%d fichiers, m > 0 et s² > 0)",
                  fichiers);
}

void titre_iwao(char* t, std::size_t place, int fichiers) {
    std::snprintf(t, place, "Régression d'Iwao m* = α + β m (%d fichiers, m > 0)", fichiers);
}

void classe(char* t, std::size_t place, const classe_poisson& c) {
    // A negative end marks the open last class: {7, -1} gives "7 et +". Tested first, or it would
    // come out as "7 à -1".
    if (c.fin < 0)
        std::snprintf(t, place, "%d et +", c.debut);
    else if (c.fin == c.debut)
        std::snprintf(t, place, "%d", c.debut);
    else
        std::snprintf(t, place, "%d à %d", c.debut, c.fin);
}

void ecrit_phrase_negatifs(std::FILE* f, const releve& r, bool page) {
    const char* pl = r.negatifs > 1 ? "s" : "";
    std::fprintf(f, "Attention : %d compte%s négatif%s (erreur de saisie), laissé%s hors de toute statistique :",
                 r.negatifs, pl, pl, pl);
    // The count covers every negative, but the array holds only the first negatifs_nommes_max, so
    // the loop must stop there.
    const int nommes = r.negatifs < negatifs_nommes_max ? r.negatifs : negatifs_nommes_max;
    for (int i = 0; i < nommes; ++i) {
        const cellule_negative& c = r.premiers_negatifs[static_cast<std::size_t>(i)];
        std::fprintf(f, "%s ligne %d colonne %d (%s%d)", i > 0 ? "," : "", c.ligne, c.colonne,
                     c.valeur < 0 ? (page ? "\u2212" : "-") : "", c.valeur < 0 ? -c.valeur : c.valeur);
    }
    if (r.negatifs > nommes) std::fprintf(f, ", et %d autres", r.negatifs - nommes);
    std::fputc('.', f);
}

const char* unite(edition e, bool pluriel) {
    if (e == edition::cercles) return pluriel ? "cercles" : "cercle";
    return pluriel ? "cellules" : "cellule";
}

namespace {
// Both grid neighbourhoods, tour and reine, count cells; only the third counts circles.
edition edition_de(voisinage v) { return v == voisinage::cercles ? edition::cercles : edition::grille; }
}  // namespace

void ecrit_phrase_isolees(std::FILE* f, const autocorrelation& a) {
    const bool pl = a.isolees > 1;
    const bool cercles = a.sorte == voisinage::cercles;
    // The participle agrees with the noun: 3 cells give "laissées", 1 circle gives "laissé".
    std::fprintf(f, "Attention : %d %s sans voisin (%s), laissé%s%s hors des statistiques spatiales.", a.isolees,
                 unite(edition_de(a.sorte), pl), nom_voisinage(a.sorte), cercles ? "" : "e", pl ? "s" : "");
}

void ecrit_phrase_autocorrelation(std::FILE* f, const autocorrelation& a) {
    if (a.moran.valeur) return;
    const char* unites = unite(edition_de(a.sorte), true);
    // A missing Moran value has two explanations here: too few units, or else equal counts, which
    // leave no variance to divide by. A new cause would need its own branch, or it would be
    // reported as equal counts.
    if (a.cellules < 4)
        std::fprintf(f, "Attention : moins de 4 %s avec un voisin (%s) : I de Moran et c de Geary non calculables.",
                     unites, nom_voisinage(a.sorte));
    else
        std::fprintf(f,
                     "Attention : les %s avec un voisin (%s) ont %s le même compte (Σz² = 0) : I de Moran et c de "
                     "Geary non calculables.",
                     unites, nom_voisinage(a.sorte), a.sorte == voisinage::cercles ? "tous" : "toutes");
}

void ecrit_phrases_spatiales(std::FILE* f, const resultats_spatiaux& sp, const char* avant, const char* apres) {
    for (int k = 0; k < sp.sortes; ++k) {
        const autocorrelation& a = sp.autocorrelations[static_cast<std::size_t>(k)];
        if (a.isolees > 0) {
            std::fputs(avant, f);
            ecrit_phrase_isolees(f, a);
            std::fputs(apres, f);
        }
        // Repeats the callee's own test, since otherwise `avant` and `apres` would be written
        // around nothing. A neighbourhood can get both sentences, each with its own pair.
        if (!a.moran.valeur) {
            std::fputs(avant, f);
            ecrit_phrase_autocorrelation(f, a);
            std::fputs(apres, f);
        }
    }
}

// One flag at a time, as for texte_alerte.
const char* texte_remarque(remarque q) {
    switch (q) {
        case remarque_sous_dispersion:
            return "variance inférieure à la moyenne (s² < m) : k des moments de la binomiale négative non défini";
        case remarque_k_non_estime:
            return "comptes non surdispersés (Σ(x − m)²/n ≤ m) : k du maximum de vraisemblance non calculable";
        case remarque_k_infini:
            return "la vraisemblance croît sans fin avec k : k du maximum de vraisemblance infini (loi de Poisson)";
        case remarque_binomiale_classes:
            return "moins de quatre classes d'au moins 5 cercles attendus : ajustement à la binomiale négative non testé";
    }
    return "";
}
