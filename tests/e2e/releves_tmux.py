#!/usr/bin/env python3
"""`make run`'s launcher (installation/lance.sh) with the real vorande02, in
tmux, started from the checkout as make starts it: the survey folder in a
private home by default, or the one RELEVES names, created and printed
before the screen opens; a save lands there and the checkout's `git status`
does not change. A home that cannot be written stops it with a message that
names RELEVES. A recovery copy in the survey folder is named before the
screen opens, with the keys that read it.

Usage: releves_tmux.py LANCE_SH VORANDE02 CHECKOUT
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec  # noqa: E402
from session_tmux import MODES, Pane  # noqa: E402
from vorande02_tmux import cellule, menu_affiche, verifie_fin  # noqa: E402


def texte_a(pane, x, y, texte):
    return lambda lignes: cellule(pane, lignes, x, y, len(texte)) == texte


def etat_git(depot):
    """The checkout's `git status`, or None where git cannot tell."""
    if shutil.which("git") is None:
        return None
    r = subprocess.run(["git", "-C", depot, "status", "--porcelain", "--untracked-files=all"],
                       capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


def lance(lance_sh, programme, depot, env, cas):
    variables = " ".join(f"{k}='{v}'" for k, v in env.items())
    script = (f"cd '{depot}'; ulimit -c 0; {variables} TERM=xterm-256color sh '{lance_sh}' '{programme}'; "
              f"echo \"STATUS=$?\"; {MODES}; exec sleep 600")
    return Pane(programme, 80, 25, cas, script=script)


def sauve(pane, nom):
    pane.tmux("send-keys", "F1")
    pane.attend(texte_a(pane, 25, 15, "Nombre de colonnes (MAX = 100):"), "the dimension dialog")
    pane.tmux("send-keys", "2", "Enter", "1", "Enter")
    pane.attend(texte_a(pane, 35, 8, "COLONNE"), "the data-entry screen")
    pane.tmux("send-keys", "3", "Enter", "4", "Enter")
    pane.attend(menu_affiche(pane), "the menu after the last cell")
    pane.tmux("send-keys", "F9")
    pane.attend(texte_a(pane, 17, 22, "SAUVER."), "the file menu")
    pane.tmux("send-keys", "F1")
    pane.attend(texte_a(pane, 45, 4, "FICHIERS DU REPERTOIRE COURANT"), "the browser")
    pane.tmux("send-keys", "-l", nom)
    pane.tmux("send-keys", "Enter")
    pane.attend(texte_a(pane, 52, 17, "[Touche]"), "the completion popup")
    pane.tmux("send-keys", "Space")
    pane.attend(lambda l: "[Touche]" not in "\n".join(l), "the popup closed")
    pane.tmux("send-keys", "Escape")
    pane.attend(menu_affiche(pane), "the main menu again")


def verifie_dossier_annonce(pane, dossier):
    texte = pane.tmux("capture-pane", "-p", "-J")  # a long path wraps
    if f"Survey folder: {dossier}" not in texte:
        raise Echec(f"the survey folder {dossier} is not announced:\n{texte}")


def cas_par_defaut(lance_sh, programme, depot, tmp):
    """A save under the default folder of a home that does not hold it yet."""
    maison = os.path.join(tmp, "maison")
    os.mkdir(maison)
    dossier = os.path.join(maison, "releves-vorande")
    avant = etat_git(depot)
    pane = lance(lance_sh, programme, depot, {"HOME": maison, "RELEVES": ""}, "releves-defaut")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        if not os.path.isdir(dossier):
            raise Echec(f"{dossier} not created before the screen opened")
        sauve(pane, "parcelle.dat")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 0)
        verifie_dossier_annonce(pane, dossier)
    finally:
        pane.ferme()
    apres = etat_git(depot)
    if avant is None:
        print(f"{depot}: not a checkout git can read here, its status not compared")
    elif avant != apres:
        raise Echec(f"git status changed:\nbefore:\n{avant}\nafter:\n{apres}")
    if sorted(os.listdir(dossier)) != ["parcelle.dat"]:
        raise Echec(f"the survey folder holds {os.listdir(dossier)}")
    with open(os.path.join(dossier, "parcelle.dat"), "rb") as f:
        if f.read() != b"    2     1\r\n   3    4 \r\n":
            raise Echec("parcelle.dat does not hold the counts typed")


