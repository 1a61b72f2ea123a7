#!/usr/bin/env python3
"""The README's report examples, run as written: every command it gives for
vorande-rapport (its shell blocks and its inline `build/bin/vorande-rapport …`)
and its sample output, checked against the real program.

The commands run from a folder laid out as the checkout after `make run`:
build/bin/vorande-rapport, tests/releves/, and a home whose survey folder
~/releves-vorande holds saved surveys (essai.txt, the first survey's name).
Then once more as after `make install`: build/bin/ dropped, the program on
PATH. The sample output's lines must all come, in order, in the real one
(… stands for the lines left out).

Usage: readme_rapport.py README VORANDE_RAPPORT SOURCES
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DELAI = 120  # s, for each command


class Echec(Exception):
    pass


def section(texte, titre):
    debut = texte.index(f"\n## {titre}\n")
    fin = texte.find("\n## ", debut + 1)
    return texte[debut:fin if fin >= 0 else len(texte)]


def blocs(texte, langue):
    return [b.split("\n```", 1)[0] for b in texte.split(f"```{langue}\n")[1:]]


def commandes(readme):
    """Each command the README gives for the report, in order."""
    trouvees = re.findall(r"`(build/bin/vorande-rapport [^`]*)`", readme)
    for bloc in blocs(section(readme, "vorande-rapport"), "sh"):
        trouvees += [l for l in bloc.split("\n") if l.strip()]
    if not trouvees:
        raise Echec("the README gives no report command")
    return trouvees


def exemple(readme):
    """(command, lines shown) of the README's sample output."""
    for bloc in blocs(section(readme, "vorande-rapport"), "text"):
        lignes = bloc.split("\n")
        if lignes[0].startswith("$ "):
            return lignes[0][2:], lignes[1:]
    raise Echec("the README shows no sample output")


def lance(commande, dossier, env):
    r = subprocess.run(["sh", "-c", commande], cwd=dossier, env=env, capture_output=True, text=True, timeout=DELAI)
    if r.returncode != 0:
        raise Echec(f"{commande!r} ended with status {r.returncode}: {r.stderr.strip()}")
    return r.stdout


def verifie_sorties(commande, dossier, env, sortie):
    """What a command wrote, where the README sends it; for CSV, a header
    and one row per survey file it names."""
    avant, _, cible = commande.partition(">")
    if cible.strip():
        with open(os.path.join(dossier, cible.strip()), encoding="utf-8") as f:
            sortie = f.read()
    if not sortie.strip():
        raise Echec(f"{commande!r} wrote nothing")
    if "--format csv" in commande:
        mots = lance(f"printf '%s\\n' {avant}", dossier, env).split("\n")
        fichiers = sum(1 for m in mots if m.lower().endswith(".txt"))
        lignes = [l for l in sortie.split("\n") if l.strip()]
        if fichiers == 0 or len(lignes) != 1 + fichiers:
            raise Echec(f"{commande!r} wrote {len(lignes)} CSV lines for {fichiers} files")


def verifie_exemple(commande, montrees, dossier, env):
    reelles = lance(commande, dossier, env).split("\n")
    i = 0
    for ligne in montrees:
        if ligne.strip() in ("…", ""):
            continue
        while i < len(reelles) and reelles[i] != ligne:
            i += 1
        if i == len(reelles):
            raise Echec(f"the README shows {ligne!r}, which {commande!r} does not print (in that order)")
        i += 1


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    readme_chemin, rapport, sources = (os.path.abspath(a) for a in sys.argv[1:])
    with open(readme_chemin, encoding="utf-8") as f:
        readme = f.read()
    try:
        with tempfile.TemporaryDirectory(prefix="vorande-readme-") as base:
            depot = os.path.join(base, "depot")
            os.makedirs(os.path.join(depot, "build", "bin"))
            os.symlink(rapport, os.path.join(depot, "build", "bin", "vorande-rapport"))
            os.makedirs(os.path.join(depot, "tests"))
            os.symlink(os.path.join(sources, "tests", "releves"), os.path.join(depot, "tests", "releves"))
            releves = os.path.join(base, "maison", "releves-vorande")
            os.makedirs(releves)
            for nom, source in (("essai.txt", "NB_K05.TXT"), ("cercles.txt", "CERC50NB.TXT")):
                shutil.copy(os.path.join(sources, "tests", "releves", source), os.path.join(releves, nom))
            installe = os.path.join(base, "bin")
            os.mkdir(installe)
            os.symlink(rapport, os.path.join(installe, "vorande-rapport"))
            # The test's own environment (the sanitizers' options among it), a
            # home of its own, and a PATH where the program is not yet.
            env = dict(os.environ, HOME=os.path.join(base, "maison"), PATH="/usr/bin:/bin", LANG="C.UTF-8",
                       LC_ALL="C.UTF-8")
            for apres_installation in (False, True):
                if apres_installation:
                    env = dict(env, PATH=installe + ":/usr/bin:/bin")
                    shutil.rmtree(os.path.join(depot, "build"))
                for commande in commandes(readme):
                    if apres_installation:
                        commande = commande.replace("build/bin/", "")
                    verifie_sorties(commande, depot, env, lance(commande, depot, env))
                commande, montrees = exemple(readme)
                if apres_installation:
                    commande = commande.replace("build/bin/", "")
                    montrees = [l.replace("build/bin/", "") for l in montrees]
                verifie_exemple(commande, montrees, depot, env)
    except Echec as e:
        print(f"FAILED readme_rapport: {e}")
        sys.exit(1)
    print("ok readme_rapport")


if __name__ == "__main__":
    main()
