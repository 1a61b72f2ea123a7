// How the objects of one survey are spread: the dispersion statistics of
// a distribution of counts (effectifs[v] circles hold v objects).
// A statistic that a division by zero would give is left empty, and the
// reason is among the `alertes`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rapport/releve.h"
#include "rapport/sadie.h"
#include "rapport/spatial.h"

// non_poissonnienne: s²/m close to 1, but the Poisson fit rejects the counts.
enum class verdict { indetermine, aleatoire, agregee, reguliere, non_poissonnienne };

// Why some statistics are not given (bits of `alertes`).
enum alerte : unsigned {
    alerte_aucun_cercle = 1u << 0,         // n = 0
    alerte_un_cercle = 1u << 1,            // n = 1: no variance, no test
    alerte_moyenne_nulle = 1u << 2,        // m = 0: no ratio to the mean
    alerte_moins_de_deux_objets = 1u << 3, // N ≤ 1: no Green, no Morisita
    alerte_variance_egale_moyenne = 1u << 4,  // s² = m: no k
    alerte_poisson_classes = 1u << 5,      // fewer than 3 classes once pooled
};

// What the text and the page say beside a figure they cannot give (the
// machine forms leave it empty); bits of `remarques`.
enum remarque : unsigned {
    remarque_sous_dispersion = 1u << 0,      // s² < m: no moment k
    remarque_k_non_estime = 1u << 1,         // Σ(x − m)²/n ≤ m: no ML k
    remarque_k_infini = 1u << 2,             // the likelihood grows without end: k infinite
    remarque_binomiale_classes = 1u << 3,    // fewer than 4 classes once pooled
};

// One class of a fit: counts debut to fin (fin = -1: debut and more),
// after pooling.
struct classe_poisson {
    int debut, fin;
    int64_t observe;
    double attendu;
};

// Everything but the two tables, so that it can be reset at little cost.
struct statistiques_fixes {
    int64_t n;             // circles counted
    int64_t total;         // N, objects
    int64_t somme_carres;  // Σx²
    std::optional<double> moyenne, variance;

    std::optional<double> indice_dispersion;  // s²/m
    std::optional<double> khi2_dispersion;    // (n − 1)s²/m on n − 1 degrees
    int ddl;                                  // n − 1
    std::optional<double> p_agregee;          // P(χ² ≥ observed)
    std::optional<double> p_reguliere;        // P(χ² ≤ observed)
    std::optional<double> taille_agregats;    // s²/m − 1
    std::optional<double> green;              // (s²/m − 1)/(N − 1)
    std::optional<double> encombrement;       // Lloyd: m + s²/m − 1
    std::optional<double> agregation;         // Lloyd's patchiness, m*/m
    std::optional<double> morisita;           // n(Σx² − Σx)/(N² − N)
    std::optional<double> khi2_morisita;      // Id(N − 1) + n − N, n − 1 degrees
    std::optional<double> p_morisita;         // P(χ² ≥ observed)
    std::optional<double> khi2_bas, khi2_haut;  // 2.5 % and 97.5 % points, n − 1 degrees
    std::optional<double> morisita_uniforme;    // Mu
    std::optional<double> morisita_agrege;      // Mc
    std::optional<double> morisita_standardise; // Smith-Gill, −1 to 1
    std::optional<double> k_binomiale;          // m²/(s² − m)
    // Maximum likelihood k of the negative binomial (the mean's estimate
    // is m whatever k), given only where the counts are over-dispersed
    // (Σ(x − m)²/n > m) and the likelihood peaks at a finite k.
    std::optional<double> k_vraisemblance;
    std::optional<double> log_vraisemblance;  // at that k, with the −Σ ln x! term
    // 95 % profile-likelihood interval: ln L(k) ≥ ln L(k̂) − χ²₁(0,95)/2.
    // k_haut empty and k_haut_infini when the Poisson limit is inside it.
    std::optional<double> k_bas, k_haut;
    bool k_haut_infini;

    int plus_grand;
    int classes;  // pooled classes of the Poisson fit
    std::optional<double> khi2_poisson;
    int ddl_poisson;  // classes − 2
    std::optional<double> p_poisson;

    // The negative binomial of mean m and the ML k, fitted as Poisson is,
    // where that k is given: its own pooled classes, classes − 3 degrees
    // (m and k estimated).
    int classes_binomiale;
    std::optional<double> khi2_binomiale;
    int ddl_binomiale;
    std::optional<double> p_binomiale;

    // The dispersion test at 5 % (2.5 % each side), then the Poisson fit
    // at 5 % where it was computed; indeterminee with one object or none.
    verdict conclusion;
    unsigned alertes;
    unsigned remarques;

    resultats_spatiaux spatial;  // filled by calcule_spatial, apart
};

struct statistiques : statistiques_fixes {
    // Poisson expectation of each count 0..plus_grand, the last one
    // holding the whole tail (plus_grand and more).
    std::array<double, releve_valeurs> attendus;
    std::array<classe_poisson, releve_valeurs> classes_poisson;  // 0..classes − 1
    // The same for the negative binomial, where its k is given.
    std::array<double, releve_valeurs> attendus_binomiale;
    std::array<classe_poisson, releve_valeurs> classes_binomiale_ajustees;  // 0..classes_binomiale − 1
    resultats_sadie sadie;  // filled by calcule_sadie, apart
};

// From effectifs[0..plus_grand]; s is filled whole but for s.spatial.
void calcule_statistiques(const int32_t* effectifs, int plus_grand, statistiques& s);

// The maximum likelihood k and its interval, from the tally (in s: n,
// total, moyenne, variance).
void k_maximum_vraisemblance(const int32_t* effectifs, int plus_grand, statistiques_fixes& s);

// ---------------------------------------------------------------- across surveys

// What one file gives to the fits across surveys.
struct mesure_releve {
    bool lu;
    double moyenne, variance;  // valid when lu, variance when n > 1
    bool avec_variance;
    int unite = 0;  // the sampling unit: 0 for a grid's cell, else the circles' diameter
};

// Taylor's power law log10 s² = log10 a + b log10 m, least squares over
// the files with m > 0 and s² > 0; b's 95 % interval from Student's t on
// fichiers − 2 degrees of freedom.
struct ajustement_taylor {
    int fichiers;
    std::optional<double> log10_a, a, b, b_bas, b_haut, r2;
};

// Iwao's m* = α + β m, m* = m + s²/m − 1 (Lloyd's mean crowding), least
// squares over the files with m > 0 and a variance.
struct ajustement_iwao {
    int fichiers;
    std::optional<double> alpha, beta, r2;
};

struct ensemble_releves {
    int fichiers;  // files read
    ajustement_taylor taylor;
    ajustement_iwao iwao;
    bool unites_melangees;  // the files fitted are of more than one sampling unit
};

// "non calculable" (empty) with fewer than 3 usable files.
void ajuste_releves(const mesure_releve* m, int n, ensemble_releves& e);
