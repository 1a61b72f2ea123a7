#!/usr/bin/env python3
"""vorande-rapport's HTML page of grid-edition files of 100 x 200 counts
(the first of bench_rapport.py's files): its size for 100 and for 1,000
files, against their targets, and the time headless Chromium takes to
open the page of 1,000, side by side with the page the report wrote
before the page was made lighter (commit AVANT, built once into
CACHE from a checkout of its own).

Usage: bench_page.py VORANDE-RAPPORT GENERE_RELEVES DIRECTORY SOURCE CACHE

Exit status 1 when a target is missed.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from bench_rapport import prepare  # noqa: E402  the same files
from tuyau_devtools import Navigateur  # noqa: E402

PAGE_100_MAX = 1_600_000  # bytes: 1.6 MB
PAGE_1000_MAX = 16 << 20  # bytes: 16 MiB
# Chromium opens the page within this part of the time it took before.
CHARGEMENT_MAX = 1 / 3
AVANT = "5db6e8f"  # the last commit before the page was made lighter
ESSAIS = 3  # openings of each page, the best kept
DELAI = 300  # s, for one opening of a page of 1,000 files


def pages_de(rapport, rep, noms):
    env = dict(os.environ, SOURCE_DATE_EPOCH="0", LC_ALL="C.UTF-8")
    debut = time.perf_counter()
    r = subprocess.run([rapport, "--format", "html", *noms], cwd=rep, env=env, capture_output=True, check=False)
    duree = time.perf_counter() - debut
    if r.returncode != 0:
        sys.exit(f"{rapport} failed ({r.returncode}): {r.stderr.decode()[:500]}")
    return r.stdout, duree


def rapport_avant(source, cache):
    """The report of AVANT, built once (Release, no tests) from a checkout
    outside the source tree, which is then removed; the build stays."""
    programme = os.path.join(cache, "bin", "vorande-rapport")
    if os.access(programme, os.X_OK):
        return programme
    copie = tempfile.mkdtemp(prefix="vorande_avant_")
    os.rmdir(copie)
    subprocess.run(["git", "-C", source, "worktree", "add", "--detach", copie, AVANT], check=True,
                   capture_output=True)
    try:
        subprocess.run(["cmake", "-S", copie, "-B", cache, "-DCMAKE_BUILD_TYPE=Release", "-DVORANDE_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", cache, "-j", "4", "--target", "vorande-rapport"], check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        subprocess.run(["git", "-C", source, "worktree", "remove", "--force", copie], check=False)
    return programme


def detail(page, fichiers):
    """Bytes of the page a file, by kind: the map (PNG data or SVG), the
    other figures, the tables, the rest."""
    t = page.decode("utf-8")
    parts = {
        "carte": sum(len(m.group(0).encode()) for m in
                     re.finditer(r'<img class="carte".*?>|<svg class="image carte".*?</svg>', t, re.S)),
        "figures": sum(len(m.group(0).encode()) for m in
                       re.finditer(r'<svg class="(?!image carte)[^"]*".*?</svg>', t, re.S)),
        "tableaux": sum(len(m.group(0).encode()) for m in re.finditer(r"<table.*?</table>", t, re.S)),
    }
    parts["reste"] = len(page) - sum(parts.values())
    return ", ".join(f"{k} {v / fichiers / 1024:.1f}" for k, v in parts.items()) + " KiB a file"


def ouvertures(chemins, rep):
    """The best of ESSAIS openings of each page in headless Chromium, taken
    in turn: from Page.navigate to the first frame after the load event."""
    chrome = next((c for c in ("/usr/lib/chromium/chromium", shutil.which("chromium"),
                               shutil.which("chromium-browser")) if c and os.access(c, os.X_OK)), None)
    if chrome is None:
        sys.exit("chromium is not installed (apt-get install chromium)")
    profil = os.path.join(rep, "profil_chromium")
    shutil.rmtree(profil, ignore_errors=True)
    maison = os.path.join(profil, "maison")
    os.makedirs(maison)
    env = dict(os.environ, HOME=maison, XDG_CONFIG_HOME=os.path.join(maison, ".config"),
               XDG_CACHE_HOME=os.path.join(maison, ".cache"))
    sans_bac = ["--no-sandbox"] if os.geteuid() == 0 else []
    base = [chrome, "--headless", *sans_bac, "--disable-gpu", "--no-first-run", "--disable-extensions",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", f"--user-data-dir={profil}", "--hide-scrollbars", "--disable-crash-reporter",
            "--disable-breakpad"]
    meilleurs = [float("inf")] * len(chemins)
    try:
        with Navigateur(base, DELAI, env) as n:
            for _ in range(ESSAIS):
                for i, chemin in enumerate(chemins):
                    s = n.onglet(1000, 800, reseau=False)
                    debut = time.perf_counter()
                    n.demande("Page.navigate", {"url": "file://" + chemin}, s, attendre="Page.loadEventFired")
                    n.evalue(s, "new Promise(r => requestAnimationFrame(() => r('0')))", promesse=True)
                    meilleurs[i] = min(meilleurs[i], time.perf_counter() - debut)
                    n.ferme_onglet(s)
    finally:
        shutil.rmtree(profil, ignore_errors=True)
    return meilleurs


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    rapport, genere, rep, source, cache = sys.argv[1:]
    prepare(genere, rep)
    noms = sorted(os.path.basename(f) for f in glob.glob(os.path.join(rep, "releve*.txt")))[:1000]
    manques = []

    cent, _ = pages_de(rapport, rep, noms[:100])
    print(f"HTML page of 100 files of 100 x 200 counts: {len(cent) / 1e6:.2f} MB ({detail(cent, 100)})")
    if len(cent) > PAGE_100_MAX:
        manques.append(f"the page of 100 files is over {PAGE_100_MAX / 1e6:.1f} MB")

    mille, duree = pages_de(rapport, rep, noms)
    print(f"HTML page of 1,000 files: {len(mille) / (1 << 20):.1f} MiB ({detail(mille, 1000)}), "
          f"written in {duree:.2f} s")
    if len(mille) > PAGE_1000_MAX:
        manques.append(f"the page of 1,000 files is over {PAGE_1000_MAX >> 20} MiB")

    ancien = rapport_avant(source, cache)
    avant_cent, _ = pages_de(ancien, rep, noms[:100])
    avant, duree_avant = pages_de(ancien, rep, noms)
    print(f"the same pages as {AVANT} wrote them: {len(avant_cent) / 1e6:.2f} MB ({detail(avant_cent, 100)}), "
          f"{len(avant) / (1 << 20):.1f} MiB, written in {duree_avant:.2f} s")
    chemins = [os.path.join(rep, "page_avant.html"), os.path.join(rep, "page.html")]
    for chemin, page in zip(chemins, (avant, mille)):
        with open(chemin, "wb") as f:
            f.write(page)
    try:
        t_avant, t_apres = ouvertures(chemins, rep)
    finally:
        for chemin in chemins:
            os.unlink(chemin)
    print(f"opened in headless Chromium (best of {ESSAIS}, to the first frame after its load): "
          f"{t_apres:.2f} s, {AVANT}'s {t_avant:.2f} s: {t_apres / t_avant:.2f} of its time")
    if t_apres > CHARGEMENT_MAX * t_avant:
        manques.append(f"the page takes more than {CHARGEMENT_MAX:.2f} of {AVANT}'s page's time to open")
    if manques:
        sys.exit("; ".join(manques))


if __name__ == "__main__":
    main()
