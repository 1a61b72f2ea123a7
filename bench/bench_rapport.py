#!/usr/bin/env python3
"""vorande-rapport against rapport_reference.py (plain Python 3, the same
tally and statistics, the ML k by bisection) on 10,000 grid-edition files of 100 x 200 counts,
each measured once, in one run. Both CSVs must agree. Then the permutation
test's cost, on the first 100 files.

Usage: bench_rapport.py VORANDE-RAPPORT GENERE_RELEVES RAPPORT_REFERENCE DIRECTORY
"""
import csv
import glob
import os
import subprocess
import sys
import time

FICHIERS = 10_000
RAPPORT_MIN = 20  # times faster than the Python script
# One process, every figure but the permutations: within 1.5 times the
# report before the spatial figures, which was 13.3 times faster than the
# Python script.
RAPPORT_SEUL_MIN = 9
PERMUTATIONS = (0, 99, 999)
FICHIERS_PERMUTES = 100


def prepare(genere, rep):
    temoin = os.path.join(rep, f"{FICHIERS}.fait")
    if os.path.exists(temoin):
        return
    os.makedirs(rep, exist_ok=True)
    for f in glob.glob(os.path.join(rep, "releve*.txt")):
        os.unlink(f)
    # Names short enough for the writer: written from within the directory.
    subprocess.run([genere, ".", str(FICHIERS)], cwd=rep, check=True)
    open(temoin, "w").close()


def chrono(args, cwd):
    debut = time.perf_counter()
    r = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    duree = time.perf_counter() - debut
    if r.returncode != 0:
        sys.exit(f"{args[0]} failed ({r.returncode}): {r.stderr.decode()[:500]}")
    return duree, r.stdout.decode("utf-8")


def compare(rapport, reference):
    a = {l["fichier"]: l for l in csv.DictReader(rapport.splitlines())}
    b = {l["fichier"]: l for l in csv.DictReader(reference.splitlines())}
    if a.keys() != b.keys() or len(a) != FICHIERS:
        sys.exit(f"the two reports name different files ({len(a)}, {len(b)})")
    ecarts = 0
    for nom, ligne in b.items():
        for cle, valeur in ligne.items():
            autre = a[nom][cle]
            try:
                x, y = float(valeur), float(autre)
                # p-values below 1e-12 are noise of either method.
                egal = x == y or abs(x - y) <= 1e-6 * max(1.0, abs(x)) or (cle.startswith("p_") and max(x, y) < 1e-12)
            except ValueError:
                egal = valeur == autre
            if not egal:
                ecarts += 1
                if ecarts <= 5:
                    print(f"  {nom}: {cle} = {autre} (report), {valeur} (Python)")
    if ecarts:
        sys.exit(f"{ecarts} values differ")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    rapport, genere, reference, rep = sys.argv[1:]
    prepare(genere, rep)
    noms = sorted(os.path.basename(f) for f in glob.glob(os.path.join(rep, "releve*.txt")))
    # Once through, so that both runs find the files in the page cache.
    for nom in noms:
        with open(os.path.join(rep, nom), "rb") as f:
            f.read()
    t_rapport, csv_rapport = chrono([rapport, "--format", "csv", *noms], rep)
    # The better of two: one process alone is the figure a shared machine's load moves most.
    t_seul = min(chrono([rapport, "--format", "csv", "--travaux", "1", *noms], rep)[0] for _ in range(2))
    t_python, csv_python = chrono([sys.executable, reference, *noms], rep)
    compare(csv_rapport, csv_python)
    processus = len(os.sched_getaffinity(0))
    print(f"{FICHIERS} files of 100 x 200 counts (about {sum(os.path.getsize(os.path.join(rep, n)) for n in noms) >> 20} MB), "
          f"CSV to a pipe, both reports equal:")
    print(f"  vorande-rapport ({processus} processors)  {t_rapport:8.2f} s   {t_python / t_rapport:6.1f} times faster")
    print(f"  vorande-rapport --travaux 1      {t_seul:8.2f} s   {t_python / t_seul:6.1f} times faster")
    print(f"  rapport_reference.py (Python)    {t_python:8.2f} s")
    duree_seul = {}
    for n in PERMUTATIONS:
        duree_seul[n], _ = chrono([rapport, "--format", "csv", "--travaux", "1", "--permutations", str(n),
                                   *noms[:FICHIERS_PERMUTES]], rep)
    t_plusieurs, _ = chrono([rapport, "--format", "csv", "--permutations", str(PERMUTATIONS[-1]),
                             *noms[:FICHIERS_PERMUTES]], rep)
    print(f"Permutation test on {FICHIERS_PERMUTES} of these files (rook and queen, Moran and Geary at once):")
    for n in PERMUTATIONS:
        par_fichier = duree_seul[n] / FICHIERS_PERMUTES * 1e3
        sus = (duree_seul[n] - duree_seul[0]) / FICHIERS_PERMUTES / max(n, 1) * 1e6
        print(f"  --permutations {n:<5} --travaux 1   {duree_seul[n]:8.2f} s   {par_fichier:8.2f} ms a file"
              + (f", {sus:6.1f} µs a permutation" if n else ""))
    print(f"  --permutations {PERMUTATIONS[-1]:<5} ({processus} processors) {t_plusieurs:8.2f} s")
    if t_python / t_rapport < RAPPORT_MIN:
        sys.exit(f"vorande-rapport is not {RAPPORT_MIN} times faster than the Python script")
    if t_python / t_seul < RAPPORT_SEUL_MIN:
        sys.exit(f"vorande-rapport in one process is not {RAPPORT_SEUL_MIN} times faster than the Python script")


if __name__ == "__main__":
    main()
