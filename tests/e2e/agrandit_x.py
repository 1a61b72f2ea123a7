#!/usr/bin/env python3
"""vorande02 started in a real X terminal of 80x24 under Xvfb: the program
asks the terminal to grow to 25 lines and, once it has, gives it back its
first size at the end, by Shift-F10 or by a signal.

Usage: agrandit_x.py VORANDE02 CASE
CASE, the terminal and what it does with the request:
  xterm_autorise   xterm letting programs resize it (allowWindowOps): grows;
                   Shift-F10 ends the program, status 1, 80x24 again
  xterm_refuse     xterm as it starts: stays 80x24, the program keeps the
                   size notice; Shift-F10 ends it there, status 1
  gnome_terminal   GNOME Terminal (VTE), on a session bus of its own: grows;
                   SIGTERM ends the program, 80x24 again
  xfce4_terminal, mlterm, urxvt: grow, as GNOME Terminal
  kitty            does not resize: stays 80x24; SIGTERM ends the program

A shell started by the terminal writes its own pid, runs the program, then
writes its status and, every 0.1 s, the terminal's size (`stty size`). The
size while the program runs is read from the program's own terminal.

Skipped (exit 77) where Xvfb, the terminal or (for Shift-F10) xdotool is
missing, or where the terminal opens no window under Xvfb.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from attente import DELAI, Echec, attend
from ecran_x import Affichage

ATTENTE_REFUS = 2.0  # s the size must stay 80x24 where the terminal does not resize


class Saute(Exception):
    pass


def commande(cas, script):
    """The terminal's command line, at 80x24, running script."""
    return {
        "xterm_autorise": ["xterm", "-geometry", "80x24", "-xrm", "XTerm*allowWindowOps: true", "-e", script],
        "xterm_refuse": ["xterm", "-geometry", "80x24", "-e", script],
        "gnome_terminal": ["dbus-run-session", "--", "gnome-terminal", "--geometry=80x24", "--wait", "--", script],
        "xfce4_terminal": ["dbus-run-session", "--", "xfce4-terminal", "--disable-server", "--geometry=80x24",
                           "-x", script],
        "mlterm": ["mlterm", "-g", "80x24", "-e", script],
        "urxvt": ["urxvt", "-geometry", "80x24", "-e", script],
        "kitty": ["kitty", "-o", "initial_window_width=80c", "-o", "initial_window_height=24c",
                  "-o", "remember_window_size=no", script],
    }[cas]


GRANDIT = {"xterm_autorise", "gnome_terminal", "xfce4_terminal", "mlterm", "urxvt"}
PAR_MAJ_F10 = {"xterm_autorise", "xterm_refuse"}  # the others keep Shift-F10 for a menu


def lit(chemin):
    try:
        with open(chemin) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def taille_du_programme(shell):
    """The program's terminal size as "lines columns", once it reads keys
    one by one (out of canonical mode); else None."""
    try:
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            enfants = f.read().split()
        if not enfants:
            return None
        tty = os.readlink(f"/proc/{enfants[0]}/fd/0")
    except OSError:
        return None
    modes = subprocess.run(["stty", "-F", tty, "-a"], capture_output=True, text=True).stdout.split()
    if "-icanon" not in modes:
        return None
    return subprocess.run(["stty", "-F", tty, "size"], capture_output=True, text=True).stdout.strip() or None


