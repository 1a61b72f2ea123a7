"""Waiting for a thing itself in the end-to-end tests: a condition polled
until it holds or a deadline passes; the failure says what was awaited
and what was last seen. The deadline leaves room for a loaded 2-core
machine running the sanitizer build: it is only ever reached on a fault.
"""
import fcntl
import os
import signal
import struct
import termios
import time

DELAI = 60.0  # s, deadline of every wait


class Echec(Exception):
    pass


def attend(lecture, condition, quoi, montre=repr, delai=None, pas=0.02):
    """Reads lecture() until condition(value) holds; returns that value.
    On the deadline, Echec with montre(last value)."""
    delai = DELAI if delai is None else delai
    fin = time.monotonic() + delai
    while True:
        valeur = lecture()
        if condition(valeur):
            return valeur
        if time.monotonic() > fin:
            raise Echec(f"waited {delai:g} s for {quoi}; seen: {montre(valeur)}")
        time.sleep(pas)


def etat(pid):
    """The process's state letter and start time, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            champs = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return champs[0], int(champs[19])


def vivant(pid, depart=None):
    """Whether pid still runs (not a zombie), and is the process that
    started at `depart` when that is given."""
    e = etat(pid)
    return e is not None and e[0] != "Z" and (depart is None or e[1] == depart)


def attend_fin_processus(pid, quoi, delai=None):
    depart = etat(pid)
    depart = depart[1] if depart else None
    attend(lambda: etat(pid), lambda e: e is None or e[0] == "Z" or e[1] != depart,
           f"{quoi} (pid {pid}) to end", montre=lambda e: f"still running, state {e[0] if e else '?'}", delai=delai)


def processus_de_session(sid):
    """(pid, start time) of every process of session sid."""
    trouves = []
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open(f"/proc/{nom}/stat") as f:
                champs = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(champs[3]) == sid and champs[0] != "Z":
            trouves.append((int(nom), int(champs[19])))
    return trouves


def octets_lus(pid):
    with open(f"/proc/{pid}/io") as f:
        return int(next(l for l in f if l.startswith("rchar:")).split()[1])


def en_attente_sur(tty):
    """Bytes typed on the terminal tty and not yet read by its program."""
    fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    finally:
        os.close(fd)


def processus_marques(nom, valeur):
    """Pids of the processes (zombies aside) whose environment holds
    nom=valeur: whatever a test started, however far it went, keeps it."""
    cle = f"{nom}={valeur}".encode()
    trouves = []
    for p in os.listdir("/proc"):
        if not p.isdigit() or int(p) == os.getpid():
            continue
        try:
            with open(f"/proc/{p}/environ", "rb") as f:
                if cle not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        if vivant(int(p)):
            trouves.append(int(p))
    return trouves


def termine_marques(nom, valeur, quoi):
    """Ends the processes marked nom=valeur: SIGTERM, then SIGKILL; waits
    until none is left."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in processus_marques(nom, valeur):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        try:
            attend(lambda: processus_marques(nom, valeur), lambda r: not r, quoi, delai=10 if sig == signal.SIGTERM
                   else None, montre=lambda r: f"pids {r}")
            return
        except Echec:
            if sig == signal.SIGKILL:
                raise
