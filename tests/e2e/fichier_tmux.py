#!/usr/bin/env python3
"""vorande02 on a real terminal: a table typed, saved under a name typed in
the browser, the program ended and started again in the same directory, the
file read back and the same distribution listed. Then a file of the circle
edition is read and refused: the next save goes to the file read before,
never over the refused one. Last, a file another program holds locked, as
while it saves it: the read waits, then says the file is busy, and reads
once the lock is gone.

Usage: fichier_tmux.py VORANDE02
"""
import fcntl
import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import MODES, Pane  # noqa: E402
from vorande02_tmux import cellule, menu_affiche, verifie_fin  # noqa: E402

ATTENDU = b"    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n"


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def lance(programme, rep, cas):
    script = (f"cd '{rep}'; ulimit -c 0; TERM=xterm-256color '{programme}'; "
              f"echo \"STATUS=$?\"; {MODES}; exec sleep 600")
    pane = Pane(programme, 80, 25, cas, script=script)
    pane.attend(menu_affiche(pane), "the main menu")
    return pane


def verifie_distribution(pane):
    """The list of 0 2 2 / 5 0 2: two circles hold 0, three hold 2, one holds 5."""
    pane.tmux("send-keys", "F2")
    for y, compte, valeur in [(7, 2, 0), (8, 0, 1), (9, 3, 2), (10, 0, 3), (11, 0, 4), (12, 1, 5)]:
        pane.attend(texte_a(pane, 26, y, f" {compte}........"), f"count of value {valeur}")
        pane.attend(texte_a(pane, 39, y, f".....{valeur}   "), f"value {valeur}")
    pane.attend(texte_a(pane, 21, 13, " " * 15), "nothing past value 5")
    pane.tmux("send-keys", "Escape")
    pane.attend(menu_affiche(pane), "the menu after the list")


def premiere_session(programme, rep):
    pane = lance(programme, rep, "fichier-1")
    try:
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 25, 15, "Nombre de colonnes (MAX = 100):"), "the dimension dialog")
        pane.tmux("send-keys", "3", "Enter", "2", "Enter")
        pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen")
        pane.tmux("send-keys", "Enter", "2", "Enter", "2", "Enter", "5", "Enter", "Enter", "2", "Enter")
        pane.attend(menu_affiche(pane), "the menu after the last cell")
        verifie_distribution(pane)
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 17, 22, "SAUVER."), "the file menu")
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
        pane.attend(texte_a(pane, 46, 7, "► ."), "the current directory listed")
        pane.tmux("send-keys", "-l", "releve.dat")
        pane.attend(texte_a(pane, 24, 11, "releve  .dat"), "the typed name, padded to its dot")
        pane.tmux("send-keys", "Enter")
        pane.attend(texte_a(pane, 22, 16, "      Sauvegarde terminée !       "), "the completion text")
        pane.attend(texte_a(pane, 52, 17, "[Touche]"), "[Touche]")
        pane.tmux("send-keys", "Space")
        pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the main menu again")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    with open(os.path.join(rep, "releve.dat"), "rb") as f:
        contenu = f.read()
    if contenu != ATTENDU:
        raise Echec(f"releve.dat holds {contenu!r}, expected {ATTENDU!r}")
    restes = [n for n in os.listdir(rep) if n != "releve.dat"]
    if restes:
        raise Echec(f"other files left in the directory: {restes}")


def deuxieme_session(programme, rep):
    pane = lance(programme, rep, "fichier-2")
    try:
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu")
        pane.tmux("send-keys", "F2")
        pane.attend(texte_a(pane, 46, 9, "  releve.dat"), "the saved file listed")
        pane.tmux("send-keys", "-l", "releve.dat")
        pane.tmux("send-keys", "Enter")
        pane.attend(texte_a(pane, 22, 16, "      Lecture terminée !!!      "), "the completion text")
        pane.tmux("send-keys", "Space")
        pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the main menu")
        verifie_distribution(pane)
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


CERCLES = b" 50\r\n    5     5\r\n" + b"   1    2    3    4    5 \r\n" * 5


def troisieme_session(programme, rep):
    with open(os.path.join(rep, "cercles.dat"), "wb") as f:
        f.write(CERCLES)
    pane = lance(programme, rep, "fichier-3")
    try:
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu")
        # The circle edition's file is refused, and named as such.
        for nom, texte in (("releve.dat", "      Lecture terminée !!!      "),
                           ("cercles.dat", "Fichier de l'édition cercles".ljust(32))):
            pane.tmux("send-keys", "F2")
            pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
            pane.tmux("send-keys", "-l", nom)
            pane.tmux("send-keys", "Enter")
            pane.attend(texte_a(pane, 52, 17, "[Touche]"), f"the popup of the read of {nom}")
            pane.attend(texte_a(pane, 22, 16, texte), f"the read of {nom}: {texte.strip()!r}")
            pane.tmux("send-keys", "Space")
            pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")
        # The name is still releve.dat's: no browser, saved there.
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 22, 16, "      Sauvegarde terminée !       "), "the save under the former name")
        pane.tmux("send-keys", "Space")
        pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the main menu")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    for nom, attendu in (("cercles.dat", CERCLES), ("releve.dat", ATTENDU)):
        with open(os.path.join(rep, nom), "rb") as f:
            contenu = f.read()
        if contenu != attendu:
            raise Echec(f"{nom} holds {contenu!r}, expected {attendu!r}")


def verrouille(chemin):
    """An open file description lock for writing, as a save takes it; it
    goes with the descriptor."""
    fd = os.open(chemin, os.O_RDWR)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("@hhqqixxxx", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
    return fd


def quatrieme_session(programme, rep):
    fd = verrouille(os.path.join(rep, "releve.dat"))
    pane = lance(programme, rep, "fichier-4")
    try:
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu")
        # Busy, seen; busy again, with the key that closes the popup typed
        # during the wait (kept, not lost); then free.
        for occupe, touche_tot in ((True, False), (True, True), (False, False)):
            pane.tmux("send-keys", "F2")
            pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
            pane.tmux("send-keys", "-l", "releve.dat")
            pane.tmux("send-keys", "Enter")
            if occupe:
                pane.attend(texte_a(pane, 22, 16, "Lecture en cours ...  Patientez."), "the working text while it waits")
            if touche_tot:
                pane.tmux("send-keys", "Space")
            elif occupe:
                pane.attend(texte_a(pane, 22, 16, "Fichier en cours d'utilisation  "), "the busy file's reason")
            else:
                pane.attend(texte_a(pane, 22, 16, "      Lecture terminée !!!      "), "the read once the lock is gone")
            if not touche_tot:
                pane.attend(texte_a(pane, 52, 17, "[Touche]"), "[Touche]")
                pane.tmux("send-keys", "Space")
            pane.attend(lambda l: "[Touche]" not in "\n".join(l) and "Patientez" not in "\n".join(l),
                        "the popup closed")
            pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu again")
            if touche_tot:
                os.close(fd)  # the other program is done
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the main menu")
        verifie_distribution(pane)
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    rep = tempfile.mkdtemp(prefix="vorande-e2e-fichier-")
    try:
        premiere_session(programme, rep)
        deuxieme_session(programme, rep)
        troisieme_session(programme, rep)
        quatrieme_session(programme, rep)
    except Echec as e:
        print(f"FAILED fichier: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(rep, ignore_errors=True)
    print("ok fichier")


if __name__ == "__main__":
    main()
