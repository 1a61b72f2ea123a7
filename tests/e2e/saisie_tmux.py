#!/usr/bin/env python3
"""vorande02 on a real terminal: a small table typed in through F1.

Usage: saisie_tmux.py VORANDE02
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import Pane, sockets_restants  # noqa: E402
from vorande02_tmux import cellule, menu_affiche, verifie_fin  # noqa: E402


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def saisie(programme):
    pane = Pane(programme, 80, 25, "saisie")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 25, 15, "Nombre de colonnes (MAX = 100):"), "the dimension dialog")
        pane.tmux("send-keys", "3", "Enter", "2", "Enter")
        pane.attend(texte_a(pane, 52, 12, "Nombre de colonnes : 3"), "the columns taken")
        pane.attend(texte_a(pane, 52, 13, "Nombre de lignes   : 2"), "the lines taken")
        pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen")
        # Line 1: 0 2 2, line 2: 5 0 2; a wrong digit corrected with Backspace.
        pane.tmux("send-keys", "Enter", "2", "Enter", "2", "Enter", "7", "BSpace", "5")
        pane.attend(texte_a(pane, 37, 16, "5 "), "the typed count")
        pane.attend(texte_a(pane, 20, 16, "2"), "line 2 shown")
        pane.attend(texte_a(pane, 38, 10, "1 "), "column 1 shown")
        pane.tmux("send-keys", "Enter", "Enter", "2", "Enter")
        pane.attend(menu_affiche(pane), "the menu after the last cell")
        # The counts stay: the walk shows each cell's stored count.
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen again")
        pane.tmux("send-keys", "Enter")
        pane.attend(texte_a(pane, 37, 16, "2 "), "the stored count of line 1, column 2")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the menu after Escape")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        saisie(os.path.abspath(sys.argv[1]))
        restes = sockets_restants()
        if restes:
            raise Echec(f"tmux sockets left behind: {restes}")
    except Echec as e:
        print(f"FAILED saisie: {e}")
        sys.exit(1)
    print("ok saisie")


if __name__ == "__main__":
    main()
