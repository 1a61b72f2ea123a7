#!/usr/bin/python3
"""Terminal costs of vorande02, measured in an 80x25 pseudo-terminal.

Usage: bench_terminal_pty.py VORANDE02 TRAMES_ESSAI BOUCLE_NUE

vorande02's output is replayed through a terminal emulator (pyte, doing
only what the terminfo entry says: tests/e2e/ecran_pyte.py), and a figure
counts only for a frame that comes out exact: the emulated screen must
match the console that tests/trames_essai (the same menu, writing its
console to a file at each wait) has at the same step of the same keys.

On TERM=xterm, whose entry gives 8 colours, the program first asks the
terminal how many it has: the question's bytes and its round trip (from
the question read to the first byte of the first frame, the harness
answering at once, as xterm or with the device attributes alone) are
figures of their own, and the first frame at 256 colours is set beside
the reference's with SGR 38;5 and 48;5.

Figures: bytes of the first frame and of the redraws from the menu to the
dimension dialog and from it to the data-entry screen, on xterm-256color,
tmux-256color and linux, beside the limit of bench/reference_terminfo.py
for the same screens; bytes per typed digit, per Enter in the cell walk,
per spinner step and for a key the menu ignores; CPU per spinner step
beside a bare poll-and-write loop (bench/boucle_nue.cpp), wake-ups per
second, and key latency in the menu and in the data entry of the largest
table while its recovery copy is written (key written to the first byte of
the answer). Exits 1 when a figure misses its target.

Needs /usr/bin/python3 with python3-pyte.
"""
import os
import select
import signal
import statistics
import sys
import time

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(ICI, "..", "tests", "e2e"))
sys.path.insert(0, ICI)
import trames_pty  # noqa: E402
import ecran_pyte  # noqa: E402
from reference_terminfo import Reference  # noqa: E402
from wcwidth import wcwidth  # noqa: E402

SILENCE = 0.012  # s without output that ends a burst
TERMS = ["xterm-256color", "tmux-256color", "linux"]
SPINNER = (39, 16)  # the spinner's cell, 0-based
F1, F10, ESC = b"\x1bOP", b"\x1b[21~", b"\x1b"
SAISIE = [F1, b"10\r", b"10\r"]  # a 10 x 10 table: its data-entry screen
MARCHE = [b"2", b"\r"] * 6  # digits typed, and Enter to the next cell


def rafale(s, attente_max):
    """One burst of output, fed to the emulator: (bytes, first byte's time)."""
    data, debut, fin = b"", None, None
    limite = time.monotonic() + attente_max
    while True:
        reste = (fin + SILENCE if fin else limite) - time.monotonic()
        if reste <= 0:
            break
        r, _, _ = select.select([s.fd], [], [], reste)
        if not r:
            break
        try:
            morceau = os.read(s.fd, 65536)
        except OSError:
            break
        fin = time.monotonic()
        debut = debut or fin
        data += morceau
    s.sortie += data
    s.flux.feed(data)
    return data, debut


def ecran(dump):
    """The console of a dump as the reference encoder takes it."""
    cellules = ecran_pyte.lit_dump(dump)[0]
    return [(g if wcwidth(g) == 1 else "?", a) for g, a in cellules]


def exact(s, dump, spinner=False):
    """Differences of the emulated screen from the console (the spinner's
    cell may show any of its phases in the menu)."""
    fautes = ecran_pyte.differences(s.ecran, dump, s.cap, limite=4)
    if spinner:
        x, y = SPINNER
        fautes = [f for f in fautes if not f.startswith(f"cell ({x},{y}):")
                  or s.ecran.buffer[y][x].data not in "/─\\│"]
    return fautes


def consoles(trames, term):
    """The consoles of trames_essai at each step of the keys: the menu, the
    data-entry screen's steps, the menu again."""
    s = trames_pty.Session(trames, term)
    try:
        etapes = {"menu": s.verifie(trames_pty.contient("SORTIR."), "the menu")}
        s.touches(F1)
        etapes["dialogue"] = s.verifie(trames_pty.contient("Nombre de colonnes (MAX = 100):"), "the dialog")
        s.touches(SAISIE[1])
        etapes["lignes"] = s.verifie(trames_pty.contient("(MAX = 100):10 "), "the columns taken")
        s.touches(SAISIE[2])
        etapes["saisie"] = s.verifie(trames_pty.texte_a(35, 8, "COLONNE"), "the data-entry screen")
        etapes["marche"] = []
        for k in MARCHE:
            avant = s.console()
            s.touches(k)
            etapes["marche"].append(s.verifie(lambda d, a=avant: d != a, f"the step after {k!r}"))
        return etapes
    finally:
        s.ferme()


