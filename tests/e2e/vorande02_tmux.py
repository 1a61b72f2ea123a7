#!/usr/bin/env python3
"""vorande02 on a real terminal: a private tmux server runs it in a pane.

Usage: vorande02_tmux.py VORANDE02 CASE
CASE: ecran_80x25, ecran_100x30, redimensionnement, sigterm, signaux_fatals,
sans_terminal, terminaux, suspension, rafale, touches_sous_l_avis,
signaux_terminaux, signaux_ignores, taille_absurde, taille_inconnue.

Every wait polls the pane until a condition holds or a deadline passes;
the spinner (one step every 50 ms) tells when the program has read keys,
and where the screen cannot tell, the bytes it has read (/proc/PID/io).
Each case runs its own tmux server and removes it, socket included.
"""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import DELAI, Echec, attend  # noqa: E402
from session_tmux import MODES, Pane, attend_lecture, octets_lus, sockets_restants  # noqa: E402,F401

# Screen texts of the main menu: (column, line, text), 1-based, 80x25 screen.
TEXTES_MENU = [
    (22, 10, "VORANDE TALVEN - Version 0.20"),
    (7, 24, "SAISIE."),
    (15, 24, " TRIER "),
    (23, 24, " GRAPH "),
    (31, 24, "ATTRIB."),
    (63, 24, "FICHIER"),
    (71, 24, "SORTIR."),
    (8, 22, "│F.1│"),
    (72, 22, "S-F10"),
]
SPINNER = (40, 17)
PHASES = "/─\\│"


def origine(pane):
    """Terminal position of the screen's top-left cell (0-based): centred."""
    if pane.coin is not None:
        return pane.coin
    return (pane.largeur - 80) // 2, (pane.hauteur - 25) // 2


def cellule(pane, lignes, x, y, n=1):
    ox, oy = origine(pane)
    return lignes[oy + y - 1][ox + x - 1: ox + x - 1 + n]


def menu_affiche(pane):
    return lambda lignes: all(cellule(pane, lignes, x, y, len(t)) == t for x, y, t in TEXTES_MENU)


def sans_spinner(pane, lignes):
    ox, oy = origine(pane)
    x, y = ox + SPINNER[0] - 1, oy + SPINNER[1] - 1
    copie = list(lignes)
    copie[y] = copie[y][:x] + "?" + copie[y][x + 1:]
    return copie


def attend_pas_du_spinner(pane, nombre):
    """Waits until the spinner has turned `nombre` times more."""
    vu = cellule(pane, pane.lignes(), *SPINNER)
    for i in range(nombre):
        lignes = pane.attend(lambda l: cellule(pane, l, *SPINNER) != vu, f"spinner step {i + 1}")
        vu = cellule(pane, lignes, *SPINNER)
        if vu not in PHASES:
            raise Echec(f"spinner shows {vu!r}")
    return lignes


def verifie_modes(lignes, prefixe="MODES="):
    modes = next(s for s in lignes if s.startswith(prefixe)).split("=", 1)[1].split()
    if sorted(modes) != ["echo", "icanon"]:
        raise Echec(f"terminal left in modes {modes}")


def verifie_fin(pane, statut, ecran_alterne=True):
    lignes = pane.attend(lambda l: any(s.startswith("MODES=") for s in l), "the program to end")
    texte = "\n".join(lignes)
    if f"STATUS={statut}" not in texte:
        raise Echec(f"expected STATUS={statut}:\n{texte}")
    verifie_modes(lignes)
    if not ecran_alterne:  # the last screen stays
        return
    if "VORANDE" in texte:
        raise Echec("the alternate screen was not left:\n" + texte)
    if pane.info("#{alternate_on} #{cursor_flag}") != "0 1":
        raise Echec("alternate screen still on or cursor hidden: " + pane.info("#{alternate_on} #{cursor_flag}"))


