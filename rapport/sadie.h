// SADIE (Perry 1995; Perry, Winder, Holland & Alston 1999): how far the
// objects of one survey would have to move to stand evenly, and which
// units are patches or gaps. The distance to regularity is solved
// exactly as a transportation problem (network simplex), then again on
// randomised tables for its index and for each unit's clustering index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rapport/releve.h"

// Every unit of the largest table may be one.
inline constexpr int sadie_unites_max = releve_lignes_max * releve_colonnes_max;
// Beyond this many donor-receiver pairs (the transportation problem's
// arcs, some 70 bytes each in the network simplex) it would no longer fit
// in 64 MiB: not computed. The pairs are the same for every
// randomisation, as a permutation keeps the counts.
inline constexpr int64_t sadie_arcs_max = 750'000;
// Each randomisation's figures wait in temporary files, 12 bytes a unit,
// to be read twice: past this many bytes, not computed.
inline constexpr int64_t sadie_tirages_octets_max = int64_t{1} << 30;
inline constexpr int sadie_randomisations_min = 99;
inline constexpr int sadie_randomisations_max = 1'000'000;
// The usual thresholds of a patch and of a gap.
inline constexpr double sadie_seuil_tache = 1.5;
inline constexpr double sadie_seuil_trouee = -1.5;

enum class raison_sadie {
    aucune,          // computed
    une_unite,       // fewer than two units: no positions to move between
    comptes_egaux,   // every unit at the mean already
    trop_de_paires,  // donors × receivers above sadie_arcs_max
    trop_de_tirages, // randomisations × units × 12 bytes above sadie_tirages_octets_max
};

struct resultats_sadie {
    bool demande;        // --sadie given
    int randomisations;  // R
    uint64_t graine;     // the file's seed for them
    raison_sadie raison;
    int unites;  // n: the cells with a count of 0 or more
    std::optional<double> d;                     // distance to regularity
    std::optional<double> e_a, i_a, p_a;         // mean D over the randomisations, D/E_a, #{D* ≥ D}/R
    std::optional<double> v_i, p_v_i;            // mean ν of the donors, #{v̄_i* ≥ v̄_i}/R
    std::optional<double> v_j, p_v_j;            // mean ν of the receivers, #{v̄_j* ≤ v̄_j}/R
    int taches, trouees;                         // units with ν > 1.5, ν < −1.5
    // Each unit, in reading order (line by line): its place from 1 and its ν.
    std::array<int16_t, sadie_unites_max> ligne, colonne;
    std::array<double, sadie_unites_max> nu;
};

// Called now and then during the randomisations with how many are done.
using progression_sadie = void (*)(int faites, int total);

struct options_sadie {
    int randomisations;  // 0: not asked
    uint64_t graine;     // the file's own, from graine_fichier
    int processus;       // processes for the randomisations, 1 for none
    progression_sadie progression;  // may be null
};

// Fills s (s.demande false when o.randomisations is 0). Throws
// std::runtime_error when a temporary file or a process cannot be had.
void calcule_sadie(const releve& r, const options_sadie& o, resultats_sadie& s);

// The centre of unit (ligne, colonne) from 1, in column steps: a grid's
// cell at (colonne, ligne); a circle at (colonne + shift on even rows,
// ligne × row step), the circle picture's own geometry.
void centre_unite(const releve& r, int ligne, int colonne, double& x, double& y);

// The distance to regularity of `n` counts at (x, y), and each unit's
// signed mean flow distance y (positive for a donor, negative for a
// receiver, 0 at the mean). The network simplex's own result, for the
// tests.
double distance_regularite(int n, const double* x, const double* y, const int32_t* comptes, double* y_flux);