def limite(term, avant, apres):
    """Bytes of the reference stream, checked through the emulator."""
    ref = Reference(term)
    ecran_ref, flux, cap = ecran_pyte.emulateur(term)
    if avant is not None:
        flux.feed(ref.trame(None, ecran(avant)))
    octets = ref.trame(ecran(avant) if avant is not None else None, ecran(apres))
    flux.feed(octets)
    fautes = ecran_pyte.differences(ecran_ref, apres, cap)
    fautes = [f for f in fautes if not f.startswith("cursor")]  # the encoder leaves it where it ends
    if fautes:
        raise SystemExit(f"reference encoder inexact on {term}: {fautes}")
    return len(octets)


def attend_ecran(s, condition, attente=3.0):
    """Bursts until the emulated screen holds condition: (that burst, its first byte's time)."""
    fin = time.monotonic() + attente
    while time.monotonic() < fin:
        data, debut = rafale(s, 0.2)
        if data and condition(s):
            return data, debut
    raise SystemExit("the screen never came")


def montre(texte, x0=None, y0=None):
    """The emulated screen shows texte (at column x0, line y0, 1-based, if given)."""
    def ligne(s, y):
        return "".join(s.ecran.buffer[y][x].data for x in range(80))
    if x0 is not None:
        return lambda s: ligne(s, y0 - 1)[x0 - 1:x0 - 1 + len(texte)] == texte
    return lambda s: any(texte in ligne(s, y) for y in range(25))


def mesure_trames(vorande, term, cons, r):
    s = trames_pty.Session(vorande, term)
    try:
        premier, _ = rafale(s, 2.0)
        f = exact(s, cons["menu"], spinner=True)
        if f:
            raise SystemExit(f"{term}: first frame inexact: {f}")
        r[f"first frame, {term}"] = (len(premier), limite(term, None, cons["menu"]))
        s.touches(F1)
        data, _ = attend_ecran(s, montre("Nombre de colonnes (MAX = 100):"))
        rafale(s, 0.1)
        f = exact(s, cons["dialogue"])
        if f:
            raise SystemExit(f"{term}: dialog inexact: {f}")
        r[f"menu to dimension dialog, {term}"] = (len(data), limite(term, cons["menu"], cons["dialogue"]))
        s.touches(SAISIE[1])
        attend_ecran(s, montre("(MAX = 100):10 "))
        rafale(s, 0.1)
        s.touches(SAISIE[2])
        data, _ = attend_ecran(s, montre("COLONNE", 35, 8))
        rafale(s, 0.1)
        f = exact(s, cons["saisie"])
        if f:
            raise SystemExit(f"{term}: data-entry screen inexact: {f}")
        r[f"dialog to data-entry screen, {term}"] = (len(data), limite(term, cons["lignes"], cons["saisie"]))
        tailles = {b"2": [], b"\r": []}
        for k, attendu in zip(MARCHE, cons["marche"]):
            s.touches(k)
            data, _ = rafale(s, 0.5)
            f = exact(s, attendu)
            if f:
                raise SystemExit(f"{term}: data entry after {k!r} inexact: {f}")
            tailles[k].append(len(data))
        r[f"typed digit, {term}"] = (max(tailles[b"2"]), None)
        r[f"Enter in the cell walk, {term}"] = (max(tailles[b"\r"]), None)
        s.touches(ESC)
        attend_ecran(s, montre("SORTIR."))
        rafale(s, 0.1)
        pas = []
        for _ in range(40):
            data, _ = rafale(s, 0.5)
            if exact(s, cons["menu"], spinner=True):
                raise SystemExit(f"{term}: spinner step inexact")
            pas.append(len(data))
        r[f"spinner step, {term}"] = (max(pas), None)
        ignores = []
        for _ in range(10):
            rafale(s, 0.5)
            s.touches(F10)
            data, _ = rafale(s, 0.5)
            if exact(s, cons["menu"], spinner=True):
                raise SystemExit(f"{term}: menu after an ignored key inexact")
            ignores.append(len(data) - min(pas))  # beyond the spinner step that comes anyway
        r[f"ignored key (beyond the spinner step), {term}"] = (max(ignores), None)
    finally:
        s.ferme()


QUESTION_COULEURS = b"\x1bP+q636f6c6f7273\x1b\\\x1b[>q\x1b[c"
# Its bytes: XTGETTCAP for colors (18), XTVERSION (4), the device attributes (3).
OCTETS_QUESTION_COULEURS = 25
REPONSES_COULEURS = {
    "xterm": b"\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    "xterm by its name alone": b"\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    "device attributes only": b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
}


