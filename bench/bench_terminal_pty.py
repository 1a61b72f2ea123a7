#!/usr/bin/env python3
"""Terminal costs of vorande02, measured in an 80x25 pseudo-terminal.

Usage: bench_terminal_pty.py VORANDE02 [ECHO_PROGRAM]

Prints the time to the first complete frame, the bytes of a spinner step,
the bytes of a key (an ignored key in the menu; a typed character in the
echo program, which changes one cell and moves the visible cursor) and the
CPU the idle menu uses over 10 s. Output bursts are told apart by the
silence between them: the program writes once per wait, and its waits are
50 ms apart in the menu.
"""
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

SILENCE = 0.012  # s without output that ends a burst


def lance(programme):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
        os.execv(programme, [programme])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def rafale(fd, attente_max):
    """One burst of output: (bytes, time of its first byte, of its last)."""
    data = b""
    debut = fin = None
    limite = time.monotonic() + attente_max
    while True:
        reste = (fin + SILENCE if fin else limite) - time.monotonic()
        if reste <= 0:
            break
        r, _, _ = select.select([fd], [], [], reste)
        if not r:
            break
        try:
            morceau = os.read(fd, 65536)
        except OSError:
            break
        now = time.monotonic()
        if debut is None:
            debut = now
        fin = now
        data += morceau
    return data, debut, fin


def arrete(pid, fd):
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


def cpu_s(pid):
    """CPU time used: utime + stime of /proc/PID/stat (clock ticks), and the
    nanosecond figure of /proc/PID/schedstat where the kernel has it."""
    with open(f"/proc/{pid}/stat") as f:
        champs = f.read().rsplit(")", 1)[1].split()
    stat = (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return stat, int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return stat, None


def mesure_menu(programme):
    resultats = {}
    departs = []
    for _ in range(5):
        t0 = time.monotonic()
        pid, fd = lance(programme)
        cadre, _, fin = rafale(fd, 2.0)
        assert "SORTIR.".encode() in cadre, "first frame incomplete"
        departs.append((fin - t0) * 1000)
        resultats["first_frame_bytes"] = len(cadre)
        arrete(pid, fd)
    resultats["first_frame_ms"] = statistics.median(departs)

    pid, fd = lance(programme)
    rafale(fd, 2.0)
    pas = [len(rafale(fd, 0.5)[0]) for _ in range(40)]
    resultats["spinner_step_bytes_median"] = statistics.median(pas)
    resultats["spinner_step_bytes_max"] = max(pas)

    # F10 changes nothing in the menu: its burst is the spinner step after it.
    touches = []
    for _ in range(10):
        rafale(fd, 0.5)
        os.write(fd, b"\x1b[21~")
        touches.append(len(rafale(fd, 0.5)[0]))
    resultats["ignored_key_burst_bytes_max"] = max(touches)

    rafale(fd, 0.5)
    (s0, n0), t0 = cpu_s(pid), time.monotonic()
    fin = t0 + 10
    while time.monotonic() < fin:
        rafale(fd, 0.5)
    (s1, n1), t1 = cpu_s(pid), time.monotonic()
    resultats["idle_cpu_percent"] = 100.0 * (s1 - s0) / (t1 - t0)
    if n0 is not None:
        resultats["idle_cpu_percent_schedstat"] = 100.0 * (n1 - n0) / (t1 - t0)
    arrete(pid, fd)
    return resultats


def mesure_echo(programme):
    pid, fd = lance(programme)
    rafale(fd, 2.0)
    tailles = []
    for c in b"abcdefghij":
        os.write(fd, bytes([c]))
        tailles.append(len(rafale(fd, 0.5)[0]))
    arrete(pid, fd)
    return {"typed_char_bytes_median": statistics.median(tailles), "typed_char_bytes_max": max(tailles)}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    resultats = mesure_menu(sys.argv[1])
    if len(sys.argv) > 2:
        resultats.update(mesure_echo(sys.argv[2]))
    cibles = {
        "first_frame_ms": ("<", 20),
        "spinner_step_bytes_max": ("<=", 32),
        "ignored_key_burst_bytes_max": ("<=", 48),
        "typed_char_bytes_max": ("<=", 48),
        "idle_cpu_percent": ("<", 0.5),
        "idle_cpu_percent_schedstat": ("<", 0.5),
    }
    for nom, valeur in resultats.items():
        cible = cibles.get(nom)
        note = f"   (target {cible[0]} {cible[1]})" if cible else ""
        print(f"{nom:32} {valeur:10.3f}{note}" if isinstance(valeur, float) else f"{nom:32} {valeur:10}{note}")


if __name__ == "__main__":
    main()
