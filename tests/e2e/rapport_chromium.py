#!/usr/bin/env python3
"""vorande-rapport's HTML page in a real browser, headless Chromium.

Usage: rapport_chromium.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE ECRIT_RELEVE_CERCLES [--capture IMAGE.png]

The page of a few count files (both editions, a negative count, a table of
zeros, a hostile name, a missing file) must: come out byte for byte the
same whatever the number of processes; render to a screenshot; print to
A4 with no file's table of statistics cut across pages, no page ending on
a heading, and no page but the last left empty below its half; hold the
text form's figures and warnings in what the browser shows; send no
request anywhere (a local proxy records every connection, and a control
page shows that it would see one); keep the hostile name as text; at
390 px as at 1000, not scroll sideways but in a map's own box, with every
text of a figure at least 12 CSS px tall; and pass axe-core with no
violation at either width. The sizes and axe are taken in the browser
through its debugging pipe.

axe-core is the pinned one of tests/e2e/navigateur (`make navigateur`,
or npm ci there); without it that check is skipped, and it fails where
every test tool is meant to be installed (CI, or as root).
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from isolement import tout_installe  # noqa: E402
from tuyau_devtools import Echec, Navigateur  # noqa: E402

DELAI = 60  # s, for each browser run
EPOQUE = "1766700000"  # 25 December 2025, 22:00 UTC
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SOURCE_DATE_EPOCH=EPOQUE)
HOSTILE = "<img src=x onerror=alert(1)>.txt"
# Every run with the permutation test, whose figures depend on each file's rank.
OPTIONS = ["--permutations", "99", "--graine", "7"]
# A figure as the text form writes it: decimal comma, no exponent.
NOMBRE = re.compile(r"-?\d+(?:,\d+)?")
# Thousands apart by a (narrow) no-break space.
MILLIERS = re.compile(r"(?<=\d)[\u202f\u00a0](?=\d{3}(?!\d))")


def figures_de(texte):
    """The figures of a text, the page's minus sign read as the text form's
    hyphen and their thousands joined up, as both forms may group them
    (before espaces(), which takes the no-break spaces for spaces)."""
    return set(NOMBRE.findall(MILLIERS.sub("", texte.replace("\u2212", "-"))))


# The pinned axe-core, as npm ci installs it beside its lock file.
NAVIGATEUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "navigateur")
AXE = os.path.join(NAVIGATEUR, "node_modules", "axe-core")
# Below this, text in a figure is too small to read on a phone.
TEXTE_MIN = 12  # CSS px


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
    # Chromium will not start as root with its sandbox; a user keeps it.
    sans_bac = ["--no-sandbox"] if os.geteuid() == 0 else []
    return [chrome, "--headless", *sans_bac, "--disable-gpu", "--no-first-run", "--disable-extensions",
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
        self.intitules = []  # text of every h2 and h3
        self.dans_intitule = False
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
        if tag in ("h2", "h3"):
            self.dans_intitule = True
            self.intitules.append("")
        if tag in ("td", "th", "dd", "dt", "li", "p", "caption", "br", "tr"):
            self._ajoute(" ")

    def handle_endtag(self, tag):
        if tag == "section":
            self.profondeur -= 1
            if self.pile and self.pile[-1][1] == self.profondeur:
                self.pile.pop()
        if tag == "h2":
            self.dans_h2 = False
        if tag in ("h2", "h3"):
            self.dans_intitule = False
        if tag in ("td", "th", "dd", "dt", "li", "p", "caption", "tr"):
            self._ajoute(" ")

    def handle_data(self, data):
        self._ajoute(data)
        if self.dans_intitule:
            self.intitules[-1] += data
        if self.dans_h2 and self.pile:
            self.titres[self.pile[-1][0]].append(data)

    def _ajoute(self, t):
        self.texte.append(t)
        if self.pile:
            self.sections[self.pile[-1][0]].append(t)


def espaces(t):
    return " ".join(t.split())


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
        attendus[nom] = (figures_de(bloc),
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
        manquants = nombres - figures_de("".join(e.sections[ident]))
        verifie(not manquants, f"{nom}: figures of the text form missing from the page: {sorted(manquants)}")
        # The page's minus sign where the text form may have a hyphen.
        sans_moins = texte.replace("\u2212", "-")
        for a in alertes:
            verifie(a.replace("\u2212", "-") in sans_moins, f"{nom}: warning missing: {a}")
        verifie(verdict.replace("\u2212", "-") in sans_moins, f"{nom}: « {verdict} » missing")
        verifie(non_calculable == ("non calculable" in texte), f"{nom}: « non calculable » differs")
    nombres, _, _, non_calculable = attendus["ensemble"]
    texte = espaces("".join(e.sections["ensemble"]))
    manquants = nombres - figures_de("".join(e.sections["ensemble"]))
    verifie(not manquants, f"fits across surveys: figures of the text form missing: {sorted(manquants)}")
    verifie(non_calculable == ("non calculable" in texte), "fits across surveys: « non calculable » differs")
    verifie("permutations" in espaces("".join(e.sections["f1"])), "the permutation test is not shown")
    resume = espaces("".join(e.texte))
    for rang, nom in enumerate(noms, 1):
        verifie(f"{rang}. {nom}" in resume, f"{nom} is not in the summary")
    cartes = [a for tag, a in e.balises if tag == "img" and a.get("class") == "carte"]
    verifie(len(cartes) == 1, f"one map as PNG data expected, {len(cartes)} found")
    return e.intitules


def pgm(octets):
    """Width, height and grey bytes of a binary PGM (pdftoppm -gray)."""
    champs, i = [], 2
    while len(champs) < 3:
        while octets[i:i + 1].isspace():
            i += 1
        j = i
        while not octets[j:j + 1].isspace():
            j += 1
        champs.append(int(octets[i:j]))
        i = j
    largeur, hauteur, _ = champs
    return largeur, hauteur, octets[i + 1:i + 1 + largeur * hauteur]


def bas_de_page(chemin):
    """How far down a rendered page anything but white reaches, as a part
    of the page's height."""
    with open(chemin, "rb") as f:
        largeur, hauteur, gris = pgm(f.read())
    encre = [y for y in range(hauteur) if min(gris[y * largeur:(y + 1) * largeur]) < 250]
    return (encre[-1] + 1) / hauteur if encre else 0


