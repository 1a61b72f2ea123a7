#!/usr/bin/env python3
"""terminal_io::interroge in a pseudo-terminal: the harness plays the
terminal, answering each question with keys typed before, around and
after the answer. The answers must come back whole, and every key, in
order, must reach the program, none made of an answer's bytes.

Usage: interroge_pty.py INTERROGE_ESSAI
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

DELAI = 10.0  # s, deadline of every wait

# (question the program sends, bytes the terminal sends back), in turn.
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


class Echec(Exception):
    pass


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programme = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as dossier:
        rapport = os.path.join(dossier, "rapport")
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
            os.execv(programme, [programme, rapport])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        try:
            sortie = b""
            vu = 0
            for question, envois in ECHANGES:
                fin = time.monotonic() + DELAI
                while sortie.find(question, vu) < 0:
                    if time.monotonic() > fin:
                        raise Echec(f"no question {question!r} in {sortie[-200:]!r}")
                    if select.select([fd], [], [], 0.1)[0]:
                        sortie += os.read(fd, 65536)
                vu = sortie.find(question, vu) + len(question)
                for envoi in envois:
                    os.write(fd, envoi)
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
            if lignes[:3] != REPONSES:
                raise Echec(f"answers {lignes[:3]}, expected {REPONSES}")
            if lignes[3].strip() != TOUCHES:
                raise Echec(f"keys {lignes[3].strip()}, expected {TOUCHES}")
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
