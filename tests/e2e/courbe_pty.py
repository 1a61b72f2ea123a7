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
import signal
import struct
import sys
import termios
import time
import zlib

DELAI = 5.0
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
            os.execv(programme, [programme])
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 480, 325))
        self.recu = b""

    def lit(self, condition, quoi):
        """Reads until condition(bytes since the call) holds, answering the questions."""
        debut = len(self.recu)
        fin = time.monotonic() + DELAI
        while not condition(self.recu[debut:]):
            reste = fin - time.monotonic()
            if reste <= 0:
                raise Echec(f"waited {DELAI} s for {quoi}; received {self.recu[debut:][-300:]!r}")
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
    time.sleep(0.2)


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
    # The curve's top, value 2 of 0–5, at 238/599 of the axis.
    haut = min(rouges, key=lambda p: p[1])
    x0 = 20 * l // 640
    if abs((haut[0] - x0) / (619 * l / 640 - x0) - 238 / 599) > 0.03:
        raise Echec(f"the curve's top at x = {haut[0]} of {l}")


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
        # xterm's 6 x 13 cells: 480 x 325, the height sets the scale.
        if (l, h) != (433, 325):
            raise Echec(f"picture of {l} x {h}, expected 433 x 325")
        verifie_pixels(l, h, rgb)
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
        # A line kept free under it: 480 x 312, 416 x 312 at the picture's proportions.
        if not re.search(rb'"1;1;416;312', dcs):
            vus = re.findall(rb'"[0-9;]*', dcs)[:1]
            raise Echec(f"raster attributes: {vus!r}, expected 416 x 312")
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
        t.lit(lambda o: False, "nothing")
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
        global DELAI
        DELAI, delai = 1.0, DELAI
        try:
            apres = calme(t, 1.0)
        finally:
            DELAI = delai
        if menu_vu(apres):
            raise Echec("the late answer was typed: the graph closed by itself")
        t.tape(b"x")
        t.lit(menu_vu, "the menu after the graph")
        # The menu takes keys as ever: F1 opens the data-entry screen.
        t.tape(b"\x1bOP")
        t.lit(lambda o: b"Nombre de colonnes : 3" in o, "the data-entry screen")
    finally:
        t.ferme()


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
    main()
