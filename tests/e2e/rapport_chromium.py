#!/usr/bin/env python3
"""vorande-rapport's HTML page in a real browser, headless Chromium.

Usage: rapport_chromium.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE ECRIT_RELEVE_CERCLES [--capture IMAGE.png]

The page of a few count files (both editions, a negative count, a table of
zeros, a hostile name, a missing file) must: come out byte for byte the
same whatever the number of processes; render to a screenshot and to a
PDF with each file on its own page; hold the text form's figures and
warnings in what the browser shows; send no request anywhere (a local
proxy records every connection, and a control page shows that it would
see one); keep the hostile name as text; fit 390 px without horizontal
scrolling, measured in the browser through its debugging pipe.

--capture writes the screenshot of the page for the README and stops.
Exit status 77 (skipped) when no Chromium is installed.
"""
import html.parser
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

DELAI = 60  # s, for each browser run
EPOQUE = "1766700000"  # 25 December 2025, 22:00 UTC
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SOURCE_DATE_EPOCH=EPOQUE)
HOSTILE = "<img src=x onerror=alert(1)>.txt"
# Every run with the permutation test, whose figures depend on each file's rank.
OPTIONS = ["--permutations", "99", "--graine", "7"]
# A figure as the text form writes it: decimal comma, maybe an exponent.
NOMBRE = re.compile(r"-?\d+(?:,\d+)?(?:e[+-]\d+)?")


class Echec(Exception):
    pass


def verifie(condition, quoi):
    if not condition:
        raise Echec(quoi)


def navigateur():
    # The Debian launcher is a shell script; the program itself is quieter.
    for chemin in ("/usr/lib/chromium/chromium", shutil.which("chromium"), shutil.which("chromium-browser")):
        if chemin and os.access(chemin, os.X_OK):
            return chemin
    return None


