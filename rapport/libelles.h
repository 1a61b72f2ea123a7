// The report's words, one home for every form that shows them to people
// (the text, the page, the pictures): the names of the statistics, the
// verdict, the warnings, the neighbourhoods.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

// The indices of dispersion, in the order every form lists them; each
// form adds its own details (tests, intervals) under the index.
enum class indice {
    dispersion,
    taille_agregats,
    green,
    encombrement,
    agregation,
    morisita,
    morisita_standardise,
    k_moments,
    k_vraisemblance
};
struct ligne_indice {
    indice quoi;
    const char* libelle;
    // The text form's shorter name, under the row before it; null: the same.
    const char* abrege;
    std::optional<double> statistiques::* valeur;
};
inline constexpr ligne_indice indices[] = {
    {indice::dispersion, "Indice de dispersion s²/m", nullptr, &statistiques::indice_dispersion},
    {indice::taille_agregats, "Indice de taille des agrégats s²/m − 1", nullptr, &statistiques::taille_agregats},
    {indice::green, "Indice de Green (s²/m − 1)/(N − 1)", nullptr, &statistiques::green},
    {indice::encombrement, "Encombrement moyen de Lloyd m + s²/m − 1", nullptr, &statistiques::encombrement},
    {indice::agregation, "Indice d'agrégation de Lloyd (encombrement/m)", nullptr, &statistiques::agregation},
    {indice::morisita, "Indice de Morisita n(Σx² − Σx)/(N² − N)", nullptr, &statistiques::morisita},
    {indice::morisita_standardise, "Indice de Morisita standardisé (Smith-Gill)", nullptr,
     &statistiques::morisita_standardise},
    {indice::k_moments, "k de la binomiale négative m²/(s² − m)", nullptr, &statistiques::k_binomiale},
    {indice::k_vraisemblance, "k de la binomiale négative, maximum de vraisemblance", "k, maximum de vraisemblance",
     &statistiques::k_vraisemblance},
};

// The details' names.
inline constexpr const char libelle_khi2_dispersion[] = "khi² (n − 1)s²/m";
inline constexpr const char libelle_p_agregee[] = "p agrégée (khi² au moins aussi grand)";
inline constexpr const char libelle_p_reguliere[] = "p régulière (khi² au plus aussi grand)";
inline constexpr const char libelle_khi2_morisita[] = "khi² Id(N − 1) + n − N";
inline constexpr const char libelle_morisita_bornes[] = "indices uniforme et agrégé Mu, Mc";
inline constexpr const char libelle_khi2_bornes[] = "khi² à 2,5 % et 97,5 %";
inline constexpr const char libelle_intervalle_k[] = "intervalle à 95 % (vraisemblance profilée)";
inline constexpr const char libelle_log_vraisemblance[] = "log-vraisemblance";
inline constexpr const char libelle_khi2_poisson[] = "khi² (observés / attendus)";
inline constexpr const char libelle_intervalle_b[] = "intervalle à 95 % (t de Student)";
inline constexpr const char libelle_verdict[] = "Verdict (5 %, indice de dispersion puis ajustement à Poisson)";
inline constexpr const char libelle_infini[] = "l'infini";

// A file's identity and its sections.
inline constexpr const char libelle_edition[] = "Édition";
inline constexpr const char libelle_dimensions[] = "Dimensions";
inline constexpr const char libelle_n[] = "Cercles n";
inline constexpr const char libelle_total[] = "Total N";
inline constexpr const char libelle_moyenne[] = "Moyenne m";
inline constexpr const char libelle_variance[] = "Variance s² (n − 1)";
inline constexpr const char titre_poisson[] = "Ajustement à la loi de Poisson";
inline constexpr const char titre_spatial[] = "Autocorrélation spatiale";
inline constexpr const char titre_correlogramme[] = "Corrélogramme : I de Moran par ordre de voisinage";
inline constexpr const char titre_blocs[] = "Variance des blocs (Greig-Smith)";
inline constexpr const char titre_ensemble[] = "Ensemble des relevés";
// "cercles (vorande10), diamètre 25 cm" or "grille (vorande02)".
void ecrit_edition(std::FILE* f, const releve& r);
// "20 colonnes × 25 lignes".
void ecrit_dimensions(std::FILE* f, const releve& r);
// The fits' titles, with the files that enter each.
void titre_taylor(char* t, std::size_t place, int fichiers);
void titre_iwao(char* t, std::size_t place, int fichiers);

