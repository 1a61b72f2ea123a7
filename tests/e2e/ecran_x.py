"""X windows under Xvfb for the end-to-end tests: a display of our own
(Xvfb picks a free number and tells it through -displayfd), keys typed
with xdotool through XTEST, windows read with ImageMagick's import.
"""
import os
import shutil
import subprocess

from attente import DELAI, Echec, attend, en_attente_sur, octets_lus

OUTILS = ("Xvfb", "xdotool", "import", "convert")


def proche(p, c, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(p, c))


class Image:
    def __init__(self, ppm):
        # P6, width, height, maximum, then RGB bytes.
        champs, i = [], 0
        while len(champs) < 4:
            while ppm[i:i + 1].isspace():
                i += 1
            j = i
            while not ppm[j:j + 1].isspace():
                j += 1
            champs.append(ppm[i:j])
            i = j
        self.largeur, self.hauteur = int(champs[1]), int(champs[2])
        self.octets = ppm[i + 1:]

    def pixel(self, x, y):
        k = 3 * (y * self.largeur + x)
        return tuple(self.octets[k:k + 3])

    def points(self, couleur):
        return [(x, y) for y in range(self.hauteur) for x in range(self.largeur)
                if proche(self.pixel(x, y), couleur)]


def termine(processus, delai=10):
    """SIGTERM, then SIGKILL if it lingers; waited for either way."""
    if processus is None or processus.poll() is not None:
        return
    processus.terminate()
    try:
        processus.wait(timeout=delai)
    except subprocess.TimeoutExpired:
        processus.kill()
        processus.wait()


class Affichage:
    """Xvfb on a display of its own; self.env holds its DISPLAY. None
    of its clients may outlive it: close them first."""

    def __init__(self, taille="2560x1600x24", env=None):
        lecture, ecriture = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", taille, "-nolisten", "tcp"],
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
            self.ferme()
            raise Echec(f"Xvfb did not start: status {self.xvfb.poll()}")
        self.env = dict(os.environ if env is None else env, DISPLAY=":" + numero.decode().strip())
        self.env.pop("TMUX", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        attend(lambda: self.xdotool("getdisplaygeometry").returncode, lambda r: r == 0,
               f"display {self.env['DISPLAY']} to answer", montre=lambda r: f"xdotool status {r}")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=DELAI)

    def fenetres(self, *criteres):
        """Ids of the visible windows matching xdotool search's criteria."""
        return self.xdotool("search", "--onlyvisible", *criteres).stdout.split()

    def focalise(self, fenetre):
        """Gives fenetre the keyboard focus, once it can take it."""
        def focus():
            self.xdotool("windowfocus", fenetre)
            return self.xdotool("getwindowfocus").stdout.strip()
        attend(focus, lambda f: f == fenetre, f"the keyboard focus on window {fenetre}",
               montre=lambda f: f"the focus on {f or 'nothing'}", pas=0.1)

    def touches(self, *touches):
        for t in touches:
            r = self.xdotool("key", "--delay", "20", t)
            if r.returncode != 0:
                raise Echec(f"xdotool key {t}: {r.stderr.strip()}")

    def ferme(self):
        termine(self.xvfb)


