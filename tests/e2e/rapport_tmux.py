#!/usr/bin/env python3
"""vorande-rapport from the command line, and on a terminal in tmux.

Usage: rapport_tmux.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE ECRIT_RELEVE_CERCLES CASE
CASE: options, sortie_sans_terminal, parallele, spatial, terminal, noms_hostiles.

The count files are written by each edition's own writer (ecriture_disc),
through the two small ecrit_releve programs; the report's CSV is checked
against statistics computed here from the same counts.
"""
import csv
import json
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI, Echec, attend  # noqa: E402
from session_tmux import ENV, Pane  # noqa: E402


def verifie(condition, quoi):
    if not condition:
        raise Echec(quoi)


class Releves:
    """A directory of count files, each with the counts it was written from."""

    def __init__(self, rep, grille, cercles):
        self.rep, self.grille, self.cercles = rep, grille, cercles
        self.comptes = {}  # path -> (edition, diameter, columns, lines, counts)

    def ecrit(self, nom, lignes, diametre=None):
        chemin = os.path.join(self.rep, nom)
        colonnes = len(lignes[0])
        plats = [str(v) for ligne in lignes for v in ligne]
        if diametre is None:
            args = [self.grille, chemin, str(colonnes), str(len(lignes))] + plats
        else:
            args = [self.cercles, chemin, str(diametre), str(colonnes), str(len(lignes))] + plats
        r = subprocess.run(args, capture_output=True, text=True)
        verifie(r.returncode == 0, f"writing {nom}: {r.stderr}")
        self.comptes[chemin] = ("cercles" if diametre else "grille", diametre, colonnes, len(lignes), lignes)
        return chemin

    def jeu(self, nombre):
        """`nombre` files of both editions, some with negative counts."""
        hasard = random.Random(12)
        for i in range(nombre):
            if i % 3 == 0:
                lignes = [[hasard.choice([0, 0, 1, 2, 5]) for _ in range(9)] for _ in range(11)]
                self.ecrit(f"cercles25_{i:02}.txt", lignes, 25)
            elif i % 3 == 1:
                lignes = [[hasard.randint(0, 4) for _ in range(5)] for _ in range(5)]
                if i == 4:
                    lignes[2][3] = -2  # a data-entry error
                self.ecrit(f"cercles50_{i:02}.txt", lignes, 50)
            else:
                colonnes, nlignes = hasard.randint(3, 30), hasard.randint(2, 40)
                lignes = [[hasard.randint(0, 6) for _ in range(colonnes)] for _ in range(nlignes)]
                self.ecrit(f"grille_{i:02}.txt", lignes)


def attendu(edition, diametre, colonnes, lignes, comptes):
    """What the CSV must hold, computed from the counts themselves."""
    x = [v for ligne in comptes for v in ligne if v >= 0]
    n, total = len(x), sum(x)
    m = total / n
    s2 = sum((v - m) ** 2 for v in x) / (n - 1)
    distribution = [x.count(v) for v in range(max(x) + 1)]
    somme_carres = sum(v * v for v in x)
    return {
        "edition": edition, "diametre": str(diametre or ""), "colonnes": str(colonnes), "lignes": str(lignes),
        "n": str(n), "total": str(total), "distribution": " ".join(map(str, distribution)),
        "negatifs": str(sum(1 for ligne in comptes for v in ligne if v < 0)),
        "moyenne": m, "variance": s2, "indice_dispersion": s2 / m,
        "morisita": n * (somme_carres - total) / (total * total - total),
        "k_binomiale_negative": m * m / (s2 - m),
    }


