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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ecran_x  # noqa: E402
from attente import Echec, attend, octets_lus, termine_marques, vivant  # noqa: E402

OUTILS = ("Xvfb", "gnome-terminal", "dbus-run-session", "xdotool")
SERVICE = "/usr/share/dbus-1/services/org.gnome.Terminal.service"


class Saute(Exception):
    pass


def lit(chemin):
    try:
        with open(chemin) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def bus_prive(dossier):
    """A session bus configuration that can start GNOME Terminal's server
    and nothing else: no document portal mounting its folder in our
    runtime folder, no dconf writing in a home."""
    services = os.path.join(dossier, "services")
    os.mkdir(services)
    shutil.copy(SERVICE, services)
    config = os.path.join(dossier, "bus.conf")
    with open(config, "w") as f:
        f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={dossier}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    return config


class Terminal:
    """gnome-terminal on its own session bus, running PROGRAM through a shell
    that writes the shell's pid, then the program's exit status. The bus,
    and every process it started, go with it."""

    def __init__(self, programme, dossier, maison, affichage, config):
        self.pid_shell = os.path.join(dossier, "shell.pid")
        self.statut = os.path.join(dossier, "statut")
        for f in (self.pid_shell, self.statut):
            if os.path.exists(f):
                os.unlink(f)
        self.affichage = affichage
        self.env = dict(affichage.env, HOME=maison, XDG_CONFIG_HOME=os.path.join(maison, ".config"),
                        XDG_CACHE_HOME=os.path.join(maison, ".cache"), XDG_DATA_HOME=os.path.join(maison, ".local"),
                        VORANDE_E2E_TERMINAL=maison)
        self.journal = open(os.path.join(dossier, "gnome-terminal.log"), "w+")
        script = f"echo $$ > '{self.pid_shell}'; '{programme}'; echo $? > '{self.statut}'"
        self.processus = subprocess.Popen(
            ["dbus-run-session", f"--config-file={config}", "--", "gnome-terminal", "--geometry=80x30", "--wait",
             "--", "sh", "-c", script],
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
        def vu():
            if self.processus.poll() is not None:
                self.journal.seek(0)
                raise Saute(f"no GNOME Terminal running the program: status {self.processus.poll()}, "
                            f"{self.journal.read().strip()[-400:]!r}")
            return self.programme()
        return attend(vu, lambda pid: pid is not None, "GNOME Terminal running the program",
                      montre=lambda pid: "no program out of canonical mode under the terminal's shell")

    def touche(self, touche):
        # Keys through XTEST reach the focused window; the window is the
        # terminal's visible one, the biggest.
        fenetres = self.affichage.fenetres("--class", "gnome-terminal")
        if not fenetres:
            raise Echec("no visible GNOME Terminal window")
        self.affichage.xdotool("windowfocus", "--sync", fenetres[-1])
        self.affichage.touches(touche)

    def attend_fin(self):
        attend(self.processus.poll, lambda r: r is not None, "gnome-terminal --wait to return once the program ended",
               montre=lambda r: "still running")

    def ferme(self):
        """The terminal, its server, the bus and whatever the bus started:
        every process that has this terminal's home in its environment."""
        termine_marques("VORANDE_E2E_TERMINAL", self.env["VORANDE_E2E_TERMINAL"], "the terminal's processes to end")
        self.processus.wait()
        self.journal.close()


def sans_le_fichier(programme, dossier, affichage, config):
    """The terminal keeps Shift-F10 for its context menu: the menu opens,
    and the program reads nothing and goes on."""
    maison = os.path.join(dossier, "maison-sans")
    os.mkdir(maison)
    t = Terminal(programme, dossier, maison, affichage, config)
    try:
        pid = t.attend_programme()
        avant = set(affichage.fenetres("--name", ""))
        lus = octets_lus(pid)
        t.touche("shift+F10")
        attend(lambda: set(affichage.fenetres("--name", "")) - avant, bool, "the terminal's context menu",
               montre=lambda f: f"no new window; the program {'runs' if vivant(pid) else 'ended'}, "
                                f"status {lit(t.statut)!r}")
        if lit(t.statut) or not vivant(pid) or octets_lus(pid) != lus:
            raise Echec("without gtk.css Shift-F10 reached the program: the README's fix is no longer needed")
        t.touche("Escape")  # the context menu
        os.kill(pid, signal.SIGTERM)
        attend(lambda: lit(t.statut), bool, "the program's end on SIGTERM", montre=lambda s: "no status written")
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


def avec_le_fichier(programme, readme, gtk_css, dossier, affichage, config):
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
        subprocess.run(["sh", "-c", commande], env=dict(affichage.env, HOME=maison,
                                                         XDG_CONFIG_HOME=os.path.join(maison, ".config")),
                       cwd=ailleurs, check=True)
    with open(fichier) as f, open(gtk_css) as g:
        if f.read() != deja + g.read():
            raise Echec("the README's command did not add installation/gtk.css once after the file's own lines")
    t = Terminal(programme, dossier, maison, affichage, config)
    try:
        t.attend_programme()
        t.touche("shift+F10")
        statut = attend(lambda: lit(t.statut), bool, "the program to end on Shift-F10",
                        montre=lambda s: "no status written")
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
    if not os.path.exists(SERVICE):
        print(f"{SERVICE} not found: skipped")
        sys.exit(77)
    dossier = tempfile.mkdtemp(prefix="vorande-e2e-gnome-")
    affichage = None
    try:
        # The runtime folder, the bus's socket and both homes are ours.
        runtime = os.path.join(dossier, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
                   TERM="xterm-256color", XDG_RUNTIME_DIR=runtime, GTK_USE_PORTAL="0")
        for v in ("TMUX", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"):
            env.pop(v, None)
        try:
            affichage = ecran_x.Affichage("1280x1024x24", env)
        except Echec as e:
            raise Saute(str(e))
        config = bus_prive(dossier)
        sans_le_fichier(programme, dossier, affichage, config)
        avec_le_fichier(programme, readme, gtk_css, dossier, affichage, config)
    except Saute as e:
        print(f"{e}: skipped")
        sys.exit(77)
    except Echec as e:
        print(f"FAILED maj_f10_gnome: {e}")
        sys.exit(1)
    finally:
        if affichage is not None:
            affichage.ferme()
        shutil.rmtree(dossier)
    print("ok maj_f10_gnome")


if __name__ == "__main__":
    main()
