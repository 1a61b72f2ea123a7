// The distribution graph of the sample survey (counts 0 to 5 held by 2, 0,
// 3, 0, 0, 1 cells): drawing it, and each presentation's work and bytes
// for an xterm at 80 × 25 (text area 480 × 325 pixels).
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

// The graph as F3 draws it, left at the key; graphique_vu keeps its pixels.
void dessine_exemple() {
    exemple();
    joue_scenario(courbe_graphique, touches({touche_escape}));
}

void BM_dessin_exemple(benchmark::State& state) {
    for (auto _ : state) dessine_exemple();
}
BENCHMARK(BM_dessin_exemple)->Unit(benchmark::kMicrosecond);

vue_image vue_exemple() {
    dessine_exemple();
    graphique.pixels = graphique_vu.pixels;
    graphique.textes = graphique_vu.textes;
    return vue_graphique();
}

void BM_braille(benchmark::State& state) {
    const vue_image v = vue_exemple();
    std::vector<case_braille> cases(80 * 25);
    for (auto _ : state) {
        rendu_braille(v, 80, 25, cases.data());
        benchmark::DoNotOptimize(cases.data());
    }
}
BENCHMARK(BM_braille)->Unit(benchmark::kMicrosecond);

// A picture protocol: the sample survey reduced to the height given as the
// argument, then encoded.
template <class Encodeur>
void encode_exemple(benchmark::State& state, Encodeur encode) {
    const vue_image v = vue_exemple();
    const taille_pixels t = taille_ajustee(640, 480, state.range(0) == 480 ? 640 : 480, static_cast<int>(state.range(0)));
    std::vector<uint8_t> r(static_cast<std::size_t>(t.largeur * t.hauteur));
    std::string flot;
    for (auto _ : state) {
        reduit(v, t.largeur, t.hauteur, r.data());
        flot.clear();
        encode(r.data(), t.largeur, t.hauteur, flot);
    }
    state.counters["octets"] = static_cast<double>(flot.size());
}

// Heights: 312 for sixel on an xterm at 80 × 25 (a line short of the last),
// 325 for kitty there; 480: shown as it is.
void BM_sixel(benchmark::State& state) { encode_exemple(state, encode_sixel); }
BENCHMARK(BM_sixel)->ArgName("hauteur")->Arg(312)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_kitty(benchmark::State& state) { encode_exemple(state, encode_kitty); }
BENCHMARK(BM_kitty)->ArgName("hauteur")->Arg(325)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
