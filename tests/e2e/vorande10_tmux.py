#!/usr/bin/env python3
"""vorande10 on a real terminal, in a private tmux server: counts typed in a
few circles, saved, the program ended and started again, the file read
back and the counts seen in their circles and in the class list; a file of
the grid edition read then is refused, and the next save goes to the file
read before, never over the refused one. The
terminal is larger than 80x25, so the border around the screen shows the
border colour: black at the start, blue from the first data entry, black
again at the end.

Usage: vorande10_tmux.py VORANDE10
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import MODES, Pane  # noqa: E402
from vorande02_tmux import cellule, verifie_fin  # noqa: E402

LARGEUR, HAUTEUR = 100, 30

TEXTES_MENU = [
    (22, 10, "VORANDE TALVEN - Version 1.00"),
    (7, 24, "SAISIE."),
    (15, 24, "  TRI  "),
    (31, 24, "CLASSES"),
    (55, 24, "FICHIER"),
    (71, 24, " SORT. "),
]

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def menu_affiche(pane):
    return lambda lignes: all(cellule(pane, lignes, x, y, len(t)) == t for x, y, t in TEXTES_MENU)


def fonds(pane):
    """Background of every cell of the pane, from a capture with its SGR
    sequences: ('i', n) for an indexed colour, ('d',) for the default."""
    capture = pane.tmux("capture-pane", "-p", "-e").split("\n")[: pane.hauteur]
    fond = ("d",)
    grille = []
    for ligne in capture:
        cases, i = [], 0
        while i < len(ligne):
            m = SGR.match(ligne, i)
            if m:
                codes = [int(c) if c else 0 for c in m.group(1).split(";")] if m.group(1) else [0]
                k = 0
                while k < len(codes):
                    c = codes[k]
                    if c == 0 or c == 49:
                        fond = ("d",)
                    elif 40 <= c <= 47:
                        fond = ("i", c - 40)
                    elif 100 <= c <= 107:
                        fond = ("i", c - 100 + 8)
                    elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                        if c == 48:
                            fond = ("i", codes[k + 2])
                        k += 2
                    k += 1
                i = m.end()
                continue
            cases.append(fond)
            i += 1
        # tmux leaves out the blanks that end a line: they have the last colours.
        cases += [fond] * (pane.largeur - len(cases))
        grille.append(cases)
    return grille


def fond_ecran(pane, grille, x, y):
    """Background of the 80x25 screen's cell (x, y), 1-based."""
    ox, oy = (pane.largeur - 80) // 2, (pane.hauteur - 25) // 2
    return grille[oy + y - 1][ox + x - 1]


def verifie_bordure(pane, couleur_de, quoi, lignes=HAUTEUR):
    """Every cell around the centred screen, on the pane's first `lignes`
    lines, has the background of the screen cell couleur_de."""
    grille = fonds(pane)
    attendu = fond_ecran(pane, grille, *couleur_de)
    ox, oy = (pane.largeur - 80) // 2, (pane.hauteur - 25) // 2
    for y in range(lignes):
        for x in range(pane.largeur):
            if oy <= y < oy + 25 and ox <= x < ox + 80:
                continue
            if grille[y][x] != attendu:
                raise Echec(f"{quoi}: border cell ({x},{y}) has background {grille[y][x]}, expected {attendu}")
    return attendu


def envoie(pane, *touches):
    pane.tmux("send-keys", *touches)


def transfert(pane, touche, nom, termine):
    """From the main menu: the file menu, a save (F1) or a read (F2) under
    `nom`, its popup closed, and back to the main menu."""
    envoie(pane, "F9")
    pane.attend(texte_a(pane, 37, 22, "NEW NOM"), "the file menu")
    envoie(pane, touche)
    pane.attend(texte_a(pane, 22, 5, "Nom du fichier :"), "the name prompt")
    envoie(pane, nom, "Enter")
    pane.attend(texte_a(pane, 22, 16, termine), f"the completion text {termine.strip()!r}")
    pane.attend(texte_a(pane, 52, 17, "[Touche]"), "[Touche]")
    envoie(pane, "Space")
    pane.attend(lambda l: "[Touche]" not in "".join(l), "the popup closed")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the file menu")


def premiere_vie(pane, dossier):
    """Counts typed, seen in the class list, saved; then the end."""
    pane.attend(menu_affiche(pane), "the main menu")
    # At the start the border is black, as the title panel's inside.
    noir = verifie_bordure(pane, (12, 11), "at the start")
    envoie(pane, "F1")
    pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
    envoie(pane, "F1")
    pane.attend(texte_a(pane, 61, 3, "vorande"), "the data entry")
    pane.attend(texte_a(pane, 2, 2, "╔════╦"), "the 25 cm grid")
    bleu = verifie_bordure(pane, (1, 1), "in the data entry")
    if bleu == noir:
        raise Echec("the border did not change colour")
    # Line 1: 4 then 12; line 2, column 3: 7.
    envoie(pane, "4", "Enter", "1", "2", "Enter", "Down", "7")
    pane.attend(texte_a(pane, 15, 5, "7   ║"), "the count typed on line 2")
    pane.attend(texte_a(pane, 10, 25, "2 "), "line 2 in the status line")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the data entry")
    verifie_bordure(pane, (1, 1), "back in the menu")
    envoie(pane, "F2")
    pane.attend(texte_a(pane, 26, 7, " 96......."), "the class list: 96 circles hold 0")
    pane.attend(texte_a(pane, 26, 11, " 1........"), "one circle holds 4")
    pane.attend(texte_a(pane, 39, 14, ".....7   "), "the row of 7")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the class list")
    transfert(pane, "F1", "releve.txt", "      Sauvegarde terminée !       ")
    envoie(pane, "S-F10")
    pane.attend(lambda l: any(s.startswith("FIN1=1") for s in l), "the first run to end with status 1")
    with open(os.path.join(dossier, "releve.txt"), "rb") as f:
        contenu = f.read()
    debut = b" 25\r\n    9    11\r\n   4   12    0    0 "
    if not contenu.startswith(debut) or contenu.count(b"\r\n") != 13:
        raise Echec(f"the saved file: {contenu[:80]!r}")


