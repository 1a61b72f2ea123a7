#!/usr/bin/env python3
"""Shift-F10 in GNOME Terminal, under Xvfb, in a home of its own: without
the GTK binding the terminal keeps the key for its context menu and the
program goes on; with it, put in place by the README's own command (run
twice, from a folder outside the checkout: the block once, as
installation/gtk.css has it, after what the file held), the key reaches
the program, which ends with status 1. Keys typed with xdotool. Skipped
(exit 77) where Xvfb, gnome-terminal, dbus-run-session or xdotool is
missing, or where no terminal window opens.

Usage: maj_f10_gnome.py PROGRAM README GTK_CSS
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DELAI = 10.0  # s, deadline of every wait
OUTILS = ("Xvfb", "gnome-terminal", "dbus-run-session", "xdotool")


class Echec(Exception):
    pass


class Saute(Exception):
    pass


def attend(condition, quoi, delai=DELAI):
    fin = time.monotonic() + delai
    while True:
        valeur = condition()
        if valeur:
            return valeur
        if time.monotonic() > fin:
            raise Echec(f"waited {delai} s for {quoi}")
        time.sleep(0.05)


def lit(chemin):
    try:
        with open(chemin) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def demarre_xvfb():
    lecture, ecriture = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(ecriture,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(ecriture)
    numero = b""
    while not numero.endswith(b"\n"):
        morceau = os.read(lecture, 16)
        if not morceau:
            break
        numero += morceau
    os.close(lecture)
    if not numero.strip():
        xvfb.wait()
        raise Saute("Xvfb did not start")
    return xvfb, ":" + numero.decode().strip()


class Terminal:
    """gnome-terminal on its own session bus, running PROGRAM through a shell
    that writes the shell's pid, then the program's exit status."""

    def __init__(self, programme, dossier, maison, env):
        self.pid_shell = os.path.join(dossier, "shell.pid")
        self.statut = os.path.join(dossier, "statut")
        for f in (self.pid_shell, self.statut):
            if os.path.exists(f):
                os.unlink(f)
        self.env = dict(env, HOME=maison)
        self.journal = open(os.path.join(dossier, "gnome-terminal.log"), "w+")
        script = f"echo $$ > '{self.pid_shell}'; '{programme}'; echo $? > '{self.statut}'"
        self.processus = subprocess.Popen(
            ["dbus-run-session", "--", "gnome-terminal", "--geometry=80x30", "--wait", "--", "sh", "-c", script],
            env=self.env, cwd=dossier, stdout=self.journal, stderr=self.journal, start_new_session=True)

    def programme(self):
        """Pid of the program once it reads keys one by one (its terminal
        out of canonical mode), else None."""
        shell = lit(self.pid_shell)
        if not shell:
            return None
        try:
            with open(f"/proc/{shell}/task/{shell}/children") as f:
                enfants = f.read().split()
            if not enfants:
                return None
            tty = os.readlink(f"/proc/{enfants[0]}/fd/0")
        except OSError:
            return None
        modes = subprocess.run(["stty", "-F", tty, "-a"], capture_output=True, text=True).stdout.split()
        return int(enfants[0]) if "-icanon" in modes else None

    def attend_programme(self):
        fin = time.monotonic() + DELAI
        while (pid := self.programme()) is None:
            if self.processus.poll() is not None or time.monotonic() > fin:
                self.journal.seek(0)
                raise Saute(f"no GNOME Terminal running the program: status {self.processus.poll()}, "
                            f"{self.journal.read().strip()[-400:]!r}")
            time.sleep(0.05)
        return pid

    def touche(self, touche):
        # Keys through XTEST reach the focused window; the window is the
        # terminal's visible one, the biggest.
        fenetres = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "gnome-terminal"], env=self.env,
                                  capture_output=True, text=True).stdout.split()
        if not fenetres:
            raise Echec("no visible GNOME Terminal window")
        subprocess.run(["xdotool", "windowfocus", "--sync", fenetres[-1]], env=self.env, capture_output=True)
        subprocess.run(["xdotool", "key", touche], env=self.env, check=True, capture_output=True)

    def attend_fin(self):
        try:
            self.processus.wait(timeout=DELAI)
        except subprocess.TimeoutExpired:
            raise Echec("gnome-terminal --wait did not return once the program had ended")

    def ferme(self):
        if self.processus.poll() is None:
            os.killpg(self.processus.pid, signal.SIGTERM)
            try:
                self.processus.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.processus.pid, signal.SIGKILL)
                self.processus.wait()
        self.journal.close()


def sans_le_fichier(programme, dossier, env):
    """The terminal keeps Shift-F10: the program is still there."""
    maison = os.path.join(dossier, "maison-sans")
    os.mkdir(maison)
    t = Terminal(programme, dossier, maison, env)
    try:
        pid = t.attend_programme()
        t.touche("shift+F10")
        time.sleep(1.5)
        if lit(t.statut) or not os.path.exists(f"/proc/{pid}"):
            raise Echec("without gtk.css Shift-F10 reached the program: the README's fix is no longer needed")
        t.touche("Escape")  # the context menu
        os.kill(pid, signal.SIGTERM)
        attend(lambda: lit(t.statut), "the program's end on SIGTERM")
        t.attend_fin()
    finally:
        t.ferme()


def commande_du_readme(readme):
    """The README's shell block that writes the binding."""
    with open(readme, encoding="utf-8") as f:
        blocs = f.read().split("```sh\n")[1:]
    for bloc in blocs:
        bloc = bloc.split("\n```", 1)[0] + "\n"
        if "vorande-maj-f10" in bloc:
            return bloc
    raise Echec(f"no shell block writing the binding in {readme}")


