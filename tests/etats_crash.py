#!/usr/bin/env python3
"""Every state a crash can leave from one save of a count file.

For each way of saving (by rename; in place, the file having a second
name; in place in a directory the saver may not write), a new table as
long as the old one, longer or shorter, and each edition: one save is
traced with strace, its system calls on the survey's directory replayed
on a model of the files, and every state a crash could leave is built:

- each prefix of the calls (a kill -9: all of it done, as the page cache
  keeps it);
- for each prefix, every subset of the writes, truncations and
  reservations made to each file since that file's last fsync, kept or
  lost (a power cut), in their order;
- and every subset of the creations, renames, links and removals in the
  directory since its last fsync, done or not.

Each state must read, with the edition's reader and with the report, as
the whole old table or the whole new one. In the directory the saver may
not write, the old table cannot be copied beside the file: there a state
may instead be refused as "Sauvegarde interrompue"; those are counted and
listed.

Usage: etats_crash.py ETATS_GRILLE ETATS_CERCLES VORANDE_RAPPORT [--long]
(--long: the grid table of 100 x 200, more writes and many more states).
Exit 77 without strace.
"""
import itertools
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

APPELS = ("openat,open,creat,write,pwrite64,lseek,close,fsync,fdatasync,rename,renameat,renameat2,link,linkat,"
          "unlink,unlinkat,ftruncate,fallocate")
NOM = "releve.txt"
SOUS_ENSEMBLES_MAX = 1 << 14
INTERROMPUE = "Sauvegarde interrompue"


class Echec(Exception):
    pass


# ---------------------------------------------------------------- trace

LIGNE = re.compile(r"^(\w+)\((.*)\)\s+=\s+(-?\d+)")
CHAINE = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')


def chaines(args):
    return [bytes.fromhex(c.replace("\\x", "")) for c in CHAINE.findall(args)]


def nombres(args):
    """The integer arguments, strings taken out (they hold no comma)."""
    sans = CHAINE.sub('""', args)
    return [int(a) for a in (x.strip() for x in sans.split(",")) if re.fullmatch(r"-?\d+", a)]


def lit_trace(chemin):
    appels = []
    with open(chemin, encoding="latin-1") as f:
        for ligne in f:
            m = LIGNE.match(ligne)
            if m:
                appels.append((m.group(1), m.group(2), int(m.group(3))))
    return appels


# ---------------------------------------------------------------- model