def limite_256(apres):
    """The reference's first frame on TERM=xterm once the terminal said
    256 colours: the entry's strings, its colours as SGR 38;5 and 48;5."""
    ref = Reference("xterm")
    ref.couleurs = 256
    ref.s["setaf"], ref.s["setab"] = b"\x1b[38;5;%p1%dm", b"\x1b[48;5;%p1%dm"
    ecran_ref, flux, cap = ecran_pyte.emulateur("xterm")
    cap["colors"] = 256
    octets = ref.trame(None, ecran(apres))
    flux.feed(octets)
    fautes = [f for f in ecran_pyte.differences(ecran_ref, apres, cap) if not f.startswith("cursor")]
    if fautes:
        raise SystemExit(f"reference encoder inexact on xterm at 256 colours: {fautes}")
    return len(octets)


def question_couleurs(vorande, cons, r):
    """TERM=xterm (8 colours in its entry): the question asked at the start,
    answered at once as xterm does, or with the device attributes alone.
    Its bytes are the question's; its round trip runs from the question
    read to the first byte of the first frame, the answer written at once
    in between; the first frame is counted apart from both."""
    for quoi, reponse in REPONSES_COULEURS.items():
        s = trames_pty.Session(vorande, "xterm")
        try:
            avant = b""
            fin = time.monotonic() + 2.0
            while QUESTION_COULEURS not in avant:
                if time.monotonic() > fin or not select.select([s.fd], [], [], fin - time.monotonic())[0]:
                    raise SystemExit(f"no colours question on xterm; received {avant[-200:]!r}")
                avant += os.read(s.fd, 65536)
            t0 = time.monotonic()
            os.write(s.fd, reponse)
            s.flux.feed(avant)
            s.sortie += avant
            premier, debut = rafale(s, 2.0)
            if quoi.startswith("xterm"):
                s.cap["colors"] = 256
            f = exact(s, cons["menu"], spinner=True)
            if f:
                raise SystemExit(f"xterm, {quoi}: first frame inexact: {f}")
            if quoi == "xterm":
                r["colours question, xterm (bytes)"] = (len(QUESTION_COULEURS), None)
                r["first frame, xterm answering 256 colours"] = (len(premier), limite_256(cons["menu"]))
            r[f"colours question round trip, {quoi} (ms)"] = (round((debut - t0) * 1000, 1), None)
        finally:
            s.ferme()


def latence(vorande, r):
    s = trames_pty.Session(vorande, "xterm-256color")
    try:
        attend_ecran(s, montre("SORTIR."))
        mesures = []
        for _ in range(20):
            rafale(s, 0.1)
            time.sleep(0.013 * (len(mesures) % 4))  # at different points of the spinner's step
            t0 = time.monotonic()
            s.touches(F1)
            _, debut = attend_ecran(s, montre("Nombre de colonnes (MAX = 100):"))
            mesures.append((debut - t0) * 1000)
            s.touches(ESC)
            attend_ecran(s, montre("SORTIR."))
        r["F1 latency in the menu, ms (min / median / max)"] = (
            f"{min(mesures):.1f} / {statistics.median(mesures):.1f} / {max(mesures):.1f}", None)
        r["_latence_max"] = (max(mesures), None)
    finally:
        s.ferme()