def avec_le_fichier(programme, readme, gtk_css, dossier, env):
    """With the binding, Shift-F10 quits: status 1."""
    maison = os.path.join(dossier, "maison-avec")
    fichier = os.path.join(maison, ".config", "gtk-3.0", "gtk.css")
    os.makedirs(os.path.dirname(fichier))
    deja = "/* the user's own */\n"
    with open(fichier, "w") as f:
        f.write(deja)
    ailleurs = os.path.join(dossier, "ailleurs")
    os.mkdir(ailleurs)
    commande = commande_du_readme(readme)
    for _ in range(2):
        subprocess.run(["sh", "-c", commande], env=dict(env, HOME=maison), cwd=ailleurs, check=True)
    with open(fichier) as f, open(gtk_css) as g:
        if f.read() != deja + g.read():
            raise Echec("the README's command did not add installation/gtk.css once after the file's own lines")
    t = Terminal(programme, dossier, maison, env)
    try:
        t.attend_programme()
        t.touche("shift+F10")
        statut = attend(lambda: lit(t.statut), "the program to end on Shift-F10")
        if statut != "1":
            raise Echec(f"the program ended with status {statut}, expected 1")
        t.attend_fin()
    finally:
        t.ferme()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    programme, readme, gtk_css = (os.path.abspath(a) for a in sys.argv[1:])
    for outil in OUTILS:
        if shutil.which(outil) is None:
            print(f"{outil} not found: skipped")
            sys.exit(77)
    xvfb = None
    try:
        with tempfile.TemporaryDirectory(prefix="vorande-e2e-gnome-") as dossier:
            xvfb, affichage = demarre_xvfb()
            env = dict(os.environ, DISPLAY=affichage, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1", TERM="xterm-256color")
            for v in ("TMUX", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"):
                env.pop(v, None)
            sans_le_fichier(programme, dossier, env)
            avec_le_fichier(programme, readme, gtk_css, dossier, env)
    except Saute as e:
        print(f"{e}: skipped")
        sys.exit(77)
    except Echec as e:
        print(f"FAILED maj_f10_gnome: {e}")
        sys.exit(1)
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
    print("ok maj_f10_gnome")


if __name__ == "__main__":
    main()
