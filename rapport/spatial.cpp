#include "rapport/spatial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Exact sums of products of whole tables need more than 64 bits.
__extension__ using entier128 = __int128;
__extension__ using naturel128 = unsigned __int128;

namespace {

// Every per-cell work table below has this size, so a table's rows and columns must stay within
// the two limits.
constexpr int cellules_max = releve_lignes_max * releve_colonnes_max;
// The queen's neighbourhood is the largest, with 8 cells; the circles give at most 6 and the rook
// 4.
constexpr int voisins_max = 8;

// ---------------------------------------------------------------- moments

// Figures of the cells once chosen, shared by every weighting.
struct centrees {
    int n;
    double somme_z2, somme_z4;  // Σz², Σz⁴, z = x − m
    // Decided in integers by the callers, because a rounded Σz² could come out tiny instead of
    // zero and then be divided by.
    bool constante;             // Σz² = 0 exactly
};

// Every cell a neighbour of every other (a 2 × 2 table by the queen's
// rule): the statistic is the same under every permutation, so its
// variance is 0 exactly, whatever the moment formula rounds to, and
// there is no test.
bool complet(const centrees& c, double s0) { return s0 == static_cast<double>(c.n) * (c.n - 1); }

// Moran's I from Σ over ordered pairs of z_i z_j, with its moments under
// randomisation (S1 = 2 S0 and S2 = 4 Σ deg² for binary symmetric weights).
test_spatial moran_de(const centrees& c, double s0, double somme_deg2, double somme_zz) {
    test_spatial t{};
    if (c.n < 4 || c.constante || s0 <= 0) return t;
    const double n = c.n, s1 = 2 * s0, s2 = 4 * somme_deg2, s02 = s0 * s0;
    const double i = n / s0 * somme_zz / c.somme_z2;
    const double e = -1 / (n - 1);
    const double b2 = n * c.somme_z4 / (c.somme_z2 * c.somme_z2);
    const double a = n * (s1 * (n * n - 3 * n + 3) - n * s2 + 3 * s02);
    const double b = b2 * (s1 * (n * n - n) - 2 * n * s2 + 6 * s02);
    const double v = (a - b) / ((n - 1) * (n - 2) * (n - 3) * s02) - e * e;
    t.valeur = i;
    t.esperance = e;
    if (complet(c, s0)) {
        t.variance = 0;
        return t;
    }
    if (std::isfinite(v) && v > 0) {
        t.variance = v;
        t.z = (i - e) / std::sqrt(v);
        t.p = std::erfc(std::fabs(*t.z) / std::sqrt(2.0));
    }
    return t;
}

// Geary's c from Σ over ordered pairs of (x_i − x_j)².
test_spatial geary_de(const centrees& c, double s0, double somme_deg2, double somme_ecarts2) {
    test_spatial t{};
    if (c.n < 4 || c.constante || s0 <= 0) return t;
    const double n = c.n, s1 = 2 * s0, s2 = 4 * somme_deg2, s02 = s0 * s0, nn = n * n;
    const double valeur = (n - 1) * somme_ecarts2 / (2 * s0 * c.somme_z2);
    const double b2 = n * c.somme_z4 / (c.somme_z2 * c.somme_z2);
    double v = (n - 1) * s1 * (nn - 3 * n + 3 - b2 * (n - 1));
    v -= 0.25 * (n - 1) * s2 * (nn + 3 * n - 6 - b2 * (nn - n + 2));
    v += s02 * (nn - 3 - b2 * (n - 1) * (n - 1));
    v /= n * (n - 2) * (n - 3) * s02;
    t.valeur = valeur;
    t.esperance = 1;
    if (complet(c, s0)) {
        t.variance = 0;
        return t;
    }
    if (std::isfinite(v) && v > 0) {
        t.variance = v;
        t.z = (1 - valeur) / std::sqrt(v);
        t.p = std::erfc(std::fabs(*t.z) / std::sqrt(2.0));
    }
    return t;
}

// ---------------------------------------------------------------- neighbour lists

// The cells kept for one weighting, and their links (CSR).
int gardees;                          // n
// Written for every cell of the table, the dropped ones included, since the second pass of
// construit looks up neighbours through it.
int32_t indice_de[cellules_max];      // cell l·colonnes + c → kept rank, −1 when out
int32_t cellule_de[cellules_max];     // kept rank → cell
int32_t valeur_de[cellules_max];      // kept rank → its count
// The neighbours of rank i are voisins[premier_voisin[i]] up to, but not including,
// voisins[premier_voisin[i + 1]]; the extra entry closes the last list.
int32_t premier_voisin[cellules_max + 1];
int32_t voisins[cellules_max * voisins_max];

// Builds the lists for v; returns the cells dropped for having no neighbour.
int construit(const releve& r, voisinage v) {
    // Works in two passes, because a cell's list may name cells further on whose rank is not known
    // until the whole table has been ranked.
    const int L = r.lignes, C = r.colonnes;
    int isolees = 0;
    gardees = 0;
    int d[voisins_max][2];
    for (int l = 0; l < L; ++l)
        for (int c = 0; c < C; ++c) {
            indice_de[l * C + c] = -1;
            if (r.comptes[l][c] < 0) continue;
            const int k = voisins_de(v, L, C, l + 1, c + 1, d);
            bool un = false;
            // voisins_de counts rows and columns from 1, the table from 0, hence the − 1 on each
            // index. One neighbour with a usable count is enough to keep the cell.
            for (int i = 0; i < k && !un; ++i) un = r.comptes[d[i][0] - 1][d[i][1] - 1] >= 0;
            // The neighbour relation is symmetric, so dropping this cell takes no link from a kept
            // one: each kept cell ends with at least one neighbour.
            if (!un) {
                ++isolees;
                continue;
            }
            indice_de[l * C + c] = gardees;
            cellule_de[gardees] = l * C + c;
            valeur_de[gardees] = r.comptes[l][c];
            ++gardees;
        }
    int32_t liens = 0;
    for (int i = 0; i < gardees; ++i) {
        premier_voisin[i] = liens;
        const int l = cellule_de[i] / C, c = cellule_de[i] % C;
        const int k = voisins_de(v, L, C, l + 1, c + 1, d);
        for (int j = 0; j < k; ++j) {
            const int32_t autre = indice_de[(d[j][0] - 1) * C + d[j][1] - 1];
            // Leaves out the cells with a negative count. Each link is stored from both of its
            // ends, so the final total is twice the number of links.
            if (autre >= 0) voisins[liens++] = autre;
        }
    }
    premier_voisin[gardees] = liens;
    return isolees;
}

int degre(int i) { return premier_voisin[i + 1] - premier_voisin[i]; }

centrees centre(const int32_t* x, int n) {
    centrees c{};
    c.n = n;
    int64_t somme = 0, carres = 0;
    for (int i = 0; i < n; ++i) {
        somme += x[i];
        carres += static_cast<int64_t>(x[i]) * x[i];
    }
    // Σ(x − m)² = 0 exactly when n Σx² = (Σx)²: three cells of 2 give 3 · 12 = 6². The test needs
    // no mean, so nothing is rounded.
    c.constante = n == 0 || static_cast<entier128>(n) * carres == static_cast<entier128>(somme) * somme;
    if (n == 0) return c;
    const double m = static_cast<double>(somme) / n;
    // A second pass over the deviations avoids the loss of digits in Σx² − n m², where two large,
    // nearly equal numbers would be subtracted.
    for (int i = 0; i < n; ++i) {
        const double z = x[i] - m, z2 = z * z;
        c.somme_z2 += z2;
        c.somme_z4 += z2 * z2;
    }
    return c;
}

// What a permutation changes, for Moran and Geary at once: Σ over links
// (each once) of x_i x_j, Σ deg_i x_i, Σ deg_i x_i².
struct sommes_liens {
    // Integers, so that two orders of the cells with the same sums give identical figures
    // afterwards.
    int64_t produits, degres_x, degres_x2;
};

// The link sums through neighbour lists (CSR) of n cells.
struct sommes_par_listes {
    const int32_t* premier;
    const int32_t* liste;
    int n;

