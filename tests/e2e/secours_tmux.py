#!/usr/bin/env python3
"""A hang-up, SIGTERM, SIGINT, SIGQUIT or Shift-F10 with counts not yet
saved, on a real terminal, in a private tmux server: the program gives the
terminal back, writes an emergency copy in its count file's layout and
says on standard error where it is; a new run reads the copy back through
the file menu. With every count saved, nothing is written. Killed with
SIGKILL once the keyboard has been quiet, the counts are in its recovery
copy.

Usage: secours_tmux.py PROGRAMME CASE
PROGRAMME: vorande02 or vorande10 (the edition is told by the name).
CASE: sighup, sigint, sigquit (the signal sent to the program), sigterm
(the current directory gone meanwhile: the copy goes to the home
directory), raccroche (the terminal itself goes away, also with SIGHUP
ignored), sauve (after a save no copy; after Shift-F10 a copy, status 1),
en_cours (after a save, one count typed without Enter: the copy holds it),
recuperation (SIGKILL after a quiet second: the recovery copy holds the
counts; a second run keeps it and writes its own), avis (Shift-F10 and
Ctrl-C under the size notice of an 80x24 terminal).
"""
import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vorande02_tmux as v02  # noqa: E402
import vorande10_tmux as v10  # noqa: E402
from attente import Echec, attend, attend_fin_processus  # noqa: E402
from session_tmux import MODES, Pane, sockets_restants  # noqa: E402
from vorande02_tmux import cellule, en_cellule, texte_a, verifie_fin  # noqa: E402


def envoie(pane, *touches):
    pane.tmux("send-keys", *touches)


def popup_ferme(pane):
    pane.attend(texte_a(pane, 52, 17, "[Touche]"), "[Touche]")
    envoie(pane, "Space")
    pane.attend(lambda l: "[Touche]" not in "".join(l), "the popup closed")


class Grille:
    nom = "vorande02"
    # 3 x 2 cells: 7 and 12 typed, each with Enter; the editor then waits on
    # the third cell.
    attendu = b"    3     2\r\n   7   12    0 \r\n   0    0    0 \r\n"
    # The same, with 5 typed in the third cell and not yet taken.
    attendu_en_cours = b"    3     2\r\n   7   12    5 \r\n   0    0    0 \r\n"

    @staticmethod
    def menu(pane):
        return v02.menu_affiche(pane)

    @staticmethod
    def nom_copie(pid):
        return "secours.txt"

    @staticmethod
    def noms_recuperation(pid):
        return ["recup.txt", "recup1.txt"]

    def saisit(self, pane):
        v02.ouvre_saisie(pane, 3, 2)
        envoie(pane, "7", "Enter", "1", "2", "Enter")
        pane.attend(en_cellule(pane, 2, ""), "the editor on the third cell")

    def tape_en_cours(self, pane):
        envoie(pane, "F1")
        pane.attend(en_cellule(pane, 0, "7"), "the editor on the first cell")
        envoie(pane, "Enter", "Enter", "5")
        pane.attend(en_cellule(pane, 2, "5"), "5 typed in the third cell")

    def transfert(self, pane, touche, nom, termine):
        envoie(pane, "F9")
        pane.attend(texte_a(pane, 17, 22, "SAUVER."), "the file menu")
        envoie(pane, touche)
        pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
        envoie(pane, "-l", nom)
        envoie(pane, "Enter")
        pane.attend(texte_a(pane, 22, 16, termine), f"the completion text {termine.strip()!r}")
        popup_ferme(pane)
        envoie(pane, "Escape")
        pane.attend(self.menu(pane), "the main menu after the file menu")

    def sauve(self, pane, nom):
        self.transfert(pane, "F1", nom, "      Sauvegarde terminée !       ")

    def lit(self, pane, nom):
        self.transfert(pane, "F2", nom, "      Lecture terminée !!!      ")

    def verifie_comptes(self, pane):
        envoie(pane, "F1")
        pane.attend(en_cellule(pane, 0, "7"), "the first cell holding 7")
        envoie(pane, "Enter")
        pane.attend(en_cellule(pane, 1, "12"), "the second cell holding 12")
        envoie(pane, "Escape")
        pane.attend(self.menu(pane), "the main menu after the data entry")


