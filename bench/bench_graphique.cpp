// The distribution graph of the sample survey (counts 0 to 5 held by 2, 0,
// 3, 0, 0, 1 cells): drawing it, and each presentation's work and bytes,
// for an xterm at 80 × 25 with its 6 × 13 font (a picture area of
// 480 × 325 pixels) and for a picture area of 1920 × 1080.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"
#include "toolkit/image/presentation_braille.h"
#include "toolkit/image/presentation_kitty.h"
#include "toolkit/image/presentation_sixel.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

namespace {

void exemple() {
    reinitialise_grille();
    xfintab = 6;
    yfintab = 1;
    const int16_t comptes[6] = {0, 0, 2, 2, 2, 5};
    for (int c = 0; c < 6; ++c) tableau[1][c + 1] = comptes[c];
}

// The graph as F3 draws it on a screen of l × h, left at the key;
// graphique_vu keeps its pixels.
void dessine_exemple(int l, int h) {
    exemple();
    graphique_vu.largeur_demandee = l;
    graphique_vu.hauteur_demandee = h;
    joue_scenario(courbe_graphique, touches({touche_echap}));
}

// Arguments: the picture area's width and height.
void BM_dessin_exemple(benchmark::State& state) {
    const ecran_virtuel e = ecran_pour_zone({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    for (auto _ : state) dessine_exemple(e.taille.largeur, e.taille.hauteur);
}
BENCHMARK(BM_dessin_exemple)->ArgNames({"l", "h"})->Args({480, 325})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_braille(benchmark::State& state) {
    const ecran_braille e = ecran_pour_cases(6, 13, &axes_courbe);
    dessine_exemple(e.taille.largeur, e.taille.hauteur);
    const vue_image v = graphique_vu.vue();
    std::vector<case_braille> cases(80 * 25);
    for (auto _ : state) {
        rendu_braille(v, e.grille, 80, 25, cases.data());
        benchmark::DoNotOptimize(cases.data());
    }
}
BENCHMARK(BM_braille)->Unit(benchmark::kMicrosecond);

// A picture protocol: the sample survey drawn for the area given, then
// brought to the area and encoded.
template <class Encodeur>
void encode_exemple(benchmark::State& state, Encodeur encode) {
    const taille_pixels zone{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const ecran_virtuel e = ecran_pour_zone(zone);
    dessine_exemple(e.taille.largeur, e.taille.hauteur);
    const vue_image v = graphique_vu.vue();
    std::vector<uint8_t> image(static_cast<std::size_t>(zone.largeur * zone.hauteur));
    std::string flot;
    for (auto _ : state) {
        compose(v, zone, image.data());
        flot.clear();
        encode(image.data(), zone.largeur, zone.hauteur, flot);
    }
    state.counters["octets"] = static_cast<double>(flot.size());
    state.counters["echelle"] = e.echelle;
}

// A sixel picture leaves the terminal's last line free: 480 × 312 on an
// xterm at 80 × 25; 1920 × 1032 for cells of 24 × 43 (which the terminal
// gets in tiles of 1000 × 1000 at most, encoded here at once).
void BM_sixel(benchmark::State& state) { encode_exemple(state, encode_sixel); }
BENCHMARK(BM_sixel)->ArgNames({"l", "h"})->Args({480, 312})->Args({1920, 1032})->Unit(benchmark::kMicrosecond);

void BM_kitty(benchmark::State& state) { encode_exemple(state, encode_kitty); }
BENCHMARK(BM_kitty)->ArgNames({"l", "h"})->Args({480, 325})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
