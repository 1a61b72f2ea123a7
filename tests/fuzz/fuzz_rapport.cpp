// libFuzzer target of vorande-rapport's read path: any bytes as a count
// file, told apart by edition, read by that edition's reader (its tally
// checked against the table), then every
// statistic, the spatial ones, and the three outputs. A crash, an exception or a NaN in a
// given statistic fails.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rapport/releve.h"
#include "rapport/sortie.h"
#include "rapport/statistiques.h"

namespace {

char chemin[64];
releve r;
statistiques s;

void verifie(const std::optional<double>& v) {
    if (v && !std::isfinite(*v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t n) {
    if (chemin[0] == '\0') std::snprintf(chemin, sizeof chemin, "fuzz-rapport-%d.txt", static_cast<int>(getpid()));
    std::FILE* f = std::fopen(chemin, "wb");
    if (f == nullptr) return 0;
    std::fwrite(octets, 1, n, f);
    std::fclose(f);
    echec_lecture e{};
    if (!lit_releve(chemin, r, e)) {
        if (e.message[0] == '\0') std::abort();  // every refusal has its reason
        return 0;
    }
    // The tally made as the counts were read is the table's.
    static int32_t tally[releve_valeurs];
    std::memset(tally, 0, sizeof tally);
    int plus_grand = 0, negatifs = 0;
    for (int l = 0; l < r.lignes; ++l)
        for (int c = 0; c < r.colonnes; ++c) {
            const int v = r.comptes[l][c];
            if (v < 0) {
                ++negatifs;
                continue;
            }
            ++tally[v];
            if (v > plus_grand) plus_grand = v;
        }
    if (plus_grand != r.plus_grand || negatifs != r.negatifs) std::abort();
    for (int v = 0; v <= plus_grand; ++v)
        if (tally[v] != r.effectifs[static_cast<std::size_t>(v)]) std::abort();
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
    for (const auto* v : {&s.moyenne, &s.variance, &s.indice_dispersion, &s.khi2_dispersion, &s.p_agregee,
                          &s.p_reguliere, &s.green, &s.encombrement, &s.agregation, &s.morisita, &s.khi2_morisita,
                          &s.p_morisita, &s.morisita_standardise, &s.k_binomiale, &s.khi2_poisson, &s.p_poisson,
                          &s.k_vraisemblance, &s.k_bas, &s.k_haut, &s.log_vraisemblance})
        verifie(*v);
    // Where the objects are, with a few permutations.
    calcule_spatial(r, {3, graine_fichier(1, 1), false}, s.spatial);
    for (const autocorrelation& a : s.spatial.autocorrelations)
        for (const test_spatial* t : {&a.moran, &a.geary})
            for (const auto* v : {&t->valeur, &t->esperance, &t->variance, &t->z, &t->p, &t->p_permutations}) verifie(*v);
    for (const ordre_spatial& o : s.spatial.correlogramme) verifie(o.moran.p);
    for (const variance_blocs& b : s.spatial.blocs_lignes) verifie(b.variance);
    for (const variance_blocs& b : s.spatial.blocs_colonnes) verifie(b.variance);
    std::FILE* nul = std::fopen("/dev/null", "w");
    ecrit_texte(nul, chemin, r, s);
    ecrit_ligne_csv(nul, chemin, r, s);
    ecrit_objet_json(nul, chemin, r, s, true);
    std::fclose(nul);
    return 0;
}
