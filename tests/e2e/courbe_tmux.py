#!/usr/bin/env python3
"""vorande02's distribution graph on a real terminal, in tmux: tmux has no
pixel protocol, so the graph is drawn in braille with its labels as text.

Usage: courbe_tmux.py VORANDE02 CASE
CASE: braille_80x25, braille_100x30 (the picture centred), sans_utf8 (a
locale without UTF-8: braille all the same), sans_braille (TERM=linux:
the error screen).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import MODES, Pane  # noqa: E402
from vorande02_tmux import cellule, menu_affiche, sans_spinner, verifie_fin  # noqa: E402


def braille(c):
    return 0x2800 <= ord(c) <= 0x28FF


def points(c):
    return ord(c) - 0x2800 if braille(c) else 0


def tape_tableau(pane):
    """3 columns, 2 lines: 0 0 2 / 2 2 5, so counts 0 to 5 held by 2, 0, 3, 0, 0, 1 cells."""
    pane.tmux("send-keys", "F1")
    pane.attend(lambda l: cellule(pane, l, 25, 15, 31) == "Nombre de colonnes (MAX = 100):", "the dimension dialog")
    pane.tmux("send-keys", "3", "Enter", "2", "Enter")
    pane.attend(lambda l: cellule(pane, l, 35, 8, 7) == "COLONNE", "the data-entry screen")
    pane.tmux("send-keys", "Enter", "Enter", "2", "Enter", "2", "Enter", "2", "Enter", "5", "Enter")
    return pane.attend(menu_affiche(pane), "the menu after the last cell")


def graphe_affiche(pane):
    def vu(l):
        # Labels 0–5 on the line under the axis, the counts 3, 2, 1, 0 beside it.
        bas = [cellule(pane, l, x, 25) for x in (3, 18, 33, 48, 62, 77)]
        gauche = [cellule(pane, l, 1, y) for y in (2, 10, 17, 24)]
        return bas == list("012345") and gauche == list("3210")
    return vu


def verifie_graphe(pane, l):
    # The vertical axis (x 19–20): one dot wide, the right dots of column 3,
    # lines 3 to 23; nothing of it in the columns beside.
    for y in range(3, 24):
        if points(cellule(pane, l, 3, y)) & 0xB8 != 0xB8:
            raise Echec(f"vertical axis at line {y}: {cellule(pane, l, 3, y)!r}")
        if braille(cellule(pane, l, 2, y)):
            raise Echec(f"dots left of the vertical axis at line {y}: {cellule(pane, l, 2, y)!r}")
    # The horizontal axis (y 378–379): one dot high, the third row of dots
    # of line 24; the line under it holds the labels alone.
    for x in range(4, 78):
        if points(cellule(pane, l, x, 24)) & 0x24 != 0x24:
            raise Echec(f"horizontal axis at column {x}: {cellule(pane, l, x, 24)!r}")
    # Under it, the ticks alone (and the curve's foot): no second row of dots.
    dessous = [x for x in range(4, 78) if points(cellule(pane, l, x, 24)) & 0xC0]
    if len(dessous) > 12:
        raise Echec(f"dots under the axis at columns {dessous}")
    if any(braille(c) for c in cellule(pane, l, 1, 25, 80)):
        raise Echec(f"dots among the labels: {cellule(pane, l, 1, 25, 80)!r}")
    # The curve's top, value 2 with 3 cells, at (258, 20): column 33, line 2.
    if not braille(cellule(pane, l, 33, 2)) or points(cellule(pane, l, 33, 2)) == 0:
        raise Echec(f"no curve at its top: {cellule(pane, l, 33, 2)!r}")
    # Nothing of the text screen is left, nor outside the picture.
    texte = "".join(cellule(pane, l, 1, y, 80) for y in range(1, 26))
    if any(c not in " 0123456789" and not braille(c) for c in texte):
        raise Echec("a character of the text screen is left:\n" + "\n".join(l))


def graphe(programme, largeur, hauteur):
    pane = Pane(programme, largeur, hauteur, f"courbe{largeur}")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        menu = sans_spinner(pane, tape_tableau(pane))
        pane.tmux("send-keys", "F3")
        l = pane.attend(graphe_affiche(pane), "the graph in braille")
        verifie_graphe(pane, l)
        # Colours: the labels light blue, the curve light red (xterm-256 63 and 203).
        couleurs = pane.lignes(couleurs=True)
        if "38;5;63m" not in "".join(couleurs) or "38;5;203m" not in "".join(couleurs):
            raise Echec("the labels or the curve are not in their colours")
        pane.tmux("send-keys", "Escape")
        pane.attend(lambda l: sans_spinner(pane, l) == menu, "the menu exactly as before")
        # The menu works as before: the graph once more, then the end.
        pane.tmux("send-keys", "F3")
        pane.attend(graphe_affiche(pane), "the graph again")
        pane.tmux("send-keys", "x")
        pane.attend(lambda l: sans_spinner(pane, l) == menu, "the menu again")
        # A key typed right behind F3, while the terminal is being asked,
        # is neither lost nor taken for an answer: it leaves the graph.
        pane.tmux("send-keys", "F3", "x")
        pane.attend(lambda l: sans_spinner(pane, l) == menu, "the menu after F3 and a key at once")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def sans_utf8(programme):
    """Under LANG=C the text screens are sent in UTF-8 all the same, and
    so is the braille."""
    script = (f"ulimit -c 0; LC_ALL=C LANG=C TERM=xterm-256color '{programme}'; echo \"STATUS=$?\"; {MODES}; "
              "exec sleep 600")
    pane = Pane(programme, 80, 25, "courbe_sans_utf8", script=script)
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        menu = sans_spinner(pane, tape_tableau(pane))
        pane.tmux("send-keys", "F3")
        l = pane.attend(graphe_affiche(pane), "the graph in braille under LANG=C")
        verifie_graphe(pane, l)
        pane.tmux("send-keys", "Enter")
        pane.attend(lambda l: sans_spinner(pane, l) == menu, "the menu exactly as before")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def sans_braille(programme):
    """TERM=linux, the Linux console's entry: its fonts have no braille
    unless one is loaded, and a pseudo-terminal cannot say which font
    shows it. The error screen says what to set."""
    script = (f"ulimit -c 0; TERM=linux '{programme}'; echo \"STATUS=$?\"; {MODES}; exec sleep 600")
    pane = Pane(programme, 80, 25, "courbe_sans_braille", script=script)
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        menu = sans_spinner(pane, tape_tableau(pane))
        pane.tmux("send-keys", "F3")
        pane.attend(lambda l: cellule(pane, l, 20, 10, 61).rstrip() ==
                    "Erreur graphique : r\u00e9glez une police \u00e0 braille (setfont)", "the error screen")
        pane.attend(lambda l: cellule(pane, l, 20, 12, 32) == "Frappez une touche pour sortir :", "its prompt")
        pane.tmux("send-keys", "Enter")
        pane.attend(lambda l: sans_spinner(pane, l) == menu, "the menu exactly as before")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    try:
        if cas == "braille_80x25":
            graphe(programme, 80, 25)
        elif cas == "braille_100x30":
            graphe(programme, 100, 30)
        elif cas == "sans_utf8":
            sans_utf8(programme)
        elif cas == "sans_braille":
            sans_braille(programme)
        else:
            sys.exit(__doc__)
    except Echec as e:
        print(f"FAILED {cas}: {e}")
        sys.exit(1)
    print(f"ok {cas}")


if __name__ == "__main__":
    main()
