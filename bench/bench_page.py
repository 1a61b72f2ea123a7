#!/usr/bin/env python3
"""The size of vorande-rapport's HTML page for a thousand grid-edition
files of 100 x 200 counts (the first thousand of bench_rapport.py's files),
with the time it takes. The page must stay under PAGE_MAX bytes.

Usage: bench_page.py VORANDE-RAPPORT GENERE_RELEVES DIRECTORY
"""
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_rapport import prepare  # noqa: E402  the same files

FICHIERS = 1000
PAGE_MAX = 44 << 20  # bytes: 41.4 MiB measured


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    rapport, genere, rep = sys.argv[1:]
    prepare(genere, rep)
    noms = sorted(os.path.basename(f) for f in glob.glob(os.path.join(rep, "releve*.txt")))[:FICHIERS]
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    debut = time.perf_counter()
    r = subprocess.run([rapport, "--format", "html", *noms], cwd=rep, env=env, capture_output=True, check=False)
    duree = time.perf_counter() - debut
    if r.returncode != 0:
        sys.exit(f"vorande-rapport failed ({r.returncode}): {r.stderr.decode()[:500]}")
    taille = len(r.stdout)
    par_fichier = taille / len(noms)
    print(f"HTML page of {len(noms)} files of 100 x 200 counts: {taille / (1 << 20):.1f} MiB "
          f"({par_fichier / 1024:.1f} KiB a file), written in {duree:.2f} s")
    if taille > PAGE_MAX:
        sys.exit(f"the page is over {PAGE_MAX >> 20} MiB")


if __name__ == "__main__":
    main()
