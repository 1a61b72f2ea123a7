#!/usr/bin/env python3
"""What the plan of the next survey costs: vorande-rapport on a thousand
grid-edition files of 100 x 200 counts (the first thousand of
bench_rapport.py's files), without permutations, with the plan's every part
(two precisions, Iwao's classification, Wald's test: 1,000 resampled runs a
file for each of six plans) against the same report in the same form
without it (--sans-plan), in JSON and in text. The difference is the plan's
whole cost: its units kept, its runs, its section written. It must stay
under PART_MAX of the report, with the processors the report takes and in
one process.

Usage: bench_plan.py VORANDE-RAPPORT GENERE_RELEVES DIRECTORY
"""
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_rapport import prepare  # noqa: E402  the same files

FICHIERS = 1000
PART_MAX = 0.10
ESSAIS = 5  # the best of: a shared machine's load moves these figures most
PLAN = ["--seuil", "3", "--sprt", "2:4"]


def meilleur(args, rep):
    durees = []
    for _ in range(ESSAIS):
        debut = time.perf_counter()
        r = subprocess.run(args, cwd=rep, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        durees.append(time.perf_counter() - debut)
        if r.returncode != 0:
            sys.exit(f"{args[0]} failed ({r.returncode}): {r.stderr.decode()[:500]}")
    return min(durees)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    rapport, genere, rep = sys.argv[1:]
    prepare(genere, rep)
    noms = sorted(os.path.basename(f) for f in glob.glob(os.path.join(rep, "releve*.txt")))[:FICHIERS]
    for nom in noms:
        with open(os.path.join(rep, nom), "rb") as f:
            f.read()
    echecs = []
    processus = len(os.sched_getaffinity(0))
    print(f"The plan of the next survey on {len(noms)} files of 100 x 200 counts (best of {ESSAIS}):")
    for quoi, travaux in ((f"{processus} processors", []), ("--travaux 1", ["--travaux", "1"])):
        for forme in ("json", "texte"):
            sans = meilleur([rapport, "--format", forme, "--sans-plan", *travaux, *noms], rep)
            avec = meilleur([rapport, "--format", forme, *PLAN, *travaux, *noms], rep)
            part = (avec - sans) / sans
            print(f"  {quoi:<16} {forme:<5} report {sans:6.3f} s, with the plan {avec:6.3f} s: the plan "
                  f"{100 * part:5.1f} % of the report (target ≤ {100 * PART_MAX:.0f} %)")
            if part > PART_MAX:
                echecs.append(f"{quoi}, {forme}")
    if echecs:
        sys.exit(f"the plan costs more than {100 * PART_MAX:.0f} % of the report ({', '.join(echecs)})")


if __name__ == "__main__":
    main()