def verifie_csv(texte, releves):
    lignes = list(csv.DictReader(texte.splitlines()))
    verifie(len(lignes) == len(releves.comptes), f"{len(lignes)} CSV rows for {len(releves.comptes)} files")
    for ligne in lignes:
        a = attendu(*releves.comptes[os.path.join(releves.rep, ligne["fichier"])])
        for cle, valeur in a.items():
            if isinstance(valeur, float):
                verifie(abs(float(ligne[cle]) - valeur) <= 1e-8 * max(1, abs(valeur)),
                        f"{ligne['fichier']}: {cle} = {ligne[cle]}, expected {valeur}")
            else:
                verifie(ligne[cle] == valeur, f"{ligne['fichier']}: {cle} = {ligne[cle]!r}, expected {valeur!r}")
        verifie(ligne["verdict"] in ("aléatoire", "agrégée", "régulière", "non poissonnienne", "indéterminée"),
                f"verdict {ligne['verdict']}")


def lance(rapport, *args):
    return subprocess.run([rapport, *args], capture_output=True, env=ENV, timeout=DELAI)


def cas_options(rapport, releves):
    releves.jeu(3)
    fichiers = sorted(releves.comptes)
    r = lance(rapport, "--help")
    aide = r.stdout.decode()
    verifie(r.returncode == 0, f"--help status {r.returncode}")
    for t in ("Utilisation : vorande-rapport [OPTIONS] FICHIER...", "Options :", "Fichiers :", "--format",
              "--graphique", "--version", "Statut de sortie"):
        verifie(t in aide, f"--help lacks {t!r}:\n{aide}")
    # Nothing left of CLI11's own English words, nor an English colon.
    for t in ("Usage", "Arguments", "Positionals", "REQUIRED", "obligatoire", "Options:", "Fichiers:"):
        verifie(t not in aide, f"--help holds {t!r}:\n{aide}")
    r = lance(rapport, "-V")
    verifie(r.returncode == 0 and r.stdout.decode().startswith("vorande-rapport "), f"-V: {r}")
    # Usage errors: status 2, a French reason and the way to the help.
    for args, raison in (((), "aucun fichier de relevé donné"),
                         (("--format", "xml", fichiers[0]), "forme inconnue : xml (texte, csv, csv-fr, json ou html)"),
                         (("-j", "abc", fichiers[0]), "nombre de processus refusé : abc (de 1 à 64)"),
                         (("--travaux=65", fichiers[0]), "nombre de processus refusé : 65 (de 1 à 64)"),
                         (("--inconnue", fichiers[0]), "option inconnue : --inconnue"),
                         (("--bogus",), "option inconnue : --bogus"),
                         ((fichiers[0], "-x"), "option inconnue : -x"),
                         (("-f", "json", "-f", "csv", fichiers[0]), "--format donné deux fois"),
                         (("-g", "a.svg", "--graphique=b.svg", fichiers[0]), "--graphique donné deux fois"),
                         (("-j", "1", "-j2", fichiers[0]), "--travaux donné deux fois"),
                         (("-g", "", fichiers[0]), "nom d'image vide après --graphique"),
                         (("-g", "image.jpg", fichiers[0]), "image sans extension .svg ni .png"),
                         (("-f",), "valeur manquante après --format"),
                         (("--permutations", "-3", fichiers[0]), "nombre de permutations refusé : -3"),
                         (("--graine", "abc", fichiers[0]), "graine refusée : abc"),
                         # A minus after a space once wrapped round to a huge seed.
                         (("--graine", " -3", fichiers[0]), "graine refusée :  -3"),
                         (("--permutations", "+", fichiers[0]), "nombre de permutations refusé : +"),
                         (("--sadie", "98", fichiers[0]), "nombre de randomisations refusé : 98 (de 99 à 1000000)"),
                         (("--sadie", "1e3", fichiers[0]), "nombre de randomisations refusé : 1e3"),
                         (("--sadie", "99", "--sadie=199", fichiers[0]), "--sadie donné deux fois")):
        r = lance(rapport, *args)
        erreur = r.stderr.decode()
        verifie(r.returncode == 2, f"{args}: status {r.returncode}")
        verifie(raison in erreur and "Essayez « vorande-rapport --help »" in erreur, f"{args}: {erreur}")
        verifie(r.stdout == b"", f"{args}: wrote {r.stdout!r}")
    # A file that cannot be read: status 1, its reason, the others analysed.
    mauvais = os.path.join(releves.rep, "mauvais.txt")
    with open(mauvais, "w") as f:
        f.write("3 2\n1 2 x\n")
    absent = os.path.join(releves.rep, "absent.txt")
    r = lance(rapport, "--format=json", fichiers[0], mauvais, absent, fichiers[1])
    verifie(r.returncode == 1, f"status {r.returncode}")
    erreur = r.stderr.decode().splitlines()
    verifie(erreur == [f"vorande-rapport : {mauvais} : Ligne 2 : nombre attendu",
                       f"vorande-rapport : {absent} : Fichier introuvable"], f"stderr {erreur}")
    objets = json.loads(r.stdout)
    verifie("ensemble" in objets[-1], f"JSON: the fits across surveys last {objets[-1]}")
    objets = objets[:-1]
    verifie([o["fichier"] for o in objets] == [fichiers[0], fichiers[1]], f"JSON {objets}")
    for o in objets:
        a = attendu(*releves.comptes[o["fichier"]])
        verifie(abs(o["moyenne"] - a["moyenne"]) < 1e-12 and o["n"] == int(a["n"]), f"JSON {o}")
    # Text by default; a name starting with a dash after --.
    tiret = os.path.join(releves.rep, "-tiret.txt")
    shutil.copy(fichiers[0], tiret)
    r = lance(rapport, "--", tiret)
    texte = r.stdout.decode()
    verifie(r.returncode == 0 and f"Fichier : {tiret}" in texte and "Verdict (5 %" in texte, texte)
    # Pictures: one per file, numbered, when there are several.
    image = os.path.join(releves.rep, "distribution.png")
    r = lance(rapport, "-f", "csv", "-g", image, fichiers[0], mauvais, fichiers[2])
    verifie(r.returncode == 1, f"status {r.returncode} {r.stderr}")
    for rang in (1, 3):
        with open(os.path.join(releves.rep, f"distribution-{rang}.png"), "rb") as f:
            verifie(f.read(8) == b"\x89PNG\r\n\x1a\n", f"distribution-{rang}.png")
    verifie(not os.path.exists(os.path.join(releves.rep, "distribution-2.png")), "a picture of the bad file")
    svg = os.path.join(releves.rep, "une.svg")
    r = lance(rapport, "--graphique", svg, fichiers[0])
    verifie(r.returncode == 0 and open(svg).read().find("<svg") >= 0, f"{svg}: {r.stderr}")
    absente = os.path.join(releves.rep, "absent", "d.svg")
    r = lance(rapport, "-g", absente, fichiers[0])
    # The first line: a sanitizer build may add its own report after it.
    verifie(r.returncode == 1 and r.stderr.decode().splitlines()[0] == f"vorande-rapport : {absente} : "
            "Écriture de l'image impossible : dossier introuvable", f"unwritable picture: {r}")
    # A write cut by a size limit, as by a full disk: the earlier picture stays, and nothing beside it.
    with open(svg, "rb") as f:
        avant = f.read()
    limite = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
    r = subprocess.run([rapport, "-g", svg, fichiers[1]], capture_output=True, env=ENV, timeout=DELAI,
                       preexec_fn=limite)
    verifie(r.returncode == 1 and r.stderr.decode().splitlines()[0] == f"vorande-rapport : {svg} : "
            "Écriture de l'image impossible : fichier trop grand", f"size limit: {r.stderr}")
    with open(svg, "rb") as f:
        verifie(f.read() == avant, "the earlier picture was changed")
    verifie(not [n for n in os.listdir(releves.rep) if n.startswith(".une.svg")], "a temporary picture left")