class Xterm:
    """xterm on a display of its own, running the program."""

    def __init__(self, programme, colonnes, lignes, dossier, taille_police=None, options=("-ti", "vt340")):
        self.dossier = dossier
        self.taille_police = taille_police
        self.options = list(options)
        self.affichage = self.xterm = self.journal = None
        try:
            self.demarre(programme, colonnes, lignes, dossier)
        except BaseException:
            self.ferme()
            raise

    def demarre(self, programme, colonnes, lignes, dossier):
        # Another X server starting or going at the same moment can take
        # the display from under us (a server going removes its socket,
        # which a new one on the same number had just made): then
        # everything is started again.
        raisons = []
        for essai in range(5):
            raison = self.essaie(programme, colonnes, lignes, dossier)
            if raison is None:
                return
            raisons.append(raison)
            self.ferme()
            self.affichage = self.xterm = self.journal = None
        raise Echec("no xterm window after 5 tries: " + "; ".join(raisons))

    def essaie(self, programme, colonnes, lignes, dossier):
        """None once the window has the focus, else why not."""
        try:
            self.affichage = Affichage(env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        except Echec as e:
            return str(e)
        self.env = self.affichage.env
        self.journal = open(os.path.join(dossier, "xterm.log"), "w+")
        police = [] if self.taille_police is None else ["-fa", "DejaVu Sans Mono", "-fs", str(self.taille_police)]
        self.xterm = subprocess.Popen(["xterm", *self.options, *police, "-geometry", f"{colonnes}x{lignes}",
                                       "-e", programme],
                                      env=self.env, stdout=self.journal, stderr=self.journal,
                                      cwd=dossier)  # the copies of counts not saved go with the folder

        def fenetre():
            if self.xterm.poll() is not None:
                return "fini"
            return (self.affichage.xdotool("search", "--pid", str(self.xterm.pid)).stdout.split() or [None])[0]
        raison = ""
        try:
            self.fenetre = attend(fenetre, lambda f: f is not None, "the xterm window",
                                  montre=lambda f: "xterm ended" if f == "fini" else "no window")
        except Echec as e:
            raison = str(e)
        if self.xterm.poll() is not None or raison:
            self.journal.seek(0)
            return f"{raison or 'xterm ended'}: status {self.xterm.poll()}, {self.journal.read().strip()!r}"
        # Keys through XTEST reach the focused window; xterm ignores sent
        # events. Before the window is mapped the focus does not hold.
        self.affichage.focalise(self.fenetre)
        return None

    def programme(self):
        """Pid of the program, xterm's child."""
        with open(f"/proc/{self.xterm.pid}/task/{self.xterm.pid}/children") as f:
            return int(f.read().split()[0])

    def touches(self, *touches):
        self.affichage.touches(*touches)

    def touches_lues(self, octets, *touches):
        """Types the keys, then waits until the program has read their
        `octets` bytes and none waits on its terminal."""
        pid = self.programme()
        avant = octets_lus(pid)
        self.touches(*touches)
        tty = os.readlink(f"/proc/{pid}/fd/0")
        attend(lambda: (octets_lus(pid) - avant, en_attente_sur(tty)), lambda v: v[0] >= octets and v[1] == 0,
               f"the program to read the {octets} bytes of {' '.join(touches)}",
               montre=lambda v: f"{v[0]} read, {v[1]} waiting")

    def image(self):
        """The window as it is, or None while it cannot be read yet (on a
        loaded machine xterm may be found before its window is viewable)."""
        chemin = os.path.join(self.dossier, "fenetre.png")
        if subprocess.run(["import", "-window", self.fenetre, chemin], env=self.env,
                          capture_output=True, timeout=DELAI).returncode != 0:
            return None
        ppm = subprocess.run(["convert", chemin, "ppm:-"], check=True, capture_output=True, timeout=DELAI).stdout
        return Image(ppm)

    def attend(self, condition, quoi):
        def montre(im):
            sortie = os.environ.get("VORANDE_SORTIE_TESTS", self.dossier)
            os.makedirs(sortie, exist_ok=True)
            garde = os.path.join(sortie, "fenetre_xterm.png")
            if os.path.exists(os.path.join(self.dossier, "fenetre.png")):
                shutil.copy(os.path.join(self.dossier, "fenetre.png"), garde)
                return f"the window is in {garde}"
            return "no picture of the window"
        return attend(self.image, lambda im: im is not None and condition(im), quoi, montre=montre, pas=0.2)

    def ferme(self):
        if self.journal:
            self.journal.close()
        termine(self.xterm)
        if self.affichage:
            self.affichage.ferme()

