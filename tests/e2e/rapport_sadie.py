#!/usr/bin/env python3
"""vorande-rapport --sadie from the command line.

Usage: rapport_sadie.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE ECRIT_RELEVE_CERCLES

- D against the same transportation problem solved here as a linear
  programme (SciPy's HiGHS), every unit to every unit, from the
  coordinates the manual gives: grid cell (c, l) at (c, l); circle (c, l)
  at (c + s, l p) with s the shift of even rows (2/5 at 25 cm, 5/9 at
  50 cm, else 0) and p the row step (4/5, 8/9);
- I_a and P_a on a clumped and a regular table, ν's sign against donors
  and receivers, "non calculable" for one cell and equal counts;
- the same bytes for a seed under any -j, in every form;
- the progress bar on a terminal (a pty), wiped once the run is done.
Exits 77 when SciPy is missing.
"""
import json
import math
import os
import pty
import random
import select
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
    from scipy.optimize import linprog
    from scipy.sparse import coo_matrix
except ImportError:
    print("SciPy missing: skipped")
    sys.exit(77)

DELAI = 120.0  # s, deadline of the runs on a loaded machine
# The page carries its date: fixed, so that two runs can be compared.
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SOURCE_DATE_EPOCH="1700000000")
GEOMETRIE = {25: (2 / 5, 4 / 5), 50: (5 / 9, 8 / 9)}


class Echec(Exception):
    pass


def verifie(condition, quoi):
    if not condition:
        raise Echec(quoi)


def ecrit(outils, rep, nom, lignes, diametre=None):
    grille, cercles = outils
    chemin = os.path.join(rep, nom)
    plats = [str(v) for ligne in lignes for v in ligne]
    if diametre is None:
        args = [grille, chemin, str(len(lignes[0])), str(len(lignes))] + plats
    else:
        args = [cercles, chemin, str(diametre), str(len(lignes[0])), str(len(lignes))] + plats
    r = subprocess.run(args, capture_output=True, text=True, timeout=DELAI)
    verifie(r.returncode == 0, f"writing {nom}: {r.stderr}")
    return chemin


def rapport(programme, *args):
    r = subprocess.run([programme, *args], capture_output=True, env=ENV, timeout=DELAI)
    verifie(r.returncode == 0, f"{args}: status {r.returncode}, {r.stderr.decode()[:400]}")
    return r.stdout


def centres(lignes, diametre):
    s, p = GEOMETRIE.get(diametre, (0, 1)) if diametre else (0, 1)
    points, comptes = [], []
    for l, ligne in enumerate(lignes, start=1):
        for c, v in enumerate(ligne, start=1):
            if v < 0:
                continue
            points.append((c + (s if l % 2 == 0 else 0), l * p))
            comptes.append(v)
    return points, comptes


def distance_lp(points, comptes):
    """min Σ f_ij d_ij, Σ_j f_ij = N_i, Σ_i f_ij = m, in objects times n
    so that the vertex HiGHS returns is whole."""
    n = len(comptes)
    total = sum(comptes)
    xy = np.array(points)
    d = np.sqrt(((xy[:, None, :] - xy[None, :, :]) ** 2).sum(axis=2)).ravel()
    lignes_a = np.repeat(np.arange(n), n)
    colonnes_a = np.arange(n * n)
    lignes_b = n + np.tile(np.arange(n), n)
    a = coo_matrix((np.ones(2 * n * n), (np.concatenate([lignes_a, lignes_b]), np.concatenate([colonnes_a, colonnes_a]))),
                   shape=(2 * n, n * n)).tocsr()
    b = np.array([v * n for v in comptes] + [total] * n, dtype=float)
    r = linprog(d, A_eq=a, b_eq=b, bounds=(0, None), method="highs-ds",
                options={"primal_feasibility_tolerance": 1e-10, "dual_feasibility_tolerance": 1e-10})
    verifie(r.status == 0, f"HiGHS: {r.message}")
    return r.fun / n