def cas_sortie_sans_terminal(rapport, releves):
    releves.jeu(15)
    r = lance(rapport, "--format", "csv", *sorted(releves.comptes))
    verifie(r.returncode == 0, f"status {r.returncode}: {r.stderr}")
    verifie(r.stderr == b"", f"progress written to a pipe: {r.stderr!r}")
    verifie_csv(r.stdout.decode(), releves)


def cas_parallele(rapport, releves):
    """Shares of the files in several processes: the same report as one."""
    releves.jeu(80)
    mauvais = os.path.join(releves.rep, "grille_40b.txt")  # among the files, in name order
    with open(mauvais, "w") as f:
        f.write("2 2\n1 1 1\n")
    fichiers = sorted(releves.comptes) + [mauvais]
    fichiers.sort()
    for forme in ("texte", "csv", "json"):
        un = lance(rapport, "-f", forme, "-j", "1", *fichiers)
        verifie(un.returncode == 1, f"{forme}: status {un.returncode}")
        verifie(un.stderr.decode() == f"vorande-rapport : {mauvais} : Ligne 3 : fichier incomplet\n",
                f"{forme}: {un.stderr}")
        for args in (("-j", "3"), ("--travaux=7",), ()):
            plusieurs = lance(rapport, "-f", forme, *args, *fichiers)
            verifie((plusieurs.returncode, plusieurs.stdout, plusieurs.stderr) == (un.returncode, un.stdout, un.stderr),
                    f"{forme} {args}: differs from one process")
        if forme == "json":
            objets = json.loads(un.stdout)
            verifie(len(objets) == 81 and "ensemble" in objets[-1], "JSON objects, then the fits across surveys")
        if forme == "csv":
            verifie_csv(un.stdout.decode(), releves)
    r = lance(rapport, "-j", "0", fichiers[0])
    verifie(r.returncode == 2, f"-j 0: status {r.returncode}")