class Cercles:
    nom = "vorande10"
    # The 25 cm grid: 4 and 12 in the first two circles, each with Enter.
    attendu = (b" 25\r\n    9    11\r\n"
               + b"".join(b"".join(b"%4d " % v for v in ([4, 12] + [0] * 7 if l == 1 else [0] * 9)) + b"\r\n"
                          for l in range(1, 12)))
    # The same, with 5 typed in the third circle and not yet taken.
    attendu_en_cours = (b" 25\r\n    9    11\r\n"
                        + b"".join(b"".join(b"%4d " % v for v in ([4, 12, 5] + [0] * 6 if l == 1 else [0] * 9))
                                   + b"\r\n" for l in range(1, 12)))

    @staticmethod
    def menu(pane):
        return v10.menu_affiche(pane)

    @staticmethod
    def nom_copie(pid):
        return f"vorande10-secours-{pid}.txt"

    @staticmethod
    def noms_recuperation(pid):
        return [f"vorande10-recup-{pid}.txt", f"vorande10-recup-{pid}-2.txt"]

    def ouvre_saisie(self, pane):
        pane.attend(self.menu(pane), "the main menu")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 12, 20, "Diamètre des cercles : 25 cm."), "the grid choice dialog")
        envoie(pane, "F1")
        pane.attend(texte_a(pane, 2, 2, "╔════╦"), "the 25 cm grid")

    def saisit(self, pane):
        self.ouvre_saisie(pane)
        envoie(pane, "4", "Enter", "1", "2", "Enter")
        pane.attend(lambda l: (cellule(pane, l, 3, 3, 10) == "4   ║12  ║" and cellule(pane, l, 10, 25, 2) == "1 "
                               and cellule(pane, l, 25, 25, 2) == "3 "), "the cursor on the third circle")

    def tape_en_cours(self, pane):
        self.ouvre_saisie(pane)
        envoie(pane, "Enter", "Enter", "5")
        pane.attend(lambda l: (cellule(pane, l, 3, 3, 15) == "4   ║12  ║5   ║" and cellule(pane, l, 25, 25, 2) == "3 "),
                    "5 typed in the third circle")

    def sauve(self, pane, nom):
        v10.transfert(pane, "F1", nom, "      Sauvegarde terminée !       ")

    def lit(self, pane, nom):
        v10.transfert(pane, "F2", nom, "      Lecture terminée !!!      ")

    def verifie_comptes(self, pane):
        self.ouvre_saisie(pane)
        pane.attend(texte_a(pane, 3, 3, "4   ║12  ║0   ║"), "the counts read, on line 1")
        envoie(pane, "Escape")
        pane.attend(self.menu(pane), "the main menu after the data entry")


class Essai:
    """A working directory (the program's current one), a home directory
    and the file standard error goes to, all temporary."""

    def __init__(self, programme, edition):
        self.programme, self.edition = programme, edition
        self.base = tempfile.mkdtemp(prefix=f"{edition.nom}-e2e-secours-")
        self.travail = os.path.join(self.base, "travail")
        self.maison = os.path.join(self.base, "maison")
        self.erreurs = os.path.join(self.base, "stderr.txt")
        os.mkdir(self.travail)
        os.mkdir(self.maison)
        self.vies = 0

    def lance(self, rep=None, avant="", hauteur=25):
        """The program in a new pane, started in rep (the working
        directory), standard error to a file; the main menu shown, or on
        a terminal too small the size notice."""
        self.vies += 1
        rep = rep or self.travail
        script = (f"{avant} cd '{rep}'; ulimit -c 0; HOME='{self.maison}' TERM=xterm-256color "
                  f"'{self.programme}' 2>'{self.erreurs}'; echo \"STATUS=$?\"; {MODES}; exec sleep 600")
        pane = Pane(self.programme, 80, hauteur, f"secours-{self.vies}", script=script)
        try:
            pane.attend(self.edition.menu(pane) if hauteur >= 25 else avis_montre, "the main menu or the notice")
        except BaseException:
            pane.ferme()
            raise
        return pane

    def stderr(self):
        with open(self.erreurs, encoding="utf-8") as f:
            return f.read()

    def verifie_copie(self, chemin, attendu=None):
        attendu = attendu or self.edition.attendu
        if not os.path.exists(chemin):
            raise Echec(f"no copy {chemin}; standard error says {self.stderr()!r}")
        with open(chemin, "rb") as f:
            contenu = f.read()
        if contenu != attendu:
            raise Echec(f"the copy {chemin} holds {contenu!r}, expected {attendu!r}")
        message = f"{self.edition.nom} : comptages non enregistrés, copie de secours : {chemin}\n"
        if self.stderr() != message:
            raise Echec(f"standard error says {self.stderr()!r}, expected {message!r}")

    def verifie_fichiers(self, rep, noms):
        if sorted(os.listdir(rep)) != sorted(noms):
            raise Echec(f"{rep} holds {sorted(os.listdir(rep))}, expected {sorted(noms)}")

    def relit(self, rep, nom):
        """A new run in rep reads the copy back through the file menu and
        finds the counts; Shift-F10 then ends it, writing nothing."""
        pane = self.lance(rep)
        try:
            self.edition.lit(pane, nom)
            self.edition.verifie_comptes(pane)
            envoie(pane, "S-F10")
            verifie_fin(pane, 1)
        finally:
            pane.ferme()
        if self.stderr():
            raise Echec(f"the run that read the copy wrote to standard error: {self.stderr()!r}")

    def ferme(self):
        shutil.rmtree(self.base, ignore_errors=True)


