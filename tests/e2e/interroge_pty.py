#!/usr/bin/env python3
"""terminal_io::interroge in a pseudo-terminal: the harness plays the
terminal, answering each question with keys typed before, around and
after the answer. The answers must come back whole, and every key, in
order, must reach the program, none made of an answer's bytes.

In the "morcele" case every answer comes byte by byte, the pieces further
apart than the Escape delay, as over a slow link; a lone Escape is typed
before one; the last answer comes after its question's time is up, and
is swallowed, not typed; one that comes during the next question is not
taken for that question's.

Usage: interroge_pty.py INTERROGE_ESSAI [morcele]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI  # noqa: E402

ECART = 0.04  # s between the pieces of an answer: past the 25 ms Escape delay


class Octets(bytes):
    """Bytes the terminal sends one at a time, ECART apart."""


# (question the program sends, what the terminal sends back), in turn:
# bytes sent at once, Octets one by one, a number a pause in seconds.
ECHANGES = [
    (b"\x1b[c", [b"ab", b"12\x1b[?62;4;22c34"]),
    (b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", [b"\x1b[A\x1b_Gi=31;OK\x1b\\\r"]),
    (b"\x1b]11;?\x1b\\", [b"\xc3\xa9\x1bP1$r0m\x1b\\\x1b]11;rgb:0000/0000/0000\x1b\\", b"z"]),
]
REPONSES = [
    r"\x1b[?62;4;22c",
    r"\x1b_Gi=31;OK\x1b\x5c",
    r"\x1bP1$r0m\x1b\x5c\x1b]11;rgb:0000/0000/0000\x1b\x5c",
]
# a b 1 2 3 4 Up Enter é z
TOUCHES = "1E61 3062 0231 0332 0433 0534 4800 1C0D 0082 2C7A"

ECHANGES_MORCELES = [
    (b"\x1b[c", [b"a\x1b", 0.1, Octets(b"\x1b[?62;4;22c"), b"b"]),
    (b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", [b"\x1b[A", Octets(b"\x1b_Gi=31;OK\x1b\\"), b"\r"]),
    (b"\x1bP+q636f6c6f7273\x1b\\\x1b[14t\x1b[c",
     [Octets(b"\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[4;325;480t\x1b[?63;1;4c"), b"1"]),
    # Its time is 100 ms: its answers come during the next question, before
    # that one's own, which alone is that question's.
    (b"\x1b[>c\x1b[c", []),
    (b"\x1b[c", [Octets(b"\x1b[>41;379;0c\x1b[?63;1;4c"), Octets(b"\x1b[?62;9c")]),
    # 100 ms too: this comes later, while the program reads keys.
    (b"\x1b[c", [0.3, Octets(b"\x1b[?62;9c"), b"\x1b", 0.1, b"z"]),
]
REPONSES_MORCELEES = [
    r"\x1b[?62;4;22c",
    r"\x1b_Gi=31;OK\x1b\x5c",
    r"\x1bP1+r636f6c6f7273=323536\x1b\x5c\x1b[4;325;480t\x1b[?63;1;4c",
    "",
    r"\x1b[?62;9c",
    "",
]
# a Escape b Up Enter 1 Escape z
TOUCHES_MORCELEES = "1E61 011B 3062 4800 1C0D 0231 011B 2C7A"


class Echec(Exception):
    pass


def envoie(fd, envoi):
    if isinstance(envoi, float):
        time.sleep(envoi)
    elif isinstance(envoi, Octets):
        for i in range(len(envoi)):
            os.write(fd, envoi[i:i + 1])
            time.sleep(ECART)
    else:
        os.write(fd, envoi)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["morcele"]):
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    echanges, reponses, touches = ECHANGES, REPONSES, TOUCHES
    if sys.argv[2:]:
        echanges, reponses, touches = ECHANGES_MORCELES, REPONSES_MORCELEES, TOUCHES_MORCELEES
    with tempfile.TemporaryDirectory() as dossier:
        rapport = os.path.join(dossier, "rapport")
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
            os.execv(programme, [programme, rapport] + sys.argv[2:])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        try:
            sortie = b""
            vu = 0
            for question, envois in echanges:
                fin = time.monotonic() + DELAI
                while sortie.find(question, vu) < 0:
                    if time.monotonic() > fin:
                        raise Echec(f"no question {question!r} in {sortie[-200:]!r}")
                    if select.select([fd], [], [], 0.1)[0]:
                        sortie += os.read(fd, 65536)
                vu = sortie.find(question, vu) + len(question)
                for envoi in envois:
                    envoie(fd, envoi)
            fin = time.monotonic() + DELAI
            while True:
                termine, statut = os.waitpid(pid, os.WNOHANG)
                if termine:
                    break
                if time.monotonic() > fin:
                    raise Echec("the program did not end")
                if select.select([fd], [], [], 0.05)[0]:
                    try:
                        os.read(fd, 65536)
                    except OSError:
                        pass
            pid = None
            if os.waitstatus_to_exitcode(statut) != 0:
                raise Echec(f"exit status {os.waitstatus_to_exitcode(statut)}")
            with open(rapport) as f:
                lignes = f.read().split("\n")
            n = len(reponses)
            if lignes[:n] != reponses:
                raise Echec(f"answers {lignes[:n]}, expected {reponses}")
            if lignes[n].strip() != touches:
                raise Echec(f"keys {lignes[n].strip()}, expected {touches}")
        except Echec as e:
            print(f"FAILED interroge: {e}")
            sys.exit(1)
        finally:
            if pid:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            os.close(fd)
    print("ok interroge")


if __name__ == "__main__":
    main()
