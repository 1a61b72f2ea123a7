#!/usr/bin/env python3
"""vorande-rapport's every form, against the bytes it wrote when they were
last checked, on the two reference surveys of tests/releves.

Usage: rapport_formes.py VORANDE-RAPPORT RELEVES-DIR

RELEVES-DIR/attendus holds the text forms whole (a difference shows as
a diff) and the fingerprints (SHA-256) of the page and the pictures. A
change of the report's output that is meant: run with VORANDE_REGENERE=1
to write them anew, and read the diff before committing it.
"""
import difflib
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

DELAI = 120  # s, each run
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SOURCE_DATE_EPOCH="1700000000")
RELEVES = ["NB_K05.TXT", "CERC50NB.TXT"]

# Name of the expected file, the report's options; the files come after.
SORTIES = [
    ("texte.txt", ["-f", "texte"]),
    ("csv.csv", ["-f", "csv"]),
    ("csv-fr.csv", ["-f", "csv-fr"]),
    ("json.json", ["-f", "json", "--permutations", "49", "--graine", "5"]),
    ("texte-permutations.txt", ["-f", "texte", "-j", "2", "--permutations", "49", "--graine", "5"]),
    ("page.html", ["-f", "html"]),
]
# Pictures, fingerprinted: the options, then the pictures they write.
IMAGES = [
    (["-f", "csv", "-g", "g.svg", "--carte", "c.svg"], ["g-1.svg", "g-2.svg", "c-1.svg", "c-2.svg"]),
    (["-f", "csv", "-g", "g.png", "--carte", "c.png"], ["g-1.png", "g-2.png", "c-1.png", "c-2.png"]),
]
EN_ENTIER = (".txt", ".csv", ".json")


def lance(rapport, rep, options):
    r = subprocess.run([rapport, *options, *RELEVES], cwd=rep, env=ENV, capture_output=True, timeout=DELAI)
    if r.returncode != 0:
        raise SystemExit(f"FAILED {options}: status {r.returncode}\n{r.stderr.decode(errors='replace')}")
    return r.stdout


def main():
    rapport, releves = os.path.abspath(sys.argv[1]), sys.argv[2]
    attendus = os.path.join(releves, "attendus")
    regenere = os.environ.get("VORANDE_REGENERE") == "1"
    vus = {}
    with tempfile.TemporaryDirectory(prefix="rapport-formes-") as rep:
        for nom in RELEVES:
            shutil.copy(os.path.join(releves, nom), rep)
        for nom, options in SORTIES:
            vus[nom] = lance(rapport, rep, options)
        for options, images in IMAGES:
            lance(rapport, rep, options)
            for image in images:
                with open(os.path.join(rep, image), "rb") as f:
                    vus[image] = f.read()
    empreintes = "".join(f"{hashlib.sha256(v).hexdigest()}  {n}\n" for n, v in sorted(vus.items())
                         if not n.endswith(EN_ENTIER))
    if regenere:
        os.makedirs(attendus, exist_ok=True)
        for nom, v in vus.items():
            if nom.endswith(EN_ENTIER):
                with open(os.path.join(attendus, nom), "wb") as f:
                    f.write(v)
        with open(os.path.join(attendus, "empreintes.sha256"), "w") as f:
            f.write(empreintes)
        print(f"written anew in {attendus}")
        return 0
    echecs = []
    for nom, v in vus.items():
        if not nom.endswith(EN_ENTIER):
            continue
        with open(os.path.join(attendus, nom), "rb") as f:
            avant = f.read()
        if v != avant:
            diff = difflib.unified_diff(avant.decode(errors="replace").splitlines(),
                                        v.decode(errors="replace").splitlines(), nom, "now", lineterm="", n=1)
            echecs.append("\n".join(list(diff)[:40]))
    with open(os.path.join(attendus, "empreintes.sha256")) as f:
        avant = dict(reversed(l.split("  ", 1)) for l in f.read().splitlines())
    for l in empreintes.splitlines():
        empreinte, nom = l.split("  ", 1)
        if avant.get(nom) != empreinte:
            echecs.append(f"{nom}: not the same bytes as before")
    if echecs:
        print("FAILED: the report's output changed (VORANDE_REGENERE=1 if that is meant)\n" + "\n".join(echecs))
        return 1
    print(f"{len(vus)} outputs as before")
    return 0


if __name__ == "__main__":
    sys.exit(main())
