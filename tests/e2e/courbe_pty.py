#!/usr/bin/env python3
"""vorande02's graph on a pseudo-terminal that answers the graphics
questions as a terminal would (no such terminal is at hand for kitty): the
picture's commands decoded back, then the text screen given back.

Usage: courbe_pty.py VORANDE02 CASE
CASE: kitty (a terminal answering the kitty question), sixel (one whose
device attributes list sixel), muet (one that answers nothing: the graph
in braille once the wait is over, and a key typed meanwhile kept);
kitty_coupe and sixel_coupe (the same answers cut in two, the pieces
further apart than the Escape delay, at each byte in turn, the graph
opened once for each cut), tardif (the sixel answer cut, its end after
the question's time: braille, and the late end never typed).

The pseudo-terminal is 80 x 25 with a text area of 480 x 325 pixels, as
xterm's with its default font.
"""
import base64
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI  # noqa: E402

REPONSES = {
    "kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c",
    "sixel": b"\x1b[?63;4;22c",
}
ROUGE_CLAIR = (0xFF, 0x55, 0x55)
GRIS_CLAIR = (0xAA, 0xAA, 0xAA)


class Echec(Exception):
    pass


class Terminal:
    def __init__(self, programme, reponse):
        self.reponse = reponse
        self.questions = 0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            # Ended by SIGTERM, it saves an emergency copy of the table where it runs.
            os.chdir(DOSSIER)
            os.execv(programme, [programme])
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 480, 325))
        self.recu = b""

    def lit(self, condition, quoi, delai=DELAI):
        """Reads until condition(bytes since the call) holds, answering the questions."""
        debut = len(self.recu)
        fin = time.monotonic() + delai
        while not condition(self.recu[debut:]):
            reste = fin - time.monotonic()
            if reste <= 0:
                raise Echec(f"waited {delai:g} s for {quoi}; received {self.recu[debut:][-300:]!r}")
            r, _, _ = select.select([self.fd], [], [], reste)
            if r:
                try:
                    morceau = os.read(self.fd, 1 << 20)
                except OSError:
                    raise Echec(f"the program ended while waiting for {quoi}")
                self.recu += morceau
                n = self.recu.count(b"\x1b[c")
                while self.questions < n:
                    self.questions += 1
                    if callable(self.reponse):
                        for morceau in self.reponse(self.questions):
                            if isinstance(morceau, float):
                                time.sleep(morceau)
                            else:
                                os.write(self.fd, morceau)
                    elif self.reponse:
                        os.write(self.fd, self.reponse)
        return self.recu[debut:]

    def tape(self, *touches):
        for t in touches:
            os.write(self.fd, t)
            time.sleep(0.03)

    def ferme(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            while os.read(self.fd, 65536):
                pass
        except OSError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def menu_vu(octets):
    return b"VORANDE TALVEN - Version 0.20" in octets


def tape_tableau(t):
    t.lit(menu_vu, "the main menu")
    t.tape(b"\x1bOP")
    t.lit(lambda o: b"Nombre de colonnes (MAX = 100):" in o, "the dimension dialog")
    t.tape(b"3", b"\r", b"2", b"\r")
    t.lit(lambda o: b"COLONNE" in o, "the data-entry screen")
    t.tape(b"\r", b"\r", b"2", b"\r", b"2", b"\r", b"2", b"\r", b"5", b"\r")
    t.lit(menu_vu, "the menu after the last cell")
    # The spinner turns only while the menu waits for a key.
    t.lit(lambda o: len(o) > 0, "the spinner turning in the menu")


def image_kitty(octets):
    """The first image sent, as (width, height, RGB pixels)."""
    commandes = re.findall(rb"\x1b_G([^;\x1b]*);?([^\x1b]*)\x1b\\", octets)
    cles, donnees = None, b""
    for liste, charge in commandes:
        champs = dict(kv.split(b"=", 1) for kv in liste.split(b",") if b"=" in kv)
        if cles is None:
            if champs.get(b"a") != b"T":
                continue
            cles = champs
        if len(charge) > 4096:
            raise Echec("a chunk over 4096 bytes")
        donnees += charge
        if champs.get(b"m") != b"1":
            break
    if cles is None:
        return None
    for k, v in ((b"f", b"24"), (b"q", b"2"), (b"C", b"1"), (b"o", b"z")):
        if cles.get(k) != v:
            raise Echec(f"kitty key {k!r} is {cles.get(k)!r}, expected {v!r}")
    l, h = int(cles[b"s"]), int(cles[b"v"])
    rgb = zlib.decompress(base64.b64decode(donnees))
    if len(rgb) != 3 * l * h:
        raise Echec(f"{len(rgb)} bytes of pixels for {l} x {h}")
    return l, h, rgb


def verifie_pixels(l, h, rgb):
    def pixel(x, y):
        k = 3 * (y * l + x)
        return tuple(rgb[k:k + 3])
    rouges = [(x, y) for y in range(h) for x in range(l) if pixel(x, y) == ROUGE_CLAIR]
    lignes_grises = [y for y in range(h) if sum(pixel(x, y) == GRIS_CLAIR for x in range(l)) > l * 3 // 4]
    if len(rouges) < 300 or not lignes_grises:
        raise Echec(f"{len(rouges)} pixels of the curve, grey rows {lignes_grises}")
    # Drawn on the picture's own pixels (a scale of 1 here): the axis from
    # x 20 to the width less 21, the curve's top, value 2 of 0–5, at
    # 2 × xpas.
    haut = min(rouges, key=lambda p: p[1])
    xpas = (l - 1 - 40) // 5
    if haut[0] != 20 + 2 * xpas:
        raise Echec(f"the curve's top at x = {haut[0]} of {l}, expected {20 + 2 * xpas}")
    if pixel(19, h - 21) != GRIS_CLAIR or pixel(l - 21, h - 20) != GRIS_CLAIR or pixel(l - 20, h - 20) != (0, 0, 0):
        raise Echec("the axes are not 20 pixels from the picture's edges")


def cas_kitty(programme):
    t = Terminal(programme, REPONSES["kitty"])
    try:
        tape_tableau(t)
        t.tape(b"\x1bOR")
        sortie = t.lit(lambda o: b"\x1b[c" in o and b"m=0;" in o, "the kitty picture")
        image = image_kitty(sortie[sortie.index(b"\x1b[c"):])
        if image is None:
            raise Echec("no kitty image sent")
        l, h, rgb = image
        # xterm's 6 x 13 cells: the whole area, 480 x 325, drawn as it is.
        if (l, h) != (480, 325):
            raise Echec(f"picture of {l} x {h}, expected 480 x 325")
        verifie_pixels(l, h, rgb)
        # The terminal's font made larger under the graph (cells of 24 x 43):
        # the same drawing sent again for the new area, each pixel now 3 x 3,
        # centred.
        fcntl.ioctl(t.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 1920, 1075))
        sortie = t.lit(lambda o: b"m=0;" in o and o.endswith(b"\x1b\\"), "the picture for the larger area")
        image = image_kitty(sortie[sortie.index(b"\x1b_Ga=T"):])
        if image is None or image[:2] != (1920, 1075):
            raise Echec(f"after the resize, a picture of {image and image[:2]}, expected 1920 x 1075")
        l2, h2, rgb2 = image
        x0, y0 = (1920 - 3 * 480) // 2, (1075 - 3 * 325) // 2
        for y in range(0, 325, 7):
            for x in range(0, 480, 5):
                k, k2 = 3 * (y * l + x), 3 * ((y0 + 3 * y + 2) * l2 + x0 + 3 * x + 1)
                if rgb[k:k + 3] != rgb2[k2:k2 + 3]:
                    raise Echec(f"pixel ({x},{y}) of the drawing is not at 3 times its place after the resize")
        t.tape(b"x")
        retour = t.lit(menu_vu, "the menu after the graph")
        efface = b"\x1b_Ga=d,d=I,i=1,q=2\x1b\\"
        if efface not in retour or b"\x1b[2J" not in retour[retour.index(efface):]:
            raise Echec("the image was not deleted and the screen cleared before the menu")
    finally:
        t.ferme()


def cas_sixel(programme):
    t = Terminal(programme, REPONSES["sixel"])
    try:
        tape_tableau(t)
        t.tape(b"\x1bOR")
        sortie = t.lit(lambda o: b"\x1bP" in o and b"\x1b\\" in o[o.find(b"\x1bP"):], "the sixel picture")
        dcs = sortie[sortie.index(b"\x1bP"):]
        # A line kept free under it: the area less a line, 480 x 312.
        if not re.search(rb'"1;1;480;312', dcs):
            vus = re.findall(rb'"[0-9;]*', dcs)[:1]
            raise Echec(f"raster attributes: {vus!r}, expected 480 x 312")
        # A font made larger under the graph, cells of 24 x 43: the area,
        # 1920 x 1032, passes xterm's largest sixel picture (1000 x 1000),
        # so it goes in tiles of whole cells, 41 x 23 (984 x 989 pixels).
        fcntl.ioctl(t.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 1920, 1075))
        sortie = t.lit(lambda o: o.count(b"\x1b\\") >= 4, "the picture in tiles")
        tuiles = re.findall(rb'"1;1;([0-9]+);([0-9]+)', sortie)
        if [(int(l), int(h)) for l, h in tuiles] != [(984, 989), (936, 989), (984, 43), (936, 43)]:
            raise Echec(f"tiles of {tuiles}, expected 984 and 936 across, 989 and 43 down")
        t.tape(b"x")
        retour = t.lit(menu_vu, "the menu after the graph")
        if b"\x1b[2J" not in retour:
            raise Echec("the screen was not cleared before the menu")
    finally:
        t.ferme()