COLONNES_AVANT = ("fichier,edition,diametre,colonnes,lignes,n,total,moyenne,variance,distribution,"
                  "indice_dispersion,khi2_dispersion,ddl,p_agregee,p_reguliere,taille_agregats,green,"
                  "encombrement_lloyd,agregation_lloyd,morisita,khi2_morisita,p_morisita,morisita_uniforme,"
                  "morisita_agrege,khi2_2_5,khi2_97_5,morisita_standardise,k_binomiale_negative,"
                  "khi2_poisson,ddl_poisson,p_poisson,verdict,negatifs,cellules_negatives,alertes").split(",")


def cas_spatial(rapport, releves):
    """Where the objects are: the new figures in every form, the permutation
    test the same bytes in one process or many, the map of the counts."""
    releves.jeu(70)
    # Counts sorted into one corner against the same counts spread: only
    # their place differs, and Moran's I tells them apart.
    hasard = random.Random(3)
    comptes = sorted(hasard.choice([0, 0, 0, 1, 2, 6, 9]) for _ in range(20 * 20))
    coin = releves.ecrit("coin.txt", [comptes[l * 20:(l + 1) * 20] for l in range(20)])
    hasard.shuffle(comptes)
    epars = releves.ecrit("epars.txt", [comptes[l * 20:(l + 1) * 20] for l in range(20)])
    fichiers = sorted(releves.comptes)
    r = lance(rapport, "-f", "json", coin, epars)
    verifie(r.returncode == 0, f"status {r.returncode}: {r.stderr}")
    objets = json.loads(r.stdout)
    i_coin = objets[0]["spatial"]["autocorrelation"][0]["moran"]
    i_epars = objets[1]["spatial"]["autocorrelation"][0]["moran"]
    verifie(i_coin["valeur"] > 0.8 and i_coin["p"] < 1e-6, f"clumped in a corner: {i_coin}")
    verifie(abs(i_epars["valeur"]) < 0.15 and i_epars["p"] > 1e-3, f"spread: {i_epars}")
    verifie(objets[0]["distribution"] == objets[1]["distribution"], "same counts")
    # CSV: today's columns first, in their order, the new ones after.
    r = lance(rapport, "-f", "csv", coin, epars)
    entete = r.stdout.decode().splitlines()[0].split(",")
    verifie(entete[:len(COLONNES_AVANT)] == COLONNES_AVANT, f"CSV header {entete}")
    verifie(entete[len(COLONNES_AVANT):][:3] == ["moran", "p_moran", "p_moran_permutations"], f"{entete}")
    lignes = list(csv.DictReader(r.stdout.decode().splitlines()))
    verifie(abs(float(lignes[0]["moran"]) - i_coin["valeur"]) < 1e-9, "CSV and JSON Moran")
    verifie(lignes[0]["p_moran_permutations"] == "", "no permutation asked")
    # Text: the small tables, and the fits once after the files.
    r = lance(rapport, coin, epars, fichiers[0])
    texte = r.stdout.decode()
    for t in ("Autocorrélation spatiale", "I de Moran", "c de Geary", "Corrélogramme", "Variance des blocs",
              "maximum de vraisemblance", "Ensemble des relevés : 3 fichiers", "Loi de puissance de Taylor",
              "Régression d'Iwao"):
        verifie(t in texte, f"text lacks {t!r}")
    verifie(texte.count("Ensemble des relevés") == 1 and texte.rfind("Fichier : ") < texte.find("Ensemble"),
            "fits after the files")
    verifie("nan" not in texte.lower(), "NaN in the text")
    # Permutations: a seed gives the same bytes whatever the processes.
    args = ("--permutations", "199", "--graine", "17")
    for forme in ("json", "csv", "texte"):
        un = lance(rapport, "-f", forme, "-j", "1", *args, *fichiers)
        verifie(un.returncode == 0, f"{forme}: {un.stderr}")
        for j in (("-j", "3"), ("-j", "8"), ()):
            plusieurs = lance(rapport, "-f", forme, *j, *args, *fichiers)
            verifie(plusieurs.stdout == un.stdout, f"{forme} -j {j}: permutations differ from one process")
    objets = json.loads(lance(rapport, "-f", "json", "-j", "1", *args, *fichiers).stdout)
    for o in objets[:-1]:
        for a in o["spatial"]["autocorrelation"]:
            p = a["moran"]["p_permutations"]
            verifie(p is None or (1 / 200 <= p <= 1 and abs(p * 200 - round(p * 200)) < 1e-9),
                    f"{o['fichier']}: permutation p {p}")
    coin_perm = next(o for o in objets if o["fichier"] == coin)["spatial"]["autocorrelation"][0]["moran"]
    verifie(coin_perm["p_permutations"] == 1 / 200, f"corner: {coin_perm}")
    autre = json.loads(lance(rapport, "-f", "json", "--permutations", "199", "--graine", "18", *fichiers).stdout)
    verifie(autre != objets, "another seed, other permutations")
    # The map: one picture per file, named by rank.
    carte = os.path.join(releves.rep, "carte.png")
    r = lance(rapport, "-f", "csv", "--carte", carte, coin, fichiers[0])
    verifie(r.returncode == 0, f"--carte: {r.stderr}")
    for rang in (1, 2):
        with open(os.path.join(releves.rep, f"carte-{rang}.png"), "rb") as f:
            verifie(f.read(8) == b"\x89PNG\r\n\x1a\n", f"carte-{rang}.png")
    svg = os.path.join(releves.rep, "carte.svg")
    r = lance(rapport, "--carte", svg, fichiers[0])
    verifie(r.returncode == 0 and "<svg" in open(svg).read(), f"{svg}: {r.stderr}")
    r = lance(rapport, "--carte", os.path.join(releves.rep, "carte.jpg"), fichiers[0])
    verifie(r.returncode == 2, f"--carte .jpg: status {r.returncode}")