def cas_ecran(programme, largeur, hauteur):
    pane = Pane(programme, largeur, hauteur, f"ecran{largeur}")
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        attend_pas_du_spinner(pane, 2)
        couleurs = "\n".join(pane.lignes(couleurs=True))
        for sgr in ("38;5;231", "48;5;19"):  # white on blue: xterm-256 indices
            if sgr not in couleurs:
                raise Echec(f"no SGR {sgr} in the coloured capture")
        if (largeur, hauteur) != (80, 25):
            ox, oy = origine(pane)
            if any(l.strip() for l in avant[:oy]) or any(l[:ox].strip() for l in avant):
                raise Echec("the border around the screen is not blank")
        # Keys the menu ignores change nothing but the spinner.
        pane.tmux("send-keys", "S-F1", "F10", "C-F1", "M-F1")
        apres = attend_pas_du_spinner(pane, 3)
        if sans_spinner(pane, apres) != sans_spinner(pane, avant):
            raise Echec("an ignored key changed the screen:\n" + "\n".join(apres))
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_redimensionnement(programme):
    pane = Pane(programme, 100, 30, "redim")
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        pane.resize(70, 20)
        pane.attend(lambda l: any("Agrandissez le terminal" in s for s in l), "the size notice")
        pane.attend(lambda l: any("70×20" in s for s in l), "the current size in the notice")
        pane.resize(100, 30)
        apres = pane.attend(menu_affiche(pane), "the menu back")
        if sans_spinner(pane, apres) != sans_spinner(pane, avant):
            raise Echec("the screen came back changed:\n" + "\n".join(apres))
        attend_pas_du_spinner(pane, 2)
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_signal(programme, sig):
    pane = Pane(programme, 80, 25, f"signal{sig}")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        os.kill(pane.programme(), sig)
        try:
            verifie_fin(pane, 128 + sig)  # killed by the signal, after giving the terminal back
        except Echec as e:
            raise Echec(f"signal {sig}: {e}")
    finally:
        pane.ferme()


# Every signal whose default action ends a process, but SIGKILL and SIGSTOP.
SIGNAUX_TERMINAUX = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
                     signal.SIGXCPU, signal.SIGSYS, signal.SIGTRAP, signal.SIGIO, signal.SIGQUIT, signal.SIGBUS,
                     signal.SIGFPE, signal.SIGILL, getattr(signal, "SIGPWR", 30), getattr(signal, "SIGSTKFLT", 16),
                     signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]


def cas_signaux_ignores(programme):
    """SIGPIPE and SIGXFSZ are ignored (a write then fails and says so);
    a signal ignored by whoever started the program stays ignored."""
    script = (f"trap '' USR1; ulimit -c 0; TERM=xterm-256color '{programme}'; echo \"STATUS=$?\"; {MODES}; "
              "exec sleep 600")
    pane = Pane(programme, 80, 25, "ignores", script=script)
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        pid = pane.programme()
        for sig in (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGUSR1):
            os.kill(pid, sig)
            apres = attend_pas_du_spinner(pane, 2)
            if sans_spinner(pane, apres) != sans_spinner(pane, avant):
                raise Echec(f"signal {sig} changed the screen:\n" + "\n".join(apres))
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def ouvre_saisie(pane, colonnes, lignes):
    pane.attend(menu_affiche(pane), "the main menu")
    pane.tmux("send-keys", "F1")
    pane.attend(texte_a(pane, 25, 15, "Nombre de colonnes (MAX = 100):"), "the dimension dialog")
    pane.tmux("send-keys", str(colonnes), "Enter", str(lignes), "Enter")
    pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen")


def en_cellule(pane, numero, valeur):
    """The editor on cell numero (0-based, row after row of 100), showing valeur."""
    ligne, colonne = numero // 100 + 1, numero % 100 + 1
    return lambda l: (cellule(pane, l, 20, 16, 3) == f"{ligne:<3}" and cellule(pane, l, 38, 10, 3) == f"{colonne:<3}"
                      and cellule(pane, l, 37, 16, 6) == f"{valeur:<6}")


