#!/usr/bin/env python3
"""vorande02's distribution graph on a real sixel terminal: xterm as a VT340
under Xvfb, keys typed with xdotool, the window read with ImageMagick's
import. Skipped (exit 77) where one of them is missing.

Usage: courbe_xterm.py VORANDE02 [COLONNES LIGNES [TAILLE_POLICE]]

Without TAILLE_POLICE, xterm's default font (6 x 13 "fixed"); with it,
DejaVu Sans Mono at that size. The picture is checked pixel by pixel where
it must be: drawn on the 80 x 25 screen's area divided by a whole scale,
each pixel a square of that scale, centred, the labels the font's own
glyphs. A large font's area passes xterm's largest sixel picture (1000 x
1000 by default), which the program then sends in tiles.
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ecran_x  # noqa: E402
from attente import Echec  # noqa: E402
from ecran_x import Xterm, proche  # noqa: E402

OUTILS = ("xterm", *ecran_x.OUTILS)

# Colours as the pictures show them: the sixel palette and xterm-256's.
ROUGE_CLAIR = (0xFF, 0x55, 0x55)  # the curve
GRIS_CLAIR = (0xAA, 0xAA, 0xAA)   # the axes
BLEU_CLAIR = (0x55, 0x55, 0xFF)   # the labels


def police_8x8():
    """The graph's font, read from its sheet in the sources: {character: 8 rows of 8 booleans}."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "toolkit", "image", "police8x8.cpp")
    with open(source) as f:
        planche = re.search(r'R"\((.*?)\)"', f.read(), re.S).group(1)
    lignes = [l for l in planche.split("\n") if l.strip()]
    glyphes = {}
    for r in range(0, len(lignes), 8):
        bloc = [l.split(" ") for l in lignes[r:r + 8]]
        for k in range(len(bloc[0])):
            glyphes[chr(0x20 + len(glyphes))] = [[c == "#" for c in bloc[y][k]] for y in range(8)]
    return glyphes


BORD = 2  # xterm's inner border, around the cells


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


def fond_bleu(colonnes, lignes):
    """Whether the 80 x 25 screen's area is mostly the menu's blue."""
    def vu(im):
        cl, ch = (im.largeur - 2 * BORD) // colonnes, (im.hauteur - 2 * BORD) // lignes
        x0, y0 = BORD + (colonnes - 80) // 2 * cl, BORD + (lignes - 25) // 2 * ch
        points = [(x, y) for y in range(y0, y0 + 25 * ch, 7) for x in range(x0, x0 + 80 * cl, 7)]
        return sum(1 for x, y in points if bleu_menu(im.pixel(x, y))) > len(points) // 3
    return vu


def graphe_visible(im):
    return len(im.points(ROUGE_CLAIR)) > 300


def stable(condition, colonnes, lignes):
    """The condition, on a window that has stopped changing: two captures in
    a row alike but for at most one cell (the spinner's). xterm paints a
    sixel picture as its bytes arrive, so a capture can hold its top half."""
    avant = []

    def vu(im):
        cl, ch = im.largeur // colonnes, im.hauteur // lignes
        d = difference(avant[0], im) if avant else None
        avant[:] = [im]
        return d is not None and d[0] <= cl and d[1] <= ch and condition(im)
    return vu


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


