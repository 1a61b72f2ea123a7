#!/usr/bin/env python3
"""vorande02 on a real terminal, killed (SIGKILL) in the middle of a save in
place: the file has a second name, so it is written over itself. strace
slows every fsync of the program, so that the kill lands between the steps
of the save, a different one each run. What the kill leaves must read as
the old table, the new one, or a file marked as cut whose copy beside it
holds the old table: never a mix of the two.

Usage: coupure_tmux.py VORANDE02
Exit status 77 when strace cannot trace here (no ptrace allowed).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec, attend_fin_processus  # noqa: E402
from session_tmux import Pane  # noqa: E402
from vorande02_tmux import cellule, en_cellule, menu_affiche  # noqa: E402

ANCIEN = b"    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n"
NOUVEAU = b"    3     2\r\n   9    2    2 \r\n   5    0    2 \r\n"
PAUSE_FSYNC_US = 400000


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def enfant(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return int(f.read().split()[0])


def strace_possible():
    try:
        r = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "true"], capture_output=True,
                           timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return r.returncode == 0


def une_coupure(programme, rep, attente, numero):
    """The old table read, a count changed, F1, and the kill `attente`
    seconds after the working text shows."""
    for nom in ("releve.dat", "autre.dat"):
        if os.path.exists(os.path.join(rep, nom)):
            os.unlink(os.path.join(rep, nom))
    with open(os.path.join(rep, "releve.dat"), "wb") as f:
        f.write(ANCIEN)
    os.link(os.path.join(rep, "releve.dat"), os.path.join(rep, "autre.dat"))
    script = (f"cd '{rep}'; ulimit -c 0; TERM=xterm-256color strace -f -o /dev/null -e trace=fsync "
              f"-e inject=fsync:delay_enter={PAUSE_FSYNC_US} '{programme}'; exec sleep 600")
    pane = Pane(programme, 80, 25, f"coupure-{numero}", script=script)
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu")
        pane.tmux("send-keys", "F2")
        pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
        pane.tmux("send-keys", "-l", "releve.dat")
        pane.tmux("send-keys", "Enter")
        pane.attend(texte_a(pane, 22, 16, "      Lecture terminée !!!      "), "the read")
        pane.tmux("send-keys", "Space", "Escape")
        pane.attend(menu_affiche(pane), "the main menu")
        pane.tmux("send-keys", "F1")
        pane.attend(en_cellule(pane, 0, ""), "the editor on the first cell")
        pane.tmux("send-keys", "9", "Enter", "Escape")
        pane.attend(menu_affiche(pane), "the main menu after the data entry")
        pane.tmux("send-keys", "F9")
        pane.attend(texte_a(pane, 27, 22, " LIRE. "), "the file menu")
        pane.tmux("send-keys", "F1")
        pane.attend(texte_a(pane, 22, 16, "Sauvegarde en cours ... Patientez."), "the working text")
        time.sleep(attente)
        tue = enfant(pane.programme())
        os.kill(tue, signal.SIGKILL)
        attend_fin_processus(tue, "the program killed in its save")
    finally:
        pane.ferme()
    with open(os.path.join(rep, "releve.dat"), "rb") as f:
        contenu = f.read()
    with open(os.path.join(rep, "autre.dat"), "rb") as f:
        if f.read() != contenu:
            raise Echec("the two names of the file differ")
    copie = os.path.join(rep, ".releve.dat.vorande-ancien")
    if contenu in (ANCIEN, NOUVEAU):
        return "nouveau" if contenu == NOUVEAU else "ancien"
    if contenu[:1] == b"*":
        with open(copie, "rb") as f:
            if f.read() != ANCIEN:
                raise Echec(f"killed after {attente} s: the file is marked and its copy is not the old table")
        return "marque"
    raise Echec(f"killed after {attente} s, the file holds {contenu!r}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if shutil.which("strace") is None or not strace_possible():
        print("skipped: strace cannot trace here")
        sys.exit(77)
    programme = os.path.abspath(sys.argv[1])
    vus = set()
    rep = tempfile.mkdtemp(prefix="vorande-e2e-coupure-")
    try:
        # The steps are about PAUSE_FSYNC_US apart: the copy, the mark, the
        # rest, the first byte, the copy's removal.
        for numero, attente in enumerate([0.05, 0.25, 0.45, 0.85, 1.05, 1.25, 1.65, 2.05, 3.2]):
            for nom in os.listdir(rep):
                chemin = os.path.join(rep, nom)
                os.unlink(chemin)
            vus.add(une_coupure(programme, rep, attente, numero))
        if vus != {"ancien", "marque", "nouveau"}:
            raise Echec(f"the kills left only {sorted(vus)}: the save was not cut between its steps")
    except Echec as e:
        print(f"FAILED coupure: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(rep, ignore_errors=True)
    print(f"ok coupure {sorted(vus)}")


if __name__ == "__main__":
    main()
