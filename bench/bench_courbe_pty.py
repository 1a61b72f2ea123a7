#!/usr/bin/env python3
"""The distribution graph of vorande02 in an 80x25 pseudo-terminal that
answers as a terminal would: bytes sent and time taken for each
presentation, from F3 to the end of the picture, and to give the text
screen back.

Usage: bench_courbe_pty.py VORANDE02

The table typed is the sample survey of the tests (3 x 2: 0 0 2 / 2 2 5). The pseudo-
terminal says its text area is 480 x 325 pixels (xterm's at 80 x 25) and
answers the device-attributes question as a terminal with sixel, with the
kitty protocol, or with neither (braille).
"""
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fcntl  # noqa: E402
import pty  # noqa: E402
import signal  # noqa: E402
import struct  # noqa: E402
import termios  # noqa: E402

SILENCE = 0.03  # s without output that ends a burst
REPONSES = {
    "braille": b"\x1b[?62;22c",
    "sixel": b"\x1b[?63;4;22c",
    "kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c",
}


def lance(programme):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execv(programme, [programme])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 480, 325))
    return pid, fd


def rafale(fd, reponse=None, attente_max=2.0):
    """Output until a silence; answers the device-attributes question. The
    burst's start is the question's arrival when there is one."""
    data = b""
    debut = time.monotonic()
    fin = None
    limite = debut + attente_max
    while True:
        reste = (fin + SILENCE if fin else limite) - time.monotonic()
        if reste <= 0:
            break
        r, _, _ = select.select([fd], [], [], reste)
        if not r:
            break
        morceau = os.read(fd, 1 << 20)
        fin = time.monotonic()
        data += morceau
        if reponse and b"\x1b[c" in morceau:
            debut = fin
            os.write(fd, reponse)
    return data, debut, fin or debut


def touches(fd, *octets):
    for o in octets:
        os.write(fd, o)
        rafale(fd)


def mesure(programme, nom):
    pid, fd = lance(programme)
    try:
        rafale(fd, attente_max=3.0)
        touches(fd, b"\x1bOP", b"3", b"\r", b"2", b"\r")
        touches(fd, b"\r", b"\r", b"2", b"\r", b"2", b"\r", b"2", b"\r", b"5", b"\r")
        rafale(fd, attente_max=0.3)
        os.write(fd, b"\x1bOR")
        data, debut, fin = rafale(fd, REPONSES[nom])
        question = data.find(b"\x1b[c")
        image = data[question + 3:] if question >= 0 else data
        os.write(fd, b"x")
        retour, debut_r, fin_r = rafale(fd)
        return len(image), (fin - debut) * 1000, len(retour)
    finally:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            while os.read(fd, 65536):
                pass
        except OSError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    print(f"{'presentation':<12} {'bytes of the picture':>22} {'answer to picture (ms)':>24} {'bytes back to text':>20}")
    for nom in ("braille", "sixel", "kitty"):
        octets, ms, retour = mesure(programme, nom)
        print(f"{nom:<12} {octets:>22} {ms:>24.1f} {retour:>20}")


if __name__ == "__main__":
    main()
