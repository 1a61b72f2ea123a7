#!/usr/bin/env python3
"""A storm of terminal resizes during data entry, in a private tmux server:
100 resizes, in bursts, below and above 80x25, down to 1x1. Between the
bursts, while the screen shows, counts are typed: some are seen taken
before the next burst, others only read by the program when the burst
begins, so that they wait under the size notice and are taken once the
screen is back. Afterwards the pane, colours and cursor included, is the
one a second run shows after the same keys without any resize, and every
count typed is in the table (the grid edition, whose data entry shows one
cell, saves it; the circle edition shows every circle).

Usage: tempete_redim_tmux.py PROGRAMME (vorande02 or vorande10, told by
the name)
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vorande02_tmux as v02  # noqa: E402
import vorande10_tmux as v10  # noqa: E402
from attente import DELAI, Echec  # noqa: E402
from session_tmux import MODES, Pane, attend_lecture, octets_lus, sockets_restants  # noqa: E402
from vorande02_tmux import cellule, texte_a, verifie_fin  # noqa: E402

LARGEUR, HAUTEUR = 100, 30
AVIS = "Agrandissez le terminal : 80×25 au moins"
# Below 80x25 in one dimension or both, down to a single cell.
PETITES = [(79, 25), (80, 24), (60, 20), (42, 3), (20, 5), (1, 1), (2, 1), (79, 40), (200, 24), (45, 10)]
# 80x25 exactly and larger.
GRANDES = [(80, 25), (81, 26), (132, 43), (200, 60), (90, 25), (80, 40), (101, 31), (LARGEUR, HAUTEUR)]
TOUTES = PETITES + GRANDES
COMPTES = 50  # one count typed between two bursts


def envoie(pane, *touches):
    pane.tmux("send-keys", *touches)


def compte(i):
    return str((i * 37 + 5) % 500)


class Grille:
    nom = "vorande02"
    colonnes, lignes = 10, 10

    @staticmethod
    def menu(pane):
        return v02.menu_affiche(pane)

    def ouvre_saisie(self, pane):
        v02.ouvre_saisie(pane, self.colonnes, self.lignes)
        pane.attend(self.sur_cellule(pane, 0), "the editor on the first cell")

    def sur_cellule(self, pane, i):
        """The editor on cell i (0-based, row after row), empty."""
        ligne, colonne = i // self.colonnes + 1, i % self.colonnes + 1
        return lambda l: (cellule(pane, l, 20, 16, 3) == f"{ligne:<3}" and cellule(pane, l, 38, 10, 3) == f"{colonne:<3}"
                          and cellule(pane, l, 37, 16, 6) == " " * 6)

    def ecran_present(self, pane):
        return texte_a(pane, 35, 8, "COLONNE")

    def verifie_table(self, pane, rep):
        """Saved through the file menu: every count in its cell."""
        envoie(pane, "Escape")
        pane.attend(self.menu(pane), "the main menu")
        envoie(pane, "F9")
        pane.attend(texte_a(pane, 17, 22, "SAUVER."), "the file menu")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
        envoie(pane, "-l", "tempete.txt")
        envoie(pane, "Enter")
        pane.attend(texte_a(pane, 22, 16, "      Sauvegarde terminée !       "), "the completion text")
        envoie(pane, "Space")
        pane.attend(lambda l: "[Touche]" not in "".join(l), "the popup closed")
        envoie(pane, "Escape")
        pane.attend(self.menu(pane), "the main menu after the save")
        valeurs = [int(compte(i)) for i in range(COMPTES)] + [0] * (self.colonnes * self.lignes - COMPTES)
        attendu = b"%5d %5d\r\n" % (self.colonnes, self.lignes) + b"".join(
            b"".join(b"%4d " % v for v in valeurs[l * self.colonnes:(l + 1) * self.colonnes]) + b"\r\n"
            for l in range(self.lignes))
        with open(os.path.join(rep, "tempete.txt"), "rb") as f:
            contenu = f.read()
        if contenu != attendu:
            raise Echec(f"the table saved after the storm: {contenu!r}, expected {attendu!r}")


class Cercles:
    nom = "vorande10"
    par_ligne = 9

    @staticmethod
    def menu(pane):
        return v10.menu_affiche(pane)

    def ouvre_saisie(self, pane):
        pane.attend(self.menu(pane), "the main menu")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 2, 2, "╔════╦"), "the 25 cm grid")
        pane.attend(self.sur_cellule(pane, 0), "the cursor on the first circle")

    def sur_cellule(self, pane, i):
        """The cursor on circle i (0-based, reading order), per the status line."""
        ligne, colonne = i // self.par_ligne + 1, i % self.par_ligne + 1
        if i == 0:  # as the grid opens, before any move
            return lambda l: cellule(pane, l, 2, 25, 10) == "Ligne :  1" and cellule(pane, l, 15, 25, 12) == "Colonne :  1"
        return lambda l: (cellule(pane, l, 10, 25, len(str(ligne)) + 1) == f"{ligne} "
                          and cellule(pane, l, 25, 25, len(str(colonne)) + 1) == f"{colonne} ")

    def ecran_present(self, pane):
        return texte_a(pane, 2, 2, "╔════╦")

    def verifie_table(self, pane, rep):
        """Every circle shows its count: the comparison with the second
        run's screen has checked them all."""


