// Where the objects of one survey are: autocorrelation of the counts
// between neighbouring cells (Moran's I, Geary's c), its correlogram by
// neighbour order, and for the grid edition the blocked-quadrat variance
// along rows and columns. Every figure that cannot be computed is left
// empty (never NaN); the forms write it "non calculable".
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rapport/releve.h"

// Which cells are neighbours (each link weighs 1, both ways).
enum class voisinage {
    tour,     // grid: the 4 cells sharing a side
    reine,    // grid: the 8 cells sharing a side or a corner
    cercles,  // circles: the circles whose boxes share a border on the picture
};

inline constexpr int ordres_correlogramme = 4;
inline constexpr int tailles_blocs_max = 16;

// One statistic with its moments under randomisation (Cliff and Ord),
// and the permutation test when asked.
struct test_spatial {
    std::optional<double> valeur;          // I, or c
    std::optional<double> esperance;       // E[I] = −1/(n − 1); E[c] = 1
    std::optional<double> variance;        // with b2 = nΣz⁴/(Σz²)²
    std::optional<double> z;               // Moran (I − E)/√V; Geary (E − c)/√V
    std::optional<double> p;               // two-sided, normal
    std::optional<double> p_permutations;  // (1 + #{|S* − E| ≥ |S − E|})/(N + 1)
};

struct autocorrelation {
    voisinage sorte;
    int cellules;   // n: the cells counted, once negatives and cells with no neighbour are out
    int isolees;    // cells left with no neighbour, dropped
    int64_t liens;  // neighbour pairs, each once (S0 = 2 liens)
    test_spatial moran, geary;
};

// Order k of the correlogram: pairs whose shortest path through
// neighbour links has k steps. The cells are those of order 1; a cell
// with no pair at order k has a row of zero weights.
struct ordre_spatial {
    int64_t liens;
    test_spatial moran;  // p under randomisation only
};

// Blocked-quadrat variance (Greig-Smith) for blocks of `taille` cells:
// along each transect, cells paired into adjacent blocks of taille
// cells, T1 and T2 their totals; variance = Σ(T1 − T2)²/(2·taille) over
// the pairs, divided by their number.
struct variance_blocs {
    int taille;
    int64_t paires;    // pairs of blocks used
    int64_t laissees;  // cells in no pair used: past the last whole pair, or in a pair with a negative count
    std::optional<double> variance;
};

struct resultats_spatiaux {
    int sortes;  // autocorrelations filled: 2 for the grid (tour, reine), 1 for circles
    std::array<autocorrelation, 2> autocorrelations;
    int permutations;  // asked, 0 when none
    uint64_t graine;   // this file's seed for them
    voisinage sorte_correlogramme;  // tour for the grid, cercles for circles
    std::array<ordre_spatial, ordres_correlogramme> correlogramme;  // [k − 1]: order k
    // Grid edition only; transects are the rows (blocks along a row) and the columns.
    int tailles_lignes, tailles_colonnes;
    std::array<variance_blocs, tailles_blocs_max> blocs_lignes, blocs_colonnes;
};

struct options_spatiales {
    int permutations;  // 0: no permutation test
    uint64_t graine;   // the file's own, from graine_fichier
    bool sans_raccourci;  // for the tests: a full grid through the neighbour lists too
    // Moran's I and Geary's c of each neighbourhood only, for the forms
    // that write no more (CSV): no correlogram past order 1, no
    // blocked-quadrat variance (left empty).
    bool autocorrelations_seules = false;
};

void calcule_spatial(const releve& r, const options_spatiales& o, resultats_spatiaux& s);

// The neighbours of cell (ligne, colonne) from 1 in a table of `lignes` ×
// `colonnes`, whatever their counts; returns how many went to `voisins`
// (pairs ligne, colonne).
int voisins_de(voisinage v, int lignes, int colonnes, int ligne, int colonne, int voisins[8][2]);

// ---------------------------------------------------------------- chance

// The permutations' generator: xoshiro256** (Blackman and Vigna), its
// state filled by splitmix64 from the seed. Our own, so that the same
// seed gives the same permutations on every system and library.
struct generateur {
    uint64_t etat[4];
};
void amorce(generateur& g, uint64_t graine);
// Inline: the plan's resampled runs draw tens of millions of units.
inline uint64_t suivant(generateur& g) {
    auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    uint64_t* s = g.etat;
    const uint64_t resultat = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return resultat;
}
// Uniform on 0..borne − 1 without bias (Lemire: multiply, reject the
// short range).
uint64_t tirage_borne(generateur& g, uint64_t borne);
// Fisher-Yates, from the last element down, each place drawn as
// tirage_borne draws but on 32 bits, two draws from each output.
void melange(generateur& g, int32_t* v, int n);
void melange(generateur& g, int16_t* v, int n);  // the same draws, for 16-bit counts
uint64_t splitmix64(uint64_t& x);
// Each file's seed from the run's seed and the file's rank (from 1) on
// the command line: the same in one process or many.
uint64_t graine_fichier(uint64_t graine, int rang);
// A permuted statistic at least as far from the expectation as the
// observed one; ties within a relative 1e-9 of the observed deviation
// count as that far.
bool aussi_extreme(double permute, double observe, double esperance);
// The permutation p of n permuted statistics: (1 + those aussi_extreme)/(n + 1).
double p_permutations(double observe, double esperance, const double* permutes, int n);