    sommes_liens operator()(const int32_t* x) const {
        sommes_liens s{};
        for (int i = 0; i < n; ++i) {
            int64_t autour = 0;
            for (int k = premier[i]; k < premier[i + 1]; ++k) autour += x[liste[k]];
            const int64_t xi = x[i], deg = premier[i + 1] - premier[i];
            s.produits += xi * autour;  // each link twice
            s.degres_x += deg * xi;
            s.degres_x2 += deg * xi * xi;
        }
        s.produits /= 2;
        return s;
    }
};

sommes_par_listes listes_construites() { return {premier_voisin, voisins, gardees}; }

// I and c from those sums (m the mean, Σz² fixed by the permutation).
void statistiques_liens(const sommes_liens& s, const centrees& c, double m, int64_t liens, double& i, double& g) {
    const double n = c.n, s0 = 2.0 * static_cast<double>(liens);
    // Expands Σ(x_i − m)(x_j − m) over the links, each once. For the row 1 2 3 4: products 20, Σ
    // deg x = 15, 3 links, m = 2.5, so 20 − 37.5 + 18.75 = 1.25.
    const double zz = static_cast<double>(s.produits) - m * static_cast<double>(s.degres_x) +
                      static_cast<double>(liens) * m * m;
    // Σ(x_i − x_j)² over the links is Σ deg x² − 2 Σ x_i x_j; for the same row, 43 − 40 = 3. The
    // factors 2 below turn links into ordered pairs.
    const double ecarts = static_cast<double>(s.degres_x2) - 2.0 * static_cast<double>(s.produits);
    i = n / s0 * 2 * zz / c.somme_z2;
    g = (n - 1) * 2 * ecarts / (2 * s0 * c.somme_z2);
}

int32_t permutes[cellules_max];
int16_t permutes16[cellules_max];

// The permutation tests of I and c of `nombre` (1 or 2) neighbourhoods
// that keep the same cells, valeurs[0..n): one shuffle per permutation
// serves them all. sommes(x, s) puts the link sums of each, on the
// permuted copy x, in s[0..nombre).
template <typename T, typename Sommes>
void permute(const options_spatiales& o, generateur& g, const centrees& c, const T* valeurs, T* copie, int n,
             autocorrelation* const* a, int nombre, Sommes sommes) {
    if (o.permutations <= 0) return;
    bool faits[2] = {};
    bool un = false;
    for (int k = 0; k < nombre; ++k) un = (faits[k] = a[k]->moran.valeur && a[k]->geary.valeur) || un;
    if (!un) return;
    int64_t somme = 0;
    for (int i = 0; i < n; ++i) somme += valeurs[i];
    const double m = static_cast<double>(somme) / n;
    // The observed figures by the same sums as the permuted ones, so that
    // a permutation that gives the same table ties exactly.
    sommes_liens sl[2];
    double i_obs[2], c_obs[2];
    sommes(valeurs, sl);
    for (int k = 0; k < nombre; ++k) statistiques_liens(sl[k], c, m, a[k]->liens, i_obs[k], c_obs[k]);
    std::copy_n(valeurs, n, copie);
    int loin_i[2] = {}, loin_c[2] = {};
    for (int p = 0; p < o.permutations; ++p) {
        melange(g, copie, n);
        sommes(copie, sl);
        for (int k = 0; k < nombre; ++k) {
            if (!faits[k]) continue;
            double i_p, c_p;
            statistiques_liens(sl[k], c, m, a[k]->liens, i_p, c_p);
            loin_i[k] += aussi_extreme(i_p, i_obs[k], *a[k]->moran.esperance);
            loin_c[k] += aussi_extreme(c_p, c_obs[k], 1.0);
        }
    }
    for (int k = 0; k < nombre; ++k) {
        if (!faits[k]) continue;
        a[k]->moran.p_permutations = (1.0 + loin_i[k]) / (o.permutations + 1.0);
        a[k]->geary.p_permutations = (1.0 + loin_c[k]) / (o.permutations + 1.0);
    }
}

// One neighbourhood's tests on the cells of the lists just built.
void permute_listes(const options_spatiales& o, generateur& g, autocorrelation& a) {
    autocorrelation* une[] = {&a};
    const sommes_par_listes l = listes_construites();
    permute(o, g, centre(valeur_de, gardees), valeur_de, permutes, gardees, une, 1,
            [&](const int32_t* x, sommes_liens* sl) { sl[0] = l(x); });
}

// I and c through the lists: tables with negative counts, circles, small
// tables. The permutations are the caller's.
void autocorrelation_par_listes(const releve& r, voisinage v, autocorrelation& a) {
    a.sorte = v;
    a.isolees = construit(r, v);
    a.cellules = gardees;
    a.liens = premier_voisin[gardees] / 2;
    const centrees c = centre(valeur_de, gardees);
    if (gardees == 0) return;
    int64_t somme = 0;
    for (int i = 0; i < gardees; ++i) somme += valeur_de[i];
    const double m = static_cast<double>(somme) / gardees;
    double zz = 0, ecarts = 0, deg2 = 0;
    for (int i = 0; i < gardees; ++i) {
        const double zi = valeur_de[i] - m;
        for (int k = premier_voisin[i]; k < premier_voisin[i + 1]; ++k) {
            const int j = voisins[k];
            zz += zi * (valeur_de[j] - m);
            const double e = valeur_de[i] - valeur_de[j];
            ecarts += e * e;
        }
        deg2 += static_cast<double>(degre(i)) * degre(i);
    }
    const double s0 = 2.0 * static_cast<double>(a.liens);
    a.moran = moran_de(c, s0, deg2, zz);
    a.geary = geary_de(c, s0, deg2, ecarts);
}

// The grid's rook lists, kept while the queen's are built, for the
// permutations of both.
struct listes_gardees {
    int n;
    int32_t cellule[cellules_max], valeur[cellules_max];
    int32_t premier[cellules_max + 1];
    int32_t liste[cellules_max * voisins_max];
};
listes_gardees listes_tour;

void garde_listes(listes_gardees& k) {
    k.n = gardees;
    std::copy_n(cellule_de, gardees, k.cellule);
    std::copy_n(valeur_de, gardees, k.valeur);
    std::copy_n(premier_voisin, gardees + 1, k.premier);
    std::copy_n(voisins, premier_voisin[gardees], k.liste);
}

// Rook and queen of a grid through their lists (the rook's kept, the
// queen's built): when both keep the same cells, as they do unless a
// cell has only diagonal neighbours, one shuffle per permutation for
// both; else each its own, the rook's first.
void permute_tour_reine(const options_spatiales& o, generateur& g, autocorrelation& tour, autocorrelation& reine) {
    const sommes_par_listes lt{listes_tour.premier, listes_tour.liste, listes_tour.n}, lr = listes_construites();
    if (listes_tour.n == gardees && std::equal(cellule_de, cellule_de + gardees, listes_tour.cellule)) {
        autocorrelation* deux[] = {&tour, &reine};
        permute(o, g, centre(valeur_de, gardees), valeur_de, permutes, gardees, deux, 2,
                [&](const int32_t* x, sommes_liens* sl) {
                    sl[0] = lt(x);
                    sl[1] = lr(x);
                });
        return;
    }
    autocorrelation* une[] = {&tour};
    permute(o, g, centre(listes_tour.valeur, listes_tour.n), listes_tour.valeur, permutes, listes_tour.n, une, 1,
            [&](const int32_t* x, sommes_liens* sl) { sl[0] = lt(x); });
    permute_listes(o, g, reine);
}

// Orders 1..4 by breadth-first search from every kept cell.
int32_t marque[cellules_max];
// A cell enters the queue once per start, when it is marked, so the size of the table is enough.
int32_t file_bfs[cellules_max];
int8_t profondeur[cellules_max];

// Works on whichever lists construit built last, so the caller must make sure that they are those
// of the wanted neighbourhood. Order k pairs the cells whose shortest path over kept cells has k
// links.
void correlogramme_par_listes(resultats_spatiaux& s) {
    const centrees c = centre(valeur_de, gardees);
    double m = 0;
    for (int i = 0; i < gardees; ++i) m += valeur_de[i];
    m = gardees > 0 ? m / gardees : 0;
    double zz[ordres_correlogramme] = {}, deg2[ordres_correlogramme] = {};
    int64_t paires[ordres_correlogramme] = {};
    // −1 is no cell's rank, so nothing counts as visited before the first search.
    std::fill(marque, marque + gardees, -1);
    for (int i = 0; i < gardees; ++i) {
        int deg[ordres_correlogramme] = {};
        int tete = 0, queue = 0;
        file_bfs[queue++] = i;
        // Marking with the start's own rank makes the marks of earlier searches stale by
        // themselves, with no clearing between starts.
        marque[i] = i;
        profondeur[i] = 0;
        const double zi = valeur_de[i] - m;
        while (tete < queue) {
            const int u = file_bfs[tete++];
            const int p = profondeur[u];
            // Depth 0 is the start itself, which is not its own neighbour.
            if (p > 0) {
                ++deg[p - 1];
                zz[p - 1] += zi * (valeur_de[u] - m);
                paires[p - 1] += 1;
            }
            // Cells of the last order are counted but not expanded, which bounds the search and
            // keeps p − 1 within the arrays.
            if (p == ordres_correlogramme) continue;
            for (int k = premier_voisin[u]; k < premier_voisin[u + 1]; ++k) {
                const int w = voisins[k];
                if (marque[w] == i) continue;
                marque[w] = i;
                profondeur[w] = static_cast<int8_t>(p + 1);
                file_bfs[queue++] = w;
            }
        }
        // A cell's degree at order k + 1 is the number of cells found at that depth; moran_de
        // needs the sum of its squares.
        for (int k = 0; k < ordres_correlogramme; ++k) deg2[k] += static_cast<double>(deg[k]) * deg[k];
    }
    for (int k = 0; k < ordres_correlogramme; ++k) {
        // Each pair was found from both ends: halved here for the links, but kept whole as S0 on
        // the next line.
        s.correlogramme[static_cast<std::size_t>(k)].liens = paires[k] / 2;
        s.correlogramme[static_cast<std::size_t>(k)].moran = moran_de(c, static_cast<double>(paires[k]), deg2[k], zz[k]);
    }
}

// ---------------------------------------------------------------- full grid

// A grid with no negative count, by shifts of the whole table: each
// shift (dl, dc) pairs every cell with the one dl rows down and dc
// columns across. Sums of products in integers, exact.
struct decalage {
    int dl, dc;
};

// Half of each set of shifts (the other half is the same pairs reversed).
constexpr decalage demi_diagonales[] = {{1, -1}, {1, 1}};

// Gives 2k shifts, which d must have room for: k = 2 gives (0, 2), (1, 1), (1, −1), (2, 0).
int demi_anneau(int k, decalage* d) {  // |dl| + |dc| = k, dl ≥ 0, one of ±
    int n = 0;
    d[n++] = {0, k};
    for (int dl = 1; dl <= k; ++dl) {
        d[n++] = {dl, k - dl};
        // When k − dl is 0, the mirrored shift would be the same one again, and its pairs would
        // count twice.
        if (k - dl != 0) d[n++] = {dl, -(k - dl)};
    }
    return n;
}

// A shift leaves out up to 4 columns on one side: the sums of x and x² of
// each row, and of its first and last 0..4 columns, cumulated over the
// rows, give the sums over any shifted rectangle.
constexpr int bandes = ordres_correlogramme + 1;
struct cumuls {
    // Entry l is the sum over the rows before l, so a run of rows is the difference of two
    // entries.
    int64_t ligne[releve_lignes_max + 1];
    int64_t gauche[bandes][releve_lignes_max + 1], droite[bandes][releve_lignes_max + 1];
};
cumuls cumul_x, cumul_x2;

// Rows l0..l1 − 1 without their first `g` and last `d` columns.
int64_t bande(const cumuls& k, int l0, int l1, int g, int d) {
    // At most one of g and d is nonzero in the calls below, so the columns taken off at the two
    // sides do not overlap.
    return k.ligne[l1] - k.ligne[l0] - (k.gauche[g][l1] - k.gauche[g][l0]) - (k.droite[d][l1] - k.droite[d][l0]);
}

struct somme_decalage {
    int64_t paires;
    int64_t produits;  // Σ x_a x_b
    int64_t sommes;    // Σ (x_a + x_b)
    int64_t carres;    // Σ (x_a² + x_b²)
};

// Products of counts up to this stay within 32 bits over a row.
constexpr int petit_compte = 4634;  // 4634² × 100 < 2³¹

somme_decalage par_decalage(const releve& r, decalage d, bool petits) {
    const int L = r.lignes, C = r.colonnes;
    somme_decalage s{};
    // The columns whose partner is inside the table: with 5 columns, dc = 1 keeps columns 0 to 3
    // and dc = −1 keeps 1 to 4.
    const int c0 = std::max(0, -d.dc), c1 = C - std::max(0, d.dc), l1 = L - d.dl;
    // A shift as large as the table pairs nothing; returning here also keeps bande from being
    // asked for more columns than there are.
    if (l1 <= 0 || c1 <= c0) return s;
    s.paires = static_cast<int64_t>(l1) * (c1 - c0);
    int64_t total = 0;
    for (int l = 0; l < l1; ++l) {
        const int16_t* a = r.comptes[l] + c0;
        const int16_t* b = r.comptes[l + d.dl] + c0 + d.dc;
        const int n = c1 - c0;
        if (petits) {
            int32_t t = 0;
            for (int c = 0; c < n; ++c) t += a[c] * b[c];
            total += t;
        } else {
            int64_t t = 0;
            // The product of two 16-bit counts fits in an int; it is the sum over the row that
            // needs 64 bits.
            for (int c = 0; c < n; ++c) t += static_cast<int64_t>(a[c] * b[c]);
            total += t;
        }
    }
    s.produits = total;
    const int g = std::max(0, -d.dc), dr = std::max(0, d.dc);
    // The first rectangle holds the cells x_a, the second their partners x_b, so the margins swap
    // sides: for dc = 1 the first leaves out the last column and the second the first column.
    s.sommes = bande(cumul_x, 0, l1, g, dr) + bande(cumul_x, d.dl, L, dr, g);
    s.carres = bande(cumul_x2, 0, l1, g, dr) + bande(cumul_x2, d.dl, L, dr, g);
    return s;
}

// Σ deg² of a set of shifts depends on the table's shape only: computed
// once per shape.
struct degres_forme {
    // −1 matches no table, so the first call always computes.
    int lignes = -1, colonnes = -1;
    double reine;
    double anneaux[ordres_correlogramme];
};
degres_forme forme_connue;
uint8_t degres[cellules_max];

// Each shift adds one to the degree of both cells of every pair, which makes up for using half of
// the shifts. Degrees stay small enough for a byte.
double somme_degres2(int L, int C, const decalage* d, int k) {
    std::memset(degres, 0, static_cast<std::size_t>(L * C));
    for (int i = 0; i < k; ++i) {
        const int c0 = std::max(0, -d[i].dc), c1 = C - std::max(0, d[i].dc);
        for (int l = 0; l + d[i].dl < L; ++l)
            for (int c = c0; c < c1; ++c) {
                ++degres[l * C + c];
                ++degres[(l + d[i].dl) * C + c + d[i].dc];
            }
    }
    double s = 0;
    for (int i = 0; i < L * C; ++i) s += static_cast<double>(degres[i]) * degres[i];
    return s;
}

const degres_forme& degres_de(int L, int C) {
    // Keeps the last shape only; a table of another shape overwrites it. The reference returned is
    // to this global, so it holds until then.
    if (forme_connue.lignes == L && forme_connue.colonnes == C) return forme_connue;
    decalage d[4 * ordres_correlogramme + 2];
    for (int k = 1; k <= ordres_correlogramme; ++k)
        forme_connue.anneaux[k - 1] = somme_degres2(L, C, d, demi_anneau(k, d));
    // The queen's neighbours are the rook's and the diagonals. On a 3 × 3 table Σ deg² is 68 for
    // the rook (4 · 2² + 4 · 3² + 4²) and 200 for the queen (4 · 3² + 4 · 5² + 8²).
    int n = demi_anneau(1, d);
    for (decalage x : demi_diagonales) d[n++] = x;
    forme_connue.reine = somme_degres2(L, C, d, n);
    forme_connue.lignes = L;
    forme_connue.colonnes = C;
    return forme_connue;
}

// n² Σ over the pairs of z_a z_b, exact: n²Σx_a x_b − nN Σ(x_a + x_b) + paires·N².
double produits_centres(const somme_decalage& s, int64_t n, int64_t total) {
    // The large terms cancel in integers and rounding comes only at the end. For the row 1 2 3 4:
    // 16 · 20 − 4 · 10 · 15 + 3 · 100 = 20, and 20/16 = 1.25, as in statistiques_liens.
    const entier128 v = static_cast<entier128>(n) * n * s.produits - static_cast<entier128>(n) * total * s.sommes +
                       static_cast<entier128>(s.paires) * total * total;
    return static_cast<double>(v) / (static_cast<double>(n) * static_cast<double>(n));
}

void grille_entiere(const releve& r, int ordres, resultats_spatiaux& s) {
    const int L = r.lignes, C = r.colonnes;
    const bool petits = r.plus_grand <= petit_compte;
    for (cumuls* k : {&cumul_x, &cumul_x2}) {
        k->ligne[0] = 0;
        for (int b = 0; b < bandes; ++b) k->gauche[b][0] = k->droite[b][0] = 0;
    }
    for (int l = 0; l < L; ++l) {
        const int16_t* x = r.comptes[l];
        int64_t ligne = 0, ligne2 = 0;
        if (petits) {
            int32_t t = 0, t2 = 0;
            for (int c = 0; c < C; ++c) {
                t += x[c];
                t2 += x[c] * x[c];
            }
            ligne = t;
            ligne2 = t2;
        } else {
            for (int c = 0; c < C; ++c) {
                ligne += x[c];
                ligne2 += static_cast<int64_t>(x[c] * x[c]);
            }
        }
        cumul_x.ligne[l + 1] = cumul_x.ligne[l] + ligne;
        cumul_x2.ligne[l + 1] = cumul_x2.ligne[l] + ligne2;
        int64_t g = 0, g2 = 0, d = 0, d2 = 0;
        for (int b = 0; b < bandes; ++b) {
            if (b > 0 && b <= C) {
                const int64_t xg = x[b - 1], xd = x[C - b];
                g += xg;
                g2 += xg * xg;
                d += xd;
                d2 += xd * xd;
            }
            cumul_x.gauche[b][l + 1] = cumul_x.gauche[b][l] + g;
            cumul_x2.gauche[b][l + 1] = cumul_x2.gauche[b][l] + g2;
            cumul_x.droite[b][l + 1] = cumul_x.droite[b][l] + d;
            cumul_x2.droite[b][l + 1] = cumul_x2.droite[b][l] + d2;
        }
    }
    const int64_t total = cumul_x.ligne[L], carres = cumul_x2.ligne[L];
    centrees cz{};
    cz.n = L * C;
    const int64_t n = cz.n;
    cz.constante = static_cast<entier128>(n) * carres == static_cast<entier128>(total) * total;
    // Σz⁴ from the tally: every cell is in it.
    const double m = static_cast<double>(total) / static_cast<double>(n);
    cz.somme_z2 = static_cast<double>(static_cast<entier128>(n) * carres - static_cast<entier128>(total) * total) /
                  static_cast<double>(n);
    for (int v = 0; v <= r.plus_grand; ++v) {
        const double z = v - m, z2 = z * z;
        cz.somme_z4 += r.effectifs[static_cast<std::size_t>(v)] * z2 * z2;
    }
    const degres_forme& deg = degres_de(L, C);

    decalage d[2 * ordres_correlogramme];
    double zz_tour = 0, ecarts_tour = 0, zz_diagonales = 0, ecarts_diagonales = 0;
    int64_t liens_tour = 0, liens_diagonales = 0;
    for (int k = 1; k <= ordres; ++k) {
        const int nd = demi_anneau(k, d);
        double zz = 0;
        int64_t liens = 0;
        for (int i = 0; i < nd; ++i) {
            const somme_decalage sd = par_decalage(r, d[i], petits);
            zz += produits_centres(sd, n, total);
            liens += sd.paires;
            if (k == 1) ecarts_tour += static_cast<double>(sd.carres - 2 * sd.produits);
        }
        if (k == 1) {
            zz_tour = zz;
            liens_tour = liens;
        }
        ordre_spatial& o = s.correlogramme[static_cast<std::size_t>(k - 1)];
        o.liens = liens;
        o.moran = moran_de(cz, 2.0 * static_cast<double>(liens), deg.anneaux[k - 1], 2 * zz);
    }
    for (decalage x : demi_diagonales) {
        const somme_decalage sd = par_decalage(r, x, petits);
        zz_diagonales += produits_centres(sd, n, total);
        ecarts_diagonales += static_cast<double>(sd.carres - 2 * sd.produits);
        liens_diagonales += sd.paires;
    }
    autocorrelation& tour = s.autocorrelations[0];
    autocorrelation& reine = s.autocorrelations[1];
    tour.sorte = voisinage::tour;
    reine.sorte = voisinage::reine;
    tour.cellules = reine.cellules = static_cast<int>(n);
    tour.liens = liens_tour;
    reine.liens = liens_tour + liens_diagonales;
    const double s0_tour = 2.0 * static_cast<double>(tour.liens), s0_reine = 2.0 * static_cast<double>(reine.liens);
    tour.moran = moran_de(cz, s0_tour, deg.anneaux[0], 2 * zz_tour);
    tour.geary = geary_de(cz, s0_tour, deg.anneaux[0], 2 * ecarts_tour);
    reine.moran = moran_de(cz, s0_reine, deg.reine, 2 * (zz_tour + zz_diagonales));
    reine.geary = geary_de(cz, s0_reine, deg.reine, 2 * (ecarts_tour + ecarts_diagonales));
}

// The permutations of a whole grid: the table in reading order, 16 bits
// a count, one shuffle for rook and queen (the same cells), and their
// link sums by the same shifts: the rook's two, and the diagonals' two
// added for the queen. Σx and Σx² do not change with the order, so
// Σ deg x is deg_max Σx less the border cells' missing links times x.
int bords;
int32_t bord_cellule[cellules_max];
uint8_t bord_manque[cellules_max][2];  // rook, queen

struct grille_permutee {
    int lignes, colonnes;
    bool petits;  // every count ≤ petit_compte: 32 bits hold a row's products
    int64_t somme, somme_carres;

