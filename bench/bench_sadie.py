#!/usr/bin/env python3
"""vorande-rapport --sadie on two grid-edition files written here:

- 10 x 10 with 5,967 randomisations (Perry's number) in one process;
- 20 x 25 with 999 randomisations on the default processes;
- the same 20 x 25 in one process, for the cost of one randomisation,
and the largest resident memory of any process of each run. Each figure is
the better of three runs; exits 1 when one misses its target.

Usage: bench_sadie.py VORANDE-RAPPORT DIRECTORY
"""
import os
import random
import resource
import subprocess
import sys
import time

# Targets: the 10 x 10 run measured 0.82 s, the 20 x 25 one 0.58 s on 15
# processors (2.9 s in one process, so some 1.5 s on two): room for a
# loaded machine, not for a regression, and well within the 5 s and 60 s
# the surveyors asked for.
CIBLES = {"10x10": 2.0, "20x25": 3.0}
MEMOIRE_MAX = 64 << 20  # bytes


def ecrit(chemin, colonnes, lignes, hasard):
    # The grid edition's own layout: "%5d%5d" columns and lines, then each
    # line of counts in "%5d", CR LF after each.
    with open(chemin, "w", newline="") as f:
        f.write("%5d%5d\r\n" % (colonnes, lignes))
        for _ in range(lignes):
            f.write("".join("%5d" % hasard.choice([0, 0, 0, 1, 2, 4, 9]) for _ in range(colonnes)) + "\r\n")


def mesure(args):
    """Best wall time of three runs, and the largest resident set of any
    child so far (ru_maxrss covers every process the report forks)."""
    meilleur = None
    for _ in range(3):
        debut = time.perf_counter()
        r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        duree = time.perf_counter() - debut
        if r.returncode != 0:
            sys.exit(f"{args}: status {r.returncode}, {r.stderr.decode()[:300]}")
        meilleur = duree if meilleur is None else min(meilleur, duree)
    return meilleur, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rapport, rep = sys.argv[1:]
    os.makedirs(rep, exist_ok=True)
    hasard = random.Random(1995)
    petit, grand = os.path.join(rep, "SADIE10.TXT"), os.path.join(rep, "SADIE25.TXT")
    ecrit(petit, 10, 10, hasard)
    ecrit(grand, 20, 25, hasard)
    processus = len(os.sched_getaffinity(0))
    t_petit, m1 = mesure([rapport, "--sadie", "5967", "--travaux", "1", petit])
    t_grand, m2 = mesure([rapport, "--sadie", "999", grand])
    t_seul, m3 = mesure([rapport, "--sadie", "999", "--travaux", "1", grand])
    t_fixe, _ = mesure([rapport, "--sadie", "99", "--travaux", "1", petit])
    memoire = max(m1, m2, m3)
    print("SADIE, the better of three runs:")
    print(f"  10 x 10, 5,967 randomisations, one process      {t_petit:6.2f} s   "
          f"{(t_petit - t_fixe) / 5868 * 1e6:6.1f} µs a randomisation   (target {CIBLES['10x10']} s)")
    print(f"  20 x 25, 999 randomisations, {processus:2d} processors   {t_grand:6.2f} s   (target {CIBLES['20x25']} s)")
    print(f"  20 x 25, 999 randomisations, one process        {t_seul:6.2f} s   {t_seul / 999 * 1e3:6.2f} ms a randomisation")
    print(f"  largest resident memory of any process           {memoire / (1 << 20):6.1f} MiB   (target 64 MiB)")
    echecs = []
    if t_petit > CIBLES["10x10"]:
        echecs.append("10 x 10")
    if t_grand > CIBLES["20x25"]:
        echecs.append("20 x 25")
    if memoire > MEMOIRE_MAX:
        echecs.append("memory")
    if echecs:
        sys.exit("missed: " + ", ".join(echecs))


if __name__ == "__main__":
    main()