def cas_rafale(programme):
    """Thousands of counts pasted into a 100 x 200 table: every key is
    taken, so every count lands in its own cell."""
    pane = Pane(programme, 80, 25, "rafale")
    try:
        ouvre_saisie(pane, 100, 200)
        nombre = 3000
        comptes = ["7" if i % 2 == 0 else "12" for i in range(nombre)]
        # Every third count with a Down key, which the editor ignores: a
        # sequence cut between two reads stays one key, never an Escape.
        pane.colle("".join(c + ("\x1b[B" if i % 3 == 0 else "") + "\r" for i, c in enumerate(comptes)))
        # Every Enter came: the editor is on the cell after the last count,
        # and no stray digit waits in its field.
        pane.attend(en_cellule(pane, nombre, ""), f"the editor on cell {nombre + 1}, empty")
        # Walked again, the cells show what was pasted.
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the menu")
        pane.tmux("send-keys", "F1")
        vu = 0
        pane.attend(en_cellule(pane, vu, comptes[vu]), "the first cell")
        for numero in (1, 2, 63, 64, 65, 66, 255, 256, 257, 1000, 1001, 2047, 2048, 2998, 2999):
            pane.colle("\r" * (numero - vu))
            vu = numero
            pane.attend(en_cellule(pane, numero, comptes[numero]), f"cell {numero + 1} holding {comptes[numero]}")
        pane.tmux("send-keys", "Enter")
        pane.attend(en_cellule(pane, nombre, ""), "the cell past the counts, empty")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the menu")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_touches_sous_l_avis(programme):
    """Keys typed while the terminal is too small are dropped: the user
    cannot see where they would land. (Shift-F10 and Ctrl-C, which end the
    program there, are secours_tmux.py's.)"""
    pane = Pane(programme, 100, 30, "avis")
    try:
        ouvre_saisie(pane, 3, 2)
        pane.attend(en_cellule(pane, 0, ""), "the editor on the first cell")
        pid = pane.programme()
        pane.resize(70, 20)
        pane.attend(lambda l: any("(actuellement 70×20)" in s for s in l), "the size notice")
        avant = octets_lus(pid)
        pane.tmux("send-keys", "7" * 10)
        attend_lecture(pane, pid, avant, 10)
        pane.resize(100, 30)
        pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen back")
        pane.tmux("send-keys", "5")
        pane.attend(en_cellule(pane, 0, "5"), "only the 5 typed after the notice")
        pane.tmux("send-keys", "Escape")
        pane.attend(menu_affiche(pane), "the menu")
        pane.resize(70, 20)
        pane.attend(lambda l: any("(actuellement 70×20)" in s for s in l), "the size notice")
        avant = octets_lus(pid)
        pane.tmux("send-keys", "F9", "F9")
        attend_lecture(pane, pid, avant, 2 * len("\x1b[20~"))
        pane.resize(100, 30)
        pane.attend(menu_affiche(pane), "the menu back, the program still running")
        attend_pas_du_spinner(pane, 2)
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def etat_memoire(pid, champ):
    with open(f"/proc/{pid}/status") as f:
        return int(next(l for l in f if l.startswith(champ + ":")).split()[1])  # kB


def octets_ecrits(pid):
    with open(f"/proc/{pid}/io") as f:
        return int(next(l for l in f if l.startswith("wchar:")).split()[1])


def cas_taille_absurde(programme):
    """A terminal that reports an absurd size: the program draws a bounded
    area, in bounded memory, and goes on."""
    for lignes, colonnes in ((65535, 65535), (10000, 10000)):
        script = (f"stty rows {lignes} cols {colonnes}; ulimit -c 0; TERM=xterm-256color '{programme}'; "
                  f"echo \"STATUS=$?\"; {MODES}; exec sleep 600")
        pane = Pane(programme, 100, 30, f"absurde{lignes}", script=script)
        try:
            def lance():
                """The program once the shell has started it, else None."""
                if any(s.startswith("STATUS=") for s in pane.lignes()):
                    raise Echec(f"{colonnes}x{lignes}: the program ended:\n" + "\n".join(pane.lignes()))
                try:
                    pid = pane.programme()
                    return pid if os.readlink(f"/proc/{pid}/exe") == os.path.realpath(programme) else None
                except (IndexError, OSError):
                    return None
            pid = attend(lance, lambda p: p is not None, f"{colonnes}x{lignes}: the program to start",
                         montre=lambda p: "no program under the shell")

            def ecrits():
                try:
                    return octets_ecrits(pid)
                except OSError:
                    raise Echec(f"{colonnes}x{lignes}: the program ended:\n" + "\n".join(pane.lignes()))
            # Drawn, and drawing again: each spinner step is a write.
            n = 0
            for etape in range(3):
                n = attend(ecrits, lambda v, n=n: v > n, f"{colonnes}x{lignes}: write {etape + 1} of the program",
                           montre=lambda v: f"{v} bytes written")
            pic = etat_memoire(pid, "VmHWM")
            print(f"{colonnes}x{lignes}: {pic} kB at most")
            if pic > 64 * 1024:
                raise Echec(f"{colonnes}x{lignes}: {pic} kB of memory")
            pane.tmux("send-keys", "S-F10")
            verifie_fin(pane, 1)
        finally:
            pane.ferme()


