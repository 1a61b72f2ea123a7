// How the objects of one survey are spread: the dispersion statistics of
// a distribution of counts (effectifs[v] circles hold v objects).
// A statistic that a division by zero would give is left empty, and the
// reason is among the `alertes`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rapport/releve.h"

enum class verdict { indetermine, aleatoire, agregee, reguliere };

// Why some statistics are not given (bits of `alertes`).
enum alerte : unsigned {
    alerte_aucun_cercle = 1u << 0,         // n = 0
    alerte_un_cercle = 1u << 1,            // n = 1: no variance, no test
    alerte_moyenne_nulle = 1u << 2,        // m = 0: no ratio to the mean
    alerte_moins_de_deux_objets = 1u << 3, // N ≤ 1: no Green, no Morisita
    alerte_variance_egale_moyenne = 1u << 4,  // s² = m: no k
    alerte_poisson_classes = 1u << 5,      // fewer than 3 classes once pooled
};

// One class of the Poisson fit: counts debut to fin (fin = -1: debut and
// more), after pooling.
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

    int plus_grand;
    int classes;  // pooled classes of the Poisson fit
    std::optional<double> khi2_poisson;
    int ddl_poisson;  // classes − 2
    std::optional<double> p_poisson;

    verdict conclusion;  // two-sided test of s²/m at 5 %
    unsigned alertes;
};

struct statistiques : statistiques_fixes {
    // Poisson expectation of each count 0..plus_grand, the last one
    // holding the whole tail (plus_grand and more).
    std::array<double, releve_valeurs> attendus;
    std::array<classe_poisson, releve_valeurs> classes_poisson;  // 0..classes − 1
};

// From effectifs[0..plus_grand]; s is filled whole.
void calcule_statistiques(const int32_t* effectifs, int plus_grand, statistiques& s);
