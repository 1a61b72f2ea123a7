#!/usr/bin/env python3
"""The distribution graph of vorande02 in an 80x25 pseudo-terminal that
answers as a terminal would: bytes sent and time taken for each
presentation, from F3 to the last byte of the picture, and to give the
text screen back. Exits 1 when a figure misses its target.

Usage: bench_courbe_pty.py VORANDE02

The table typed is the sample survey of the tests (3 x 2: 0 0 2 / 2 2 5). The pseudo-
terminal says its text area is 480 x 325 pixels (xterm's at 80 x 25 with
its 6 x 13 font), then 1920 x 1080, and answers the device-attributes
question as a terminal with sixel, with the kitty protocol, or with neither
(braille). The time from F3 includes the questions' round trip, which a
pseudo-terminal answering at once makes as short as it can be.
"""
import os
import select
import shutil
import sys
import tempfile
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


# Targets, ms from the terminal's answer to the last byte of the picture,
# by area: about 1.5 times the figures of the development machine. From
# F3, the menu's step (it reads keys every 50 ms) comes on top: 50 ms more.
CIBLES_MS = {
    (480, 325): {"braille": 3, "sixel": 4, "kitty": 5},
    (1920, 1080): {"braille": 3, "sixel": 15, "kitty": 40},
}
PAS_MENU_MS = 50


def lance(programme, zone):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        # Ended by SIGTERM, it saves an emergency copy of the table where it runs.
        os.chdir(DOSSIER)
        os.execv(programme, [programme])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, *zone))
    return pid, fd


def image_complete(data, nom):
    """Once the question is answered, a silence ends the burst only after the
    end of the pixel picture awaited (a large one takes a while to make)."""
    apres = data[data.find(b"\x1b[c"):]
    if nom == "kitty":
        return b"m=0;" in apres and apres.endswith(b"\x1b\\")
    if nom == "sixel":  # in tiles past 1000 x 1000: the last ends the picture
        return b"\x1bP" in apres and apres.endswith(b"\x1b\\")
    return True


def rafale(fd, reponse=None, attente_max=2.0, nom=None):
    """Output until a silence; answers the device-attributes question. The
    burst's start is the question's arrival when there is one."""
    data = b""
    debut = time.monotonic()
    fin = None
    limite = debut + attente_max
    while True:
        attend_image = reponse and b"\x1b[c" in data and not image_complete(data, nom)
        reste = (fin + SILENCE if fin and not attend_image else limite) - time.monotonic()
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


def mesure(programme, nom, zone):
    pid, fd = lance(programme, zone)
    try:
        rafale(fd, attente_max=3.0)
        touches(fd, b"\x1bOP", b"3", b"\r", b"2", b"\r")
        touches(fd, b"\r", b"\r", b"2", b"\r", b"2", b"\r", b"2", b"\r", b"5", b"\r")
        rafale(fd, attente_max=0.3)
        f3 = time.monotonic()
        os.write(fd, b"\x1bOR")
        data, debut, fin = rafale(fd, REPONSES[nom], nom=nom)
        question = data.find(b"\x1b[c")
        image = data[question + 3:] if question >= 0 else data
        os.write(fd, b"x")
        retour, debut_r, fin_r = rafale(fd)
        return len(image), (fin - f3) * 1000, (fin - debut) * 1000, len(retour)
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


DOSSIER = tempfile.mkdtemp(prefix="vorande-courbe-")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    print(f"{'presentation':<12} {'area':>10} {'bytes of the picture':>21} {'F3 to last byte (ms)':>21} "
          f"{'answer to last byte (ms)':>25} {'bytes back to text':>19}")
    manquees = 0
    for zone, cibles in CIBLES_MS.items():
        for nom in ("braille", "sixel", "kitty"):
            # The best of three: a shared machine's load only ever adds.
            mesures = [mesure(programme, nom, zone) for _ in range(3)]
            octets, depuis_f3, depuis_reponse, retour = min(mesures, key=lambda m: m[2])
            cible = cibles[nom]
            ok = depuis_reponse <= cible and depuis_f3 <= cible + PAS_MENU_MS and octets > 0
            manquees += not ok
            print(f"{nom:<12} {zone[0]:>5}x{zone[1]:<4} {octets:>21} {depuis_f3:>9.1f} (<= {cible + PAS_MENU_MS:>3}) "
                  f"{depuis_reponse:>14.1f} (<= {cible:>3}) {retour:>19}{'' if ok else '  MISSED'}")
    sys.exit(1 if manquees else 0)


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(DOSSIER, ignore_errors=True)