    // Σ x_a x_b over the pairs of shift d.
    int64_t produits(const int16_t* x, decalage d) const {
        const int L = lignes, C = colonnes;
        const int c0 = std::max(0, -d.dc), n = C - std::max(0, d.dc) - c0;
        int64_t total = 0;
        for (int l = 0; l + d.dl < L; ++l) {
            const int16_t* a = x + l * C + c0;
            const int16_t* b = x + (l + d.dl) * C + c0 + d.dc;
            if (petits) {
                int32_t t = 0;
                for (int c = 0; c < n; ++c) t += a[c] * b[c];
                total += t;
            } else {
                int64_t t = 0;
                for (int c = 0; c < n; ++c) t += a[c] * b[c];  // counts below 2¹⁵: 32 bits hold each product
                total += t;
            }
        }
        return total;
    }

    void operator()(const int16_t* x, sommes_liens* s) const {
        const int64_t tour = produits(x, {0, 1}) + produits(x, {1, 0});
        const int64_t diagonales = produits(x, demi_diagonales[0]) + produits(x, demi_diagonales[1]);
        int64_t mx[2] = {}, mx2[2] = {};
        for (int k = 0; k < bords; ++k) {
            const int64_t v = x[bord_cellule[k]];
            for (int i = 0; i < 2; ++i) {
                mx[i] += bord_manque[k][i] * v;
                mx2[i] += bord_manque[k][i] * v * v;
            }
        }
        s[0] = {tour, 4 * somme - mx[0], 4 * somme_carres - mx2[0]};
        s[1] = {tour + diagonales, 8 * somme - mx[1], 8 * somme_carres - mx2[1]};
    }
};

void permute_grille(const releve& r, const options_spatiales& o, generateur& g, resultats_spatiaux& s) {
    const int L = r.lignes, C = r.colonnes;
    gardees = L * C;
    for (int l = 0; l < L; ++l)
        for (int c = 0; c < C; ++c) valeur_de[l * C + c] = r.comptes[l][c];
    bords = 0;
    int64_t somme = 0, somme_carres = 0;
    static int16_t valeurs16[cellules_max];
    for (int l = 0; l < L; ++l)
        for (int c = 0; c < C; ++c) {
            const int16_t v = r.comptes[l][c];
            valeurs16[l * C + c] = v;
            somme += v;
            somme_carres += static_cast<int64_t>(v) * v;
            int voisins_ici[2] = {};
            for (int dl = -1; dl <= 1; ++dl)
                for (int dc = -1; dc <= 1; ++dc) {
                    if ((dl == 0 && dc == 0) || l + dl < 0 || l + dl >= L || c + dc < 0 || c + dc >= C) continue;
                    voisins_ici[0] += dl == 0 || dc == 0;
                    ++voisins_ici[1];
                }
            if (voisins_ici[0] == 4 && voisins_ici[1] == 8) continue;
            bord_cellule[bords] = l * C + c;
            bord_manque[bords][0] = static_cast<uint8_t>(4 - voisins_ici[0]);
            bord_manque[bords++][1] = static_cast<uint8_t>(8 - voisins_ici[1]);
        }
    autocorrelation* deux[] = {&s.autocorrelations[0], &s.autocorrelations[1]};
    permute(o, g, centre(valeur_de, gardees), valeurs16, permutes16, gardees, deux, 2,
            grille_permutee{L, C, r.plus_grand <= petit_compte, somme, somme_carres});
}

// ---------------------------------------------------------------- blocked quadrats

// Along `transects` lines of `longueur` cells; valeur(t, i) the i-th cell
// of line t, −1 for a negative count.
template <typename Valeur>
int blocs(int transects, int longueur, Valeur valeur, std::array<variance_blocs, tailles_blocs_max>& v) {
    int tailles = 0;
    // Sized by the rows limit for both directions, so longueur must not exceed it.
    static int64_t cumul[releve_lignes_max + 1];
    static int32_t negatifs[releve_lignes_max + 1];
    // Sizes 1, 2, 4 and so on, as long as a pair of blocks fits in a line; a line of one cell has
    // no size at all.
    for (int b = 1; 2 * b <= longueur && tailles < tailles_blocs_max; b *= 2) v[static_cast<std::size_t>(tailles++)] = {b, 0, 0, {}};
    entier128 carres[tailles_blocs_max] = {};
    for (int t = 0; t < transects; ++t) {
        cumul[0] = 0;
        negatifs[0] = 0;
        for (int i = 0; i < longueur; ++i) {
            const int x = valeur(t, i);
            // A negative count adds 0 here so that the cumulated sums stay usable; the pairs that
            // contain it are dropped below.
            cumul[i + 1] = cumul[i] + (x > 0 ? x : 0);
            negatifs[i + 1] = negatifs[i] + (x < 0);
        }
        for (int k = 0; k < tailles; ++k) {
            variance_blocs& vb = v[static_cast<std::size_t>(k)];
            // Pairs do not overlap and start at the line's beginning: with 10 cells and blocks of
            // 2 there are 2 pairs, and the last 2 cells are left out.
            const int b = vb.taille, paires = longueur / (2 * b);
            vb.laissees += longueur - 2 * b * paires;
            for (int j = 0; j < paires; ++j) {
                const int debut = 2 * b * j;
                // The two cumulated numbers differ when a negative count lies within the pair; all
                // its 2b cells are then left out.
                if (negatifs[debut + 2 * b] != negatifs[debut]) {
                    vb.laissees += 2 * b;
                    continue;
                }
                // Total of the first block less that of the second, each from two cumulated sums
                // whatever the block's size.
                const int64_t e = (cumul[debut + b] - cumul[debut]) - (cumul[debut + 2 * b] - cumul[debut + b]);
                carres[k] += static_cast<entier128>(e) * e;
                ++vb.paires;
            }
        }
    }
    for (int k = 0; k < tailles; ++k) {
        variance_blocs& vb = v[static_cast<std::size_t>(k)];
        // The mean of e² / (2b) over the pairs; with no pair left the variance stays empty instead
        // of dividing by 0.
        if (vb.paires > 0)
            vb.variance = static_cast<double>(carres[k]) / (2.0 * vb.taille * static_cast<double>(vb.paires));
    }
    return tailles;
}

// A table with no negative count, each size from the last one's block
// totals: blocks along the rows within each row, and along the columns
// as whole rows of block totals.
int32_t niveaux[2][cellules_max];

void blocs_entiers(const releve& r, resultats_spatiaux& s) {
    const int L = r.lignes, C = r.colonnes;
    int tailles = 0;
    for (int b = 1; 2 * b <= C && tailles < tailles_blocs_max; b *= 2) s.blocs_lignes[static_cast<std::size_t>(tailles++)] = {b, 0, 0, {}};
    s.tailles_lignes = tailles;
    int64_t carres[tailles_blocs_max] = {};
    // Each level's totals into the other buffer, so that the compiler sees
    // no overlap; |T1 − T2| squared as 32 × 32 → 64 bits unsigned, which
    // vector instructions have (signed 64-bit products they lack).
    int32_t rangee[2][releve_colonnes_max];
    for (int l = 0; l < L; ++l) {
        int blocs_ici = C;
        for (int c = 0; c < C; ++c) rangee[0][c] = r.comptes[l][c];
        for (int k = 0; k < tailles; ++k) {
            const int paires = blocs_ici / 2;
            const int32_t* x = rangee[k % 2];
            int32_t* y = rangee[1 - k % 2];
            uint64_t t = 0;
            for (int j = 0; j < paires; ++j) {
                const int32_t a = x[2 * j], b = x[2 * j + 1];
                const auto e = static_cast<uint32_t>(a > b ? a - b : b - a);
                t += static_cast<uint64_t>(e) * e;
                y[j] = a + b;
            }
            carres[k] += static_cast<int64_t>(t);
            blocs_ici = paires;
        }
    }
    for (int k = 0; k < tailles; ++k) {
        variance_blocs& v = s.blocs_lignes[static_cast<std::size_t>(k)];
        v.paires = static_cast<int64_t>(L) * (C / (2 * v.taille));
        v.laissees = static_cast<int64_t>(L) * (C - 2 * v.taille * (C / (2 * v.taille)));
        if (v.paires > 0) v.variance = static_cast<double>(carres[k]) / (2.0 * v.taille * static_cast<double>(v.paires));
    }

    tailles = 0;
    for (int b = 1; 2 * b <= L && tailles < tailles_blocs_max; b *= 2) s.blocs_colonnes[static_cast<std::size_t>(tailles++)] = {b, 0, 0, {}};
    s.tailles_colonnes = tailles;
    for (int l = 0; l < L; ++l)
        for (int c = 0; c < C; ++c) niveaux[0][l * C + c] = r.comptes[l][c];
    int blocs_ici = L;
    for (int k = 0; k < tailles; ++k) {
        const int paires = blocs_ici / 2;
        const int32_t* x = niveaux[k % 2];
        int32_t* y = niveaux[1 - k % 2];
        uint64_t t = 0;
        for (int j = 0; j < paires; ++j) {
            const int32_t* haut = x + 2 * j * C;
            const int32_t* bas = haut + C;
            int32_t* somme = y + j * C;
            for (int c = 0; c < C; ++c) {
                const auto e = static_cast<uint32_t>(haut[c] > bas[c] ? haut[c] - bas[c] : bas[c] - haut[c]);
                t += static_cast<uint64_t>(e) * e;
                somme[c] = haut[c] + bas[c];
            }
        }
        variance_blocs& v = s.blocs_colonnes[static_cast<std::size_t>(k)];
        v.paires = static_cast<int64_t>(C) * paires;
        v.laissees = static_cast<int64_t>(C) * (L - 2 * v.taille * paires);
        if (v.paires > 0) v.variance = static_cast<double>(t) / (2.0 * v.taille * static_cast<double>(v.paires));
        blocs_ici = paires;
    }
}

}  // namespace