def sadie_json(programme, chemin, *args):
    return json.loads(rapport(programme, "--format", "json", *args, chemin))[0]["sadie"]


def cas_reference(programme, outils, rep):
    hasard = random.Random(30)
    cas = [("G1.TXT", None, [[hasard.choice([0, 0, 1, 2, 7]) for _ in range(9)] for _ in range(8)]),
           ("G2.TXT", None, [[hasard.randint(0, 40) for _ in range(14)] for _ in range(11)]),
           ("G3.TXT", None, [[hasard.choice([0, 0, 0, 3, -1]) for _ in range(10)] for _ in range(6)]),
           ("G4.TXT", None, [[hasard.randint(0, 3) for _ in range(25)]]),
           # The circle edition's two layouts: 9 × 11 at 25 cm, 5 × 5 at 50 cm.
           ("C1.TXT", 25, [[hasard.choice([0, 1, 1, 4, 12]) for _ in range(9)] for _ in range(11)]),
           ("C2.TXT", 50, [[hasard.randint(0, 9) for _ in range(5)] for _ in range(5)]),
           ("C3.TXT", 50, [[hasard.choice([0, 0, 2, -3]) for _ in range(5)] for _ in range(5)])]
    for nom, diametre, lignes in cas:
        chemin = ecrit(outils, rep, nom, lignes, diametre)
        s = sadie_json(programme, chemin, "--sadie", "99")
        points, comptes = centres(lignes, diametre)
        attendu = distance_lp(points, comptes)
        verifie(s["unites"] == len(comptes), f"{nom}: {s['unites']} units for {len(comptes)}")
        verifie(abs(s["d"] - attendu) <= 1e-9 * max(1.0, attendu), f"{nom}: D {s['d']!r}, HiGHS {attendu!r}")
        # ν follows the flows: donors above the mean, receivers below, 0 at it.
        m = sum(comptes) / len(comptes)
        for u, v in zip(s["unites_nu"], comptes):
            signe = (v > m) - (v < m)
            verifie((u["nu"] > 0) - (u["nu"] < 0) == signe, f"{nom}: ν {u} for count {v}, mean {m}")
        verifie(s["taches"] == sum(u["nu"] > 1.5 for u in s["unites_nu"]), f"{nom}: patches")
        verifie(s["trouees"] == sum(u["nu"] < -1.5 for u in s["unites_nu"]), f"{nom}: gaps")


def cas_agregation(programme, outils, rep):
    # One patch in a corner of an empty 10 × 10 grid; then a checkerboard.
    amas = [[9 if l < 3 and c < 3 else 0 for c in range(10)] for l in range(10)]
    damier = [[(l + c) % 2 * 2 for c in range(10)] for l in range(10)]
    s = sadie_json(programme, ecrit(outils, rep, "AMAS.TXT", amas), "--sadie", "199")
    verifie(s["i_a"] > 2 and s["p_a"] < 0.01, f"clumped: I_a {s['i_a']}, P_a {s['p_a']}")
    verifie(s["v_i"] > 1.5 and s["p_v_i"] < 0.05 and s["v_j"] < -1 and s["p_v_j"] < 0.05, f"clumped: {s}")
    verifie(s["taches"] > 0, "clumped: no patch")
    s = sadie_json(programme, ecrit(outils, rep, "DAMIER.TXT", damier), "--sadie", "199")
    verifie(s["i_a"] < 1 and s["p_a"] > 0.95, f"regular: I_a {s['i_a']}, P_a {s['p_a']}")


def cas_non_calculable(programme, outils, rep):
    for nom, lignes, raison in [("UNE.TXT", [[5]], "moins de deux unités"),
                                ("EGAUX.TXT", [[3, 3, 3], [3, 3, 3]], "tous les comptes sont égaux")]:
        chemin = ecrit(outils, rep, nom, lignes)
        s = sadie_json(programme, chemin, "--sadie", "99")
        verifie(s["d"] is None and s["i_a"] is None and raison in s["raison"], f"{nom}: {s}")
        texte = rapport(programme, "--sadie", "99", chemin).decode()
        verifie("Attention : SADIE non calculable, " + raison in texte, f"{nom}: {texte}")
        ligne = rapport(programme, "--sadie", "99", "--format", "csv", chemin).decode().split("\r\n")[1]
        verifie(ligne.endswith(",,,,,,,"), f"{nom}: CSV {ligne}")