def latence_saisie(vorande, r):
    """Key latency in the data entry of the largest table while its
    recovery copy is written: digits and Enter without a pause (the copy at
    most 5 s after a change), and after a quiet second (the copy written as
    the key comes)."""
    s = trames_pty.Session(vorande, "xterm-256color")
    try:
        attend_ecran(s, montre("SORTIR."))
        s.touches(F1)
        attend_ecran(s, montre("Nombre de colonnes (MAX = 100):"))
        for k in (b"100\r", b"200\r"):
            s.touches(k)
            rafale(s, 0.5)
        mesures = []
        for i in range(120):
            if i % 30 == 29:
                time.sleep(1.0 + 0.01 * (i // 30))  # around the quiet second's write
            t0 = time.monotonic()
            s.touches(b"2" if i % 2 == 0 else b"\r")
            data, debut = rafale(s, 1.0)
            if not data:
                raise SystemExit("no answer to a key in the data entry")
            mesures.append((debut - t0) * 1000)
            time.sleep(0.08)
        copies = [n for n in os.listdir(s.dossier) if n.startswith("recup")]
        if not copies:
            raise SystemExit("no recovery copy was written during the data entry")
        r["key latency in the data entry, recovery copy on, ms (min / median / max)"] = (
            f"{min(mesures):.1f} / {statistics.median(mesures):.1f} / {max(mesures):.1f}", None)
        r["_latence_saisie_max"] = (max(mesures), None)
    finally:
        s.ferme()


def charge(pid):
    """(ns of CPU, times it went to sleep) of the process so far."""
    with open(f"/proc/{pid}/schedstat") as f:
        ns = int(f.read().split()[0])
    cs = 0
    with open(f"/proc/{pid}/status") as f:
        for ligne in f:
            if ligne.startswith("voluntary_ctxt_switches"):  # sleeps; preemptions are the machine's load
                cs += int(ligne.split()[1])
    return ns, cs


def repos(programme, duree):
    """CPU per step (µs) and wake-ups per second of a program left idle; its
    output is only drained, so that the emulator's own work stays out."""
    s = trames_pty.Session(programme, "xterm-256color")
    try:
        rafale(s, 1.0)
        time.sleep(0.5)
        while select.select([s.fd], [], [], 0)[0]:
            os.read(s.fd, 65536)
        (ns0, cs0), t0, octets = charge(s.pid), time.monotonic(), 0
        while time.monotonic() < t0 + duree:
            if select.select([s.fd], [], [], 0.5)[0]:
                octets += len(os.read(s.fd, 65536))
        (ns1, cs1), t1 = charge(s.pid), time.monotonic()
        pas = (t1 - t0) / 0.050
        return (ns1 - ns0) / 1000 / pas, (cs1 - cs0) / (t1 - t0)
    finally:
        s.ferme()


def repos_compare(vorande, nue, tours=12, duree=2.0):
    """CPU per step and wake-ups of each, over runs taken in turn so that the
    machine's load weighs on both alike: the medians, and the median of the
    CPU ratios of runs side by side."""
    a, b = [], []
    for _ in range(tours):
        a.append(repos(vorande, duree))
        b.append(repos(nue, duree))
    med = lambda l, i: statistics.median(x[i] for x in l)  # noqa: E731
    rapport = statistics.median(x[0] / y[0] for x, y in zip(a, b))
    return (med(a, 0), med(a, 1)), (med(b, 0), med(b, 1)), rapport


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    vorande, trames, nue = sys.argv[1:4]
    r = {}
    for term in TERMS:
        cons = consoles(trames, term)
        mesure_trames(vorande, term, cons, r)
        if term == "xterm-256color":
            question_couleurs(vorande, cons, r)
    latence(vorande, r)
    latence_saisie(vorande, r)
    (cpu, reveils), (cpu_nue, reveils_nue), rapport = repos_compare(vorande, nue)
    r["CPU per spinner step, µs (bare loop)"] = (round(cpu, 1), round(cpu_nue, 1))
    r["CPU per spinner step / bare loop's"] = (round(rapport, 2), None)
    r["wake-ups per second (bare loop)"] = (round(reveils, 1), round(reveils_nue, 1))

    # Targets: frames within 15 % of the reference; keys at their few bytes.
    echecs = []
    print(f"{'figure':58} {'measured':>20} {'target':>14}")
    for nom, (valeur, ref) in r.items():
        if nom.startswith("_"):
            continue
        if nom.startswith(("first frame", "menu to", "dialog to")):
            cible = int(ref * 1.15)
            texte_cible, ok = f"<= {cible} ({ref})", valeur <= cible
        elif nom.startswith("colours question, "):
            texte_cible, ok = f"<= {OCTETS_QUESTION_COULEURS}", valeur <= OCTETS_QUESTION_COULEURS
        elif nom.startswith("colours question round trip"):
            # The answer read, the palette taken, the first frame written.
            texte_cible, ok = "<= 10", valeur <= 10
        elif nom.startswith("typed digit"):
            # The digit, and its colours when the frame before left others on.
            cible = 11 if "linux" in nom else 20
            texte_cible, ok = f"<= {cible}", valeur <= cible
        elif nom.startswith("Enter"):
            # The digit in the walk, the cell's count, the field wiped, the cursor back.
            cible = 32 if "linux" in nom else 37
            texte_cible, ok = f"<= {cible}", valeur <= cible
        elif nom.startswith("spinner step"):
            texte_cible, ok = "<= 4", valeur <= 4
        elif nom.startswith("ignored key"):
            texte_cible, ok = "0", valeur <= 0
        elif nom.startswith("F1 latency"):
            texte_cible, ok = "max <= 60", r["_latence_max"][0] <= 60
        elif nom.startswith("key latency in the data entry"):
            texte_cible, ok = "max <= 60", r["_latence_saisie_max"][0] <= 60
        elif nom.startswith("CPU per spinner step /"):
            texte_cible, ok = "<= 1.2", valeur <= 1.2
        elif nom.startswith("CPU"):
            texte_cible, ok = "", True
            valeur = f"{valeur} ({ref})"
        elif nom.startswith("wake-ups"):
            texte_cible, ok = f"<= {ref + 0.5:.1f}", valeur <= ref + 0.5  # one per spinner step
            valeur = f"{valeur} ({ref})"
        else:
            texte_cible, ok = "", True
        print(f"{nom:58} {str(valeur):>20} {texte_cible:>14}{'' if ok else '   MISSED'}")
        if not ok:
            echecs.append(nom)
    if echecs:
        sys.exit(f"targets missed: {', '.join(echecs)}")


if __name__ == "__main__":
    main()
