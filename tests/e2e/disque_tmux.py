#!/usr/bin/env python3
"""Either edition on a real terminal with a file size limit of 0 (ulimit -f
0): a save through the file menu fails and its popup says why, the old file
stays byte for byte with nothing left beside it, and the same run reads that
file back, shows its count and ends normally.

Usage: disque_tmux.py vorande02|vorande10 PROGRAM
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import MODES, Pane  # noqa: E402
from vorande02_tmux import cellule, verifie_fin  # noqa: E402

# Each edition: its main menu, the old file, the keys that type a count,
# and where the count read back shows.
EDITIONS = {
    "vorande02": {
        "menu": [(22, 10, "VORANDE TALVEN - Version 0.20"), (63, 24, "FICHIER")],
        "nom": "releve.dat",
        "ancien": b"    1     1\r\n   9 \r\n",
    },
    "vorande10": {
        "menu": [(22, 10, "VORANDE TALVEN - Version 1.00"), (55, 24, "FICHIER")],
        "nom": "releve.txt",
        "ancien": b" 25\r\n    9    11\r\n" + b"   3    3    3    3    3    3    3    3    3 \r\n" * 11,
    },
}


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def menu(pane, edition):
    return lambda l: all(cellule(pane, l, x, y, len(t)) == t for x, y, t in EDITIONS[edition]["menu"])


def envoie(pane, *touches):
    pane.tmux("send-keys", *touches)


def nom_demande(pane, edition, nom):
    """The name, in the grid edition's browser or the circle edition's prompt."""
    if edition == "vorande02":
        pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
    else:
        pane.attend(texte_a(pane, 22, 5, "Nom du fichier :"), "the name prompt")
    envoie(pane, "-l", nom)
    envoie(pane, "Enter")


def ferme_popup(pane):
    pane.attend(texte_a(pane, 52, 17, "[Touche]"), "[Touche]")
    envoie(pane, "Space")
    pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")


def tape_un_compte(pane, edition):
    if edition == "vorande02":
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 25, 15, "Nombre de colonnes (MAX = 100):"), "the dimension dialog")
        envoie(pane, "2", "Enter", "1", "Enter")
        pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen")
        envoie(pane, "4", "Enter", "4", "Enter")
    else:
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 2, 2, "╔════╦"), "the 25 cm grid")
        envoie(pane, "4", "Enter", "Escape")
    pane.attend(menu(pane, edition), "the menu after the data entry")


def verifie_compte_relu(pane, edition):
    if edition == "vorande02":
        envoie(pane, "F2")  # the distribution list: one cell, of 9
        pane.attend(texte_a(pane, 39, 16, ".....9   "), "the value read back in the list")
        pane.attend(texte_a(pane, 26, 16, " 1........"), "one cell of 9")
    else:
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 3, 3, "3   ║3   ║"), "the counts read back in their circles")
    envoie(pane, "Escape")
    pane.attend(menu(pane, edition), "the menu again")


def cas(edition, programme):
    e = EDITIONS[edition]
    rep = tempfile.mkdtemp(prefix="vorande-e2e-disque-")
    chemin = os.path.join(rep, e["nom"])
    with open(chemin, "wb") as f:
        f.write(e["ancien"])
    script = (f"cd '{rep}'; ulimit -c 0; ulimit -f 0; TERM=xterm-256color '{programme}'; "
              f"echo \"STATUS=$?\"; {MODES}; exec sleep 600")
    pane = Pane(programme, 80, 25, f"disque-{edition}", script=script)
    try:
        pane.attend(menu(pane, edition), "the main menu")
        tape_un_compte(pane, edition)
        envoie(pane, "F9")
        pane.attend(texte_a(pane, 10, 16, "╒"), "the file menu")
        envoie(pane, "F1")
        nom_demande(pane, edition, e["nom"])
        pane.attend(texte_a(pane, 22, 16, "Erreur d'écriture "), "the reason in the popup")
        ferme_popup(pane)
        envoie(pane, "F2")
        nom_demande(pane, edition, e["nom"])
        pane.attend(texte_a(pane, 22, 16, "      Lecture terminée !!!      "), "the read after the failure")
        ferme_popup(pane)
        envoie(pane, "Escape")
        pane.attend(menu(pane, edition), "the main menu after the file menu")
        verifie_compte_relu(pane, edition)
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
        with open(chemin, "rb") as f:
            contenu = f.read()
        autres = [n for n in os.listdir(rep) if n != e["nom"]]
        shutil.rmtree(rep, ignore_errors=True)
    if contenu != e["ancien"]:
        raise Echec(f"the old file changed: {contenu[:60]!r}")
    if autres:
        raise Echec(f"files left beside it: {autres}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in EDITIONS:
        sys.exit(__doc__)
    try:
        cas(sys.argv[1], os.path.abspath(sys.argv[2]))
    except Echec as e:
        print(f"FAILED disque {sys.argv[1]}: {e}")
        sys.exit(1)
    print(f"ok disque {sys.argv[1]}")


if __name__ == "__main__":
    main()