class Modele:
    """Names of the directory and the content of each file (inode), as the
    traced calls leave them; the calls turned into operations, each with
    what makes it durable: the fsync of its file, or of the directory."""

    def __init__(self, rep, noms):
        self.rep = rep.rstrip("/")
        self.noms = dict(noms)  # name -> inode
        self.contenus = {}
        self.fds = {}  # fd -> ("fichier", inode, position) or ("dossier",)
        self.ops = []
        self.prochain = max(list(self.noms.values()) + [0]) + 1

    def nom(self, chemin):
        chemin = chemin.decode("latin-1") if isinstance(chemin, bytes) else chemin
        chemin = chemin.rstrip("/")
        if chemin == self.rep:
            return ""
        if os.path.dirname(chemin) != self.rep:
            return None
        return os.path.basename(chemin)

    def ajoute(self, op):
        self.ops.append(op)

    def appel(self, quoi, args, retour):
        if retour < 0:
            return
        s = chaines(args)
        if quoi in ("openat", "open", "creat"):
            if not s:
                return
            n = self.nom(s[0])
            if n is None:
                return
            if n == "":
                self.fds[retour] = ["dossier"]
                return
            if n not in self.noms:
                if "O_CREAT" not in args and quoi != "creat":
                    return
                ino = self.prochain
                self.prochain += 1
                self.noms[n] = ino
                self.ajoute(("cree", n, ino))
            elif "O_TRUNC" in args:
                self.ajoute(("tronque", self.noms[n], 0))
            self.fds[retour] = ["fichier", self.noms[n], 0]
        elif quoi == "close":
            self.fds.pop(nombres(args)[0], None)
        elif quoi == "lseek":
            fd = nombres(args)[0]
            if fd in self.fds and self.fds[fd][0] == "fichier":
                self.fds[fd][2] = retour
        elif quoi in ("write", "pwrite64"):
            fd = nombres(args)[0]
            if fd not in self.fds or self.fds[fd][0] != "fichier":
                return
            donnees = s[0][:retour]
            if quoi == "pwrite64":
                position = nombres(args)[-1]
            else:
                position = self.fds[fd][2]
                self.fds[fd][2] += retour
            self.ajoute(("ecrit", self.fds[fd][1], position, donnees))
        elif quoi == "ftruncate":
            fd, longueur = nombres(args)[:2]
            if fd in self.fds and self.fds[fd][0] == "fichier":
                self.ajoute(("tronque", self.fds[fd][1], longueur))
        elif quoi == "fallocate":
            n = nombres(args)
            fd = n[0]
            if fd in self.fds and self.fds[fd][0] == "fichier" and "KEEP_SIZE" not in args:
                self.ajoute(("allonge", self.fds[fd][1], n[-2] + n[-1]))
        elif quoi in ("fsync", "fdatasync"):
            fd = nombres(args)[0]
            if fd in self.fds:
                d = self.fds[fd]
                self.ajoute(("synchro_dossier",) if d[0] == "dossier" else ("synchro", d[1]))
        elif quoi in ("rename", "renameat", "renameat2", "link", "linkat"):
            if len(s) < 2:
                return
            a, b = self.nom(s[0]), self.nom(s[1])
            if a is None or b is None:
                return
            if a not in self.noms:
                raise Echec(f"{quoi} of {a}, which the model does not hold")
            lien = quoi.startswith("link")
            self.ajoute(("lie" if lien else "renomme", a, b))
            ino = self.noms[a]
            if not lien:
                del self.noms[a]
            self.noms[b] = ino
        elif quoi in ("unlink", "unlinkat"):
            if not s:
                return
            n = self.nom(s[0])
            if n is None or n not in self.noms:
                return
            self.ajoute(("retire", n))
            del self.noms[n]


def applique(op, noms, contenus):
    quoi = op[0]
    if quoi == "cree":
        noms[op[1]] = op[2]
        contenus[op[2]] = bytearray()
    elif quoi == "ecrit":
        c = contenus.setdefault(op[1], bytearray())
        fin = op[2] + len(op[3])
        if len(c) < fin:
            c.extend(b"\0" * (fin - len(c)))
        c[op[2]:fin] = op[3]
    elif quoi == "tronque":
        c = contenus.setdefault(op[1], bytearray())
        if len(c) > op[2]:
            del c[op[2]:]
        else:
            c.extend(b"\0" * (op[2] - len(c)))
    elif quoi == "allonge":
        c = contenus.setdefault(op[1], bytearray())
        if len(c) < op[2]:
            c.extend(b"\0" * (op[2] - len(c)))
    elif quoi in ("renomme", "lie"):
        if op[1] in noms:  # its creation lost: nothing to rename
            noms[op[2]] = noms[op[1]]
            if quoi == "renomme":
                del noms[op[1]]
    elif quoi == "retire":
        noms.pop(op[1], None)


def durable_par(op):
    """What makes op durable: ("fichier", inode) or ("dossier",)."""
    if op[0] in ("ecrit", "tronque", "allonge"):
        return ("fichier", op[1])
    return ("dossier",)


