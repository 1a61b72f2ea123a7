#!/usr/bin/env python3
"""Runs one end-to-end test apart from the user's session and from the
other tests: its own home, temporary and XDG folders (chromium's profile,
dconf, fontconfig's cache all land there), no session bus, display or tmux
inherited. Once the test has ended, whatever it started must be gone: a
process still running is killed and fails the test; the folder is then
removed.

A test whose tool is missing is skipped (exit 77) with the Debian package
to install, from .ci/paquets.txt; where every package is meant to be
there (CI set, or run as root, when `make test` installs them), it fails.

Usage: isolement.py NAME [--outil TOOL]... -- COMMAND [ARGUMENT]...
TOOL: a command on PATH; module:NAME, a Python module the command's
interpreter (its first word) must import; fichier:PATH, a file.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec, processus_marques, termine_marques  # noqa: E402

LISTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "paquets.txt")
MARQUE = "VORANDE_E2E_ISOLEMENT"
GRACE = 10.0  # s for what the test started to end by itself once it has


def paquet_de(outil):
    """The package that .ci/paquets.txt says gives outil (third column)."""
    with open(LISTE) as f:
        for ligne in f:
            champs = ligne.split()
            if len(champs) >= 3 and not ligne.startswith("#") and outil in champs[2].split(","):
                return champs[0]
    return None


def manquant(outil, commande):
    if outil.startswith("fichier:"):
        return not os.path.exists(outil[8:])
    if outil.startswith("module:"):
        r = subprocess.run([commande[0], "-c", f"import {outil[7:]}"], capture_output=True)
        return r.returncode != 0
    return shutil.which(outil) is None


def tout_installe():
    """Whether every test package is meant to be installed here."""
    return os.environ.get("CI", "") not in ("", "0", "false") or os.geteuid() == 0


def montages_sous(dossier):
    with open("/proc/self/mountinfo") as f:
        points = [l.split()[4].replace("\\040", " ") for l in f]
    return [p for p in points if p == dossier or p.startswith(dossier + "/")]


def main():
    # CTest ends a test past its timeout with SIGTERM: what it started goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") < 1:
        sys.exit(__doc__)
    nom, options, commande = arguments[0], arguments[1:arguments.index("--")], arguments[arguments.index("--") + 1:]
    outils = [options[i + 1] for i in range(len(options) - 1) if options[i] == "--outil"]
    absents = [o for o in outils if manquant(o, commande)]
    if absents:
        paquets = sorted({paquet_de(o) or f"(the one giving {o})" for o in absents})
        texte = f"{', '.join(absents)} not found: install the Debian package {' '.join(paquets)}"
        if tout_installe():
            print(f"FAILED {nom}: {texte} (CI and root runs install every test package: .ci/paquets.sh test)")
            return 1
        print(f"SKIPPED {nom}: {texte}")
        return 77

    # Short names: a count file's name holds 80 characters at most, and
    # the tests' folders are made under TMPDIR.
    dossier = tempfile.mkdtemp(prefix="vt-")
    env = dict(os.environ, HOME=os.path.join(dossier, "h"), TMPDIR=os.path.join(dossier, "t"),
               XDG_RUNTIME_DIR=os.path.join(dossier, "r"), XDG_CONFIG_HOME=os.path.join(dossier, "h", ".config"),
               XDG_CACHE_HOME=os.path.join(dossier, "h", ".cache"), XDG_DATA_HOME=os.path.join(dossier, "h", ".local"),
               XDG_STATE_HOME=os.path.join(dossier, "h", ".state"))
    env[MARQUE] = dossier
    for v in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TMUX_TMPDIR", "XAUTHORITY",
              "SESSION_MANAGER", "DBUS_STARTER_ADDRESS"):
        env.pop(v, None)
    for v in ("HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[v])
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    statut = 1
    try:
        statut = subprocess.run(commande, env=env).returncode
        # What the test started has a moment to end by itself.
        fin = time.monotonic() + GRACE
        while processus_marques(MARQUE, dossier) and time.monotonic() < fin:
            time.sleep(0.05)
        restes = processus_marques(MARQUE, dossier)
        if restes:
            lignes = []
            for pid in restes:
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        ligne = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                    lignes.append(f"{pid}: {ligne}")
                except OSError:
                    pass
            termine_marques(MARQUE, dossier, "the processes the test left")
            print(f"FAILED {nom}: processes left running, now killed:\n  " + "\n  ".join(lignes))
            statut = 1
    except Echec as e:
        print(f"FAILED {nom}: {e}")
        statut = 1
    except BaseException:  # interrupted, or ended by CTest's timeout
        termine_marques(MARQUE, dossier, "the test's processes")
        raise
    finally:
        for point in reversed(montages_sous(dossier)):
            outil = shutil.which("fusermount3") or shutil.which("fusermount") or "umount"
            subprocess.run([outil, "-u", "-z", point] if "fusermount" in outil else [outil, "-l", point],
                           capture_output=True)
        shutil.rmtree(dossier, ignore_errors=True)
    if os.path.exists(dossier):
        print(f"FAILED {nom}: {dossier} could not be removed")
        statut = 1
    return statut


if __name__ == "__main__":
    sys.exit(main())