// ---------------------------------------------------------------- neighbours

int voisins_de(voisinage v, int lignes, int colonnes, int ligne, int colonne, int d[8][2]) {
    // Rows and columns count from 1. Returns how many neighbours lie inside the table and fills
    // just that many places of d.
    int n = 0;
    auto ajoute = [&](int l, int c) {
        if (l >= 1 && l <= lignes && c >= 1 && c <= colonnes) {
            d[n][0] = l;
            d[n][1] = c;
            ++n;
        }
    };
    ajoute(ligne, colonne - 1);
    ajoute(ligne, colonne + 1);
    switch (v) {
        case voisinage::tour:
        case voisinage::reine:
            ajoute(ligne - 1, colonne);
            ajoute(ligne + 1, colonne);
            if (v == voisinage::reine)
                for (int dl : {-1, 1})
                    for (int dc : {-1, 1}) ajoute(ligne + dl, colonne + dc);
            break;
        case voisinage::cercles: {
            // Even rows are drawn shifted right by less than a box: an odd
            // row's box meets the boxes c − 1 and c above and below it, an
            // even row's box the boxes c and c + 1.
            const int gauche = ligne % 2 == 1 ? colonne - 1 : colonne;
            for (int dl : {-1, 1}) {
                ajoute(ligne + dl, gauche);
                ajoute(ligne + dl, gauche + 1);
            }
            break;
        }
    }
    return n;
}

