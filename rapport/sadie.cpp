#include "rapport/sadie.h"

#include <sys/wait.h>
#include <unistd.h>

#include <lemon/network_simplex.h>
#include <lemon/static_graph.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rapport/carte.h"
#include "rapport/spatial.h"
#include "rapport/temporaire.h"

namespace {

using graphe = lemon::StaticDigraph;
using simplexe = lemon::NetworkSimplex<graphe, int64_t, int64_t>;

// Integer data keep the network simplex exact: supplies are the counts
// times n less N (so that the mean m = N/n becomes the whole N), costs
// the distances in units of the table's diagonal / 2⁴⁰. The flow found is
// optimal for those costs, and its cost in true distances is within a
// relative 1e-11 or so of the true optimum.
constexpr double pas_couts = 1099511627776.0;  // 2⁴⁰

// One transportation problem: its nodes (the donors, then the
// receivers) and their supplies, kept from one solve to the next. Its
// arcs, every donor to every receiver, and their costs are made as the
// network simplex reads them: only its own tables take room, some 70
// bytes an arc.
struct transport {
    std::vector<int> noeud_unite;  // node → unit
    std::vector<int64_t> offre;
    int donneurs, receveurs;
    const double *x, *y;
    double echelle;
    // A survey's units sit on its lattice: the distance between two
    // depends only on the offset of their lines and columns (and, for
    // circles, on whether the first is on a shifted line), looked up in
    // `table`, their costs in `table_couts`. Null: from x and y (tests).
    const int32_t* indice_unite;  // unit → its (line, column) slot
    const int8_t* decale_unite;   // unit → on a shifted line
    const double* table;
    const int64_t* table_couts;
    graphe g;
    int donneurs_graphe = -1, receveurs_graphe = -1;  // the graph's and ns's shape
    std::unique_ptr<simplexe> ns;

    int case_table(int a, int b) const {
        const int i = noeud_unite[static_cast<std::size_t>(a)], j = noeud_unite[static_cast<std::size_t>(b)];
        return indice_unite[i] - indice_unite[j] + decalage_table + decale_unite[i];
    }
    int decalage_table;  // the slot of offset (0, 0), so that slots subtract
    double distance(int a, int b) const {
        if (table != nullptr) return table[case_table(a, b)];
        const int i = noeud_unite[static_cast<std::size_t>(a)], j = noeud_unite[static_cast<std::size_t>(b)];
        return std::hypot(x[i] - x[j], y[i] - y[j]);
    }
    int64_t cout(int a, int b) const {
        if (table_couts != nullptr) return table_couts[case_table(a, b)];
        return std::llround(distance(a, b) * echelle);
    }
};
transport t;

// The arc list (donor, receiver) in the order StaticDigraph wants it, by source.
struct arcs_complets {
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<int, int>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;
    int64_t k;
    value_type operator*() const {
        return {static_cast<int>(k / t.receveurs), t.donneurs + static_cast<int>(k % t.receveurs)};
    }
    arcs_complets& operator++() {
        ++k;
        return *this;
    }
    bool operator==(const arcs_complets& o) const { return k == o.k; }
    bool operator!=(const arcs_complets& o) const { return k != o.k; }
};

struct couts_arcs {
    using Key = graphe::Arc;
    using Value = int64_t;
    Value operator[](const Key& a) const {
        const int k = graphe::id(a);
        return t.cout(k / t.receveurs, t.donneurs + k % t.receveurs);
    }
};
struct offres_noeuds {
    using Key = graphe::Node;
    using Value = int64_t;
    Value operator[](const Key& n) const { return t.offre[static_cast<std::size_t>(graphe::id(n))]; }
};

// `diagonale`, the survey's, sets the cost scale: the same for every
// randomisation. 0: this problem's own longest arc.
double resout(int n, const double* px, const double* py, const int32_t* comptes, double* y_flux, double diagonale) {
    int64_t total = 0;
    for (int i = 0; i < n; ++i) total += comptes[i];
    t.noeud_unite.clear();
    t.offre.clear();
    for (int sens : {1, -1})
        for (int i = 0; i < n; ++i) {
            const int64_t ecart = static_cast<int64_t>(comptes[i]) * n - total;
            if (sens * ecart > 0) {
                t.noeud_unite.push_back(i);
                t.offre.push_back(ecart);
            }
        }
    for (int i = 0; i < n; ++i) y_flux[i] = 0;
    const int noeuds = static_cast<int>(t.noeud_unite.size());
    t.donneurs = static_cast<int>(std::count_if(t.offre.begin(), t.offre.end(), [](int64_t o) { return o > 0; }));
    t.receveurs = noeuds - t.donneurs;
    if (t.donneurs == 0) return 0;
    t.x = px;
    t.y = py;
    // The scale of the survey when there is one, else of this problem (tests).
    double plus_loin = diagonale;
    if (plus_loin <= 0)
        for (int a = 0; a < t.donneurs; ++a)
            for (int b = t.donneurs; b < noeuds; ++b) plus_loin = std::max(plus_loin, t.distance(a, b));
    t.echelle = pas_couts / plus_loin;
    const int64_t arcs = static_cast<int64_t>(t.donneurs) * t.receveurs;
    // A permutation keeps the counts, so every randomisation of a survey
    // has the same numbers of donors and receivers: the same graph, and the
    // same network simplex, its tables allocated once.
    if (t.ns == nullptr || t.donneurs != t.donneurs_graphe || t.receveurs != t.receveurs_graphe) {
        t.ns.reset();
        t.g.build(noeuds, arcs_complets{0}, arcs_complets{arcs});
        t.ns = std::make_unique<simplexe>(t.g);
        t.donneurs_graphe = t.donneurs;
        t.receveurs_graphe = t.receveurs;
    }
    simplexe& ns = *t.ns;
    ns.costMap(couts_arcs{}).supplyMap(offres_noeuds{});
    if (ns.run() != simplexe::OPTIMAL) throw std::runtime_error("transport sans solution");
    double somme = 0;
    for (int64_t k = 0; k < arcs; ++k) {
        const int64_t f = ns.flow(graphe::arc(static_cast<int>(k)));
        if (f == 0) continue;
        const auto [a, b] = *arcs_complets{k};
        const double fd = static_cast<double>(f) * t.distance(a, b);
        somme += fd;
        y_flux[t.noeud_unite[static_cast<std::size_t>(a)]] += fd;
        y_flux[t.noeud_unite[static_cast<std::size_t>(b)]] -= fd;
    }
    for (int k = 0; k < noeuds; ++k) {
        const int i = t.noeud_unite[static_cast<std::size_t>(k)];
        y_flux[i] /= static_cast<double>(std::llabs(t.offre[static_cast<std::size_t>(k)]));
    }
    return somme / n;
}

double diagonale;  // of the survey's units

}  // namespace