def cas_signal(essai, sig):
    """Counts typed, the signal sent while the program waits for a key."""
    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        pid = pane.programme()
        if sig == signal.SIGTERM:
            # Nothing can be made here any more: the copy goes home (with
            # the recovery copy, if the program wrote one here already).
            shutil.rmtree(essai.travail)
        os.kill(pid, sig)
        verifie_fin(pane, 128 + sig)
    finally:
        pane.ferme()
    nom = essai.edition.nom_copie(pid)
    rep = essai.maison if sig == signal.SIGTERM else essai.travail
    essai.verifie_copie(os.path.join(rep, nom))
    essai.verifie_fichiers(rep, [nom])
    if sig == signal.SIGTERM:
        essai.verifie_fichiers(essai.maison, [nom])
    essai.relit(rep, nom)
    essai.verifie_fichiers(rep, [nom])


def cas_raccroche(essai):
    """The terminal goes away (its tmux server killed): a real hang-up.
    With SIGHUP ignored, the terminal's end still ends the program."""
    for avant in ("", "trap '' HUP;"):
        pane = essai.lance(avant=avant)
        try:
            essai.edition.saisit(pane)
            pid = pane.programme()
        except BaseException:
            pane.ferme()
            raise
        pane.ferme()
        attend_fin_processus(pid, "the program, once its terminal is gone")
        nom = essai.edition.nom_copie(pid)
        essai.verifie_copie(os.path.join(essai.travail, nom))
        essai.verifie_fichiers(essai.travail, [nom])
        essai.relit(essai.travail, nom)
        os.unlink(os.path.join(essai.travail, nom))


def cas_sauve(essai):
    """Every count saved: SIGHUP writes nothing. Counts typed, then
    Shift-F10: it ends without saving the survey's file, as the menus say,
    with its usual status, but the counts are in an emergency copy."""
    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        envoie(pane, "Escape")
        pane.attend(essai.edition.menu(pane), "the main menu after the data entry")
        essai.edition.sauve(pane, "releve.txt")
        os.kill(pane.programme(), signal.SIGHUP)
        verifie_fin(pane, 128 + signal.SIGHUP)
    finally:
        pane.ferme()
    with open(os.path.join(essai.travail, "releve.txt"), "rb") as f:
        if f.read() != essai.edition.attendu:
            raise Echec("releve.txt does not hold the counts")
    if essai.stderr():
        raise Echec(f"standard error says {essai.stderr()!r} after a save")
    essai.verifie_fichiers(essai.travail, ["releve.txt"])
    essai.verifie_fichiers(essai.maison, [])

    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        envoie(pane, "Escape")
        pane.attend(essai.edition.menu(pane), "the main menu after the data entry")
        pid = pane.programme()
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    nom = essai.edition.nom_copie(pid)
    essai.verifie_copie(os.path.join(essai.travail, nom))
    with open(os.path.join(essai.travail, "releve.txt"), "rb") as f:
        if f.read() != essai.edition.attendu:
            raise Echec("Shift-F10 changed releve.txt")
    essai.verifie_fichiers(essai.travail, ["releve.txt", nom])
    essai.verifie_fichiers(essai.maison, [])
    essai.relit(essai.travail, nom)


def cas_en_cours(essai):
    """Every count saved, then one typed without Enter, the only change:
    SIGHUP makes a copy, and it holds that count, as Escape would have
    stored it."""
    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        envoie(pane, "Escape")
        pane.attend(essai.edition.menu(pane), "the main menu after the data entry")
        essai.edition.sauve(pane, "releve.txt")
        essai.edition.tape_en_cours(pane)
        pid = pane.programme()
        os.kill(pid, signal.SIGHUP)
        verifie_fin(pane, 128 + signal.SIGHUP)
    finally:
        pane.ferme()
    nom = essai.edition.nom_copie(pid)
    essai.verifie_copie(os.path.join(essai.travail, nom), essai.edition.attendu_en_cours)
    essai.verifie_fichiers(essai.travail, ["releve.txt", nom])


