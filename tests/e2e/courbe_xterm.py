#!/usr/bin/env python3
"""vorande02's distribution graph on a real sixel terminal: xterm as a VT340
under Xvfb, keys typed with xdotool, the window read with ImageMagick's
import. Skipped (exit 77) where one of them is missing.

Usage: courbe_xterm.py VORANDE02 [COLONNES LIGNES]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

DELAI = 10.0  # s, deadline of every wait
OUTILS = ("Xvfb", "xterm", "xdotool", "import", "convert")

# Colours as the pictures show them: the sixel palette and xterm-256's.
ROUGE_CLAIR = (0xFF, 0x55, 0x55)  # the curve
GRIS_CLAIR = (0xAA, 0xAA, 0xAA)   # the axes
BLEU_CLAIR = (0x55, 0x55, 0xFF)   # the labels


class Echec(Exception):
    pass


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


class Xterm:
    def __init__(self, programme, colonnes, lignes, dossier, options=("-ti", "vt340")):
        self.dossier = dossier
        self.options = list(options)
        self.xvfb = self.xterm = self.journal = None
        self.raison = ""
        try:
            self.demarre(programme, colonnes, lignes, dossier)
        except BaseException:
            self.ferme()
            raise

    def demarre(self, programme, colonnes, lignes, dossier):
        # Another X server starting or going at the same moment can take
        # the display from under us: then everything is started again.
        for essai in range(3):
            if self.essaie(programme, colonnes, lignes, dossier):
                break
            self.ferme()
            self.xvfb = self.xterm = self.journal = None
        else:
            raise Echec(f"no xterm window after 3 tries: {self.raison}")

    def essaie(self, programme, colonnes, lignes, dossier):
        lecture, ecriture = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(ecriture,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(ecriture)
        numero = b""
        while not numero.endswith(b"\n"):
            morceau = os.read(lecture, 16)
            if not morceau:
                break
            numero += morceau
        os.close(lecture)
        if not numero.strip():
            self.raison = "Xvfb did not start"
            return False
        self.env = dict(os.environ, DISPLAY=":" + numero.decode().strip(), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("TMUX", None)
        fin = time.monotonic() + DELAI
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, capture_output=True).returncode != 0:
            if time.monotonic() > fin:
                self.raison = f"display {self.env['DISPLAY']} never answered"
                return False
            time.sleep(0.1)
        self.journal = open(os.path.join(dossier, "xterm.log"), "w+")
        self.xterm = subprocess.Popen(["xterm", *self.options, "-geometry", f"{colonnes}x{lignes}", "-e", programme],
                                      env=self.env, stdout=self.journal, stderr=self.journal)
        self.fenetre = None
        while self.fenetre is None:
            r = subprocess.run(["xdotool", "search", "--pid", str(self.xterm.pid)], env=self.env,
                               capture_output=True, text=True)
            if r.stdout.split():
                self.fenetre = r.stdout.split()[0]
            elif time.monotonic() > fin or self.xterm.poll() is not None:
                self.journal.seek(0)
                self.raison = f"xterm: {self.xterm.poll()}, {self.journal.read().strip()!r}"
                return False
            else:
                time.sleep(0.1)
        # Keys through XTEST reach the focused window; xterm ignores sent events.
        subprocess.run(["xdotool", "windowfocus", self.fenetre], env=self.env, capture_output=True)
        return True

    def touches(self, *touches):
        for t in touches:
            subprocess.run(["xdotool", "key", "--delay", "20", t], env=self.env, check=True, capture_output=True)

    def image(self):
        chemin = os.path.join(self.dossier, "fenetre.png")
        subprocess.run(["import", "-window", self.fenetre, chemin], env=self.env, check=True, capture_output=True)
        ppm = subprocess.run(["convert", chemin, "ppm:-"], check=True, capture_output=True).stdout
        return Image(ppm)

    def attend(self, condition, quoi):
        fin = time.monotonic() + DELAI
        while True:
            im = self.image()
            if condition(im):
                return im
            if time.monotonic() > fin:
                garde = os.path.join(os.environ.get("VORANDE_SORTIE_TESTS", self.dossier), "courbe_xterm.png")
                shutil.copy(os.path.join(self.dossier, "fenetre.png"), garde)
                raise Echec(f"waited {DELAI} s for {quoi}; the window is in {garde}")
            time.sleep(0.2)

    def ferme(self):
        if self.journal:
            self.journal.close()
        for p in (self.xterm, self.xvfb):
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def bleu_menu(p):
    """The menu's background: blue, however the terminal's palette has it."""
    return p[2] >= 0x80 and p[0] < 0x40 and p[1] < 0x40


def difference(a, b):
    """Width and height of the box holding every pixel that differs (0, 0
    when none does); None when the images are not the same size."""
    if (a.largeur, a.hauteur) != (b.largeur, b.hauteur):
        return None
    xs, ys = [], []
    for y in range(a.hauteur):
        ligne = 3 * y * a.largeur
        if a.octets[ligne:ligne + 3 * a.largeur] == b.octets[ligne:ligne + 3 * a.largeur]:
            continue
        for x in range(a.largeur):
            if a.pixel(x, y) != b.pixel(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        return 0, 0
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def fond_bleu(im):
    bleus = sum(1 for y in range(0, im.hauteur, 7) for x in range(0, im.largeur, 7) if bleu_menu(im.pixel(x, y)))
    return bleus > (im.hauteur // 7) * (im.largeur // 7) // 3


def graphe_visible(im):
    return len(im.points(ROUGE_CLAIR)) > 300


def verifie_graphe(im):
    gris = im.points(GRIS_CLAIR)
    rouge = im.points(ROUGE_CLAIR)
    bleu = im.points(BLEU_CLAIR)
    if not gris or not bleu:
        raise Echec("no axes or no labels")
    # The horizontal axis: the grey row holding most pixels; the vertical
    # one: the grey column holding most.
    lignes, colonnes = {}, {}
    for x, y in gris:
        lignes[y] = lignes.get(y, 0) + 1
        colonnes[x] = colonnes.get(x, 0) + 1
    y_axe = max(lignes, key=lignes.get)
    x_axe = max(colonnes, key=colonnes.get)
    xs = [x for x, y in gris if y == y_axe]
    x_fin = max(xs)
    longueur = x_fin - x_axe
    if longueur < im.largeur // 2 or colonnes[x_axe] < im.hauteur // 2:
        raise Echec(f"axes too short: {longueur} across, {colonnes[x_axe]} up")
    # Unbroken, as pixels draw it (braille dots would leave gaps).
    trous = [x for x in range(min(xs), x_fin + 1)
             if not proche(im.pixel(x, y_axe), GRIS_CLAIR) and not proche(im.pixel(x, y_axe), ROUGE_CLAIR)]
    if trous:
        raise Echec(f"the horizontal axis has gaps at x = {trous[:10]} (y {y_axe}, colours "
                    f"{[im.pixel(x, y_axe) for x in trous[:3]]}): not a pixel picture")
    # Proportions of the sample survey: the top of the curve at value 2
    # (x 258 on the axis from 20 to 619) and the last point at value 5,
    # one cell in three high (y 313 between 459 and 21).
    haut = min(rouge, key=lambda p: p[1])
    fraction = (haut[0] - x_axe) / longueur
    if abs(fraction - 238 / 599) > 0.03:
        raise Echec(f"the curve's top at {fraction:.3f} of the axis, expected {238 / 599:.3f}")
    droite = max(rouge, key=lambda p: p[0])
    hauteur = (y_axe - droite[1]) / (y_axe - haut[1])
    if abs(hauteur - 1 / 3) > 0.05:
        raise Echec(f"the last point at {hauteur:.3f} of the height, expected 1/3")
    # The labels under the axis and left of it.
    if not any(y > y_axe + 2 for x, y in bleu) or not any(x < x_axe - 2 for x, y in bleu):
        raise Echec("labels missing under or beside the axes")


def lance(programme, colonnes, lignes):
    for outil in OUTILS:
        if shutil.which(outil) is None:
            print(f"{outil} not found: skipped")
            sys.exit(77)
    with tempfile.TemporaryDirectory() as dossier:
        x = Xterm(programme, colonnes, lignes, dossier)
        try:
            x.attend(fond_bleu, "the main menu")
            x.touches("F1")
            time.sleep(0.5)
            x.touches("3", "Return", "2", "Return")
            time.sleep(0.5)
            x.touches("Return", "Return", "2", "Return", "2", "Return", "2", "Return", "5", "Return")
            avant = x.attend(fond_bleu, "the menu after the last cell")
            x.touches("F3")
            verifie_graphe(x.attend(graphe_visible, "the graph as a sixel picture"))
            x.touches("Escape")
            # The menu exactly as before, pixel for pixel, but for the
            # spinner's cell: nothing of the picture is left.
            cl, ch = avant.largeur // colonnes, avant.hauteur // lignes
            x.attend(lambda im: difference(avant, im) is not None and difference(avant, im)[0] <= cl
                     and difference(avant, im)[1] <= ch, "the menu exactly as before")
            x.touches("shift+F10")
        finally:
            x.ferme()


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    colonnes, lignes = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (80, 25)
    try:
        lance(os.path.abspath(sys.argv[1]), colonnes, lignes)
    except Echec as e:
        print(f"FAILED courbe_xterm: {e}")
        sys.exit(1)
    print("ok courbe_xterm")


if __name__ == "__main__":
    main()