def cas_releves(lance_sh, programme, depot, tmp):
    """RELEVES names a folder, nested and relative to where make runs."""
    maison = os.path.join(tmp, "maison-2")
    os.mkdir(maison)
    dossier = os.path.join(tmp, "terrain", "2026")
    pane = lance(lance_sh, programme, tmp, {"HOME": maison, "RELEVES": "terrain/2026"}, "releves-variable")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        sauve(pane, "nord.dat")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 0)
        verifie_dossier_annonce(pane, dossier)
    finally:
        pane.ferme()
    if not os.path.isfile(os.path.join(dossier, "nord.dat")):
        raise Echec(f"nord.dat not saved in {dossier}")
    if os.listdir(maison):
        raise Echec(f"the home folder was written: {os.listdir(maison)}")


def cas_recuperation_annoncee(lance_sh, programme, depot, tmp):
    """A recovery copy left in the survey folder is named before the
    screen opens, with the keys that read it; it is left as it was."""
    maison = os.path.join(tmp, "maison-3")
    dossier = os.path.join(maison, "releves-vorande")
    os.makedirs(dossier)
    contenu = b"    2     1\r\n   3    4 \r\n"
    with open(os.path.join(dossier, "recup.txt"), "wb") as f:
        f.write(contenu)
    pane = lance(lance_sh, programme, depot, {"HOME": maison, "RELEVES": ""}, "releves-recup")
    try:
        pane.attend(menu_affiche(pane), "the main menu")
        pane.tmux("send-keys", "S-F10")
        verifie_fin(pane, 0)
        texte = "\n".join(pane.lignes())
        for attendu in ("Recovery copy here: recup.txt (counts typed, not saved, when a run was cut).",
                        "To read it: F9 (file menu), F2, then the name recup.txt."):
            if attendu not in texte:
                raise Echec(f"{attendu!r} not said before the screen:\n{texte}")
    finally:
        pane.ferme()
    with open(os.path.join(dossier, "recup.txt"), "rb") as f:
        if f.read() != contenu:
            raise Echec("the recovery copy was changed")


def cas_maison_fermee(lance_sh, programme, depot, tmp):
    """A home where the folder cannot be made: no screen, RELEVES named,
    the folder's path without a doubled slash (HOME=/ gave //releves-vorande)."""
    maisons = []
    fichier = os.path.join(tmp, "pas-un-dossier")
    open(fichier, "w").close()
    maisons += [fichier, fichier + "//"]
    if os.geteuid() != 0:  # root writes in any folder
        fermee = os.path.join(tmp, "fermee")
        os.mkdir(fermee, 0o555)
        maisons.append(fermee)
    for maison in maisons:
        env = dict(os.environ, HOME=maison, RELEVES="")
        r = subprocess.run(["sh", lance_sh, programme], cwd=depot, env=env, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=10)
        if (r.returncode != 1 or "RELEVES" not in r.stderr or "home" not in r.stderr or r.stdout
                or f"{maison.rstrip('/')}/releves-vorande " not in r.stderr):
            raise Echec(f"home {maison}: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")
        os.chmod(maison.rstrip("/"), 0o755)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    lance_sh, programme, depot = (os.path.abspath(a) for a in sys.argv[1:])
    tmp = tempfile.mkdtemp(prefix="vorande-e2e-releves-")
    try:
        for cas in (cas_par_defaut, cas_releves, cas_recuperation_annoncee, cas_maison_fermee):
            cas(lance_sh, programme, depot, tmp)
    except Echec as e:
        print(f"FAILED releves: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok releves")


if __name__ == "__main__":
    main()
