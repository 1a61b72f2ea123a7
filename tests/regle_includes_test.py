#!/usr/bin/env python3
"""regle_includes.py on a copy of the tree with one include added, or one
row of ARCHITECTURE.md changed: what it lets pass and what it names."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RACINE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REGLE = os.path.join(RACINE, "tests", "regle_includes.py")
DOSSIERS = ["toolkit", "donnees", "commun", "grille", "cercles", "rapport"]

# (file, include put at its line 1, None where allowed, else what the line says)
INCLUDES = [
    ("toolkit/ecran/fenetres.cpp", "donnees/donnees.h",
     "toolkit/ecran/fenetres.cpp:1: includes donnees/donnees.h, which toolkit/ecran/ may not include"),
    ("toolkit/ecran/console.cpp", "toolkit/image/graphique.h", "toolkit/ecran/console.cpp:1: includes toolkit/image"),
    ("toolkit/ecran/console.h", "../terminal/terminal.h", "console.h:1: includes toolkit/terminal/terminal.h"),
    ("toolkit/image/graphique.cpp", "toolkit/terminal/terminal_io.h", "graphique.cpp:1: includes toolkit/terminal/"),
    ("toolkit/image/graphique.cpp", "toolkit/ecran/console.h", None),
    ("toolkit/terminal/terminal.cpp", "commun/menu.h", "terminal.cpp:1: includes commun/menu.h"),
    ("donnees/verrou.cpp", "toolkit/ecran/console.h", "verrou.cpp:1: includes toolkit/ecran/console.h"),
    ("donnees/verrou.cpp", "toolkit/ecran/cp437.h", None),
    ("donnees/verrou.cpp", "fichier.h", None),
    ("commun/menu.cpp", "cercles/cercles.h", "commun/menu.cpp:1: includes cercles/cercles.h"),
    ("commun/menu.cpp", "tests/outils_ecran.h", "commun/menu.cpp:1: includes tests/outils_ecran.h"),
    ("grille/saisie.cpp", "toolkit/terminal/terminal.h", "grille/saisie.cpp:1: includes toolkit/terminal/terminal.h"),
    ("grille/main.cpp", "toolkit/terminal/terminal_io.h", "grille/main.cpp:1: includes toolkit/terminal/terminal_io.h"),
    ("grille/main.cpp", "toolkit/terminal/terminal.h", None),
    ("cercles/menu.cpp", "grille/grille.h", "cercles/menu.cpp:1: includes grille/grille.h"),
    ("cercles/main.cpp", "toolkit/image/graphique.h", "cercles/main.cpp:1: includes toolkit/image/graphique.h"),
    ("rapport/sortie.cpp", "donnees/donnees.h", "rapport/sortie.cpp:1: includes donnees/donnees.h"),
    ("rapport/lecture_edition.cpp", "donnees/fichier.h", None),
]

# (a row's text in ARCHITECTURE.md, what replaces it, what the checker says)
TABLES = [
    ("`toolkit/terminal/`, `cercles/`, `rapport/` |", "`toolkit/terminal/`, `cercles/` |",
     "grille/ says nothing of rapport/"),
    ("| `commun/` | `donnees/`, `toolkit/ecran/` |", "| `commun/` | `donnees/`, `toolkit/ecran/absent.h` |",
     "toolkit/ecran/absent.h does not exist"),
    ("| `commun/` | `donnees/`, `toolkit/ecran/` |", "| `commun/` | `donnees/`, `toolkit/ecran/`, `grille/` |",
     "commun/ both may and may not include grille/"),
    ("| `rapport/` |", "| `rapport/ailleurs.cpp` |", "no row of ARCHITECTURE.md holds for rapport/"),
]


def copie_du_projet(dest):
    for d in DOSSIERS:
        shutil.copytree(os.path.join(RACINE, d), os.path.join(dest, d),
                        ignore=lambda dossier, noms: [n for n in noms if n.endswith((".png", ".md"))])
    shutil.copy(os.path.join(RACINE, "ARCHITECTURE.md"), dest)


def lance(racine):
    p = subprocess.run([sys.executable, REGLE, racine], capture_output=True, text=True)
    return p.returncode, p.stdout


class RegleIncludes(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="regle_includes.")
        self.addCleanup(shutil.rmtree, self.dossier)
        copie_du_projet(self.dossier)

    def test_arbre_tel_quel(self):
        self.assertEqual(lance(self.dossier), (0, ""))

    def test_includes(self):
        for fichier, include, attendu in INCLUDES:
            with self.subTest(fichier=fichier, include=include):
                chemin = os.path.join(self.dossier, fichier)
                with open(chemin, encoding="utf-8") as f:
                    avant = f.read()
                with open(chemin, "w", encoding="utf-8") as f:
                    f.write(f'#include "{include}"\n' + avant)
                try:
                    code, sortie = lance(self.dossier)
                finally:
                    with open(chemin, "w", encoding="utf-8") as f:
                        f.write(avant)
                if attendu is None:
                    self.assertEqual((code, sortie), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertEqual(len(sortie.splitlines()), 1, sortie)
                    self.assertIn(attendu, sortie)

    def test_table(self):
        chemin = os.path.join(self.dossier, "ARCHITECTURE.md")
        with open(chemin, encoding="utf-8") as f:
            avant = f.read()
        for ancien, nouveau, attendu in TABLES:
            with self.subTest(ancien=ancien):
                self.assertIn(ancien, avant)
                with open(chemin, "w", encoding="utf-8") as f:
                    f.write(avant.replace(ancien, nouveau, 1))
                code, sortie = lance(self.dossier)
                self.assertEqual(code, 1)
                self.assertIn(attendu, sortie)

    def test_sans_table(self):
        with open(os.path.join(self.dossier, "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
            f.write("# Architecture\n\n## Which way the code runs\n\nEverything goes.\n")
        code, sortie = lance(self.dossier)
        self.assertEqual(code, 1)
        self.assertIn("no table", sortie)


if __name__ == "__main__":
    unittest.main()