void calcule_spatial(const releve& r, const options_spatiales& o, resultats_spatiaux& s) {
    s = resultats_spatiaux{};
    s.permutations = o.permutations;
    s.graine = o.graine;
    generateur g;
    amorce(g, o.graine);
    const bool grille = r.ed == edition::grille;
    s.sortes = grille ? 2 : 1;
    s.sorte_correlogramme = grille ? voisinage::tour : voisinage::cercles;
    const bool tout = !o.autocorrelations_seules;
    if (grille && r.negatifs == 0 && r.lignes * r.colonnes >= 2 && !o.sans_raccourci) {
        grille_entiere(r, tout ? ordres_correlogramme : 1, s);
        if (o.permutations > 0) permute_grille(r, o, g, s);
    } else if (grille) {
        // In the shifts' order, so that the permutations draw alike.
        autocorrelation_par_listes(r, voisinage::tour, s.autocorrelations[0]);
        if (o.permutations > 0) garde_listes(listes_tour);
        autocorrelation_par_listes(r, voisinage::reine, s.autocorrelations[1]);
        if (o.permutations > 0) permute_tour_reine(o, g, s.autocorrelations[0], s.autocorrelations[1]);
        if (tout) {
            construit(r, voisinage::tour);
            correlogramme_par_listes(s);
        }
    } else {
        autocorrelation_par_listes(r, voisinage::cercles, s.autocorrelations[0]);
        permute_listes(o, g, s.autocorrelations[0]);
        if (tout) correlogramme_par_listes(s);
    }
    if (!grille || !tout) return;
    if (r.negatifs == 0 && !o.sans_raccourci) {
        blocs_entiers(r, s);
        return;
    }
    s.tailles_lignes = blocs(r.lignes, r.colonnes, [&](int t, int i) { return static_cast<int>(r.comptes[t][i]); },
                             s.blocs_lignes);
    s.tailles_colonnes = blocs(r.colonnes, r.lignes, [&](int t, int i) { return static_cast<int>(r.comptes[i][t]); },
                               s.blocs_colonnes);
}

