#!/usr/bin/env python3
"""vorande-rapport's spreadsheet CSV (--format csv-fr), opened by LibreOffice.

Usage: rapport_tableur.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE ECRIT_RELEVE_CERCLES

LibreOffice reads the file as a French-locale user's spreadsheet does
(semicolons, UTF-8, French number format) and writes it back as flat
OpenDocument XML; its cells must hold the names as text and the figures as
numbers, the same as the RFC form of the same report. Exit status 77 when
soffice is not installed.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

DELAI = 180.0  # s: a first start of LibreOffice builds its profile
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TEXTE = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
# Columns that are text; the others are numbers, or empty when undefined.
TEXTES = {"fichier", "edition", "distribution", "verdict", "cellules_negatives", "alertes"}


def texte_cellule(cellule):
    """The cell's text, its runs of blanks (<text:s text:c="n"/>) included."""
    morceaux = []

    def parcourt(e):
        if e.tag == f"{{{TEXTE}}}s":
            morceaux.append(" " * int(e.get(f"{{{TEXTE}}}c", "1")))
        elif e.text:
            morceaux.append(e.text)
        for enfant in e:
            parcourt(enfant)
            if enfant.tail:
                morceaux.append(enfant.tail)

    for p in cellule.iter(f"{{{TEXTE}}}p"):
        parcourt(p)
    return "".join(morceaux)


def cellules(fods):
    """Rows of (type, value, text) from the first sheet."""
    lignes = []
    for ligne in ET.parse(fods).iter(f"{{{TABLE}}}table-row"):
        rang = []
        for c in ligne.findall(f"{{{TABLE}}}table-cell"):
            n = min(int(c.get(f"{{{TABLE}}}number-columns-repeated", "1")), 64)
            rang += [(c.get(f"{{{OFFICE}}}value-type"), c.get(f"{{{OFFICE}}}value"), texte_cellule(c))] * n
        if any(t for t, _, _ in rang):
            lignes.append(rang)
    return lignes


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    rapport, grille, cercles = map(os.path.abspath, sys.argv[1:4])
    soffice = shutil.which("soffice")
    if soffice is None:
        print("skipped: soffice (libreoffice-calc-nogui) is not installed")
        sys.exit(77)
    rep = tempfile.mkdtemp(prefix="rapport-tableur-")
    try:
        noms = ["AB  .TXT", "relevé é.txt", "=1+1.txt", "-tiret.txt"]

        def grille_ecrite(nom, lignes):  # the grid edition's format: columns, lines, then the counts
            with open(os.path.join(rep, nom), "w") as f:
                f.write(f"{len(lignes[0])} {len(lignes)}\n" + "".join(" ".join(map(str, l)) + "\n" for l in lignes))

        grille_ecrite(noms[0], [[0, 2, 2], [5, 0, 2]])
        # With the circle edition's own writer: a diameter, a table of its size, a negative count.
        comptes = [str((i * 7) % 5) for i in range(99)]
        comptes[40] = "-4"
        subprocess.run([cercles, os.path.join(rep, "c.txt"), "25", "9", "11", *comptes], check=True)
        os.rename(os.path.join(rep, "c.txt"), os.path.join(rep, noms[1]))
        # 12 cells of 0 and 345 of 1 would be the number 12 345 to a French spreadsheet.
        uns = [0] * 12 + [1] * 345
        grille_ecrite(noms[2], [uns[i:i + 3] for i in range(0, 357, 3)])
        grille_ecrite(noms[3], [[1, 1]])
        arguments = ["--", *noms]
        fr = subprocess.run([rapport, "-f", "csv-fr", *arguments], cwd=rep, capture_output=True, env=ENV,
                            timeout=60)
        rfc = subprocess.run([rapport, "-f", "csv", *arguments], cwd=rep, capture_output=True, env=ENV, timeout=60)
        if fr.returncode != 0 or rfc.returncode != 0:
            raise AssertionError(f"report: {fr.stderr!r} {rfc.stderr!r}")
        with open(os.path.join(rep, "rapport.csv"), "wb") as f:
            f.write(fr.stdout)
        # A profile of its own, so that no user's settings or running office take part.
        profil = "file://" + os.path.join(rep, "profil")
        r = subprocess.run([soffice, f"-env:UserInstallation={profil}", "--headless", "--norestore",
                            "--infilter=CSV:59,34,76,1,,1036", "--convert-to", "fods", "--outdir", rep,
                            os.path.join(rep, "rapport.csv")],
                           capture_output=True, env=dict(ENV, HOME=rep), timeout=DELAI)
        fods = os.path.join(rep, "rapport.fods")
        if r.returncode != 0 or not os.path.exists(fods):
            raise AssertionError(f"soffice: status {r.returncode}: {r.stdout!r} {r.stderr!r}")
        feuille = cellules(fods)
        attendu = list(csv.reader(rfc.stdout.decode().splitlines()))
        if len(feuille) != len(attendu):
            raise AssertionError(f"{len(feuille)} rows in the sheet, {len(attendu)} in the report")
        entete = [t for _, _, t in feuille[0]][:len(attendu[0])]
        if entete != attendu[0]:
            raise AssertionError(f"header {entete}")
        for rang, ligne in zip(feuille[1:], attendu[1:]):
            for nom, (type_, valeur, texte), voulu in zip(attendu[0], rang, ligne):
                if nom == "fichier":
                    voulu = ("'" if voulu[0] in "=+-@" else "") + voulu
                if nom == "distribution":
                    voulu = voulu.replace(" ", " | ")
                if voulu == "":
                    ok = type_ is None
                elif nom in TEXTES:
                    ok = type_ == "string" and texte == voulu
                else:
                    ok = type_ == "float" and abs(float(valeur) - float(voulu)) <= 1e-9 * max(1, abs(float(voulu)))
                if not ok:
                    raise AssertionError(f"{ligne[0]}: {nom}: the sheet holds {type_} {valeur!r} {texte!r}, "
                                         f"the report {voulu!r}")
        print(f"ok: {len(attendu) - 1} rows, {len(attendu[0])} columns, as the report")
    except (AssertionError, subprocess.SubprocessError) as e:
        print(f"FAILED: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(rep, ignore_errors=True)


if __name__ == "__main__":
    main()