// "cercles" or "grille", as the machine forms name the edition.
const char* nom_edition(edition e);
const char* texte_verdict(verdict v);
const char* texte_alerte(alerte a);
inline constexpr alerte toutes_alertes[] = {alerte_aucun_cercle,         alerte_un_cercle,
                                             alerte_moyenne_nulle,        alerte_moins_de_deux_objets,
                                             alerte_variance_egale_moyenne, alerte_poisson_classes};
// A neighbourhood as the machine forms name it ("tour") and in words.
const char* nom_voisinage(voisinage v);
const char* texte_voisinage(voisinage v);

// A pooled Poisson class in words: "3", "2 à 4", "7 et +".
void classe(char* t, std::size_t place, const classe_poisson& c);

// The sentences of the warnings, without indent or end of line.
// "Attention : N comptes négatifs …", the first ones by line and column.
// `page`: the minus sign U+2212, as the page writes every negative number.
void ecrit_phrase_negatifs(std::FILE* f, const releve& r, bool page = false);
// "Attention : N cellules sans voisin (tour) …", for N > 0.
void ecrit_phrase_isolees(std::FILE* f, const autocorrelation& a);
// Why Moran's I and Geary's c of that neighbourhood are not given, where
// they are not: "Attention : …" (nothing written where they are).
void ecrit_phrase_autocorrelation(std::FILE* f, const autocorrelation& a);
// Both sentences for each neighbourhood that has them, each between
// `avant` and `apres`.
void ecrit_phrases_spatiales(std::FILE* f, const resultats_spatiaux& sp, const char* avant, const char* apres);

// The reasons beside figures the people's forms cannot give.
const char* texte_remarque(remarque q);
inline constexpr remarque toutes_remarques[] = {remarque_sous_dispersion, remarque_k_non_estime, remarque_k_infini,
                                                remarque_binomiale_classes};
// Every Attention line of a file's figures, in the order the forms give
// them: ecrit(sentence) for each.
template <typename Ecrit>
void pour_chaque_attention(const statistiques& s, Ecrit ecrit) {
    for (alerte a : toutes_alertes)
        if (s.alertes & a) ecrit(texte_alerte(a));
    for (remarque q : toutes_remarques)
        if (s.remarques & q) ecrit(texte_remarque(q));
}

// The moment k as people read it: "non défini (s² < m)" when negative.
inline constexpr const char k_negatif[] = "non défini (s² < m)";
// Whether the negative binomial fits at 5 %, as one sentence: "oui (p = 0,33)".
inline constexpr const char libelle_verdict_binomiale[] = "Ajustement à la binomiale négative (5 %)";
inline constexpr const char titre_binomiale[] = "Ajustement à la binomiale négative (k du maximum de vraisemblance)";
// The sampling unit of a survey: "cellule" of a grid, "cercle" of the circles.
const char* unite(edition e, bool pluriel);
// Fits across surveys of different sampling units (cells and circles, or
// circles of 25 and 50 cm): the sentence of their Attention line.
inline constexpr const char phrase_unites_melangees[] =
    "les relevés mêlent des unités d'échantillonnage différentes (cellules de grille, cercles de 25 ou de "
    "50 cm) : les ajustements les comparent comme si elles étaient les mêmes";
// For a file whose last save was cut, read from the copy of its older
// table (releve::table_ancienne).
inline constexpr const char phrase_table_ancienne[] =
    "Attention : la dernière sauvegarde de ce fichier a été interrompue, le tableau lu est le précédent.";
