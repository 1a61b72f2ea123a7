#!/usr/bin/env python3
"""Which folder may include which: the table of ARCHITECTURE.md, checked.

regle_includes.py RACINE reads the table under "Which way the code runs"
in RACINE/ARCHITECTURE.md, then every `#include "…"` of the .cpp and .h
files of the folders it lists, and prints one line for each include the
table does not allow (file:line: what and why). Exit status 1 when there is
any, or when the table itself is wrong: a row that forgets a folder, names
a path that does not exist, or both allows and forbids a whole folder.
"""
import os
import re
import sys

TITRE = "## Which way the code runs"
ENTETE = ["folder", "may include", "may not include"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CHEMIN = re.compile(r"`([^`]+)`")


class regle:
    def __init__(self, chemin, permis, interdits, ligne):
        self.chemin = chemin        # "grille/" or "grille/main.cpp"
        self.permis = permis        # entries: folders ending in "/" or files
        self.interdits = interdits  # the folders the row says it may not include
        self.ligne = ligne          # its line in ARCHITECTURE.md

    def dossier(self):
        return self.chemin if self.chemin.endswith("/") else os.path.dirname(self.chemin) + "/"

    def permet(self, cible):
        if cible.startswith(self.dossier()):
            return True
        return any(cible == p or (p.endswith("/") and cible.startswith(p)) for p in self.permis)


def cellules(ligne):
    return [c.strip() for c in ligne.strip().strip("|").split("|")]


def lit_table(texte):
    """The rows of the table, and the errors found reading it."""
    lignes = texte.splitlines()
    try:
        i = next(n for n, l in enumerate(lignes) if l.strip() == TITRE)
    except StopIteration:
        return [], [f"ARCHITECTURE.md: no section {TITRE!r}"]
    while i < len(lignes) and cellules(lignes[i]) != ENTETE:
        if lignes[i].startswith("## ") and lignes[i].strip() != TITRE:
            break
        i += 1
    if i >= len(lignes) or cellules(lignes[i]) != ENTETE:
        return [], [f"ARCHITECTURE.md: no table | {' | '.join(ENTETE)} | under {TITRE!r}"]
    regles = []
    for n in range(i + 2, len(lignes)):
        if not lignes[n].lstrip().startswith("|"):
            break
        c = cellules(lignes[n])
        if len(c) != 3:
            return regles, [f"ARCHITECTURE.md:{n + 1}: a row of {len(c)} cells, not 3"]
        chemin = CHEMIN.findall(c[0])
        if len(chemin) != 1:
            return regles, [f"ARCHITECTURE.md:{n + 1}: the first cell names no path"]
        regles.append(regle(chemin[0], CHEMIN.findall(c[1]), CHEMIN.findall(c[2]), n + 1))
    return regles, []


def chemins_du_projet(p):
    return "/" in p and not p.startswith("-")


def verifie_table(racine, regles):
    """A row names every folder of the table once: allowed (whole or one of
    its headers) or forbidden, never both wholly."""
    erreurs = []
    dossiers = [r.chemin for r in regles if r.chemin.endswith("/")]
    for r in regles:
        for p in [r.chemin] + [p for p in r.permis + r.interdits if chemins_du_projet(p)]:
            if not os.path.exists(os.path.join(racine, p)):
                erreurs.append(f"ARCHITECTURE.md:{r.ligne}: {p} does not exist")
        for d in dossiers:
            if d == r.dossier():
                continue
            entier = d in r.permis
            en_partie = any(p.startswith(d) for p in r.permis)
            if entier and d in r.interdits:
                erreurs.append(f"ARCHITECTURE.md:{r.ligne}: {r.chemin} both may and may not include {d}")
            elif not en_partie and d not in r.interdits:
                erreurs.append(f"ARCHITECTURE.md:{r.ligne}: {r.chemin} says nothing of {d}")
    return erreurs


def regle_de(regles, fichier):
    """The row for a file: its own, else its folder's, the deepest first."""
    for r in regles:
        if r.chemin == fichier:
            return r
    meilleure = None
    for r in regles:
        if r.chemin.endswith("/") and fichier.startswith(r.chemin):
            if meilleure is None or len(r.chemin) > len(meilleure.chemin):
                meilleure = r
    return meilleure


def sources(racine, regles):
    hauts = sorted({r.chemin.split("/")[0] for r in regles})
    for haut in hauts:
        for dossier, sous, noms in os.walk(os.path.join(racine, haut)):
            sous.sort()
            for nom in sorted(noms):
                if nom.endswith((".cpp", ".cc", ".h", ".hpp", ".inc")):
                    yield os.path.relpath(os.path.join(dossier, nom), racine).replace(os.sep, "/")


def resout(racine, fichier, cible):
    """As the compiler finds it: beside the file first, then from the root."""
    a_cote = os.path.normpath(os.path.join(os.path.dirname(fichier), cible)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(racine, a_cote)):
        return a_cote
    return os.path.normpath(cible).replace(os.sep, "/")


def verifie_includes(racine, regles):
    erreurs = []
    for fichier in sources(racine, regles):
        r = regle_de(regles, fichier)
        with open(os.path.join(racine, fichier), encoding="utf-8", errors="replace") as f:
            for n, ligne in enumerate(f, 1):
                m = INCLUDE.match(ligne)
                if not m:
                    continue
                cible = resout(racine, fichier, m.group(1))
                if r is None:
                    erreurs.append(f"{fichier}:{n}: includes {cible}, but no row of ARCHITECTURE.md holds for {fichier}")
                elif not r.permet(cible):
                    erreurs.append(f"{fichier}:{n}: includes {cible}, which {r.chemin} may not include "
                                   f"(ARCHITECTURE.md:{r.ligne})")
    return erreurs


def verifie(racine):
    with open(os.path.join(racine, "ARCHITECTURE.md"), encoding="utf-8") as f:
        regles, erreurs = lit_table(f.read())
    if erreurs:
        return erreurs
    return verifie_table(racine, regles) + verifie_includes(racine, regles)


def main():
    if len(sys.argv) != 2:
        print("usage: regle_includes.py RACINE", file=sys.stderr)
        return 2
    erreurs = verifie(sys.argv[1])
    for e in erreurs:
        print(e)
    return 1 if erreurs else 0


if __name__ == "__main__":
    sys.exit(main())