def verifie_pdf(chemin, noms, intitules, rep):
    """A4; each file's table of statistics on one page; no page ending on
    a heading; no page but the last empty below its half."""
    with open(chemin, "rb") as f:
        verifie(f.read(5) == b"%PDF-", "not a PDF")
    if not (shutil.which("pdfinfo") and shutil.which("pdftotext") and shutil.which("pdftoppm")):
        print("poppler-utils is not installed (apt-get install poppler-utils): the PDF's pages not checked")
        return 0
    info = subprocess.run(["pdfinfo", chemin], capture_output=True, check=True).stdout.decode()
    taille = re.search(r"^Page size: *([\d.]+) x ([\d.]+) pts", info, re.M)
    verifie(taille, f"no page size in pdfinfo's answer: {info}")
    # A4 is 210 x 297 mm: 595.3 x 841.9 points.
    l, h = float(taille.group(1)), float(taille.group(2))
    verifie(abs(l - 595.3) < 1.5 and abs(h - 841.9) < 1.5, f"pages of {l} x {h} pt, not A4")
    nb_pages = int(re.search(r"^Pages: *(\d+)", info, re.M).group(1))

    texte = subprocess.run(["pdftotext", chemin, "-"], capture_output=True, check=True).stdout.decode("utf-8")
    pages = texte.split("\f")[:nb_pages]
    tout = "\f".join(espaces(p) for p in pages)
    # Each file's section from its heading (after the summary, which names
    # every file too) to the next one's.
    debuts = []
    for rang, nom in enumerate(noms, 1):
        debut = tout.rfind(f"{rang}. {nom}")
        verifie(debut >= 0 and (not debuts or debut > debuts[-1]), f"{nom}: its heading is not in the PDF's text")
        debuts.append(debut)
    for rang, nom in enumerate(noms):
        if nom == "absent.txt":
            continue
        section = tout[debuts[rang]:debuts[rang + 1] if rang + 1 < len(debuts) else len(tout)]
        debut = section.find("Indices de dispersion")
        fin = section.find("Distribution des comptes", debut)
        verifie(debut >= 0 and fin > debut, f"{nom}: no table of statistics followed by the distribution in the PDF")
        verifie("\f" not in section[debut:fin].rstrip("\f "), f"{nom}: its table of statistics is cut across pages")
    for n, page in enumerate(pages[:-1], 1):
        page = espaces(page)
        fini = [i for i in intitules if i and page.endswith(espaces(i))]
        verifie(not fini, f"page {n} of {nb_pages} ends on the heading « {fini[0] if fini else ''} »")

    images = os.path.join(rep, "pages")
    os.makedirs(images, exist_ok=True)
    subprocess.run(["pdftoppm", "-gray", "-r", "36", chemin, os.path.join(images, "p")], check=True)
    rendues = sorted(os.listdir(images))
    verifie(len(rendues) == nb_pages, f"{len(rendues)} pages rendered of {nb_pages}")
    vides = [(n, round(b, 2)) for n, b in ((n, bas_de_page(os.path.join(images, f)))
                                          for n, f in enumerate(rendues[:-1], 1)) if b < 0.5]
    verifie(not vides, f"pages left empty below their half (page, how far down they reach): {vides}")
    return nb_pages


