#!/usr/bin/env python3
"""vorande02's colours in a real xterm whose TERM is xterm (8 colours in its
terminfo entry), under Xvfb: the index map (F4) read from the window.
Classes 4 and 5 are bright red and red.

Usage: couleurs_xterm.py VORANDE02 CASE
CASE: 256 (xterm answers the colours question: the xterm-256 colours
nearest the PC's, (255,95,95) and (175,0,0), clearly apart), nom (xterm
told not to answer it: its name, from XTVERSION, gives the same 256
colours, where the 8 of the entry showed red and bold red, (205,0,0) and
(255,0,0), hard to tell apart), sans_ressources (Debian's xterm as it
starts, which does not answer the colours question: the same 256 colours).

Skipped (exit 77) where Xvfb, xterm, xdotool or ImageMagick is missing.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import courbe_xterm  # noqa: E402
from attente import Echec  # noqa: E402
from courbe_xterm import fond_bleu, stable  # noqa: E402
from ecran_x import Xterm, proche  # noqa: E402

# (class 4, class 5) as the window shows them, in the xterm-256 palette;
# the 8-colour pair (red, bold red) must be absent.
COULEURS_256 = ((0xFF, 0x5F, 0x5F), (0xAF, 0x00, 0x00))
COULEURS_8 = ((0xFF, 0x00, 0x00), (0xCD, 0x00, 0x00))
OPTIONS = {
    "256": ["-tn", "xterm", "-xrm", "XTerm*allowTcapOps: true"],
    "nom": ["-tn", "xterm", "-xrm", "XTerm*allowTcapOps: false"],
    "sans_ressources": ["-tn", "xterm"],
}


def compte(im, couleur):
    return sum(1 for y in range(0, im.hauteur, 2) for x in range(0, im.largeur, 2)
               if proche(im.pixel(x, y), couleur, tolerance=8))


def lance(programme, cas):
    for outil in courbe_xterm.OUTILS:
        if shutil.which(outil) is None:
            print(f"{outil} not found: skipped")
            sys.exit(77)
    classe4, classe5 = COULEURS_256
    autre4, autre5 = COULEURS_8
    with tempfile.TemporaryDirectory() as dossier:
        # A font that has the full block the map is drawn with.
        x = Xterm(programme, 80, 25, dossier, taille_police=9, options=OPTIONS[cas])
        try:
            x.attend(fond_bleu(80, 25), "the main menu")
            x.touches("F4")
            im = x.attend(stable(lambda im: compte(im, classe5) > 100, 80, 25), f"class 5 in {classe5}, the map whole")
            n4, n5 = compte(im, classe4), compte(im, classe5)
            if n4 < 100:
                raise Echec(f"class 4 not in {classe4}: {n4} pixels")
            for couleur in (autre4, autre5):
                if compte(im, couleur) > 0:
                    raise Echec(f"pixels in {couleur}, the other palette's")
            x.touches("Escape")
            x.attend(fond_bleu(80, 25), "the main menu again")
            x.touches("shift+F10")
        finally:
            x.ferme()


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in OPTIONS:
        sys.exit(__doc__)
    try:
        lance(os.path.abspath(sys.argv[1]), sys.argv[2])
    except Echec as e:
        print(f"FAILED couleurs_xterm {sys.argv[2]}: {e}")
        sys.exit(1)
    print(f"ok couleurs_xterm {sys.argv[2]}")


if __name__ == "__main__":
    main()