def cas_muet(programme):
    t = Terminal(programme, None)
    try:
        tape_tableau(t)
        # The key right behind F3 comes while the program waits for answers.
        os.write(t.fd, b"\x1bOR" + b"x")
        sortie = t.lit(lambda o: b"\x1b[c" in o and menu_vu(o[o.index(b"\x1b[c"):]), "the graph and the menu after it")
        apres = sortie[sortie.index(b"\x1b[c"):]
        braille = apres.decode("utf-8", "replace")
        if sum(1 for c in braille if 0x2801 <= ord(c) <= 0x28FF) < 100:
            raise Echec("no braille picture before the menu")
        if b"\x1b_G" in apres or b"\x1bP" in apres:
            raise Echec("a pixel picture sent to a terminal that answered nothing")
    finally:
        t.ferme()


ECART = 0.04  # s between the pieces of a cut answer: past the 25 ms Escape delay, well within the 100 ms


def sixel_vu(o):
    return b"\x1bP" in o and b'"1;1;' in o and b"\x1b\\" in o[o.rfind(b"\x1bP"):]


def kitty_vu(o):
    return b"a=T" in o and b"m=0;" in o


def calme(t, duree):
    """What the program sends in the next duree seconds."""
    debut = len(t.recu)
    try:
        t.lit(lambda o: False, "nothing", delai=duree)
    except Echec:
        pass
    return t.recu[debut:]


