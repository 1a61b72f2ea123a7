#!/usr/bin/env python3
"""vorande02 on a real terminal: a private tmux server runs it in a pane.

Usage: vorande02_tmux.py VORANDE02 CASE
CASE: ecran_80x25, ecran_100x30, redimensionnement, sigterm, signaux_fatals,
sans_terminal, terminaux, suspension.

Every wait polls the pane until a condition holds or a deadline passes;
the spinner (one step every 50 ms) tells when the program has read keys.
"""
import os
import signal
import subprocess
import sys
import time

DELAI = 5.0  # s, deadline of every wait
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TERM="xterm-256color")
ENV.pop("TMUX", None)

# Screen texts of the main menu: (column, line, text), 1-based, 80x25 screen.
TEXTES_MENU = [
    (22, 10, "VORANDE TALVEN - Version 0.20"),
    (7, 24, "SAISIE."),
    (15, 24, " TRIER "),
    (23, 24, " GRAPH "),
    (31, 24, "ATTRIB."),
    (63, 24, "FICHIER"),
    (71, 24, "SORTIR."),
    (8, 22, "│F.1│"),
    (72, 22, "S-F10"),
]
SPINNER = (40, 17)
PHASES = "/─\\│"


class Echec(Exception):
    pass


MODES = "echo \"MODES=$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo)' | tr '\\n' ' ')\""