double distance_regularite(int n, const double* px, const double* py, const int32_t* comptes, double* y_flux) {
    t.table = nullptr;
    t.table_couts = nullptr;
    return resout(n, px, py, comptes, y_flux, 0);
}

namespace {

// The survey's units, in reading order.
int unites;
double pos_x[sadie_unites_max], pos_y[sadie_unites_max];
int32_t observes[sadie_unites_max];
int32_t indice_unite[sadie_unites_max];
int8_t decale_unite[sadie_unites_max];  // on a shifted line (the even ones, from 1)
// Offsets of lines −(L − 1)..L − 1, of columns −(C − 1)..C − 1, and
// whether the line is shifted: slot ((dl + L − 1)(2C − 1) + dc + C − 1)·2 + shifted.
constexpr int cases_table = (2 * releve_lignes_max - 1) * (2 * releve_colonnes_max - 1) * 2;
double table_distances[cases_table];
int64_t table_couts[cases_table];

// The lattice's distances and costs for survey r; each unit's slot.
void remplit_table(const releve& r, const resultats_sadie& s, int n) {
    const int L = r.lignes, C = r.colonnes, largeur = 2 * C - 1;
    double decalage = 0, pas = 1;
    if (r.ed == edition::cercles) geometrie_cercles_carte(r.diametre, decalage, pas);
    const double echelle = pas_couts / diagonale;
    for (int dl = -(L - 1); dl <= L - 1; ++dl)
        for (int dc = -(C - 1); dc <= C - 1; ++dc)
            for (int premier_decale = 0; premier_decale < 2; ++premier_decale) {
                // The second unit's line is dl above: shifted when dl is even and the first is, or odd and it is not.
                const int second_decale = (dl % 2 == 0) == (premier_decale == 1);
                const double dx = dc + decalage * (premier_decale - second_decale), dy = dl * pas;
                const int k = ((dl + L - 1) * largeur + dc + C - 1) * 2 + premier_decale;
                table_distances[k] = std::hypot(dx, dy);
                table_couts[k] = std::llround(table_distances[k] * echelle);
            }
    // A unit's slot is (l(2C − 1) + c)·2: two units' slots subtract into
    // their offset's, to which the first's shift is added.
    for (int u = 0; u < n; ++u) {
        const int l = s.ligne[static_cast<std::size_t>(u)] - 1, c = s.colonne[static_cast<std::size_t>(u)] - 1;
        indice_unite[u] = (l * largeur + c) * 2;
        decale_unite[u] = static_cast<int8_t>(r.ed == edition::cercles && l % 2 == 1);
    }
    t.decale_unite = decale_unite;
    t.indice_unite = indice_unite;
    t.decalage_table = ((L - 1) * largeur + C - 1) * 2;
    t.table = table_distances;
    t.table_couts = table_couts;
}

// Each randomisation's record, in the order drawn: its D, each position's
// y and count. Written to temporary files (one per process), read twice.
struct lecteur_tirages {
    std::vector<double> y;
    std::vector<int32_t> x;
    double d;
    bool lit(std::FILE* f) {
        return std::fread(&d, sizeof d, 1, f) == 1 &&
               std::fread(y.data(), sizeof(double), y.size(), f) == y.size() &&
               std::fread(x.data(), sizeof(int32_t), x.size(), f) == x.size();
    }
};

// Randomisations debut..fin − 1 into f; each one's permutation comes from
// its own seed, so any share between processes draws the same tables.
bool tire(uint64_t graine, int debut, int fin, std::FILE* f, int tube, progression_sadie progression, int total) {
    std::vector<int32_t> x(static_cast<std::size_t>(unites));
    std::vector<double> y(static_cast<std::size_t>(unites));
    for (int k = debut; k < fin; ++k) {
        std::copy(observes, observes + unites, x.begin());
        generateur g;
        amorce(g, graine_fichier(graine, k + 1));
        melange(g, x.data(), unites);
        const double d = resout(unites, pos_x, pos_y, x.data(), y.data(), diagonale);
        if (std::fwrite(&d, sizeof d, 1, f) != 1 || std::fwrite(y.data(), sizeof(double), y.size(), f) != y.size() ||
            std::fwrite(x.data(), sizeof(int32_t), x.size(), f) != x.size())
            return false;
        if (tube >= 0) {
            const char un = 1;
            (void)!write(tube, &un, 1);
        } else if (progression != nullptr) {
            progression(k + 1, total);
        }
    }
    return std::fflush(f) == 0;
}

struct part_sadie {
    int debut, fin;
    std::FILE* f;
    pid_t pid;
};

void ferme(std::vector<part_sadie>& parts) {
    for (part_sadie& p : parts)
        if (p.f != nullptr) std::fclose(p.f);
}

// All R randomisations, into one temporary file per process.
std::vector<part_sadie> randomise(const options_sadie& o) {
    const int r = o.randomisations;
    const int processus = std::clamp(o.processus, 1, std::max(1, r / 16));
    std::vector<part_sadie> parts(static_cast<std::size_t>(processus));
    for (int k = 0; k < processus; ++k) {
        part_sadie& p = parts[static_cast<std::size_t>(k)];
        p.debut = static_cast<int>(static_cast<long>(r) * k / processus);
        p.fin = static_cast<int>(static_cast<long>(r) * (k + 1) / processus);
        p.f = flux_temporaire();
        p.pid = -1;
        if (p.f == nullptr) {
            ferme(parts);
            throw std::runtime_error("fichier temporaire impossible");
        }
    }
    if (processus == 1) {
        bool ecrit = false;
        try {
            ecrit = tire(o.graine, 0, r, parts[0].f, -1, o.progression, r);
        } catch (...) {
            ferme(parts);
            throw;
        }
        if (!ecrit) {
            ferme(parts);
            throw std::runtime_error("écriture temporaire impossible");
        }
        return parts;
    }
    int tube[2];
    if (pipe(tube) != 0) {
        ferme(parts);
        throw std::runtime_error("tube impossible");
    }
    std::fflush(nullptr);
    bool lances = true;
    for (part_sadie& p : parts) {
        p.pid = fork();
        if (p.pid == 0) {
            // Nothing may leave the child but its status: an exception here
            // would carry on the parent's run in a second process.
            close(tube[0]);
            bool ecrit = false;
            try {
                ecrit = tire(o.graine, p.debut, p.fin, p.f, tube[1], nullptr, r);
            } catch (...) {
            }
            _exit(ecrit ? 0 : 3);
        }
        if (p.pid < 0) {
            lances = false;
            break;
        }
    }
    close(tube[1]);
    char octets[256];
    int faites = 0;
    ssize_t lus;
    while ((lus = read(tube[0], octets, sizeof octets)) != 0) {
        if (lus < 0) {
            if (errno == EINTR) continue;
            break;
        }
        faites += static_cast<int>(lus);
        if (o.progression != nullptr) o.progression(faites, r);
    }
    close(tube[0]);
    bool tous = lances;
    for (part_sadie& p : parts) {
        if (p.pid <= 0) continue;
        int statut = 0;
        while (waitpid(p.pid, &statut, 0) < 0 && errno == EINTR) {
        }
        tous = tous && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
    }
    if (!tous) {
        ferme(parts);
        throw std::runtime_error("randomisations interrompues");
    }
    return parts;
}

// A randomised figure at least as large as the observed one (at most,
// for `plus_petit`); within a relative 1e-9 counts as equal, so that a
// randomisation giving back the same table ties.
bool au_moins(double tire, double observe) { return tire >= observe - 1e-9 * std::fabs(observe); }
bool au_plus(double tire, double observe) { return tire <= observe + 1e-9 * std::fabs(observe); }

double somme_valeur[releve_valeurs];
int64_t nombre_valeur[releve_valeurs];

}  // namespace

