"""A terminal emulator (pyte) that does what a terminfo entry says, and no more.

Erasing (ED, EL, ECH) fills with the current background only when the
entry has bce; otherwise with the default colours, as a terminal without
bce may. REP repeats the last glyph; Ss and Se (CSI n SP q) are recorded.
The expected screen is built from a console dump of tests/trames_essai.

Needs /usr/bin/python3 with python3-pyte (Debian) and the curses module.
"""
import curses
import json
import struct
import subprocess
import sys

import pyte
from wcwidth import wcwidth

# The colours the terminal layer uses for the 16 PC colours.
XTERM256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
ANSI_NOMS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]

LARGEUR, HAUTEUR = 80, 25
TAILLE_DUMP = LARGEUR * HAUTEUR * 5 + 4


CHAINES = ("cup", "hpa", "vpa", "cuf", "cub", "cr", "home", "sgr0", "op", "setaf", "setab", "bold", "clear",
           "ech", "el", "rep", "rmam", "smam", "smir", "rmir", "ich", "Ss", "Se")
_entrees = {}

_LIT_ENTREE = """
import curses, json, sys
curses.setupterm(sys.argv[1], 1)
print(json.dumps({"chaines": {n: (curses.tigetstr(n) or b"").decode("latin-1") for n in sys.argv[2:]},
                  "bce": curses.tigetflag("bce") > 0, "am": curses.tigetflag("am") > 0,
                  "colors": curses.tigetnum("colors")}))
"""


def entree(term):
    """The strings, flags and numbers of a terminfo entry. Read by a child
    process: curses takes one entry per process."""
    if term not in _entrees:
        sortie = subprocess.run([sys.executable, "-c", _LIT_ENTREE, term, *CHAINES], check=True,
                                capture_output=True, text=True).stdout
        e = json.loads(sortie)
        e["chaines"] = {n: v.encode("latin-1") for n, v in e["chaines"].items()}
        _entrees[term] = e
    return _entrees[term]


def tparm(s, *args):
    """A parametrised string (tparm works on any entry's strings)."""
    if not s:
        return b""
    try:
        return curses.tparm(s, *args)
    except curses.error:
        curses.setupterm("xterm", 1)  # tparm wants some entry set up, whichever
        return curses.tparm(s, *args)


def capacites(term):
    """The entry's flags and numbers the emulation needs."""
    e = entree(term)
    return {"bce": e["bce"], "colors": e["colors"], "Se": e["chaines"]["Se"], "Ss": e["chaines"]["Ss"]}


class Ecran(pyte.Screen):
    def __init__(self, colonnes, lignes, bce):
        super().__init__(colonnes, lignes)
        self.bce = bce
        self.dernier = " "
        self.formes = []  # the Ss/Se numbers received, in order

    def draw(self, data):
        if data:
            self.dernier = data[-1]
        super().draw(data)

    def repete(self, n=1):
        # Only a character rep could be given as one byte: tmux repeats
        # nothing else.
        if self.dernier < "\x80":
            self.draw(self.dernier * max(n, 1))

    def forme_curseur(self, n=0):
        self.formes.append(n)

    def _sans_bce(self, action):
        if self.bce:
            return action()
        attrs = self.cursor.attrs
        self.cursor.attrs = self.default_char
        try:
            return action()
        finally:
            self.cursor.attrs = attrs

    def erase_characters(self, count=None):
        self._sans_bce(lambda: super(Ecran, self).erase_characters(count))

    def erase_in_line(self, how=0, private=False):
        self._sans_bce(lambda: super(Ecran, self).erase_in_line(how, private))

    def erase_in_display(self, how=0, *args, **kwargs):
        # pyte's own leaves the cells never written in the default colours.
        def efface():
            if how == 0:
                lignes = range(self.cursor.y + 1, self.lines)
            elif how == 1:
                lignes = range(self.cursor.y)
            else:
                lignes = range(self.lines)
            self.dirty.update(lignes)
            for y in lignes:
                ligne = self.buffer[y]
                for x in range(self.columns):
                    ligne[x] = self.cursor.attrs
            if how in (0, 1):
                super(Ecran, self).erase_in_line(how)
        self._sans_bce(efface)


class Flux(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repete", q="forme_curseur")


def emulateur(term, colonnes=LARGEUR, lignes=HAUTEUR):
    cap = capacites(term)
    ecran = Ecran(colonnes, lignes, cap["bce"])
    flux = Flux(ecran)
    return ecran, flux, cap


def lit_dump(octets):
    """(cells as (glyph, attr) row-major, cursor x, y (1-based), shape, border)."""
    cellules = []
    for i in range(LARGEUR * HAUTEUR):
        g, a = struct.unpack_from("<IB", octets, i * 5)
        cellules.append((chr(g), a))
    curx, cury, forme, bordure = octets[LARGEUR * HAUTEUR * 5:TAILLE_DUMP]
    return cellules, curx, cury, forme, bordure


def couleurs_attendues(pc_avant, pc_fond, cap):
    """(fg, bg, bold) as pyte records them for PC colours 0-15."""
    if cap["colors"] >= 256:
        return pyte.graphics.FG_BG_256[XTERM256[pc_avant]], pyte.graphics.FG_BG_256[XTERM256[pc_fond]], False
    if cap["colors"] >= 16:
        def nom(c):
            n = ANSI[c]
            return ANSI_NOMS[n] if n < 8 else "bright" + ANSI_NOMS[n - 8]
        return nom(pc_avant), nom(pc_fond), False
    return ANSI_NOMS[ANSI[pc_avant & 7]], ANSI_NOMS[ANSI[pc_fond & 7]], pc_avant >= 8


def differences(ecran, dump, cap, limite=8):
    """Cells where the emulated terminal differs from the console, and the
    cursor, as readable lines (empty when the frame is exact)."""
    cellules, curx, cury, forme, bordure = lit_dump(dump)
    ox = (ecran.columns - LARGEUR) // 2
    oy = (ecran.lines - HAUTEUR) // 2
    fautes = []
    for y in range(ecran.lines):
        for x in range(ecran.columns):
            dedans = ox <= x < ox + LARGEUR and oy <= y < oy + HAUTEUR
            if dedans:
                g, attr = cellules[(y - oy) * LARGEUR + (x - ox)]
                if wcwidth(g) != 1:
                    g = "?"
                avant, fond = attr & 0x0F, (attr >> 4) & 0x07
            else:
                g, avant, fond = " ", 0, bordure
            fg, bg, gras = couleurs_attendues(avant, fond, cap)
            c = ecran.buffer[y][x]
            vu = (c.data, c.bg, c.reverse) + (() if g == " " else (c.fg, c.bold))
            voulu = (g, bg, False) + (() if g == " " else (fg, gras))
            if vu != voulu:
                fautes.append(f"cell ({x},{y}): shows {vu}, console {voulu}")
                if len(fautes) >= limite:
                    return fautes
    if forme == 0:
        if not ecran.cursor.hidden:
            fautes.append("cursor shown, console hides it")
    else:
        attendu = (ox + curx - 1, oy + cury - 1)
        if ecran.cursor.hidden or (ecran.cursor.x, ecran.cursor.y) != attendu:
            fautes.append(f"cursor at {(ecran.cursor.x, ecran.cursor.y)} hidden={ecran.cursor.hidden}, "
                          f"console {attendu}")
    return fautes