def ecrit_releves(rep, grille, cercles):
    """The files, in command-line order; the missing one last."""
    def ecrit(nom, lignes, diametre=None):
        chemin = os.path.join(rep, nom)
        plats = [str(v) for ligne in lignes for v in ligne]
        taille = [str(len(lignes[0])), str(len(lignes))]
        args = [grille, chemin, *taille, *plats] if diametre is None else [cercles, chemin, str(diametre), *taille, *plats]
        subprocess.run(args, check=True, capture_output=True)
        return nom

    # Clumped: heaps in two corners of an otherwise sparse grid.
    agregee = [[(7 if (l < 6 and c < 5) or (l > 22 and c > 15) else (l * 7 + c * 3) % 5 // 4) for c in range(20)]
               for l in range(30)]
    cercles50 = [[(l * 5 + c * 3) % 5 for c in range(5)] for l in range(5)]
    cercles50[2][3] = -2  # a data-entry error, left out
    zeros = [[0] * 4 for _ in range(3)]
    # Past 2500 cells: its map goes as PNG data.
    grande = [[(l // 10 + c // 12) % 4 for c in range(60)] for l in range(50)]
    return [
        ecrit("grille_agregee.txt", agregee),
        ecrit("cercles50.txt", cercles50, 50),
        ecrit(HOSTILE, [[1, 2], [0, 1]]),
        ecrit("zeros.txt", zeros),
        ecrit("grande_grille.txt", grande),
        "absent.txt",
    ]


def rapport(programme, rep, *args):
    return subprocess.run([programme, *args], cwd=rep, env=ENV, capture_output=True)


class Mandataire:
    """A proxy that answers nothing and records every connection made to it:
    nothing the browser asks for reaches a network."""

    def __init__(self):
        self.ecoute = socket.socket()
        self.ecoute.bind(("127.0.0.1", 0))
        self.ecoute.listen(16)
        self.port = self.ecoute.getsockname()[1]
        self.demandes = []
        self.verrou = threading.Lock()
        threading.Thread(target=self._accepte, daemon=True).start()

    def _accepte(self):
        while True:
            try:
                client, _ = self.ecoute.accept()
            except OSError:
                return
            client.settimeout(2)
            try:
                premiere = client.recv(4096).split(b"\r\n", 1)[0].decode("latin-1")
            except OSError:
                premiere = "(rien lu)"
            with self.verrou:
                self.demandes.append(premiere)
            client.close()

    def releve(self):
        with self.verrou:
            vues, self.demandes = self.demandes, []
        return vues


def options(chrome, profil, mandataire):
    return [chrome, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", f"--user-data-dir={profil}", f"--proxy-server=127.0.0.1:{mandataire.port}",
            "--proxy-bypass-list=<-loopback>", "--hide-scrollbars", "--disable-crash-reporter", "--disable-breakpad"]


def lance(base, *args):
    r = subprocess.run([*base, *args], capture_output=True, timeout=DELAI)
    verifie(r.returncode == 0, f"chromium {args}: {r.returncode} {r.stderr.decode()[-800:]}")
    return r.stdout


class Elements(html.parser.HTMLParser):
    """The elements of a DOM, and the text of each file's section."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.balises = []  # (tag, attributes)
        self.sections = {}  # id -> text
        self.titres = {}  # id -> text of its h2
        self.pile = []  # open section ids
        self.dans_h2 = False
        self.profondeur = 0
        self.texte = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.balises.append((tag, a))
        if tag == "section" and a.get("class") in ("fichier", "ensemble"):
            ident = a.get("id", "ensemble")
            self.pile.append((ident, self.profondeur))
            self.sections[ident] = []
            self.titres[ident] = []
        if tag == "section":
            self.profondeur += 1
        if tag == "h2":
            self.dans_h2 = True
        if tag in ("td", "th", "dd", "dt", "li", "p", "caption", "br", "tr"):
            self._ajoute(" ")

    def handle_endtag(self, tag):
        if tag == "section":
            self.profondeur -= 1
            if self.pile and self.pile[-1][1] == self.profondeur:
                self.pile.pop()
        if tag == "h2":
            self.dans_h2 = False
        if tag in ("td", "th", "dd", "dt", "li", "p", "caption", "tr"):
            self._ajoute(" ")

    def handle_data(self, data):
        self._ajoute(data)
        if self.dans_h2 and self.pile:
            self.titres[self.pile[-1][0]].append(data)

    def _ajoute(self, t):
        self.texte.append(t)
        if self.pile:
            self.sections[self.pile[-1][0]].append(t)


def espaces(t):
    """Blanks as one space (the page's narrow no-break spaces too), the
    page's minus signs as the text form's hyphens."""
    return " ".join(t.replace("\u2212", "-").split())


def attendus_du_texte(programme, rep, noms):
    """The text form of the same run, cut at each file and at the fits
    across surveys: for each, its figures, warnings, verdict, and whether
    it says "non calculable"."""
    r = rapport(programme, rep, *OPTIONS, *noms)
    texte = r.stdout.decode()
    blocs, nom = {}, None
    for ligne in texte.splitlines(keepends=True):
        if ligne.startswith("Fichier : "):
            nom = ligne[len("Fichier : "):].rstrip("\n")
            blocs[nom] = ""
            continue  # the name holds figures of its own
        if ligne.startswith("Ensemble des relevés"):
            nom = "ensemble"
            blocs[nom] = ""
        blocs[nom] += ligne
    attendus = {}
    for nom, bloc in blocs.items():
        verdict = re.search(r"^ *(Verdict \(.*\) : .*)$", bloc, re.M)
        attendus[nom] = (set(NOMBRE.findall(bloc)),
                         [espaces(l) for l in bloc.splitlines() if l.strip().startswith("Attention :")],
                         espaces(verdict.group(1)) if verdict else "", "non calculable" in bloc)
    return attendus


def verifie_page(page, version):
    t = page.decode("utf-8")
    csp = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', t)
    verifie(csp and "default-src 'none'" in csp.group(1), "no default-src 'none' policy")
    verifie("<script" not in t.lower(), "a script in the page")
    # The only addresses are the SVG namespaces, which are names, not fetched.
    adresses = set(re.findall(r"(?:https?|ftp)://[^\s\"'<>)]+", t))
    verifie(adresses <= {"http://www.w3.org/2000/svg", "http://www.w3.org/1999/xlink"}, f"addresses: {adresses}")
    verifie("25 décembre 2025 à 22 h 00 UTC" in t, "the date of SOURCE_DATE_EPOCH is not at the top")
    verifie(version in t, f"the version {version!r} is not at the top")
    verifie("font-variant-numeric:tabular-nums" in t, "figures not tabular")


def verifie_dom(dom, programme, rep, noms):
    attendus = attendus_du_texte(programme, rep, noms)
    lus = {n for n in noms if n != "absent.txt"}
    verifie(set(attendus) == lus | {"ensemble"}, f"the text form has {sorted(attendus)}")
    verifie(all(attendus[n][0] for n in attendus), "a block of the text form without figures")
    e = Elements()
    e.feed(dom.decode("utf-8"))
    for tag, a in e.balises:
        verifie(tag != "script", "a script element in the DOM")
        verifie(not any(k.startswith("on") for k in a), f"an event handler in the DOM: {tag} {a}")
        verifie(tag != "img" or a.get("src", "").startswith("data:image/png;base64,"), f"an image from elsewhere: {a}")
    for rang, nom in enumerate(noms, 1):
        ident = f"f{rang}"
        verifie(ident in e.sections, f"no section for {nom}")
        verifie(nom in "".join(e.titres[ident]), f"the name {nom!r} is not the text of its heading")
        texte = espaces("".join(e.sections[ident]))
        if nom == "absent.txt":
            verifie("Fichier non analysé" in texte, "the missing file's section does not say so")
            continue
        nombres, alertes, verdict, non_calculable = attendus[nom]
        manquants = nombres - set(NOMBRE.findall(texte))
        verifie(not manquants, f"{nom}: figures of the text form missing from the page: {sorted(manquants)}")
        for a in alertes:
            verifie(a in texte, f"{nom}: warning missing: {a}")
        verifie(verdict in texte, f"{nom}: « {verdict} » missing")
        verifie(non_calculable == ("non calculable" in texte), f"{nom}: « non calculable » differs")
    nombres, _, _, non_calculable = attendus["ensemble"]
    texte = espaces("".join(e.sections["ensemble"]))
    manquants = nombres - set(NOMBRE.findall(texte))
    verifie(not manquants, f"fits across surveys: figures of the text form missing: {sorted(manquants)}")
    verifie(non_calculable == ("non calculable" in texte), "fits across surveys: « non calculable » differs")
    verifie("permutations" in espaces("".join(e.sections["f1"])), "the permutation test is not shown")
    resume = espaces("".join(e.texte))
    for rang, nom in enumerate(noms, 1):
        verifie(f"{rang}. {nom}" in resume, f"{nom} is not in the summary")
    cartes = [a for tag, a in e.balises if tag == "img" and a.get("class") == "carte"]
    verifie(len(cartes) == 1, f"one map as PNG data expected, {len(cartes)} found")


def verifie_pdf(pdf, noms):
    verifie(pdf.startswith(b"%PDF"), "not a PDF")
    if not shutil.which("pdftotext"):
        return
    texte = subprocess.run(["pdftotext", "-layout", "-", "-"], input=pdf, capture_output=True, check=True).stdout
    pages = [espaces(p) for p in texte.decode("utf-8").split("\f")]
    # The surveys follow each other; each one's table of statistics stays on one page.
    for p in pages:
        if "Indice de dispersion s²/m" in p:
            verifie("k de la binomiale négative" in p.split("Indice de dispersion s²/m")[-1],
                    "a table of statistics is cut across pages")


def par_le_tuyau(base, url, temoin, largeur):
    """Through the debugging pipe: the addresses each page asked for, and
    the page's width and the boxes that scroll sideways at `largeur`."""
    a_lu, a_ecrit = os.pipe()
    b_lu, b_ecrit = os.pipe()
    lu, ecrit = os.dup(a_lu), os.dup(b_ecrit)

    def tuyaux():  # the browser reads on 3 and answers on 4
        os.dup2(lu, 3)
        os.dup2(ecrit, 4)

    p = subprocess.Popen([*base, "--remote-debugging-pipe", "about:blank"], preexec_fn=tuyaux, close_fds=False,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for fd in (a_lu, b_ecrit, lu, ecrit):
        os.close(fd)
    sortie, entree = os.fdopen(a_ecrit, "wb", 0), os.fdopen(b_lu, "rb", 0)
    etat = {"n": 0, "tampon": b"", "adresses": []}
    fin = time.monotonic() + DELAI

    def message():
        while b"\0" not in etat["tampon"]:
            verifie(time.monotonic() < fin, "no answer from the browser")
            bloc = entree.read(65536)
            verifie(bloc, "the browser closed its pipe")
            etat["tampon"] += bloc
        m, etat["tampon"] = etat["tampon"].split(b"\0", 1)
        o = json.loads(m)
        if o.get("method") == "Network.requestWillBeSent":
            etat["adresses"].append(o["params"]["request"]["url"])
        return o

    def demande(methode, params=None, session=None, attendre=None):
        etat["n"] += 1
        m = {"id": etat["n"], "method": methode, "params": params or {}}
        if session:
            m["sessionId"] = session
        sortie.write(json.dumps(m).encode() + b"\0")
        reponse, vu = None, attendre is None
        while reponse is None or not vu:
            o = message()
            if o.get("id") == etat["n"]:
                verifie("error" not in o, f"{methode}: {o.get('error')}")
                reponse = o["result"]
            elif o.get("method") == attendre:
                vu = True
        return reponse

    try:
        cible = demande("Target.createTarget", {"url": "about:blank"})["targetId"]
        s = demande("Target.attachToTarget", {"targetId": cible, "flatten": True})["sessionId"]
        demande("Emulation.setDeviceMetricsOverride",
                {"width": largeur, "height": 800, "deviceScaleFactor": 1, "mobile": True}, s)
        demande("Page.enable", session=s)
        demande("Network.enable", session=s)
        demande("Page.navigate", {"url": url}, s, attendre="Page.loadEventFired")
        adresses = etat["adresses"]
        etat["adresses"] = []
        mesure = ("JSON.stringify({page: document.documentElement.scrollWidth, vue: window.innerWidth,"
                  " debordent: [...document.querySelectorAll('body *')]"
                  ".filter(e => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX != 'visible'"
                  " && !e.closest('figure.carte'))"
                  ".map(e => e.tagName + '.' + e.className + ' ' + (e.firstElementChild ? e.firstElementChild.className : '') + ' ' + e.scrollWidth + '/' + e.clientWidth)})")
        r = demande("Runtime.evaluate", {"expression": mesure, "returnByValue": True}, s)
        demande("Page.navigate", {"url": temoin}, s, attendre="Page.loadEventFired")
        demande("Browser.close")
    finally:
        sortie.close()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    return adresses, etat["adresses"], json.loads(r["result"]["value"])


def main():
    if len(sys.argv) not in (4, 6) or (len(sys.argv) == 6 and sys.argv[4] != "--capture"):
        sys.exit(__doc__)
    programme, grille, cercles = sys.argv[1:4]
    capture = sys.argv[5] if len(sys.argv) == 6 else None
    chrome = navigateur()
    if chrome is None:
        print("chromium is not installed: skipped")
        return 77
    rep = tempfile.mkdtemp(prefix="rapport_chromium_")
    # Whatever Chromium writes besides its profile (crash reports, caches,
    # fontconfig) goes to a home of its own, removed with the rest.
    maison = os.path.join(rep, "maison")
    os.mkdir(maison)
    os.environ.update(HOME=maison, XDG_CONFIG_HOME=os.path.join(maison, ".config"),
                      XDG_CACHE_HOME=os.path.join(maison, ".cache"), XDG_DATA_HOME=os.path.join(maison, ".local"))
    mandataire = Mandataire()
    try:
        noms = ecrit_releves(rep, grille, cercles)
        if capture:  # clumped, a circle survey with an error, one to which little applies, a large one
            noms = [noms[0], noms[1], noms[3], noms[4]]
        un = rapport(programme, rep, *OPTIONS, "--format", "html", "--travaux", "1", *noms)
        verifie(un.returncode == (0 if capture else 1), f"status {un.returncode}: {un.stderr.decode()}")
        page = un.stdout
        chemin = os.path.join(rep, "rapport.html")
        with open(chemin, "wb") as f:
            f.write(page)
        url = "file://" + chemin
        base = options(chrome, os.path.join(rep, "profil"), mandataire)
        if capture:
            lance(base, "--window-size=1000,1600", f"--screenshot={os.path.abspath(capture)}", url)
            print(f"{capture} written")
            shutil.rmtree(rep, ignore_errors=True)
            return 0

        verifie(b"absent.txt" in un.stderr, "the missing file is not reported on standard error")
        quatre = rapport(programme, rep, *OPTIONS, "--format", "html", "--travaux", "4", *noms)
        verifie(quatre.stdout == page, "the page differs with four processes")
        version = rapport(programme, rep, "--version").stdout.decode().split(" (")[0]
        verifie_page(page, version)

        ecran = os.path.join(rep, "ecran.png")
        etroit = os.path.join(rep, "etroit.png")
        pdf = os.path.join(rep, "rapport.pdf")
        lance(base, "--window-size=1000,1600", f"--screenshot={ecran}", url)
        lance(base, "--window-size=390,800", f"--screenshot={etroit}", url)
        lance(base, "--no-pdf-header-footer", f"--print-to-pdf={pdf}", url)
        for png in (ecran, etroit):
            with open(png, "rb") as f:
                verifie(f.read(8) == b"\x89PNG\r\n\x1a\n" and os.path.getsize(png) > 10_000, f"{png}: no picture")
        with open(pdf, "rb") as f:
            verifie_pdf(f.read(), noms)
        dom = lance(base, "--dump-dom", url)
        verifie_dom(dom, programme, rep, noms)

        # The page's own requests, as the browser reports them: its file and
        # data: pictures only. A control page under the same policy, with a
        # picture from elsewhere, shows that such a request would be seen.
        temoin = os.path.join(rep, "temoin.html")
        politique = re.search(rb'<meta http-equiv="Content-Security-Policy"[^>]*>', page).group(0).decode()
        with open(temoin, "w") as f:
            f.write(f'<!DOCTYPE html><html><head>{politique}</head>'
                    '<body><img src="http://vorande-temoin.invalid/x.png" alt=""></body></html>')
        demandees, du_temoin, largeur = par_le_tuyau(base, url, "file://" + temoin, 390)
        autres = [a for a in demandees if a != url and not a.startswith("data:")]
        verifie(url in demandees and not autres, f"the page asked for {autres or demandees}")
        verifie(any(a.startswith("data:image/png") for a in demandees), f"the PNG map was not loaded: {demandees}")
        verifie(any("vorande-temoin.invalid" in a for a in du_temoin), f"the control page's request unseen: {du_temoin}")
        verifie(largeur["page"] <= largeur["vue"] == 390, f"the page scrolls sideways at 390 px: {largeur}")
        verifie(not largeur["debordent"], f"boxes that scroll sideways at 390 px: {largeur['debordent']}")
        print(f"page of {len(page)} bytes, {len(noms)} files: rendered, printed, no request, 390 px wide")
    except (Echec, subprocess.TimeoutExpired) as x:
        print(f"ÉCHEC: {x}")
        print(f"(files kept in {rep})")
        return 1
    shutil.rmtree(rep, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