def lance(programme, cas, dossier):
    ligne = commande(cas, "")
    outil = ligne[2] if ligne[0] == "dbus-run-session" else ligne[0]
    besoins = ["Xvfb", ligne[0], outil] + (["xdotool"] if cas in PAR_MAJ_F10 else [])
    for b in besoins:
        if shutil.which(b) is None:
            raise Saute(f"{b} not found")
    script = os.path.join(dossier, "lance.sh")
    fichiers = {n: os.path.join(dossier, n) for n in ("shell.pid", "depart", "statut", "taille")}
    with open(script, "w") as f:
        # Each file whole once it is there: written aside, then renamed.
        f.write(f"#!/bin/sh\necho $$ > '{fichiers['shell.pid']}.tmp'; mv '{fichiers['shell.pid']}.tmp' "
                f"'{fichiers['shell.pid']}'\n"
                f"stty size > '{fichiers['depart']}.tmp'; mv '{fichiers['depart']}.tmp' '{fichiers['depart']}'\n"
                f"TERM=xterm-256color '{programme}'\necho $? > '{fichiers['statut']}.tmp'; "
                f"mv '{fichiers['statut']}.tmp' '{fichiers['statut']}'\n"
                f"while :; do stty size > '{fichiers['taille']}.tmp'; mv '{fichiers['taille']}.tmp' "
                f"'{fichiers['taille']}'; sleep 0.1; done\n")
    os.chmod(script, 0o755)
    maison = os.path.join(dossier, "maison")
    os.mkdir(maison)
    affichage = Affichage(taille="1920x1200x24")
    env = dict(affichage.env, HOME=maison, LANG="C.UTF-8", LC_ALL="C.UTF-8", GSETTINGS_BACKEND="memory",
               NO_AT_BRIDGE="1")
    for v in ("TMUX", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
              "SESSION_MANAGER"):
        env.pop(v, None)
    journal = open(os.path.join(dossier, "terminal.log"), "w+")
    terminal = subprocess.Popen(commande(cas, script), env=env, cwd=dossier, stdout=journal, stderr=journal,
                                start_new_session=True)
    try:
        fin = time.monotonic() + DELAI
        while lit(fichiers["depart"]) is None:
            if terminal.poll() is not None or time.monotonic() > fin:
                journal.seek(0)
                raise Saute(f"no {outil} window under Xvfb: status {terminal.poll()}, {journal.read()[-300:]!r}")
            time.sleep(0.1)
        if lit(fichiers["depart"]) != "24 80":
            raise Echec(f"the terminal opened at {lit(fichiers['depart'])}, not 24 80")
        shell = int(attend(lambda: lit(fichiers["shell.pid"]), bool, "the shell's pid"))
        if cas in GRANDIT:
            attend(lambda: taille_du_programme(shell), lambda t: t == "25 80", "the terminal grown to 25 lines")
        else:
            attend(lambda: taille_du_programme(shell), bool, "the program reading keys")
            time.sleep(ATTENTE_REFUS)
            if taille_du_programme(shell) != "24 80":
                raise Echec(f"the terminal is {taille_du_programme(shell)}, although it does not resize")
        if cas in PAR_MAJ_F10:
            fenetre = attend(lambda: subprocess.run(["xdotool", "search", "--pid", str(terminal.pid)], env=env,
                                                    capture_output=True, text=True).stdout.split(), bool,
                             "its window")[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", fenetre], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "shift+F10"], env=env, check=True, capture_output=True)
            statut = "1"
        else:
            with open(f"/proc/{shell}/task/{shell}/children") as f:
                os.kill(int(f.read().split()[0]), signal.SIGTERM)
            statut = str(128 + signal.SIGTERM)
        attend(lambda: lit(fichiers["statut"]), lambda v: v is not None, "the program's end")
        if lit(fichiers["statut"]) != statut:
            raise Echec(f"the program ended with status {lit(fichiers['statut'])}, expected {statut}")
        attend(lambda: lit(fichiers["taille"]), lambda t: t == "24 80", "the terminal back at 80x24")
    finally:
        try:
            os.killpg(terminal.pid, signal.SIGTERM)
            terminal.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(terminal.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            terminal.wait()
        journal.close()
        affichage.ferme()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    try:
        commande(cas, "")
    except KeyError:
        sys.exit(__doc__)
    try:
        with tempfile.TemporaryDirectory(prefix="vorande-e2e-agrandit-") as dossier:
            lance(programme, cas, dossier)
    except Saute as e:
        print(f"{e}: skipped")
        sys.exit(77)
    except Echec as e:
        print(f"FAILED agrandit {cas}: {e}")
        sys.exit(1)
    print(f"ok agrandit {cas}")


if __name__ == "__main__":
    main()