def cas_coupe(programme, nom):
    reponse = REPONSES[nom]
    # The n-th question's answer is cut before its byte n.
    t = Terminal(programme, lambda n: [reponse[:n], ECART, reponse[n:]])
    vu = sixel_vu if nom == "sixel" else kitty_vu
    try:
        tape_tableau(t)
        for n in range(1, len(reponse)):
            t.tape(b"\x1bOR")
            sortie = t.lit(lambda o: vu(o) or menu_vu(o), f"the {nom} picture, answer cut at {n}")
            if menu_vu(sortie) or not vu(sortie):
                raise Echec(f"answer cut at {n}: the graph closed by itself, or came in braille")
            t.tape(b"x")
            t.lit(menu_vu, f"the menu after the graph, answer cut at {n}")
    finally:
        t.ferme()


def cas_tardif(programme):
    reponse = REPONSES["sixel"]
    # The end comes after the question's 100 ms, in pieces.
    t = Terminal(programme, lambda n: [reponse[:6], 0.25] + [b for c in reponse[6:] for b in (bytes([c]), ECART)])
    try:
        tape_tableau(t)
        t.tape(b"\x1bOR")
        t.lit(lambda o: sum(1 for c in o.decode("utf-8", "replace") if 0x2801 <= ord(c) <= 0x28FF) >= 100,
              "the graph in braille")
        apres = calme(t, 1.0)
        if menu_vu(apres):
            raise Echec("the late answer was typed: the graph closed by itself")
        t.tape(b"x")
        t.lit(menu_vu, "the menu after the graph")
        # The menu takes keys as ever: F1 opens the data-entry screen.
        t.tape(b"\x1bOP")
        t.lit(lambda o: b"Nombre de colonnes : 3" in o, "the data-entry screen")
    finally:
        t.ferme()


DOSSIER = tempfile.mkdtemp(prefix="vorande-courbe-")


def main():
    cas_connus = {"kitty": cas_kitty, "sixel": cas_sixel, "muet": cas_muet,
                  "kitty_coupe": lambda p: cas_coupe(p, "kitty"), "sixel_coupe": lambda p: cas_coupe(p, "sixel"),
                  "tardif": cas_tardif}
    if len(sys.argv) != 3 or sys.argv[2] not in cas_connus:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    try:
        cas_connus[cas](programme)
    except Echec as e:
        print(f"FAILED {cas}: {e}")
        sys.exit(1)
    print(f"ok {cas}")


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(DOSSIER, ignore_errors=True)