GRILLE = b"    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n"


def lecture_refusee(pane, dossier):
    """A grid-edition file read after releve.txt: refused, and F1 then saves
    to releve.txt without asking, grille.txt left as it was."""
    with open(os.path.join(dossier, "grille.txt"), "wb") as f:
        f.write(GRILLE)
    envoie(pane, "F9")
    pane.attend(texte_a(pane, 37, 22, "NEW NOM"), "the file menu")
    envoie(pane, "F2")
    pane.attend(texte_a(pane, 22, 5, "Nom du fichier :"), "the name prompt")
    envoie(pane, "grille.txt", "Enter")
    pane.attend(texte_a(pane, 22, 16, "Fichier de l'édition grille"), "the read refused, the file named")
    envoie(pane, "Space")
    pane.attend(lambda l: "[Touche]" not in "".join(l), "the popup closed")
    envoie(pane, "F1")
    pane.attend(texte_a(pane, 22, 16, "      Sauvegarde terminée !       "), "the save under the former name")
    envoie(pane, "Space")
    pane.attend(lambda l: "[Touche]" not in "".join(l), "the popup closed")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the file menu")
    with open(os.path.join(dossier, "grille.txt"), "rb") as f:
        if f.read() != GRILLE:
            raise Echec("the refused grid-edition file was written over")


def seconde_vie(pane, dossier):
    """The file read back; the counts in their circles and in the list;
    the end leaves the border black (this terminal keeps the last frame)."""
    envoie(pane, "Enter")
    pane.attend(menu_affiche(pane), "the main menu of the second run")
    # A long name runs past the prompt's box; a shorter one typed next shows
    # alone, nothing of the first left beside it.
    envoie(pane, "F9")
    pane.attend(texte_a(pane, 37, 22, "NEW NOM"), "the file menu")
    envoie(pane, "F3")
    pane.attend(texte_a(pane, 22, 5, "Nom du fichier :"), "the name prompt")
    long_nom = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE"
    envoie(pane, long_nom, "Enter")
    pane.attend(texte_a(pane, 39, 5, long_nom), "the long name, to the screen's edge")
    envoie(pane, "F3", "court", "Enter")
    pane.attend(lambda l: cellule(pane, l, 22, 5, 39) == "Nom du fichier : court" + " " * 16 + "│"
                and not cellule(pane, l, 61, 5, 20).strip(), "the short name alone on its line")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the file menu")
    transfert(pane, "F2", "releve.txt", "      Lecture terminée !!!      ")
    lecture_refusee(pane, dossier)
    envoie(pane, "F1")
    pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
    envoie(pane, "F1")
    pane.attend(texte_a(pane, 3, 3, "4   ║12  ║0   ║"), "the counts read, on line 1")
    pane.attend(texte_a(pane, 15, 5, "7   ║"), "the count read, on line 2")
    verifie_bordure(pane, (1, 1), "in the second data entry")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the data entry")
    envoie(pane, "F2")
    pane.attend(texte_a(pane, 26, 7, " 96......."), "the class list of the counts read")
    pane.attend(texte_a(pane, 26, 14, " 1........"), "one circle holds 7")
    envoie(pane, "Escape")
    pane.attend(menu_affiche(pane), "the menu after the class list")
    envoie(pane, "S-F10")
    verifie_fin(pane, 1, ecran_alterne=False)
    # The last frame: the screen cleared to light grey on black, the border
    # black like it.
    lignes = pane.lignes()
    if any(cellule(pane, lignes, 1, y, 80).strip() for y in range(2, 24)):
        raise Echec("the last frame is not cleared:\n" + "\n".join(lignes))
    # The shell's own lines, below the screen, are left out.
    shell = next(y for y, s in enumerate(lignes) if s.startswith("STATUS="))
    fond = verifie_bordure(pane, (40, 12), "at the end", lignes=shell)
    if fond != ("i", 0):
        raise Echec(f"the end left the background {fond}, not black")


def saisie_fichier(programme):
    dossier = tempfile.mkdtemp(prefix="vorande10-e2e-")
    # The first run on the pane's own entry; the second on a terminal without
    # an alternate screen, so that its last frame, border included, stays.
    # Both without bce: tmux's capture leaves out the background of erased
    # cells at a line's end, which a bce entry lets the program leave erased.
    script = (f"cd '{dossier}'; ulimit -c 0; TERM=tmux-256color '{programme}'; echo \"FIN1=$?\"; read ligne; "
              f"TERM=ansi '{programme}'; echo \"STATUS=$?\"; {MODES}; exec sleep 600")
    pane = Pane(programme, LARGEUR, HAUTEUR, "vorande10", script=script)
    try:
        premiere_vie(pane, dossier)
        seconde_vie(pane, dossier)
    finally:
        pane.ferme()  # the server and its socket
        shutil.rmtree(dossier, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        saisie_fichier(os.path.abspath(sys.argv[1]))
    except Echec as e:
        print(f"FAILED vorande10: {e}")
        sys.exit(1)
    print("ok vorande10")


if __name__ == "__main__":
    main()