// ---------------------------------------------------------------- chance

uint64_t splitmix64(uint64_t& x) {
    // Moves the caller's x forward as well as mixing it, so repeated calls give a sequence.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void amorce(generateur& g, uint64_t graine) {
    // graine is a copy, so the caller's seed does not move. The words come from distinct
    // successive states through a one-to-one mixing, so they cannot all be 0, a state the
    // generator would never leave.
    for (uint64_t& e : g.etat) e = splitmix64(graine);
}

uint64_t tirage_borne(generateur& g, uint64_t borne) {
    // The high 64 bits of draw · borne are the result, from 0 to borne − 1; borne must be above 0
    // for that to mean anything.
    naturel128 m = static_cast<naturel128>(suivant(g)) * borne;
    auto bas = static_cast<uint64_t>(m);
    if (bas < borne) {
        // 2⁶⁴ mod borne, computed in 64 bits. Low halves under it are drawn again so that each
        // result has equally many draws. The division is spared when the low half is at least
        // borne, which is above any threshold.
        const uint64_t seuil = (0 - borne) % borne;
        while (bas < seuil) {
            m = static_cast<naturel128>(suivant(g)) * borne;
            bas = static_cast<uint64_t>(m);
        }
    }
    return static_cast<uint64_t>(m >> 64);
}