def attend_fichier(chemin, contenu):
    """Waits for chemin to hold contenu (written by the program)."""
    def lu():
        try:
            with open(chemin, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None
    attend(lu, lambda vu: vu == contenu, f"{chemin} to hold {contenu!r}")


def cas_recuperation(essai):
    """Counts typed, the keyboard quiet: the recovery copy holds them, and
    a SIGKILL leaves it for the next run to read. A program started while
    one is there keeps it and writes its own; once saved, its own goes."""
    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        pid = pane.programme()
        nom, second = essai.edition.noms_recuperation(pid)
        attend_fichier(os.path.join(essai.travail, nom), essai.edition.attendu)
        os.kill(pid, signal.SIGKILL)
        attend_fin_processus(pid, "the program killed")
    finally:
        pane.ferme()
    essai.verifie_fichiers(essai.travail, [nom])
    if essai.stderr():
        raise Echec(f"standard error says {essai.stderr()!r} after SIGKILL")
    essai.relit(essai.travail, nom)
    essai.verifie_fichiers(essai.travail, [nom])
    # A second program beside that copy: its own copy, the first one kept.
    pane = essai.lance()
    try:
        essai.edition.saisit(pane)
        pid = pane.programme()
        # The grid edition's names are shared: the next free one. The
        # circle edition's carry the pid.
        nom2 = second if essai.edition.nom == "vorande02" else essai.edition.noms_recuperation(pid)[0]
        attend_fichier(os.path.join(essai.travail, nom2), essai.edition.attendu)
        envoie(pane, "Escape")
        pane.attend(essai.edition.menu(pane), "the main menu after the data entry")
        essai.edition.sauve(pane, "releve.txt")
        attend(lambda: os.path.exists(os.path.join(essai.travail, nom2)), lambda la: not la,
               f"{nom2} removed after the save")
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    essai.verifie_fichiers(essai.travail, [nom, "releve.txt"])
    with open(os.path.join(essai.travail, nom), "rb") as f:
        if f.read() != essai.edition.attendu:
            raise Echec(f"the first recovery copy {nom} was changed")


AVIS = ["Agrandissez le terminal : 80×25 au moins", "(actuellement 80×24)",
        "Durablement : taille initiale dans le profil du terminal", "Maj-F10 : quitter"]


def avis_montre(lignes):
    """The size notice of an 80x24 terminal, its four lines centred."""
    haut = (24 - len(AVIS)) // 2
    return all(lignes[haut + i].strip() == t and lignes[haut + i].startswith(" " * ((80 - len(t)) // 2) + t[0])
               for i, t in enumerate(AVIS))


def cas_avis(essai):
    """The terminal shrinks to 80x24 over data entry, counts not saved:
    under the notice, Shift-F10 ends the program as from its menu (status
    1) and Ctrl-C as an interrupt, each leaving the emergency copy. Started
    at 80x24 with nothing typed, Shift-F10 ends it and writes nothing."""
    for touche, statut in (("S-F10", 1), ("C-c", 128 + signal.SIGINT)):
        pane = essai.lance()
        try:
            essai.edition.saisit(pane)
            pid = pane.programme()
            pane.resize(80, 24)
            pane.attend(avis_montre, "the size notice")
            envoie(pane, touche)
            verifie_fin(pane, statut)
        finally:
            pane.ferme()
        nom = essai.edition.nom_copie(pid)
        essai.verifie_copie(os.path.join(essai.travail, nom))
        essai.verifie_fichiers(essai.travail, [nom])
        os.unlink(os.path.join(essai.travail, nom))

    pane = essai.lance(hauteur=24)
    try:
        envoie(pane, "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()
    if essai.stderr():
        raise Echec(f"standard error says {essai.stderr()!r} with nothing typed")
    essai.verifie_fichiers(essai.travail, [])
    essai.verifie_fichiers(essai.maison, [])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    edition = Cercles() if os.path.basename(programme).startswith("vorande10") else Grille()
    actions = {
        "sighup": lambda e: cas_signal(e, signal.SIGHUP),
        "sigterm": lambda e: cas_signal(e, signal.SIGTERM),
        "sigint": lambda e: cas_signal(e, signal.SIGINT),
        "sigquit": lambda e: cas_signal(e, signal.SIGQUIT),
        "recuperation": cas_recuperation,
        "raccroche": cas_raccroche,
        "sauve": cas_sauve,
        "en_cours": cas_en_cours,
        "avis": cas_avis,
    }
    essai = Essai(programme, edition)
    try:
        actions[cas](essai)
        restes = sockets_restants()
        if restes:
            raise Echec(f"tmux sockets left behind: {restes}")
    except Echec as e:
        print(f"FAILED {edition.nom} {cas}: {e}")
        sys.exit(1)
    finally:
        essai.ferme()
    print(f"ok {edition.nom} {cas}")


if __name__ == "__main__":
    main()
