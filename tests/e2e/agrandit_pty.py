#!/usr/bin/env python3
"""The request to grow a terminal too small, in a pseudo-terminal that plays
the terminal: what vorande02 writes, and when, as the size changes.

Usage: agrandit_pty.py VORANDE02
Cases, each a run ended by Shift-F10:
- 80x24 that grows as asked to 80x25: one request CSI 8;25;80 t, and the
  first size given back at the end, CSI 8;24;80 t, after the screen;
- 80x24 that the user makes 100x30 instead: no size given back;
- 80x24 that grows, then is shrunk again by the user: no second request,
  no size given back;
- 80x25 from the start, and 100x30: no request at all.
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

DELAI = 60.0
DEMANDE = re.compile(rb"\x1b\[8;\d+;\d+t")  # the window-size sequence
MAJ_F10 = b"\x1b[21;2~"


class Echec(Exception):
    pass


def taille(fd, lignes, colonnes):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lignes, colonnes, 0, 0))


class Session:
    def __init__(self, programme, lignes, colonnes):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            taille(0, lignes, colonnes)  # before the program looks
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
            os.execv(programme, [programme])
        self.recu = b""

    def lit(self, condition, quoi):
        fin = time.monotonic() + DELAI
        while not condition(self.recu):
            reste = fin - time.monotonic()
            if reste <= 0:
                raise Echec(f"waited {DELAI} s for {quoi}; received {self.recu[-300:]!r}")
            if select.select([self.fd], [], [], reste)[0]:
                try:
                    self.recu += os.read(self.fd, 1 << 20)
                except OSError:
                    raise Echec(f"the program ended while waiting for {quoi}")

    def menu(self, depuis):
        self.lit(lambda o: b"VORANDE TALVEN" in o[depuis:], "the main menu")

    def termine(self):
        """Shift-F10; what came after the key, and the exit status."""
        debut = len(self.recu)
        os.write(self.fd, MAJ_F10)
        while True:
            try:
                morceau = os.read(self.fd, 1 << 20)
            except OSError:
                break
            if not morceau:
                break
            self.recu += morceau
        _, statut = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return self.recu[debut:], os.waitstatus_to_exitcode(statut)


def cas_grandit(programme, retrecit):
    s = Session(programme, 24, 80)
    s.lit(lambda o: b"\x1b[8;25;80t" in o, "the request to grow")
    avant = len(s.recu)
    taille(s.fd, 25, 80)
    s.menu(avant)
    if retrecit:
        avant = len(s.recu)
        taille(s.fd, 24, 80)
        s.lit(lambda o: b"Agrandissez le terminal" in o[avant:], "the notice again")
        taille(s.fd, 25, 80)
        s.menu(len(s.recu))
    fin, statut = s.termine()
    if statut != 1:
        raise Echec(f"status {statut}, expected 1")
    vues = DEMANDE.findall(s.recu)
    if vues != [b"\x1b[8;25;80t"] + ([] if retrecit else [b"\x1b[8;24;80t"]):
        raise Echec(f"size sequences {vues}")
    if not retrecit and not fin.endswith(b"\x1b[8;24;80t"):
        raise Echec(f"the first size not given back last: {fin[-80:]!r}")


def cas_autre_taille(programme):
    s = Session(programme, 24, 80)
    s.lit(lambda o: b"\x1b[8;25;80t" in o, "the request to grow")
    avant = len(s.recu)
    taille(s.fd, 30, 100)
    s.menu(avant)
    _, statut = s.termine()
    if statut != 1 or DEMANDE.findall(s.recu) != [b"\x1b[8;25;80t"]:
        raise Echec(f"status {statut}, size sequences {DEMANDE.findall(s.recu)}: the user's size must stay")


def cas_assez_grand(programme, lignes, colonnes):
    s = Session(programme, lignes, colonnes)
    s.menu(0)
    _, statut = s.termine()
    if statut != 1 or DEMANDE.search(s.recu):
        raise Echec(f"{colonnes}x{lignes}: status {statut}, size sequences {DEMANDE.findall(s.recu)}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    try:
        cas_grandit(programme, retrecit=False)
        cas_grandit(programme, retrecit=True)
        cas_autre_taille(programme)
        cas_assez_grand(programme, 25, 80)
        cas_assez_grand(programme, 30, 100)
    except Echec as e:
        print(f"FAILED agrandit_pty: {e}")
        sys.exit(1)
    print("ok agrandit_pty")


if __name__ == "__main__":
    main()