def avis_montre(pane, largeur, hauteur):
    """The notice of a terminal of that size, as much of it as fits."""
    debut = AVIS[:largeur]
    taille = f"(actuellement {largeur}×{hauteur})"

    def condition(lignes):
        texte = "\n".join(lignes)
        if debut not in texte:
            return False
        return hauteur < 2 or largeur < len(taille) or taille in texte
    return condition


def ecran_revenu(pane, edition):
    """The screen back, centred, the cells around it blank."""
    present = edition.ecran_present(pane)

    def condition(lignes):
        if not present(lignes):
            return False
        ox, oy = v02.origine(pane)
        return (not any(l.strip() for l in lignes[:oy]) and not any(l.strip() for l in lignes[oy + 25:])
                and not any(l[:ox].strip() or l[ox + 80:].strip() for l in lignes))
    return condition


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cases_visibles(pane):
    """What each cell of the pane shows: its character, its colours and
    attributes, from a capture with its SGR sequences. A blank shows no
    foreground (the terminal may keep any there): only its background."""
    capture = pane.tmux("capture-pane", "-p", "-e").split("\n")[: pane.hauteur]
    fg, bg, attributs = "d", "d", frozenset()
    grille = []
    for ligne in capture:
        cases, i = [], 0
        while i < len(ligne):
            m = SGR.match(ligne, i)
            if not m:
                inverse = 7 in attributs
                fond, texte = (fg, bg) if inverse else (bg, fg)
                car = ligne[i]
                cases.append((" ", fond) if car == " " else (car, texte, fond, attributs - {7}))
                i += 1
                continue
            codes = [int(c) if c else 0 for c in m.group(1).split(";")] if m.group(1) else [0]
            k = 0
            while k < len(codes):
                c = codes[k]
                if c == 0:
                    fg, bg, attributs = "d", "d", frozenset()
                elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                    if c == 38:
                        fg = codes[k + 2]
                    else:
                        bg = codes[k + 2]
                    k += 2
                elif 30 <= c <= 37 or 90 <= c <= 97:
                    fg = c
                elif c == 39:
                    fg = "d"
                elif 40 <= c <= 47 or 100 <= c <= 107:
                    bg = c
                elif c == 49:
                    bg = "d"
                elif 1 <= c <= 9:
                    attributs = attributs | {c}
                elif 22 <= c <= 29:
                    attributs = attributs - {c - 20, 1 if c == 22 else c - 20}
                k += 1
            i = m.end()
        # tmux leaves out the blanks that end a line: they have the last colours.
        fond = fg if 7 in attributs else bg
        cases += [(" ", fond)] * (pane.largeur - len(cases))
        grille.append(cases)
    return grille


def etat_du_pane(pane):
    """What the whole pane shows, and the cursor."""
    return cases_visibles(pane), pane.info("#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on}")


