#!/usr/bin/env python3
"""vorande02 started in a real 80x24 xterm under Xvfb: the program asks the
terminal to grow to 25 lines and gives the first size back at its end.

Usage: agrandit_xterm.py VORANDE02 CASE
CASE: autorise (xterm lets programs resize it, allowWindowOps: the window
grows, the whole menu shows, Shift-F10 ends it with status 1 and the
terminal is 80x24 again), refuse (xterm's default: the size stays 80x24,
the size notice shows, Shift-F10 ends the program there with status 1).

A shell started by xterm runs the program, then writes its status and,
every 0.1 s, the terminal's size as `stty size` gives it.

Skipped (exit 77) where Xvfb, xterm, xdotool or ImageMagick is missing.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import courbe_xterm  # noqa: E402
from courbe_xterm import Echec, Xterm, fond_bleu  # noqa: E402

DELAI = 60.0  # s
OPTIONS = {
    "autorise": ["-xrm", "XTerm*allowWindowOps: true"],
    "refuse": [],
}


def attend_fichier(chemin, attendu, quoi):
    fin = time.monotonic() + DELAI
    vu = None
    while True:
        try:
            with open(chemin) as f:
                vu = f.read().strip()
        except FileNotFoundError:
            pass
        if vu == attendu:
            return
        if time.monotonic() > fin:
            raise Echec(f"waited {DELAI} s for {quoi}: {chemin} holds {vu!r}, expected {attendu!r}")
        time.sleep(0.1)


def hauteur_image(x):
    im = x.image()
    return None if im is None else im.hauteur


def lance(programme, cas, hauteur_24):
    for outil in courbe_xterm.OUTILS:
        if shutil.which(outil) is None:
            print(f"{outil} not found: skipped")
            sys.exit(77)
    with tempfile.TemporaryDirectory() as dossier:
        script = os.path.join(dossier, "lance.sh")
        statut, taille = os.path.join(dossier, "statut"), os.path.join(dossier, "taille")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\ncd '{dossier}'\nstty size > taille_depart\nTERM=xterm-256color '{programme}'\n"
                    f"echo $? > '{statut}'\n"
                    f"while :; do stty size > '{taille}.tmp'; mv '{taille}.tmp' '{taille}'; sleep 0.1; done\n")
        os.chmod(script, 0o755)
        x = Xterm(script, 80, 24, dossier, taille_police=9, options=OPTIONS[cas])
        try:
            attend_fichier(os.path.join(dossier, "taille_depart"), "24 80", "the terminal's first size")
            if cas == "autorise":
                x.attend(lambda im: fond_bleu(80, 25)(im) and im.hauteur > hauteur_24, "the menu, 25 lines")
            else:
                # The notice is white on black: no blue where the menu would be.
                x.attend(lambda im: not fond_bleu(80, 24)(im), "the size notice")
                time.sleep(1)  # a grow would have come by now
                if x.image().hauteur != hauteur_24:
                    raise Echec("the window changed size although xterm forbids it")
            x.touches("shift+F10")
            attend_fichier(statut, "1", "the program's end, status 1")
            attend_fichier(taille, "24 80", "the terminal back at 80x24")
        finally:
            x.ferme()


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in OPTIONS:
        sys.exit(__doc__)
    try:
        lance(os.path.abspath(sys.argv[1]), sys.argv[2], hauteur_xterm_24())
    except Echec as e:
        print(f"FAILED agrandit_xterm {sys.argv[2]}: {e}")
        sys.exit(1)
    print(f"ok agrandit_xterm {sys.argv[2]}")


def hauteur_xterm_24():
    """The window's height at 80x24, from an xterm that runs nothing but a wait."""
    with tempfile.TemporaryDirectory() as dossier:
        script = os.path.join(dossier, "attend.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec sleep 600\n")
        os.chmod(script, 0o755)
        x = Xterm(script, 80, 24, dossier, taille_police=9, options=[])
        try:
            fin = time.monotonic() + DELAI
            while (h := hauteur_image(x)) is None:
                if time.monotonic() > fin:
                    raise Echec("the 80x24 xterm's window could not be read")
                time.sleep(0.2)
            return h
        finally:
            x.ferme()


if __name__ == "__main__":
    main()