def cas_processus(programme, outils, rep):
    hasard = random.Random(5)
    chemins = [ecrit(outils, rep, f"P{i}.TXT", [[hasard.randint(0, 6) for _ in range(8)] for _ in range(7)],
                     None) for i in range(3)]
    chemins.append(ecrit(outils, rep, "P3.TXT", [[hasard.randint(0, 6) for _ in range(9)] for _ in range(11)], 25))
    for forme in ("texte", "csv", "csv-fr", "json", "html"):
        sorties = {j: rapport(programme, "--sadie", "150", "--graine", "77", "-f", forme, "-j", str(j), *chemins)
                   for j in (1, 2, 5)}
        # One file alone: its randomisations shared out between processes.
        seuls = {j: rapport(programme, "--sadie", "150", "--graine", "77", "-f", forme, "-j", str(j), chemins[1])
                 for j in (1, 4)}
        verifie(len(set(sorties.values())) == 1 and len(set(seuls.values())) == 1, f"{forme}: bytes differ with -j")
    # The seed does draw the randomisations: another gives another E_a.
    e_a = {g: json.loads(rapport(programme, "--sadie", "150", "--graine", g, "-f", "json", chemins[1]))[0]["sadie"]["e_a"]
           for g in ("77", "78")}
    verifie(e_a["77"] != e_a["78"], f"E_a the same for two seeds: {e_a}")
    # The CSV without --sadie keeps its bytes: no column added.
    entete = rapport(programme, "-f", "csv", chemins[0]).decode().split("\r\n")[0]
    verifie("sadie" not in entete, "CSV header has SADIE columns without --sadie")


def fr(v):
    return ("%.6g" % v).replace(".", ",")