def differences(apres, attendu):
    """The cells that differ, for the report."""
    if apres[1] != attendu[1]:
        yield f"cursor {apres[1]}, expected {attendu[1]}"
    for y, (a, b) in enumerate(zip(apres[0], attendu[0])):
        for x, (u, v) in enumerate(zip(a, b)):
            if u != v:
                yield f"cell ({x},{y}): {u}, expected {v}"


def lance(programme, rep, cas):
    script = (f"cd '{rep}'; ulimit -c 0; TERM=xterm-256color '{programme}'; echo \"STATUS=$?\"; {MODES}; "
              "exec sleep 600")
    return Pane(programme, LARGEUR, HAUTEUR, cas, script=script)


def tempete(programme, edition, rep, attendu):
    pane = lance(programme, rep, "tempete")
    try:
        edition.ouvre_saisie(pane)
        pid = pane.programme()
        redimensionnements = 0
        for i in range(COMPTES):
            # A burst ending below 80x25, then one ending at or above it.
            for rafale, tailles in ((i % 3, PETITES), ((i + 1) % 2, GRANDES)):
                for k in range(rafale + 1):
                    # On the way, sizes from either side.
                    taille = TOUTES[(i * 7 + k * 3) % len(TOUTES)] if k < rafale else tailles[i % len(tailles)]
                    pane.resize(*taille)
                    redimensionnements += 1
                if tailles is PETITES:
                    pane.attend(avis_montre(pane, *taille), f"the notice at {taille} (round {i})")
                else:
                    pane.attend(ecran_revenu(pane, edition), f"the screen back at {taille} (round {i})")
                    if i > 0 and i % 2 == 0:  # the count read before the burst, taken only now
                        pane.attend(edition.sur_cellule(pane, i), f"the count {i} taken after the notice")
            touches = compte(i) + "\r"
            if i % 2 == 0:
                envoie(pane, *list(compte(i)), "Enter")
                pane.attend(edition.sur_cellule(pane, i + 1), f"count {i} taken")
            else:
                avant = octets_lus(pid)
                envoie(pane, *list(compte(i)), "Enter")
                attend_lecture(pane, pid, avant, len(touches))
        pane.resize(LARGEUR, HAUTEUR)
        redimensionnements += 1
        pane.attend(ecran_revenu(pane, edition), "the screen back at the end")
        pane.attend(edition.sur_cellule(pane, COMPTES), "every count taken")
        if redimensionnements < 100:
            raise Echec(f"only {redimensionnements} resizes")
        # The frame may still be on its way to the pane: waited for.
        fin = time.monotonic() + DELAI
        while (apres := etat_du_pane(pane)) != attendu:
            if time.monotonic() > fin:
                ecart = list(differences(apres, attendu))
                raise Echec("after the storm the pane differs from the run without resizes:\n"
                            + "\n".join(ecart[:40]) + "\n" + "\n".join(pane.lignes()))
            time.sleep(0.02)
        edition.verifie_table(pane, rep)
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def sans_tempete(programme, edition, rep):
    pane = lance(programme, rep, "calme")
    try:
        edition.ouvre_saisie(pane)
        for i in range(COMPTES):
            envoie(pane, *list(compte(i)), "Enter")
            pane.attend(edition.sur_cellule(pane, i + 1), f"count {i} taken")
        etat = etat_du_pane(pane)
        envoie(pane, "Escape")
        pane.attend(edition.menu(pane), "the main menu")
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    return etat


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    edition = Cercles() if os.path.basename(programme).startswith("vorande10") else Grille()
    rep = tempfile.mkdtemp(prefix=f"{edition.nom}-e2e-tempete-")
    try:
        tempete(programme, edition, rep, sans_tempete(programme, edition, rep))
        restes = sockets_restants()
        if restes:
            raise Echec(f"tmux sockets left behind: {restes}")
    except Echec as e:
        print(f"FAILED {edition.nom} tempete: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(rep, ignore_errors=True)
    print(f"ok {edition.nom} tempete")


if __name__ == "__main__":
    main()