namespace {

template <typename T>
void melange_de(generateur& g, T* v, int n) {
    // Tables hold far fewer than 2³² cells: each output gives two 32-bit
    // draws, bounded as tirage_borne does with 64 bits.
    uint64_t reserve = 0;
    int moities = 0;
    auto trente_deux = [&]() {
        if (moities == 0) {
            reserve = suivant(g);
            moities = 2;
        }
        --moities;
        return static_cast<uint32_t>(reserve >> (32 * moities));
    };
    for (int i = n - 1; i > 0; --i) {
        const auto borne = static_cast<uint32_t>(i) + 1;
        uint64_t m = static_cast<uint64_t>(trente_deux()) * borne;
        auto bas = static_cast<uint32_t>(m);
        if (bas < borne) {
            const uint32_t seuil = (0u - borne) % borne;
            while (bas < seuil) {
                m = static_cast<uint64_t>(trente_deux()) * borne;
                bas = static_cast<uint32_t>(m);
            }
        }
        std::swap(v[i], v[m >> 32]);
    }
}

}  // namespace

void melange(generateur& g, int32_t* v, int n) { melange_de(g, v, n); }
void melange(generateur& g, int16_t* v, int n) { melange_de(g, v, n); }

uint64_t graine_fichier(uint64_t graine, int rang) {
    // The seed depends on the given seed and the rank alone, so a file draws alike whichever
    // process analyses it, and in whatever order.
    uint64_t x = static_cast<uint64_t>(rang);
    x = splitmix64(x) ^ graine;
    return splitmix64(x);
}

bool aussi_extreme(double permute, double observe, double esperance) {
    const double ecart = std::fabs(observe - esperance);
    // Two-sided: with 0.3 observed and −0.1 expected, a permuted −0.5 counts too. The small
    // relative margin keeps a tie from being lost to rounding; when the observed value equals the
    // expectation, every permutation counts.
    return std::fabs(permute - esperance) >= ecart - 1e-9 * ecart;
}

double p_permutations(double observe, double esperance, const double* permutes, int n) {
    int loin = 0;
    for (int i = 0; i < n; ++i) loin += aussi_extreme(permutes[i], observe, esperance);
    // Same rule as in permute, for figures already gathered in an array; with n = 0 it gives 1.
    return (1.0 + loin) / (n + 1.0);
}