def cas_formes(programme, outils, rep):
    hasard = random.Random(9)
    chemins = [ecrit(outils, rep, "F1.TXT", [[hasard.choice([0, 0, 1, 6]) for _ in range(7)] for _ in range(6)]),
               ecrit(outils, rep, "F2.TXT", [[hasard.randint(0, 5) for _ in range(5)] for _ in range(5)], 50)]
    args = ("--sadie", "99", "--graine", "3")
    figures = [o["sadie"] for o in json.loads(rapport(programme, *args, "-f", "json", *chemins)) if "fichier" in o]
    noms = ["d", "i_a", "p_a", "v_i", "p_v_i", "v_j", "p_v_j"]
    for forme, sep, dec in (("csv", ",", "."), ("csv-fr", ";", ",")):
        lignes = rapport(programme, *args, "-f", forme, *chemins).decode("utf-8-sig").split("\r\n")
        sans = rapport(programme, "-f", forme, *chemins).decode("utf-8-sig").split("\r\n")
        verifie(lignes[0] == sans[0] + "".join(sep + "sadie_" + n for n in noms), f"{forme}: header {lignes[0]}")
        for ligne, ligne_sans, s in zip(lignes[1:3], sans[1:3], figures):
            verifie(ligne.startswith(ligne_sans), f"{forme}: earlier columns changed")
            champs = ligne[len(ligne_sans):].split(sep)[1:]
            valeurs = [float(c.replace(dec, ".")) for c in champs]
            verifie(all(abs(v - s[n]) <= 1e-9 * max(1, abs(s[n])) for v, n in zip(valeurs, noms)) and len(champs) == 7,
                    f"{forme}: {champs} against {s}")
    texte = rapport(programme, *args, *chemins).decode()
    page = rapport(programme, *args, "-f", "html", *chemins).decode()
    # The forms for people round: each figure read back from its line, to the 3 figures they show.
    def lu(t):
        return float(t.replace("\u202f", "").replace("\u2212", "-").replace(",", "."))
    lignes_texte = [l.rstrip() for l in texte.splitlines()]
    for s in figures:
        for libelle, n in (("Distance à la régularité D", "d"), ("Indice d'agrégation I_a = D/E_a", "i_a"),
                           ("Indice moyen des donneurs v̄_i", "v_i"), ("Indice moyen des receveurs v̄_j", "v_j")):
            valeurs = [lu(l[len(libelle) + 2:].split("(")[0].strip()) for l in lignes_texte if l.startswith("  " + libelle)]
            verifie(any(abs(v - s[n]) <= 0.005 * abs(s[n]) + 1e-9 for v in valeurs), f"text: {libelle} {valeurs}, {s[n]}")
        verifie(f"P<sub>a</sub> " in page, "page: no P_a")
    verifie(page.count("<h3>SADIE") == 2 and page.count("Carte de l'indice d'agrégation ν") == 2, "page: no ν map")
    # Past 2500 cells the page's map of ν is a PNG, as the count map is.
    grand = [[40 if (l, c) in ((3, 4), (40, 52)) else 0 for c in range(60)] for l in range(50)]
    page = rapport(programme, *args, "-f", "html", ecrit(outils, rep, "GRAND.TXT", grand)).decode()
    sadie = page[page.index("<h3>SADIE"):]
    verifie('alt="Carte de l\'indice d\'agrégation ν" src="data:image/png;base64,' in sadie, "page: no PNG map of ν")
    # --carte: the ν map beside each count map.
    for image, debut in (("carte.svg", b"<?xml"), ("carte.png", b"\x89PNG")):
        rapport(programme, *args, "--carte", os.path.join(rep, image), *chemins)
        racine, ext = os.path.splitext(image)
        for nom in (f"{racine}-1{ext}", f"{racine}-2{ext}", f"{racine}-sadie-1{ext}", f"{racine}-sadie-2{ext}"):
            with open(os.path.join(rep, nom), "rb") as f:
                verifie(f.read(8).startswith(debut), f"{nom}: not a picture")


def cas_barre(programme, outils, rep):
    hasard = random.Random(8)
    chemin = ecrit(outils, rep, "LONG.TXT", [[hasard.randint(0, 9) for _ in range(20)] for _ in range(20)])
    sortie = os.path.join(rep, "long.txt")
    pid, maitre = pty.fork()
    if pid == 0:
        fd = os.open(sortie, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 1)
        os.execve(programme, [programme, "--sadie", "2000", "-j", "2", chemin], ENV)
    vu = b""
    fin = time.monotonic() + DELAI
    while time.monotonic() < fin:
        pret, _, _ = select.select([maitre], [], [], 1.0)
        if not pret:
            continue
        try:
            bloc = os.read(maitre, 4096)
        except OSError:
            break
        if not bloc:
            break
        vu += bloc
    _, statut = os.waitpid(pid, 0)
    os.close(maitre)
    verifie(os.WIFEXITED(statut) and os.WEXITSTATUS(statut) == 0, f"status {statut}")
    verifie(b"/2000 randomisations" in vu and b"] 2000/2000 randomisations" in vu, f"no bar: {vu[-300:]!r}")
    # Wiped: the terminal's last line is blank once the bar has gone.
    verifie(vu.rstrip(b" ").endswith(b"\r"), f"bar not wiped: {vu[-120:]!r}")
    with open(sortie, encoding="utf-8") as f:
        verifie("Distance à la régularité D" in f.read(), "no report")


def main():
    programme, grille, cercles = sys.argv[1:4]
    outils = (grille, cercles)
    with tempfile.TemporaryDirectory(prefix="rapport-sadie-") as rep:
        for cas in (cas_reference, cas_agregation, cas_non_calculable, cas_processus, cas_formes, cas_barre):
            try:
                cas(programme, outils, rep)
            except Echec as e:
                print(f"{cas.__name__}: {e}")
                return 1
            print(f"{cas.__name__}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