def cas_taille_inconnue(programme):
    """A terminal that reports no size (0 x 0, as serial lines do): taken
    as large enough, the screen at its top-left corner."""
    script = (f"stty rows 0 cols 0; ulimit -c 0; TERM=xterm-256color '{programme}'; echo \"STATUS=$?\"; "
              f"{MODES}; exec sleep 600")
    pane = Pane(programme, 100, 30, "inconnue", script=script)
    pane.coin = (0, 0)
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu at the top-left corner")
        attend_pas_du_spinner(pane, 2)
        if any("Agrandissez" in s for s in avant):
            raise Echec("the size notice shows")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_terminaux(programme):
    """The same screen from other terminfo entries: 8 colours (bright
    foregrounds in bold), no alternate screen (linux), no way to turn the
    margins off around the bottom-right cell (tmux-256color, screen)."""
    for term, bleu, alterne in (("xterm", "44", True), ("linux", "44", False), ("screen", "44", True),
                                ("tmux-256color", "48;5;19", True)):
        pane = Pane(programme, 80, 25, f"term-{term}", term=term)
        try:
            avant = pane.attend(menu_affiche(pane), f"the main menu with TERM={term}")
            attend_pas_du_spinner(pane, 2)
            couleurs = "\n".join(pane.lignes(couleurs=True))
            if f"\x1b[{bleu}m" not in couleurs and f";{bleu}m" not in couleurs:
                raise Echec(f"TERM={term}: no blue background (SGR {bleu})")
            if bleu == "44" and "38;5;" in couleurs:
                raise Echec(f"TERM={term}: 256-colour SGR sent to an 8-colour terminal")
            pane.tmux("send-keys", "F10")
            apres = attend_pas_du_spinner(pane, 2)
            if sans_spinner(pane, apres) != sans_spinner(pane, avant):
                raise Echec(f"TERM={term}: the screen changed:\n" + "\n".join(apres))
            pane.tmux("send-keys", "S-F10")
            verifie_fin(pane, 1, ecran_alterne=alterne)
        finally:
            pane.ferme()


def cas_suspension(programme):
    """Stopped from outside, the program gives the terminal back; continued
    with fg, it takes it again and shows its whole screen."""
    script = (f"set -m; TERM=xterm-256color '{programme}'; echo \"ARRET=$?\"; "
              + MODES.replace("MODES=", "ARRET_MODES=") + "; read ligne; fg; echo \"STATUS=$?\"; "
              + MODES + "; exec sleep 600")
    pane = Pane(programme, 80, 25, "suspension", script=script)
    try:
        avant = pane.attend(menu_affiche(pane), "the main menu")
        shell = int(pane.info("#{pane_pid}"))
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            enfant = int(f.read().split()[0])
        os.kill(enfant, signal.SIGTSTP)
        lignes = pane.attend(lambda l: any(s.startswith("ARRET_MODES=") for s in l), "the program to stop")
        if not any(s.startswith(f"ARRET={128 + signal.SIGTSTP}") for s in lignes):
            raise Echec("not stopped:\n" + "\n".join(lignes))
        verifie_modes(lignes, "ARRET_MODES=")
        if pane.info("#{alternate_on} #{cursor_flag}") != "0 1":
            raise Echec("terminal not given back while stopped")
        pane.tmux("send-keys", "Enter")
        apres = pane.attend(menu_affiche(pane), "the menu back after fg")
        attend_pas_du_spinner(pane, 2)
        if sans_spinner(pane, pane.lignes()) != sans_spinner(pane, avant):
            raise Echec("the screen came back changed:\n" + "\n".join(apres))
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 1)
    finally:
        pane.ferme()


def cas_sans_terminal(programme):
    r = subprocess.run([programme], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=DELAI)
    if r.returncode != 2:
        raise Echec(f"exit status {r.returncode}, expected 2")
    if "terminal" not in r.stderr:
        raise Echec(f"no message on stderr: {r.stderr!r}")
    if r.stdout:
        raise Echec(f"output on stdout: {r.stdout!r}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programme, cas = os.path.abspath(sys.argv[1]), sys.argv[2]
    actions = {
        "ecran_80x25": lambda: cas_ecran(programme, 80, 25),
        "ecran_100x30": lambda: cas_ecran(programme, 100, 30),
        "redimensionnement": lambda: cas_redimensionnement(programme),
        "sigterm": lambda: cas_signal(programme, signal.SIGTERM),
        # Hang-up, interrupt from outside, and crashes.
        "signaux_fatals": lambda: [cas_signal(programme, s) for s in
                                   (signal.SIGHUP, signal.SIGINT, signal.SIGSEGV, signal.SIGABRT)],
        "sans_terminal": lambda: cas_sans_terminal(programme),
        "terminaux": lambda: cas_terminaux(programme),
        "suspension": lambda: cas_suspension(programme),
        "rafale": lambda: cas_rafale(programme),
        "touches_sous_l_avis": lambda: cas_touches_sous_l_avis(programme),
        "signaux_terminaux": lambda: [cas_signal(programme, s) for s in SIGNAUX_TERMINAUX],
        "signaux_ignores": lambda: cas_signaux_ignores(programme),
        "taille_absurde": lambda: cas_taille_absurde(programme),
        "taille_inconnue": lambda: cas_taille_inconnue(programme),
    }
    try:
        actions[cas]()
        restes = sockets_restants()
        if restes:
            raise Echec(f"tmux sockets left behind: {restes}")
    except Echec as e:
        print(f"FAILED {cas}: {e}")
        sys.exit(1)
    print(f"ok {cas}")


if __name__ == "__main__":
    main()