# In the page at a width: its width; the boxes that scroll sideways (a
# map's box may); the texts of figures below TEXTE_MIN CSS px. An SVG text's size
# is its font size times the scale its figure is drawn at; cairo draws its
# text (the map's) as glyph outlines (<use>), whose size is told by the ink
# of each run of them on one baseline against that of the digits of the
# browser's own sans-serif (the face cairo was given) at that size.
MESURES = """(() => {
const decrit = e => e.tagName.toLowerCase() + (e.className && e.className.baseVal === undefined && e.className
    ? '.' + e.className.split(' ').join('.') : '') + (e.id ? '#' + e.id : '');
const chemin = e => { const c = []; for (; e && e != document.body; e = e.parentElement) c.unshift(decrit(e));
    return c.slice(-3).join(' > '); };
const visible = e => e.getClientRects().length > 0;
const carte = e => e.classList.contains('defile') && e.querySelector(':scope > .carte') !== null;
const debordent = [...document.querySelectorAll('body *')].filter(e => e.scrollWidth > e.clientWidth + 1
    && getComputedStyle(e).overflowX != 'visible');
const petits = [];
let textes = 0;
for (const t of document.querySelectorAll('figure svg text')) {
    if (!visible(t)) continue;
    const m = t.getScreenCTM();
    const taille = parseFloat(getComputedStyle(t).fontSize) * Math.hypot(m.c, m.d);
    textes++;
    if (taille < %(min)s - 0.05) petits.push(chemin(t) + ' « ' + t.textContent + ' » ' + taille.toFixed(1) + ' px');
}
const c = document.createElement('canvas').getContext('2d');
c.font = '100px sans-serif';
const chiffres = c.measureText('0123456789');
const encre = (chiffres.actualBoundingBoxAscent + chiffres.actualBoundingBoxDescent) / 100;
let glyphes = 0;
for (const svg of document.querySelectorAll('figure svg')) {
    const lignes = new Map();  // group -> baseline -> extent of its glyphs' ink
    for (const u of svg.querySelectorAll('use')) {
        if (!visible(u)) continue;
        const r = u.getBoundingClientRect();
        if (!lignes.has(u.parentNode)) lignes.set(u.parentNode, new Map());
        const g = lignes.get(u.parentNode), y = u.getAttribute('y');
        const l = g.get(y) || {haut: Infinity, bas: -Infinity, n: 0};
        l.haut = Math.min(l.haut, r.top); l.bas = Math.max(l.bas, r.bottom); l.n++;
        g.set(y, l);
    }
    for (const g of lignes.values()) for (const [y, l] of g) {
        glyphes++;
        const taille = (l.bas - l.haut) / encre;
        if (taille < %(min)s - 0.5) petits.push(chemin(svg) + ' ' + l.n + ' glyph(s) on the baseline y = ' + y
            + ': ' + taille.toFixed(1) + ' px');
    }
}
return JSON.stringify({page: document.documentElement.scrollWidth, vue: window.innerWidth,
    debordent: debordent.filter(e => !carte(e)).map(e => chemin(e) + (e.firstElementChild
        ? ' > ' + decrit(e.firstElementChild) : '') + ' ' + e.scrollWidth + '/' + e.clientWidth + ' px'),
    cartes: debordent.filter(carte).length, textes: textes, glyphes: glyphes, petits: petits});
})()""" % {"min": TEXTE_MIN}


def axe_installe():
    """axe-core's script, or None when it is not installed at its pinned version."""
    try:
        with open(os.path.join(NAVIGATEUR, "package-lock.json")) as f:
            voulu = json.load(f)["packages"]["node_modules/axe-core"]["version"]
        with open(os.path.join(AXE, "package.json")) as f:
            if json.load(f)["version"] != voulu:
                return None
        with open(os.path.join(AXE, "axe.min.js")) as f:
            return f.read()
    except (OSError, KeyError, ValueError):
        return None


# Every rule axe runs by default (WCAG A and AA, and its best practices).
AXE_LANCE = """axe.run(document, {resultTypes: ['violations']}).then(r => JSON.stringify(r.violations.map(v =>
    v.id + ' (' + v.impact + ', ' + v.help + '): ' + v.nodes.length + ' node(s), '
    + v.nodes.slice(0, 3).map(n => n.target.join(' ') + ' ' + n.html.slice(0, 100)).join(' | '))))"""