void centre_unite(const releve& r, int ligne, int colonne, double& x, double& y) {
    if (r.ed == edition::grille) {
        x = colonne;
        y = ligne;
        return;
    }
    double decalage, pas_ligne;
    geometrie_cercles_carte(r.diametre, decalage, pas_ligne);
    x = colonne + (ligne % 2 == 0 ? decalage : 0);
    y = ligne * pas_ligne;
}

void calcule_sadie(const releve& r, const options_sadie& o, resultats_sadie& s) {
    s.demande = o.randomisations > 0;
    s.randomisations = o.randomisations;
    s.graine = o.graine;
    s.raison = raison_sadie::aucune;
    s.unites = 0;
    s.d = s.e_a = s.i_a = s.p_a = s.v_i = s.p_v_i = s.v_j = s.p_v_j = std::nullopt;
    s.taches = s.trouees = 0;
    if (!s.demande) return;
    int n = 0;
    for (int l = 0; l < r.lignes; ++l)
        for (int c = 0; c < r.colonnes; ++c) n += r.comptes[l][c] >= 0;
    s.unites = n;
    unites = 0;
    double x_min = 1e300, x_max = -1e300, y_min = 1e300, y_max = -1e300;
    for (int l = 0; l < r.lignes; ++l)
        for (int c = 0; c < r.colonnes; ++c) {
            if (r.comptes[l][c] < 0) continue;
            const auto u = static_cast<std::size_t>(unites);
            s.ligne[u] = static_cast<int16_t>(l + 1);
            s.colonne[u] = static_cast<int16_t>(c + 1);
            s.nu[u] = 0;
            centre_unite(r, l + 1, c + 1, pos_x[u], pos_y[u]);
            x_min = std::min(x_min, pos_x[u]);
            x_max = std::max(x_max, pos_x[u]);
            y_min = std::min(y_min, pos_y[u]);
            y_max = std::max(y_max, pos_y[u]);
            observes[u] = r.comptes[l][c];
            ++unites;
        }
    if (n < 2) {
        s.raison = raison_sadie::une_unite;
        return;
    }
    if (std::all_of(observes, observes + n, [&](int32_t v) { return v == observes[0]; })) {
        s.raison = raison_sadie::comptes_egaux;
        return;
    }
    int64_t total = 0, donneurs = 0, receveurs = 0;
    for (int i = 0; i < n; ++i) total += observes[i];
    for (int i = 0; i < n; ++i) {
        donneurs += static_cast<int64_t>(observes[i]) * n > total;
        receveurs += static_cast<int64_t>(observes[i]) * n < total;
    }
    if (donneurs * receveurs > sadie_arcs_max) {
        s.raison = raison_sadie::trop_de_paires;
        return;
    }
    if (static_cast<int64_t>(o.randomisations) * n * 12 > sadie_tirages_octets_max) {
        s.raison = raison_sadie::trop_de_tirages;
        return;
    }
    diagonale = std::hypot(x_max - x_min, y_max - y_min);
    remplit_table(r, s, n);
    std::vector<double> y_obs(static_cast<std::size_t>(n));
    const double d = resout(n, pos_x, pos_y, observes, y_obs.data(), diagonale);
    std::vector<part_sadie> parts = randomise(o);

    // First reading: E_a, P_a, and the mean |y| by position, by count and overall.
    const int plus_grand = *std::max_element(observes, observes + n);
    std::fill(somme_valeur, somme_valeur + plus_grand + 1, 0.0);
    std::fill(nombre_valeur, nombre_valeur + plus_grand + 1, 0);
    std::vector<double> y_position(static_cast<std::size_t>(n), 0.0);
    double somme_d = 0, y_tous = 0;
    int au_dessus = 0;
    lecteur_tirages lu{std::vector<double>(static_cast<std::size_t>(n)), std::vector<int32_t>(static_cast<std::size_t>(n)), 0};
    auto relit = [&](auto pour_chaque) {
        for (part_sadie& p : parts) {
            std::rewind(p.f);
            for (int k = p.debut; k < p.fin; ++k) {
                if (!lu.lit(p.f)) {
                    ferme(parts);
                    throw std::runtime_error("relecture temporaire impossible");
                }
                pour_chaque();
            }
        }
    };
    relit([&]() {
        somme_d += lu.d;
        au_dessus += au_moins(lu.d, d);
        for (int i = 0; i < n; ++i) {
            const double a = std::fabs(lu.y[static_cast<std::size_t>(i)]);
            y_position[static_cast<std::size_t>(i)] += a;
            somme_valeur[lu.x[static_cast<std::size_t>(i)]] += a;
            ++nombre_valeur[lu.x[static_cast<std::size_t>(i)]];
            y_tous += a;
        }
    });
    const double rr = o.randomisations;
    for (double& v : y_position) v /= rr;
    for (int v = 0; v <= plus_grand; ++v)
        if (nombre_valeur[v] > 0) somme_valeur[v] /= static_cast<double>(nombre_valeur[v]);
    const double y_0 = y_tous / (rr * n);
    // ν of the unit at position i holding count v with flow distance y.
    auto indice = [&](int i, int32_t v, double y) {
        const double sous = y_position[static_cast<std::size_t>(i)] * somme_valeur[v];
        return y == 0 || sous == 0 ? 0.0 : y * y_0 / sous;
    };
    // v̄_i and v̄_j of one table.
    auto moyennes = [&](const double* y, const int32_t* x, double& vi, double& vj) {
        double si = 0, sj = 0;
        int ni = 0, nj = 0;
        for (int i = 0; i < n; ++i) {
            if (y[i] > 0) {
                si += indice(i, x[i], y[i]);
                ++ni;
            } else if (y[i] < 0) {
                sj += indice(i, x[i], y[i]);
                ++nj;
            }
        }
        vi = ni > 0 ? si / ni : 0;
        vj = nj > 0 ? sj / nj : 0;
    };
    double vi, vj;
    moyennes(y_obs.data(), observes, vi, vj);
    // Second reading: the randomisations' v̄_i and v̄_j by the same Y.
    int vi_au_dessus = 0, vj_au_dessous = 0;
    relit([&]() {
        double vi_r, vj_r;
        moyennes(lu.y.data(), lu.x.data(), vi_r, vj_r);
        vi_au_dessus += au_moins(vi_r, vi);
        vj_au_dessous += au_plus(vj_r, vj);
    });
    ferme(parts);

    s.d = d;
    s.e_a = somme_d / rr;
    if (*s.e_a > 0) s.i_a = d / *s.e_a;
    s.p_a = au_dessus / rr;
    s.v_i = vi;
    s.p_v_i = vi_au_dessus / rr;
    s.v_j = vj;
    s.p_v_j = vj_au_dessous / rr;
    for (int i = 0; i < n; ++i) {
        const double nu = indice(i, observes[i], y_obs[static_cast<std::size_t>(i)]);
        s.nu[static_cast<std::size_t>(i)] = nu;
        s.taches += nu > sadie_seuil_tache;
        s.trouees += nu < sadie_seuil_trouee;
    }
}