class Pane:
    def __init__(self, programme, largeur, hauteur, cas, term="xterm-256color", script=None):
        self.socket = f"vorande-e2e-{os.getpid()}-{cas}"
        # The server leaves its socket behind when killed: ferme removes it.
        self.chemin_socket = os.path.join(ENV.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", self.socket)
        self.largeur, self.hauteur = largeur, hauteur
        # The shell reports how the program ended and what the terminal
        # modes are once it is gone, then stays so that the pane can be read.
        # tmux sets the pane's TERM: the program's is given here.
        if script is None:
            script = f"ulimit -c 0; TERM={term} '{programme}'; echo \"STATUS=$?\"; {MODES}; exec sleep 600"
        self.tmux("new-session", "-d", "-x", str(largeur), "-y", str(hauteur), "bash", "-c", script)

    def tmux(self, *args):
        r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=ENV,
                           capture_output=True, text=True, timeout=DELAI)
        if r.returncode != 0:
            raise Echec(f"tmux {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout

    def ferme(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=ENV, capture_output=True, timeout=DELAI)
        try:
            os.unlink(self.chemin_socket)
        except FileNotFoundError:
            pass

    def lignes(self, couleurs=False):
        sortie = self.tmux("capture-pane", "-p", *(["-e"] if couleurs else []))
        lignes = sortie.split("\n")[: self.hauteur]
        lignes += [""] * (self.hauteur - len(lignes))
        return [l if couleurs else l.ljust(self.largeur) for l in lignes]

    def info(self, format):
        return self.tmux("display-message", "-p", format).strip()

    def attend(self, condition, quoi):
        fin = time.monotonic() + DELAI
        while True:
            lignes = self.lignes()
            if condition(lignes):
                return lignes
            if time.monotonic() > fin:
                raise Echec(f"waited {DELAI} s for {quoi}; the pane shows:\n" + "\n".join(lignes))
            time.sleep(0.02)

    def resize(self, largeur, hauteur):
        self.largeur, self.hauteur = largeur, hauteur
        self.tmux("resize-window", "-x", str(largeur), "-y", str(hauteur))


def origine(pane):
    """Terminal position of the screen's top-left cell (0-based): centred."""
    return (pane.largeur - 80) // 2, (pane.hauteur - 25) // 2


def cellule(pane, lignes, x, y, n=1):
    ox, oy = origine(pane)
    return lignes[oy + y - 1][ox + x - 1: ox + x - 1 + n]


def menu_affiche(pane):
    return lambda lignes: all(cellule(pane, lignes, x, y, len(t)) == t for x, y, t in TEXTES_MENU)


def sans_spinner(pane, lignes):
    ox, oy = origine(pane)
    x, y = ox + SPINNER[0] - 1, oy + SPINNER[1] - 1
    copie = list(lignes)
    copie[y] = copie[y][:x] + "?" + copie[y][x + 1:]
    return copie


def attend_pas_du_spinner(pane, nombre):
    """Waits until the spinner has turned `nombre` times more."""
    vu = cellule(pane, pane.lignes(), *SPINNER)
    for i in range(nombre):
        lignes = pane.attend(lambda l: cellule(pane, l, *SPINNER) != vu, f"spinner step {i + 1}")
        vu = cellule(pane, lignes, *SPINNER)
        if vu not in PHASES:
            raise Echec(f"spinner shows {vu!r}")
    return lignes


def verifie_modes(lignes, prefixe="MODES="):
    modes = next(s for s in lignes if s.startswith(prefixe)).split("=", 1)[1].split()
    if sorted(modes) != ["echo", "icanon"]:
        raise Echec(f"terminal left in modes {modes}")


def verifie_fin(pane, statut, ecran_alterne=True):
    lignes = pane.attend(lambda l: any(s.startswith("MODES=") for s in l), "the program to end")
    texte = "\n".join(lignes)
    if f"STATUS={statut}" not in texte:
        raise Echec(f"expected STATUS={statut}:\n{texte}")
    verifie_modes(lignes)
    if not ecran_alterne:  # the last screen stays
        return
    if "VORANDE" in texte:
        raise Echec("the alternate screen was not left:\n" + texte)
    if pane.info("#{alternate_on} #{cursor_flag}") != "0 1":
        raise Echec("alternate screen still on or cursor hidden: " + pane.info("#{alternate_on} #{cursor_flag}"))


def cas_ecran(programme, largeur, hauteur):
    pane = Pane(programme, largeur, hauteur, f"ecran{largeur}")
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        attend_pas_du_spinner(pane, 2)
        couleurs = "\n".join(pane.lignes(couleurs=True))
        for sgr in ("38;5;231", "48;5;19"):  # white on blue: xterm-256 indices
            if sgr not in couleurs:
                raise Echec(f"no SGR {sgr} in the coloured capture")
        if (largeur, hauteur) != (80, 25):
            ox, oy = origine(pane)
            if any(l.strip() for l in avant[:oy]) or any(l[:ox].strip() for l in avant):
                raise Echec("the border around the screen is not blank")
        # Keys the menu ignores change nothing but the spinner.
        pane.tmux("send-keys", "S-F1", "F10", "C-F1", "M-F1")
        apres = attend_pas_du_spinner(pane, 3)
        if sans_spinner(pane, apres) != sans_spinner(pane, avant):
            raise Echec("an ignored key changed the screen:\n" + "\n".join(apres))
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_redimensionnement(programme):
    pane = Pane(programme, 100, 30, "redim")
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        pane.resize(70, 20)
        pane.attend(lambda l: any("Agrandissez le terminal" in s for s in l), "the size notice")
        pane.attend(lambda l: any("70×20" in s for s in l), "the current size in the notice")
        pane.resize(100, 30)
        apres = pane.attend(menu_affiche(pane), "the menu back")
        if sans_spinner(pane, apres) != sans_spinner(pane, avant):
            raise Echec("the screen came back changed:\n" + "\n".join(apres))
        attend_pas_du_spinner(pane, 2)
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_signal(programme, sig):
    pane = Pane(programme, 80, 25, f"signal{sig}")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        shell = int(pane.info("#{pane_pid}"))
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            enfant = int(f.read().split()[0])
        os.kill(enfant, sig)
        verifie_fin(pane, 128 + sig)  # killed by the signal, after giving the terminal back
    finally:
        pane.ferme()


def cas_terminaux(programme):
    """The same screen from other terminfo entries: 8 colours (bright
    foregrounds in bold), no alternate screen (linux), no way to turn the
    margins off around the bottom-right cell (tmux-256color, screen)."""
    for term, bleu, alterne in (("xterm", "44", True), ("linux", "44", False), ("screen", "44", True),
                                ("tmux-256color", "48;5;19", True)):
        pane = Pane(programme, 80, 25, f"term-{term}", term=term)
        try:
            avant = pane.attend(menu_affiche(pane), f"the main menu with TERM={term}")
            attend_pas_du_spinner(pane, 2)
            couleurs = "\n".join(pane.lignes(couleurs=True))
            if f"\x1b[{bleu}m" not in couleurs and f";{bleu}m" not in couleurs:
                raise Echec(f"TERM={term}: no blue background (SGR {bleu})")
            if bleu == "44" and "38;5;" in couleurs:
                raise Echec(f"TERM={term}: 256-colour SGR sent to an 8-colour terminal")
            pane.tmux("send-keys", "F10")
            apres = attend_pas_du_spinner(pane, 2)
            if sans_spinner(pane, apres) != sans_spinner(pane, avant):
                raise Echec(f"TERM={term}: the screen changed:\n" + "\n".join(apres))
            pane.tmux("send-keys", "S-F10")
            verifie_fin(pane, 1, ecran_alterne=alterne)
        finally:
            pane.ferme()


def cas_suspension(programme):
    """Stopped from outside, the program gives the terminal back; continued
    with fg, it takes it again and shows its whole screen."""
    script = (f"set -m; TERM=xterm-256color '{programme}'; echo \"ARRET=$?\"; "
              + MODES.replace("MODES=", "ARRET_MODES=") + "; read ligne; fg; echo \"STATUS=$?\"; "
              + MODES + "; exec sleep 600")
    pane = Pane(programme, 80, 25, "suspension", script=script)
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        shell = int(pane.info("#{pane_pid}"))
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            enfant = int(f.read().split()[0])
        os.kill(enfant, signal.SIGTSTP)
        lignes = pane.attend(lambda l: any(s.startswith("ARRET_MODES=") for s in l), "the program to stop")
        if not any(s.startswith(f"ARRET={128 + signal.SIGTSTP}") for s in lignes):
            raise Echec("not stopped:\n" + "\n".join(lignes))
        verifie_modes(lignes, "ARRET_MODES=")
        if pane.info("#{alternate_on} #{cursor_flag}") != "0 1":
            raise Echec("terminal not given back while stopped")
        pane.tmux("send-keys", "Enter")
        apres = pane.attend(menu_affiche(pane), "the menu back after fg")
        attend_pas_du_spinner(pane, 2)
        if sans_spinner(pane, pane.lignes()) != sans_spinner(pane, avant):
            raise Echec("the screen came back changed:\n" + "\n".join(apres))
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_sans_terminal(programme):
    r = subprocess.run([programme], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=DELAI)
    if r.returncode != 2:
        raise Echec(f"exit status {r.returncode}, expected 2")
    if "terminal" not in r.stderr:
        raise Echec(f"no message on stderr: {r.stderr!r}")
    if r.stdout:
        raise Echec(f"output on stdout: {r.stdout!r}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    actions = {
        "ecran_80x25": lambda: cas_ecran(programme, 80, 25),
        "ecran_100x30": lambda: cas_ecran(programme, 100, 30),
        "redimensionnement": lambda: cas_redimensionnement(programme),
        "sigterm": lambda: cas_signal(programme, signal.SIGTERM),
        # Hang-up, interrupt from outside, and crashes.
        "signaux_fatals": lambda: [cas_signal(programme, s) for s in
                                   (signal.SIGHUP, signal.SIGINT, signal.SIGSEGV, signal.SIGABRT)],
        "sans_terminal": lambda: cas_sans_terminal(programme),
        "terminaux": lambda: cas_terminaux(programme),
        "suspension": lambda: cas_suspension(programme),
    }
    try:
        actions[cas]()
    except Echec as e:
        print(f"FAILED {cas}: {e}")
        sys.exit(1)
    print(f"ok {cas}")


if __name__ == "__main__":
    main()
