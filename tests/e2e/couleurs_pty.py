#!/usr/bin/env python3
"""vorande02's question for the colours at its start (TERM=xterm, whose
entry gives 8), in a pseudo-terminal that plays the terminal. Keys typed
before the answer (F1, then 3) must reach the program in order, and no
byte of the answer may become a key: the dimension dialog shows the 3.

Needs python3-pyte. Usage: couleurs_pty.py VORANDE02 CASE
CASE: coupe (xterm's answer, 256 colours, cut in two at each byte in turn,
the pieces further apart than the Escape delay, one run for each cut:
SGR 38;5 then), xtversion (xterm's name alone, as Debian's xterm answers
with no resources, cut the same way: SGR 38;5 too), attributs (only the device attributes, as from a terminal
that ignores the first question), muet (nothing: the program starts once
the wait is over). In the last two, the entry's own colours.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

import pyte

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI  # noqa: E402

ECART = 0.06  # s between the pieces: past the 25 ms Escape delay
QUESTION = b"\x1bP+q636f6c6f7273\x1b\\\x1b[>q\x1b[c"
REPONSE = b"\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
ATTRIBUTS = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
# Debian's xterm with no resources: its name and version, no XTGETTCAP answer.
VERSION_XTERM = b"\x1bP>|XTerm(379)\x1b\\" + ATTRIBUTS
F1 = b"\x1bOP"


class Echec(Exception):
    pass


def montre(octets, texte):
    """The screen shows texte, then a blank: nothing typed after it."""
    ecran = pyte.Screen(80, 25)
    pyte.ByteStream(ecran).feed(octets)
    return any(texte + " " in ligne for ligne in ecran.display)


def session(programme, envois):
    """Runs the program, sends envois (bytes, or a pause in seconds) once
    it asked, and returns what it wrote until the dialog shows the 3."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execv(programme, [programme])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    recu = b""

    def lit(condition, quoi):
        nonlocal recu
        fin = time.monotonic() + DELAI
        while not condition(recu):
            reste = fin - time.monotonic()
            if reste <= 0:
                raise Echec(f"waited {DELAI} s for {quoi}; received {recu[-300:]!r}")
            if select.select([fd], [], [], reste)[0]:
                try:
                    recu += os.read(fd, 1 << 20)
                except OSError:
                    raise Echec(f"the program ended while waiting for {quoi}")

    try:
        lit(lambda o: QUESTION in o, "the question")
        for envoi in envois:
            if isinstance(envoi, float):
                time.sleep(envoi)
            else:
                os.write(fd, envoi)
        lit(lambda o: montre(o, "(MAX = 100):3"), "the dimension dialog with the 3 typed")
        return recu[recu.index(QUESTION) + len(QUESTION):]
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    cas = sys.argv[2] if len(sys.argv) == 3 else None
    if cas not in ("coupe", "xtversion", "attributs", "muet"):
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    try:
        if cas in ("coupe", "xtversion"):
            reponse = REPONSE if cas == "coupe" else VERSION_XTERM
            for n in range(1, len(reponse)):
                sortie = session(programme, [F1, b"3", reponse[:n], ECART, reponse[n:]])
                if b"\x1b[38;5;" not in sortie or b"48;5;" not in sortie:
                    raise Echec(f"answer cut at {n}: no SGR 38;5 / 48;5 colours")
        else:
            sortie = session(programme, [F1, b"3"] + ([ATTRIBUTS] if cas == "attributs" else []))
            if b"38;5;" in sortie or b"48;5;" in sortie:
                raise Echec("256 colours without the terminal saying so")
            if b"\x1b[44m" not in sortie and b"\x1b[3" not in sortie:
                raise Echec("no colour of the entry's setaf/setab")
    except Echec as e:
        print(f"FAILED couleurs {cas}: {e}")
        sys.exit(1)
    print(f"ok couleurs {cas}")


if __name__ == "__main__":
    main()