def etats(initiaux, contenus_initiaux, ops):
    """Every state a crash can leave: {frozenset of (name, bytes)}."""
    vus = set()
    for k in range(len(ops) + 1):
        prefixe = ops[:k]
        en_suspens = []
        for i, op in enumerate(prefixe):
            if op[0].startswith("synchro"):
                continue
            cle = durable_par(op)
            synchro = ("synchro_dossier",) if cle == ("dossier",) else ("synchro", cle[1])
            if synchro not in prefixe[i + 1:]:
                en_suspens.append(i)
        if (1 << len(en_suspens)) > SOUS_ENSEMBLES_MAX:
            raise Echec(f"{len(en_suspens)} calls not synced at call {k}: too many states")
        for garde in itertools.product((True, False), repeat=len(en_suspens)):
            perdus = {i for i, g in zip(en_suspens, garde) if not g}
            noms = dict(initiaux)
            contenus = {i: bytearray(c) for i, c in contenus_initiaux.items()}
            for i, op in enumerate(prefixe):
                if i not in perdus and not op[0].startswith("synchro"):
                    applique(op, noms, contenus)
            vus.add(frozenset((n, bytes(contenus.get(ino, b""))) for n, ino in noms.items()))
    return vus


# ---------------------------------------------------------------- runs

def lance(commande, **kw):
    return subprocess.run(commande, capture_output=True, timeout=120, **kw)