def cas_terminal(rapport, releves):
    releves.jeu(12)
    mauvais = os.path.join(releves.rep, "mauvais.txt")
    with open(mauvais, "w") as f:
        f.write("Parcelle 12\n3 2\n")
    sortie = os.path.join(releves.rep, "rapport.csv")
    # A second set, for several processes: the bar counts their files.
    lot = Releves(os.path.join(releves.rep, "lot"), releves.grille, releves.cercles)
    os.mkdir(lot.rep)
    lot.jeu(70)
    script = (f"cd '{releves.rep}' && '{rapport}' --format csv *.txt > '{sortie}'; echo \"STATUS=$?\"; "
              f"'{rapport}' cercles25_00.txt cercles50_01.txt grille_02.txt cercles25_03.txt cercles50_04.txt "
              f"grille_05.txt cercles25_06.txt cercles50_07.txt grille_08.txt cercles25_09.txt > /dev/null; "
              f"echo \"STATUS2=$?\"; '{rapport}' -f csv -j 4 lot/*.txt > lot.csv; echo \"STATUS3=$?\"; "
              # The text form on the same terminal as the bar, then the fits across surveys.
              f"'{rapport}' -j 1 cercles25_00.txt cercles50_01.txt grille_02.txt cercles25_03.txt cercles50_04.txt "
              f"grille_05.txt cercles25_06.txt cercles50_07.txt grille_08.txt cercles25_09.txt; "
              f"echo \"STATUS4=$?\"; exec sleep 600")
    pane = Pane(rapport, 100, 30, "rapport", script=script)
    try:
        ecran = attend(lambda: pane.tmux("capture-pane", "-p", "-S", "-3000"), lambda e: "STATUS4=" in e,
                       "the report's four runs to end", montre=lambda e: "the pane shows:\n" + e)
        lignes = [l.rstrip() for l in ecran.splitlines()]
        verifie("STATUS=1" in lignes and "STATUS2=0" in lignes and "STATUS3=0" in lignes, f"statuses:\n{ecran}")
        # The reason on its own line, the bar wiped before it, then complete.
        verifie(f"vorande-rapport : mauvais.txt : Ligne 1 : ni grille ni cercles" in lignes, f"reason:\n{ecran}")
        verifie("[" + "#" * 40 + "] 13/13 fichiers" in lignes, f"finished bar:\n{ecran}")
        verifie("[" + "#" * 40 + "] 10/10 fichiers" in lignes, f"second bar:\n{ecran}")
        verifie("[" + "#" * 40 + "] 70/70 fichiers" in lignes, f"bar of four processes:\n{ecran}")
        # The finished bar keeps its line: the fits' title starts the next one.
        titre = lignes.index("Ensemble des relevés : 10 fichiers lus") if "STATUS4=0" in lignes else -1
        verifie(titre > 0 and lignes[titre - 1] == "[" + "#" * 40 + "] 10/10 fichiers", f"bar then fits:\n{ecran}")
    finally:
        pane.ferme()
    with open(sortie, encoding="utf-8") as f:
        verifie_csv(f.read(), releves)
    with open(os.path.join(releves.rep, "lot.csv"), encoding="utf-8") as f:
        verifie_csv(f.read().replace("lot/", ""), lot)


