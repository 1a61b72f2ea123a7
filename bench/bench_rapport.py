#!/usr/bin/env python3
"""vorande-rapport at the pace of its files, then against rapport_reference.py
(plain Python 3, the same tally and statistics, the ML k by bisection), on
grid-edition files of 100 x 200 counts in the page cache.

- One process, CSV, on 2,000 files: within ALLURE_MAX times a plain
  open, read and close of the same files (LECTURE_NUE), the better of three
  runs of each, side by side.
- The HTML page of 200 files within PAGE_MAX times the CSV of the same files.
- --permutations 999 on 100 files, one process: PERMUTATIONS_GAIN times
  faster than before the shuffle shared by rook and queen.
- The peak memory of the largest process of a run (PIC_MEMOIRE), text and
  CSV on 200 and 2,000 files, and the page: the same for any number of files.
- On 10,000 files, each program measured once: both CSVs must agree.

Usage: bench_rapport.py VORANDE-RAPPORT GENERE_RELEVES RAPPORT_REFERENCE DIRECTORY LECTURE_NUE PIC_MEMOIRE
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
ALLURE_FICHIERS = 2000
ALLURE_MAX = 6  # times the plain read, one process, CSV (19.9 before the one-pass reader)
PAGE_FICHIERS = 200
PAGE_MAX = 4  # times the CSV of the same files
# --permutations 999 on the first 100 files, one process, before the
# shuffle shared by rook and queen, on the development machine (bench/README.md).
PERMUTATIONS_AVANT = 10.44  # s
PERMUTATIONS_GAIN = 1.7
MEMOIRE_MAX = 10 << 20  # bytes, every process of a text or CSV run
MEMOIRE_PAGE_MAX = 12 << 20
ESSAIS = 3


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


def chrono(args, cwd, env=None):
    debut = time.perf_counter()
    r = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    duree = time.perf_counter() - debut
    if r.returncode != 0:
        sys.exit(f"{args[0]} failed ({r.returncode}): {r.stderr.decode()[:500]}")
    return duree, r.stdout.decode("utf-8")


def meilleur(args, cwd, env=None):
    """The better of ESSAIS runs."""
    return min(chrono(args, cwd, env)[0] for _ in range(ESSAIS))


def pic_memoire(pic, args, cwd, env=None):
    """Peak resident memory, in bytes, of the largest process of a run (the
    report and the processes it starts), as PIC_MEMOIRE tells it."""
    r = subprocess.run([pic, *args], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if r.returncode != 0:
        sys.exit(f"{args[0]} failed ({r.returncode})")
    return int(r.stdout) << 10


def allure(rapport, genere, lecture_nue, pic, rep, noms):
    """The targets of the report's pace and memory; their misses."""
    manques = []
    env_page = dict(os.environ, SOURCE_DATE_EPOCH="0")
    fichiers = noms[:ALLURE_FICHIERS]
    # Side by side, the better of three each: the ratio is of one run.
    t_nue, t_csv = [], []
    for _ in range(ESSAIS):
        t_nue.append(chrono([lecture_nue, *fichiers], rep)[0])
        t_csv.append(chrono([rapport, "--format", "csv", "--travaux", "1", *fichiers], rep)[0])
    nue, csv_seul = min(t_nue), min(t_csv)
    print(f"{len(fichiers)} files, one process, better of {ESSAIS}:")
    print(f"  open, read, close                 {nue:8.3f} s")
    print(f"  vorande-rapport --format csv      {csv_seul:8.3f} s   {csv_seul / nue:5.2f} times the reading "
          f"(at most {ALLURE_MAX})")
    if csv_seul / nue > ALLURE_MAX:
        manques.append(f"CSV at {csv_seul / nue:.2f} times the plain read, over {ALLURE_MAX}")
    # The same tables laid out otherwise, read count by count: a figure, no target.
    libres = os.path.join(os.path.dirname(rep), "releves-libres")
    temoin = os.path.join(libres, f"{PAGE_FICHIERS}.fait")
    if not os.path.exists(temoin):
        os.makedirs(libres, exist_ok=True)
        subprocess.run([genere, ".", str(PAGE_FICHIERS), "libre"], cwd=libres, check=True)
        open(temoin, "w").close()
    autres = noms[:PAGE_FICHIERS]
    t_nue, t_csv = [], []
    for _ in range(ESSAIS):
        t_nue.append(chrono([lecture_nue, *autres], libres)[0])
        t_csv.append(chrono([rapport, "--format", "csv", "--travaux", "1", *autres], libres)[0])
    print(f"  the first {len(autres)} laid out with single blanks and LF, read count by count: "
          f"{min(t_csv):.3f} s beside {min(t_nue):.3f} s, {min(t_csv) / min(t_nue):.1f} times the reading")
    page = noms[:PAGE_FICHIERS]
    t_csv, t_page, t_sans_plan = [], [], []
    for _ in range(ESSAIS):
        t_csv.append(chrono([rapport, "--format", "csv", "--travaux", "1", *page], rep)[0])
        t_page.append(chrono([rapport, "--format", "html", "--travaux", "1", *page], rep, env_page)[0])
        t_sans_plan.append(chrono([rapport, "--format", "html", "--sans-plan", "--travaux", "1", *page], rep,
                                  env_page)[0])
    csv_page, html = min(t_csv), min(t_page)
    print(f"{len(page)} files, one process: CSV {csv_page:.3f} s, HTML page {html:.3f} s, "
          f"{html / csv_page:.1f} times the CSV (at most {PAGE_MAX}); without the plan of the next survey "
          f"{min(t_sans_plan):.3f} s, {min(t_sans_plan) / csv_page:.1f} times")
    if html / csv_page > PAGE_MAX:
        manques.append(f"the page at {html / csv_page:.1f} times the CSV, over {PAGE_MAX}")
    permutes = noms[:FICHIERS_PERMUTES]
    t_perm = meilleur([rapport, "--format", "csv", "--travaux", "1", "--permutations", "999", *permutes], rep)
    gain = PERMUTATIONS_AVANT / t_perm
    print(f"--permutations 999 on {len(permutes)} files, one process: {t_perm:.2f} s, {gain:.2f} times faster "
          f"than the {PERMUTATIONS_AVANT} s before (at least {PERMUTATIONS_GAIN})")
    if gain < PERMUTATIONS_GAIN:
        manques.append(f"the permutations {gain:.2f} times faster, not {PERMUTATIONS_GAIN}")
    print("Peak memory of the largest process (MiB):")
    for forme, nombre, travaux, limite in (("texte", PAGE_FICHIERS, "1", MEMOIRE_MAX),
                                           ("texte", ALLURE_FICHIERS, "1", MEMOIRE_MAX),
                                           ("csv", PAGE_FICHIERS, "1", MEMOIRE_MAX),
                                           ("csv", ALLURE_FICHIERS, "1", MEMOIRE_MAX),
                                           ("csv", ALLURE_FICHIERS, None, MEMOIRE_MAX),
                                           ("html", PAGE_FICHIERS, "1", MEMOIRE_PAGE_MAX),
                                           ("html", PAGE_FICHIERS, None, MEMOIRE_PAGE_MAX)):
        args = [rapport, "--format", forme, *(["--travaux", travaux] if travaux else []), *noms[:nombre]]
        pic_ici = pic_memoire(pic, args, rep, env_page)
        print(f"  {forme:5} {nombre:5} files, {'one process' if travaux else 'processes as many as pay':25} "
              f"{pic_ici / (1 << 20):5.1f} (under {limite >> 20})")
        if pic_ici >= limite:
            manques.append(f"{forme} on {nombre} files peaks at {pic_ici / (1 << 20):.1f} MiB")
    return manques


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
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    rapport, genere, reference, rep, lecture_nue, pic = sys.argv[1:]
    prepare(genere, rep)
    noms = sorted(os.path.basename(f) for f in glob.glob(os.path.join(rep, "releve*.txt")))
    # Once through, so that both runs find the files in the page cache.
    for nom in noms:
        with open(os.path.join(rep, nom), "rb") as f:
            f.read()
    manques = allure(rapport, genere, lecture_nue, pic, rep, noms)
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
        manques.append(f"vorande-rapport is not {RAPPORT_MIN} times faster than the Python script")
    if t_python / t_seul < RAPPORT_SEUL_MIN:
        manques.append(f"vorande-rapport in one process is not {RAPPORT_SEUL_MIN} times faster than the Python script")
    if manques:
        sys.exit("missed: " + "; ".join(manques))


if __name__ == "__main__":
    main()