LARGEURS = (390, 1000)  # CSS px: a phone, a desktop window


def par_le_tuyau(base, url, temoin, axe):
    """Through the debugging pipe: the addresses the page and the control
    page asked for; the page's measures and axe's violations (None
    without axe) at each of LARGEURS."""
    with Navigateur(base, DELAI) as n:
        mesures, violations = {}, None if axe is None else {}
        for largeur in LARGEURS:
            s = n.onglet(largeur, 800, mobile=largeur < 500)
            n.demande("Page.navigate", {"url": url}, s, attendre="Page.loadEventFired")
            if largeur == LARGEURS[0]:
                adresses, n.adresses = n.adresses, []
            mesures[largeur] = n.evalue(s, MESURES)
        n.demande("Page.navigate", {"url": temoin}, s, attendre="Page.loadEventFired")
        du_temoin = n.adresses
        for largeur in LARGEURS if axe is not None else ():
            s = n.onglet(largeur, 800, mobile=largeur < 500)
            # The page's policy forbids scripts: axe's is let in here only.
            n.demande("Page.setBypassCSP", {"enabled": True}, s)
            n.demande("Page.navigate", {"url": url}, s, attendre="Page.loadEventFired")
            n.demande("Runtime.evaluate", {"expression": axe}, s)
            violations[largeur] = n.evalue(s, AXE_LANCE, promesse=True)
    return adresses, du_temoin, mesures, violations


def main():
    if len(sys.argv) not in (4, 6) or (len(sys.argv) == 6 and sys.argv[4] != "--capture"):
        sys.exit(__doc__)
    programme, grille, cercles = (os.path.abspath(a) for a in sys.argv[1:4])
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
        dom = lance(base, "--dump-dom", url)
        intitules = verifie_dom(dom, programme, rep, noms)
        pages = verifie_pdf(pdf, noms, intitules, rep)

        # The page's own requests, as the browser reports them: its file and
        # data: pictures only. A control page under the same policy, with a
        # picture from elsewhere, shows that such a request would be seen.
        temoin = os.path.join(rep, "temoin.html")
        politique = re.search(rb'<meta http-equiv="Content-Security-Policy"[^>]*>', page).group(0).decode()
        with open(temoin, "w") as f:
            f.write(f'<!DOCTYPE html><html><head>{politique}</head>'
                    '<body><img src="http://vorande-temoin.invalid/x.png" alt=""></body></html>')
        axe = axe_installe()
        if axe is None and tout_installe():  # as for the packages: make test installs it
            raise Echec(f"axe-core is not installed in {NAVIGATEUR} (make navigateur)")
        demandees, du_temoin, mesures, violations = par_le_tuyau(base, url, "file://" + temoin, axe)
        autres = [a for a in demandees if a != url and not a.startswith("data:")]
        verifie(url in demandees and not autres, f"the page asked for {autres or demandees}")
        verifie(any(a.startswith("data:image/png") for a in demandees), f"the PNG map was not loaded: {demandees}")
        verifie(any("vorande-temoin.invalid" in a for a in du_temoin), f"the control page's request unseen: {du_temoin}")
        for largeur, m in mesures.items():
            verifie(m["page"] <= m["vue"] == largeur, f"the page scrolls sideways at {largeur} px: {m}")
            verifie(not m["debordent"], f"boxes other than a map's that scroll sideways at {largeur} px: {m['debordent']}")
            verifie(m["textes"] and m["glyphes"], f"no text found in the figures at {largeur} px: {m}")
            verifie(not m["petits"], f"texts of figures under {TEXTE_MIN} px at {largeur} px: {m['petits']}")
        if violations is None:
            print(f"axe-core is not installed: not checked (make navigateur, or npm ci --prefix {NAVIGATEUR})")
        else:
            for largeur, v in violations.items():
                verifie(not v, f"axe-core at {largeur} px: " + "; ".join(v))
        telephone = mesures[LARGEURS[0]]
        print(f"page of {len(page)} bytes, {len(noms)} files: rendered, printed on {pages} A4 pages, no request; "
              f"at 390 px {telephone['textes']} texts and {telephone['glyphes']} runs of map glyphs at {TEXTE_MIN} px or "
              f"more, {telephone['cartes']} map boxes scrolling" + ("" if violations is None else "; axe-core: no violation"))
    except (Echec, subprocess.TimeoutExpired) as x:
        print(f"ÉCHEC: {x}")
        print(f"(files kept in {rep})")
        return 1
    shutil.rmtree(rep, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