def cas_noms_hostiles(rapport, releves):
    """Names that would act on a terminal reach it escaped, in every form and message."""
    rep = os.fsencode(releves.rep)
    noms = {  # name on disk -> as the report writes it
        b"\x1b]0;PIRATE\x07.txt": b"\\x1b]0;PIRATE\\a.txt",
        b"ligne\nfausse.txt": b"ligne\\nfausse.txt",
        b"relev\xe9 \xc2\x9b2J.txt": b"relev\\xe9 \\xc2\\x9b2J.txt",
    }
    for nom in noms:
        with open(os.path.join(rep, nom), "wb") as f:
            f.write(b"2 1\n1 3\n")
    mauvais = b"\x1b[2Jmauvais.txt"
    with open(os.path.join(rep, mauvais), "wb") as f:
        f.write(b"2 1\n1 x\n")
    absent = b"\x1b]2;ABSENT\x07"
    image = b"\x1b]0;IMAGE\x07"

    def sans_controle(octets, fins):
        return all(o >= 0x20 and o != 0x7F or bytes([o]) in fins for o in octets)

    arguments = [os.path.join(rep, n) for n in [*noms, mauvais, absent]]
    for forme in ("texte", "csv"):
        r = subprocess.run([rapport, "-f", forme, *arguments], capture_output=True, env=ENV, timeout=DELAI)
        verifie(r.returncode == 1, f"{forme}: status {r.returncode}")
        verifie(sans_controle(r.stdout, (b"\n", b"\r")), f"{forme}: a raw control in {r.stdout!r}")
        verifie(sans_controle(r.stderr, (b"\n",)), f"{forme}: a raw control in {r.stderr!r}")
        for nom, vu in noms.items():
            verifie(rep + b"/" + vu in r.stdout, f"{forme}: {vu!r} not in {r.stdout!r}")
        verifie(r.stderr.splitlines() == [b"vorande-rapport : " + rep + b"/\\x1b[2Jmauvais.txt : Ligne 2 : nombre attendu",
                                          b"vorande-rapport : " + rep + b"/\\x1b]2;ABSENT\\a : Fichier introuvable"],
                f"{forme}: {r.stderr!r}")
    lignes = list(csv.reader(subprocess.run([rapport, "-f", "csv", arguments[1]], capture_output=True, env=ENV,
                                            timeout=DELAI).stdout.decode().splitlines()))
    verifie(len(lignes) == 2 and lignes[1][0] == releves.rep + "/ligne\\nfausse.txt", f"CSV {lignes}")
    # Usage errors that quote what was typed, and a picture's name.
    for args, vu in (((b"-f", b"\x1b]0;X\x07", arguments[0]), b"forme inconnue : \\x1b]0;X\\a"),
                     ((b"-g", image, arguments[0]), b"image sans extension .svg ni .png : \\x1b]0;IMAGE\\a")):
        r = subprocess.run([rapport, *args], capture_output=True, env=ENV, timeout=DELAI)
        verifie(r.returncode == 2 and vu in r.stderr and sans_controle(r.stderr, (b"\n",)), f"{args}: {r.stderr!r}")
    r = subprocess.run([rapport, "-g", os.path.join(rep, b"absent", image + b".svg"), arguments[0]],
                       capture_output=True, env=ENV, timeout=DELAI)
    verifie(r.returncode == 1 and b"\\x1b]0;IMAGE\\a.svg : " in r.stderr and sans_controle(r.stderr, (b"\n",)),
            f"picture: {r.stderr!r}")

    # On a real terminal: the names do not retitle it.
    script = (f"cd '{releves.rep}' && '{rapport}' *.txt $'\\e]2;ABSENT\\a' ; '{rapport}' -f csv *.txt; "
              f"echo FINI; exec sleep 600")
    pane = Pane(rapport, 150, 50, "noms", script=script)
    try:
        ecran = "\n".join(pane.attend(lambda l: any(s.startswith("FINI") for s in l), "the report's two runs to end"))
        titre = pane.info("#{pane_title}")
        verifie("PIRATE" not in titre and "ABSENT" not in titre, f"the terminal was retitled: {titre!r}")
        verifie('"\\x1b]0;PIRATE\\a.txt",grille' in ecran and "vorande-rapport : \\x1b]2;ABSENT\\a : Fichier" in ecran,
                f"pane:\n{ecran}")
    finally:
        pane.ferme()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    rapport, grille, cercles = map(os.path.abspath, sys.argv[1:4])
    cas = sys.argv[4]
    rep = tempfile.mkdtemp(prefix="rapport-e2e-")
    try:
        {"options": cas_options, "sortie_sans_terminal": cas_sortie_sans_terminal,
         "parallele": cas_parallele, "spatial": cas_spatial, "terminal": cas_terminal,
         "noms_hostiles": cas_noms_hostiles}[cas](rapport, Releves(rep, grille, cercles))
    except Echec as e:
        print(f"FAILED {cas}: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(rep, ignore_errors=True)
    print(f"ok {cas}")


if __name__ == "__main__":
    main()