def verifie_place(im, colonnes, lignes):
    """Each pixel of the drawing where it must be, from the cells' size:
    the axes, and the labels as the font's glyphs at the scale."""
    cl, ch = (im.largeur - 2 * BORD) // colonnes, (im.hauteur - 2 * BORD) // lignes
    ox, oy = (colonnes - 80) // 2, (lignes - 25) // 2
    libre = 1 if oy + 25 >= lignes else 0  # the last line kept free under a sixel picture
    # (A sixel picture over 1000 x 1000, xterm's largest, goes in tiles.)
    al, ah = 80 * cl, (25 - libre) * ch
    zl, zh = min(al, 3840), min(ah, 2400)
    s = max(1, min(zl // 640, zh // 400))
    while zl // s > 1920 or zh // s > 1200:
        s += 1
    vl, vh = zl // s, zh // s
    x0 = BORD + (ox + (al - zl) // 2 // cl) * cl + (zl - s * vl) // 2
    y0 = BORD + (oy + (ah - zh) // 2 // ch) * ch + (zh - s * vh) // 2

    def carre(x, y, couleur):
        """The drawing's pixel (x, y): s x s pixels of that colour."""
        return all(proche(im.pixel(x0 + s * x + i, y0 + s * y + j), couleur) for i in range(s) for j in range(s))

    noir = (0, 0, 0)
    yorigine, xfin = vh - 1 - 20, vl - 1 - 20
    xpas, ypas = (xfin - 20) // 5, (yorigine - 20) // 3
    quoi = f"{colonnes}x{lignes}, cells {cl}x{ch}: scale {s}, drawn on {vl}x{vh} at ({x0},{y0})"
    # The vertical axis on the drawing's columns 19 and 20, the horizontal
    # one on its rows yorigine and yorigine + 1, black beside them.
    y = (yorigine + 20) // 2
    if not (carre(19, y, GRIS_CLAIR) and carre(20, y, GRIS_CLAIR) and carre(18, y, noir) and carre(21, y, noir)):
        raise Echec(f"{quoi}: the vertical axis is not on columns 19 and 20 at row {y}")
    x = 20 + xpas // 2
    if not (carre(x, yorigine, GRIS_CLAIR) and carre(x, yorigine + 1, GRIS_CLAIR) and carre(x, yorigine - 1, noir)
            and carre(x, yorigine + 2, noir)):
        raise Echec(f"{quoi}: the horizontal axis is not on rows {yorigine} and {yorigine + 1}")
    if not (carre(xfin, yorigine + 1, GRIS_CLAIR) and carre(xfin + 1, yorigine + 1, noir)):
        raise Echec(f"{quoi}: the horizontal axis does not end at x {xfin}")
    # The labels: 0 to 5 under the axis, 3 (the most cells) at the top.
    glyphes = police_8x8()
    etiquettes = [(20 + a * xpas - 5, yorigine + 10, str(a)) for a in range(6)] + [(0, yorigine - 3 * ypas, "3")]
    for x, y, c in etiquettes:
        for j in range(8):
            for i in range(8):
                if not carre(x + i, y + j, BLEU_CLAIR if glyphes[c][j][i] else noir):
                    raise Echec(f"{quoi}: the label {c!r} at ({x},{y}) differs from the font's glyph at ({i},{j})")


def lance(programme, colonnes, lignes, taille_police):
    for outil in OUTILS:
        if shutil.which(outil) is None:
            print(f"{outil} not found: skipped")
            sys.exit(77)
    with tempfile.TemporaryDirectory() as dossier:
        x = Xterm(programme, colonnes, lignes, dossier, taille_police)
        try:
            x.attend(fond_bleu(colonnes, lignes), "the main menu")
            # Each group once the program has read the one before.
            x.touches_lues(3, "F1")
            x.touches_lues(4, "3", "Return", "2", "Return")
            x.touches("Return", "Return", "2", "Return", "2", "Return", "2", "Return", "5", "Return")
            avant = x.attend(stable(fond_bleu(colonnes, lignes), colonnes, lignes), "the menu after the last cell")
            x.touches("F3")
            image = x.attend(stable(graphe_visible, colonnes, lignes), "the graph as a sixel picture, whole")
            verifie_graphe(image)
            verifie_place(image, colonnes, lignes)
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
    if len(sys.argv) not in (2, 4, 5):
        sys.exit(__doc__)
    colonnes, lignes = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) >= 4 else (80, 25)
    taille_police = int(sys.argv[4]) if len(sys.argv) == 5 else None
    try:
        lance(os.path.abspath(sys.argv[1]), colonnes, lignes, taille_police)
    except Echec as e:
        print(f"FAILED courbe_xterm: {e}")
        sys.exit(1)
    print("ok courbe_xterm")


if __name__ == "__main__":
    main()
