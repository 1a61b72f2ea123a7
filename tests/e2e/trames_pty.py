#!/usr/bin/python3
"""Every frame vorande02's menu sends, replayed through a terminal emulator
that does only what the terminfo entry says, matches the console cell by
cell (glyphs, colours, cursor), on xterm-256color, tmux-256color (no bce:
erasing leaves the default colours) and linux (8 colours, bold for the
bright ones); the cursor takes its shape through Ss, and Se gives the
user's back at the end and on a signal.

Usage: trames_pty.py TRAMES_ESSAI CASE
CASE: xterm-256color, xterm-256color-bordure, tmux-256color, linux, signal.

The program (tests/trames_essai) writes its console to a file at each wait.
To compare, it is stopped (SIGSTOP), its output read to the end, and the
file read; a spinner step between the frame and the file write is told by
trying again.
"""
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import fcntl
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI  # noqa: E402
import ecran_pyte  # noqa: E402



class Echec(Exception):
    pass


class Session:
    def __init__(self, programme, term, colonnes=80, lignes=25):
        self.dossier = tempfile.mkdtemp(prefix="vorande-trames-")
        self.dump = os.path.join(self.dossier, "console")
        self.ecran, self.flux, self.cap = ecran_pyte.emulateur(term, colonnes, lignes)
        self.sortie = b""
        programme = os.path.abspath(programme)  # started in the session's folder
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.chdir(self.dossier)  # the copies of counts not saved go with the session
            os.execv(programme, [programme, self.dump])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lignes, colonnes, 0, 0))
        self.pid, self.fd = pid, fd
        self.statut = None

    def lit(self, attente=0.0):
        """Reads what the program wrote, into the emulator; False at its end."""
        while True:
            r, _, _ = select.select([self.fd], [], [], attente)
            if not r:
                return True
            try:
                octets = os.read(self.fd, 65536)
            except OSError:
                return False
            if not octets:
                return False
            self.sortie += octets
            self.flux.feed(octets)
            attente = 0.0

    def arrete(self):
        os.kill(self.pid, signal.SIGSTOP)
        while True:
            with open(f"/proc/{self.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] in "Tt":
                    return
            time.sleep(0.001)

    def console(self):
        try:
            with open(self.dump, "rb") as f:
                d = f.read()
        except OSError:
            return None
        return d if len(d) == ecran_pyte.TAILLE_DUMP else None

    def verifie(self, condition, quoi):
        """Waits until the console holds condition and the terminal shows it exactly."""
        fin = time.monotonic() + DELAI
        fautes = ["no console written"]
        while time.monotonic() < fin:
            self.arrete()
            try:
                self.lit(0.02)
                d = self.console()
                if d is not None and condition(d):
                    fautes = ecran_pyte.differences(self.ecran, d, self.cap)
                    fautes += self.fautes_forme(d)
                    if not fautes:
                        return d
                elif d is not None:
                    fautes = [f"waiting for {quoi}"]
            finally:
                os.kill(self.pid, signal.SIGCONT)
            self.lit(0.03)
        raise Echec(f"{quoi}: " + "; ".join(fautes))

    def fautes_forme(self, d):
        forme = d[-2]
        if not self.cap["Ss"] or forme == 0:
            return []
        attendu = 2 if forme == 1 else 4  # a steady block, a steady underline
        if not self.ecran.formes or self.ecran.formes[-1] != attendu:
            return [f"cursor shape {self.ecran.formes[-1:]} for shape {forme}, Ss {attendu} expected"]
        return []

    def touches(self, octets):
        os.write(self.fd, octets)

    def attend_fin(self):
        fin = time.monotonic() + DELAI
        while time.monotonic() < fin:
            if not self.lit(0.05):
                break
        _, statut = os.waitpid(self.pid, 0)
        self.statut = statut
        os.close(self.fd)
        return statut

    def ferme(self):
        if self.statut is None:
            try:
                os.kill(self.pid, signal.SIGCONT)
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            try:
                os.close(self.fd)
            except OSError:
                pass
        for n in os.listdir(self.dossier):
            os.unlink(os.path.join(self.dossier, n))
        os.rmdir(self.dossier)


def texte(d):
    cellules = ecran_pyte.lit_dump(d)[0]
    return "\n".join("".join(g for g, _ in cellules[y * 80:(y + 1) * 80]) for y in range(25))


def contient(t):
    return lambda d: t in texte(d)


def texte_a(x, y, t):
    """t at column x, line y (1-based) of the console."""
    return lambda d: texte(d).split("\n")[y - 1][x - 1:x - 1 + len(t)] == t


def verifie_se(session):
    se = session.cap["Se"]
    if se and se not in session.sortie[-64:]:
        raise Echec(f"Se ({se!r}) not sent at the end: {session.sortie[-64:]!r}")


def cas_parcours(programme, term, colonnes=80, lignes=25):
    s = Session(programme, term, colonnes, lignes)
    try:
        s.verifie(contient("SORTIR."), "the main menu")
        s.touches(b"\x1bOP")  # F1
        s.verifie(contient("Nombre de colonnes (MAX = 100):"), "the dimension dialog")
        s.touches(b"3\r")
        s.verifie(contient("(MAX = 100):3 "), "the columns taken")
        s.touches(b"2\r")
        s.verifie(texte_a(35, 8, "COLONNE"), "the data-entry screen")
        for k in [b"\r", b"2", b"\r", b"2", b"\r", b"7", b"\x7f", b"5"]:
            s.touches(k)
            s.verifie(lambda d: True, f"the data-entry screen after {k!r}")
        s.touches(b"\x1b")
        s.verifie(contient("SORTIR."), "the menu after Escape")
        s.touches(b"\x1b[21;2~")  # Shift-F10
        statut = s.attend_fin()
        if not os.WIFEXITED(statut) or os.WEXITSTATUS(statut) != 1:
            raise Echec(f"end status {statut}")
        verifie_se(s)
    finally:
        s.ferme()


def cas_signal(programme):
    s = Session(programme, "xterm-256color")
    try:
        s.verifie(contient("SORTIR."), "the main menu")
        s.touches(b"\x1bOP")
        s.verifie(contient("Nombre de colonnes (MAX = 100):"), "the dimension dialog")
        os.kill(s.pid, signal.SIGTERM)
        statut = s.attend_fin()
        if not os.WIFSIGNALED(statut) or os.WTERMSIG(statut) != signal.SIGTERM:
            raise Echec(f"end status {statut}")
        verifie_se(s)
    finally:
        s.ferme()


def main():
    programme, cas = sys.argv[1], sys.argv[2]
    try:
        if cas == "signal":
            cas_signal(programme)
        elif cas == "xterm-256color-bordure":
            cas_parcours(programme, "xterm-256color", 94, 29)
        else:
            cas_parcours(programme, cas)
    except Echec as e:
        print(f"FAIL ({cas}): {e}")
        sys.exit(1)
    print(f"ok ({cas})")


if __name__ == "__main__":
    main()