def sauve(programme, chemin, table, *options, trace=None):
    commande = [programme, "sauve", chemin, table, *options]
    env = None
    if trace:
        commande = ["strace", "-qq", "-xx", "-s", "10000000", "-e", f"trace={APPELS}", "-o", trace] + commande
        # LeakSanitizer cannot run under ptrace (a sanitizer build).
        env = dict(os.environ, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"))
    r = lance(commande, env=env)
    if r.returncode != 0:
        raise Echec(f"{' '.join(commande)}: status {r.returncode}, {r.stderr.decode(errors='replace')}")


def lit(programme, chemins):
    r = lance([programme, "lit", *chemins])
    lignes = r.stdout.decode("latin-1").splitlines()
    if r.returncode != 0 or len(lignes) != len(chemins):
        raise Echec(f"the reader: status {r.returncode}, {r.stderr!r}")
    return lignes


def lit_rapport(rapport, chemins):
    """{path: distribution, or the failure's text}."""
    r = lance([rapport, "--format", "json", *chemins])
    vus = {o["fichier"]: o["distribution"] for o in json.loads(r.stdout) if "fichier" in o}
    for ligne in r.stderr.decode(errors="replace").splitlines():
        for c in chemins:
            for debut in (f"vorande-rapport : {c} : ", f"vorande-rapport: {c}: "):
                if ligne.startswith(debut):
                    vus[c] = ligne[len(debut):]
    return vus


def scenario(programme, rapport, edition, chemin_sauve, ancienne, nouvelle, base):
    # Short names: the editions' reader takes 79 characters.
    rep = tempfile.mkdtemp(prefix=f"{edition[0]}{chemin_sauve[0]}", dir=base)
    os.chmod(rep, 0o755)
    fichier = os.path.join(rep, NOM)
    sauve(programme, fichier, ancienne)
    options = []
    if chemin_sauve == "lien":
        os.link(fichier, os.path.join(rep, "autre.txt"))
    elif chemin_sauve == "lecture_seule":
        os.chmod(fichier, 0o666)
        if os.geteuid() == 0:
            options = ["sans-droits"]  # uid 65534 may write the file, not the directory
        else:
            os.chmod(rep, 0o555)
    noms, contenus = {}, {}
    for n in os.listdir(rep):
        st = os.lstat(os.path.join(rep, n))
        noms[n] = st.st_ino
        with open(os.path.join(rep, n), "rb") as f:
            contenus[st.st_ino] = bytearray(f.read())
    trace = os.path.join(base, f"{os.path.basename(rep)}.trace")
    try:
        sauve(programme, fichier, nouvelle, *options, trace=trace)
    finally:
        os.chmod(rep, 0o755)
    modele = Modele(rep, noms)
    for appel in lit_trace(trace):
        modele.appel(*appel)
    ops = modele.ops
    if not any(op[0] == "ecrit" for op in ops):
        raise Echec(f"{edition} {chemin_sauve}: no write traced")
    if (chemin_sauve == "renomme") != any(op[0] == "renomme" and op[2] == NOM for op in ops):
        raise Echec(f"{edition} {chemin_sauve}: not the save path meant: {[op[0] for op in ops]}")
    # The old and new tables, as the reader and the report see them.
    ref = os.path.join(base, f"{os.path.basename(rep)}-ref")
    os.mkdir(ref)
    sauve(programme, os.path.join(ref, "ancien.txt"), ancienne)
    sauve(programme, os.path.join(ref, "nouveau.txt"), nouvelle)
    refs = [os.path.join(ref, n) for n in ("ancien.txt", "nouveau.txt")]
    attendus = lit(programme, refs)
    distributions = lit_rapport(rapport, refs)
    if attendus[0] == attendus[1] or any(not a.startswith("ok") for a in attendus):
        raise Echec(f"the old and new tables are not told apart: {attendus}")

    tous = etats(noms, contenus, ops)
    dossiers = []
    for k, e in enumerate(sorted(tous, key=lambda e: sorted(e))):
        d = os.path.join(base, f"{os.path.basename(rep)}-{k}")
        os.mkdir(d)
        for n, octets in e:
            with open(os.path.join(d, n), "wb") as f:
                f.write(octets)
        dossiers.append((d, e))
    chemins = [os.path.join(d, NOM) for d, _ in dossiers]
    lus = lit(programme, chemins)
    rapports = lit_rapport(rapport, chemins)
    interrompus = []
    for (d, e), lu, chemin in zip(dossiers, lus, chemins):
        vu_rapport = rapports.get(chemin)
        if lu in attendus and vu_rapport in (distributions.get(refs[0]), distributions.get(refs[1])):
            continue
        if chemin_sauve == "lecture_seule" and lu == f"echec {INTERROMPUE}" and vu_rapport == INTERROMPUE:
            octets = dict(e)[NOM]
            interrompus.append(f"{NOM} marked ({len(octets)} bytes), beside it {sorted(n for n in dict(e) if n != NOM)}")
            continue
        contenu = dict(e).get(NOM, b"(none)")
        raise Echec(f"{edition}, {chemin_sauve}, {ancienne} -> {nouvelle}: a state reads as {lu!r} "
                    f"(report: {vu_rapport!r}); names {sorted(n for n, _ in e)}, {NOM} begins {contenu[:40]!r}")
    return len(dossiers), interrompus


def main():
    arguments = [a for a in sys.argv[1:] if a != "--long"]
    lignes = ",200" if "--long" in sys.argv[1:] else ""
    if len(arguments) != 3:
        sys.exit(__doc__)
    if shutil.which("strace") is None:
        print("strace not found: skipped")
        sys.exit(77)
    grille, cercles, rapport = (os.path.abspath(a) for a in arguments)
    tailles = {"meme": ("1,0", "2,0"), "plus_long": ("1,0", "2,1"), "plus_court": ("1,1", "2,0")}
    tailles = {t: (a + lignes, b + lignes) for t, (a, b) in tailles.items()}
    # Under /tmp, so that uid 65534 reaches it whatever TMPDIR says.
    base = tempfile.mkdtemp(prefix="vorande-crash-", dir="/tmp")
    os.chmod(base, 0o755)  # uid 65534 reaches its directories
    total = 0
    try:
        for edition, programme in (("grille", grille), ("cercles", cercles)):
            for chemin_sauve in ("renomme", "lien", "lecture_seule"):
                for taille, (ancienne, nouvelle) in tailles.items():
                    n, interrompus = scenario(programme, rapport, edition, chemin_sauve, ancienne, nouvelle, base)
                    total += n
                    print(f"{edition} {chemin_sauve} {taille}: {n} states, {n - len(interrompus)} old or new"
                          + (f", {len(interrompus)} refused as \"{INTERROMPUE}\"" if interrompus else ""))
                    for quoi in sorted(set(interrompus)):
                        print(f"    {interrompus.count(quoi)} x {quoi}")
    except Echec as e:
        print(f"FAILED: {e}")
        sys.exit(1)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print(f"ok: {total} crash states")


if __name__ == "__main__":
    main()
