"""Reference encoder: the shortest stream this file can find that brings a
terminal from one 80x25 console screen to another using only the strings
of the terminfo entry, to set beside what vorande02 sends.

Per row, every run of like cells goes out by the cheapest of its glyphs,
rep, ech and el (where erasing gives the wanted colours: bce, or the
terminal's own colours); colours as one SGR when the entry's setaf/setab
have the CSI ... m form; the cursor by the shortest of cup, hpa, vpa, cuf,
cub, cr, home. A whole frame tries a clear in every background the screen
has (only the default one without bce) and keeps the shortest. Its own
output is checked through the emulator by the caller.
"""
import ecran_pyte

XTERM256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def sans_delais(s):
    out, i = b"", 0
    while i < len(s):
        if s[i:i + 2] == b"$<" and b">" in s[i:]:
            i = s.index(b">", i) + 1
            continue
        out += s[i:i + 1]
        i += 1
    return out


class Reference:
    def __init__(self, term):
        e = ecran_pyte.entree(term)
        self.s = {n: sans_delais(v) for n, v in e["chaines"].items()}
        self.bce = e["bce"]
        self.couleurs = e["colors"]
        self.am = e["am"]

    def p(self, nom, *args):
        s = self.s[nom]
        return sans_delais(ecran_pyte.tparm(s, *args)) if s else b""

    # PC colours as (fg, bg, bold) of the terminal.
    def rendu(self, attr):
        a, f = attr & 0x0F, (attr >> 4) & 0x07
        if self.couleurs >= 256:
            return XTERM256[a], XTERM256[f], False
        if self.couleurs >= 16:
            return ANSI[a], ANSI[f], False
        return ANSI[a & 7], ANSI[f], a >= 8

    def sgr(self, etat, voulu, blanc):
        """Bytes from colours etat to voulu (None: unknown), and the new state."""
        fg, bg, gras = voulu
        if blanc and etat is not None:
            fg, gras = etat[0], etat[2]
        if etat == (fg, bg, gras):
            return b"", etat
        out = b""
        if etat is None or (etat[2] and not gras):
            out += self.s["sgr0"]
            etat = (None, None, False)
        parts = []
        if gras and not etat[2]:
            parts.append(self.s["bold"])
        if fg != etat[0]:
            parts.append(self.p("setaf", fg))
        if bg != etat[1]:
            parts.append(self.p("setab", bg))
        if len(parts) > 1 and all(x.startswith(b"\x1b[") and x.endswith(b"m") for x in parts):
            out += b"\x1b[" + b";".join(x[2:-1] for x in parts) + b"m"
        else:
            out += b"".join(parts)
        return out, (fg, bg, gras)

    def va(self, cx, cy, x, y):
        if (cx, cy) == (x, y):
            return b""
        options = [self.p("cup", y, x)]
        if (x, y) == (0, 0) and self.s["home"]:
            options.append(self.s["home"])
        if cy == y and cx is not None:
            options.append(self.p("hpa", x))
            if x > cx:
                options.append(self.p("cuf", x - cx))
            elif x < cx:
                options.append(self.p("cub", cx - x))
            if x == 0:
                options.append(self.s["cr"])
        elif cx == x and cy is not None:
            options.append(self.p("vpa", y))
        return min((o for o in options if o), key=len)

    def lignes(self, avant, apres, etat, cx, cy):
        """Rows of apres over avant (lists of (glyph, attr) or None: unknown)."""
        out = b""
        for y in range(25):
            x = 0
            while x < 80:
                i = y * 80 + x
                if self.pareil(apres[i], avant[i]):
                    x += 1
                    continue
                g, attr = apres[i]
                n = 1
                while x + n < 80 and self.pareil(apres[i + n], apres[i]):
                    n += 1
                bout = x + n == 80
                coin = self.am and y == 24
                if coin and bout:
                    n -= 1
                m = n
                while m > 1 and self.pareil(apres[i + m - 1], avant[i + m - 1]):
                    m -= 1
                r = self.rendu(attr)
                blanc = g == " "
                efface = blanc and (self.bce or False)
                out += self.va(cx, cy, x, y)
                cx, cy = x, y
                s, etat = self.sgr(etat, r, blanc)
                out += s
                glyphe = g.encode()
                options = {"glyphes": glyphe * max(m, 1)}
                if self.s["rep"] and m >= 2 and len(glyphe) == 1:  # rep takes the character as a byte
                    rep = self.p("rep", ord("A"), m)
                    options["rep"] = glyphe + rep[1:]
                if efface and self.s["ech"]:
                    options["ech"] = self.p("ech", m)
                if efface and self.s["el"] and bout:
                    options["el"] = self.s["el"]
                if coin and x == 79:  # the corner, alone: erased, or written without a scroll
                    options = {k: v for k, v in options.items() if k in ("ech", "el")}
                    if not options:
                        out += self.coin(apres, avant, etat, y)
                        cx = cy = etat = None
                        break
                choix = min(options, key=lambda k: len(options[k]))
                out += options[choix]
                if choix == "el":
                    for k in range(x, 80):
                        avant[y * 80 + k] = apres[i]
                    break
                for k in range(x, x + max(m, 1)):
                    avant[y * 80 + k] = apres[i]
                if choix in ("glyphes", "rep"):
                    cx = x + m if x + m < 80 else None
                x += max(m, 1)
        return out, etat, cx, cy

    def coin(self, apres, avant, etat, y):
        """The bottom-right glyph: margins off for it, or pushed in by an insertion."""
        i = y * 80 + 79
        g, attr = apres[i]
        if self.s["rmam"] and self.s["smam"]:
            avant[i] = apres[i]
            return self.s["rmam"] + g.encode() + self.s["smam"]
        if not ((self.s["smir"] and self.s["rmir"]) or self.s["ich"]):
            return b""
        out = self.va(79, y, 78, y) + g.encode()
        v, va = apres[i - 1]
        out += self.p("hpa", 78)
        s, etat = self.sgr(etat, self.rendu(va), v == " ")
        out += s
        if self.s["smir"] and self.s["rmir"]:
            out += self.s["smir"] + v.encode() + self.s["rmir"]
        else:
            out += self.p("ich", 1) + v.encode()
        avant[i - 1], avant[i] = apres[i - 1], apres[i]
        return out

    def pareil(self, a, b):
        if a is None or b is None:
            return False
        if a[0] != b[0]:
            return False
        if a[1] == b[1]:
            return True
        if a[1] == -1 or b[1] == -1:
            return False
        return a[0] == " " and self.rendu(a[1])[1:2] == self.rendu(b[1])[1:2]

    def trame(self, avant, apres):
        """The stream from screen avant (None: unknown, cleared first) to apres,
        from an unknown cursor and unknown colours."""
        if avant is not None:
            out, _, _, _ = self.lignes(list(avant), apres, None, None, None)
            return out
        fonds = {None}
        if self.bce:
            fonds |= {a for g, a in apres if g == " "}
        meilleur = None
        for fond in fonds:
            if fond is None:
                debut = self.s["sgr0"] + self.s["op"] + self.s["clear"]
                etat, vu = (None, None, False), [(" ", -1)] * 2000
            else:
                # The clear's foreground: the commonest among the glyphs on that background.
                bg = self.rendu(fond)[1]
                sur = [a for g, a in apres if g != " " and self.rendu(a)[1] == bg]
                attr = max(set(sur), key=sur.count) if sur else fond
                s, etat = self.sgr(None, self.rendu(attr), False)
                debut = s + self.s["clear"]
                vu = [(" ", attr)] * 2000
            corps, _, _, _ = self.lignes(vu, apres, etat, 0, 0)
            if meilleur is None or len(debut + corps) < len(meilleur):
                meilleur = debut + corps
        return meilleur
