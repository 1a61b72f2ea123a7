// Save, load and tally of a full grid table (100 x 200, a file of about
// 100 KB). Run from a directory on the disk to measure: the files go to a
// fresh directory under the current one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"

namespace {

void table_pleine() {
    std::srand(7);
    xfintab = colonnes_max;
    yfintab = lignes_max;
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c) tableau[l][c] = static_cast<int16_t>(std::rand() % 10);
    std::strcpy(nomfichier, "releve.txt");
}

// Argument 1: with fsync of the file and its directory; 0: without.
void BM_ecriture_disc(benchmark::State& state) {
    table_pleine();
    synchro_disque = state.range(0) != 0;
    for (auto _ : state)
        if (ecriture_disc().code != fichier_ok) state.SkipWithError("save failed");
    synchro_disque = true;
}
BENCHMARK(BM_ecriture_disc)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_lecture_disc(benchmark::State& state) {
    table_pleine();
    if (ecriture_disc().code != fichier_ok) state.SkipWithError("save failed");
    for (auto _ : state)
        if (lecture_disc().code != fichier_ok) state.SkipWithError("load failed");
}
BENCHMARK(BM_lecture_disc)->Unit(benchmark::kMicrosecond);

void BM_calcule_effectifs(benchmark::State& state) {
    table_pleine();
    for (auto _ : state) benchmark::DoNotOptimize(calcule_effectifs());
}
BENCHMARK(BM_calcule_effectifs)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char rep[] = "bench-donnees-XXXXXX";
    if (mkdtemp(rep) == nullptr || chdir(rep) != 0) {
        std::perror("bench-donnees");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    std::remove("releve.txt");
    if (chdir("..") == 0) rmdir(rep);
    benchmark::Shutdown();
    return 0;
}
