#!/usr/bin/env python3
"""The plan of the next survey, from the real vorande-rapport: every closed-form
figure of its JSON against the reference below (plain Python, from the counts
themselves), to 1e-9; the same bytes for any number of processes; the plan's
usage errors.

Usage: rapport_plan.py VORANDE-RAPPORT ECRIT_RELEVE_GRILLE
"""
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", SOURCE_DATE_EPOCH="1767225600")
TOLERANCE = 1e-9
PRECISIONS = (0.25, 0.1, 0.05)
SEUIL, M0, M1, RISQUE_A, RISQUE_B, MAX = 2.5, 1.5, 3.5, 0.05, 0.2, 60
OPTIONS = ["--precision", "0,25", "--precision", "0.1", "--precision", "0,05", "--seuil", "2,5",
           "--sprt", "1,5:3.5", "--risques", "0,05:0,2", "--max-unites", str(MAX)]
T_IWAO = 1.96


class Echec(Exception):
    pass


def verifie(condition, quoi):
    if not condition:
        raise Echec(quoi)


# ---------------------------------------------------------------- reference

def moindres_carres(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    sxy = sum((x - mx) * (y - my) for x, y in points)
    pente = sxy / sxx
    return my - pente * mx, pente


def reference(releves):
    """releves: the counts of each survey. The plan's closed forms."""
    moments = []
    for x in releves:
        n = len(x)
        m = sum(x) / n
        s2 = sum((v - m) ** 2 for v in x) / (n - 1)
        moments.append((m, s2, n))
    log10_a, b = moindres_carres([(math.log10(m), math.log10(s2)) for m, s2, _ in moments if m > 0 and s2 > 0])
    a = 10 ** log10_a
    alpha, beta = moindres_carres([(m, m + s2 / m - 1) for m, s2, _ in moments if m > 0])
    r = {"a": a, "b": b, "alpha": alpha, "beta": beta}

    def tailles(m):
        t = []
        for d in PRECISIONS:
            taylor = a * m ** (b - 2) / d ** 2
            iwao = ((alpha + 1) / m + beta - 1) / d ** 2
            t.append({"D": d, "taylor": taylor, "taylor_entier": math.ceil(taylor),
                      "iwao": iwao if iwao > 0 else None, "iwao_entier": math.ceil(iwao) if iwao > 0 else None})
        return t

    r["tailles"] = [tailles(m) for m, _, _ in moments]
    r["au_seuil"] = tailles(SEUIL)
    r["green"] = [((d * d / a) ** (1 / (b - 2)), (b - 1) / (b - 2)) for d in PRECISIONS]
    r["kuno_depuis"] = [next((n for n in range(1, MAX + 1) if d * d > (beta - 1) / n), None) for d in PRECISIONS]
    variance = (alpha + 1) * SEUIL + (beta - 1) * SEUIL ** 2
    r["variance_iwao"] = variance
    # Bliss and Owen: y' = s² − m on x' = m² − s²/n, through the origin.
    sxx = sum((m * m - s2 / n) ** 2 for m, s2, n in moments if m > 0)
    sxy = sum((m * m - s2 / n) * (s2 - m) for m, s2, n in moments if m > 0)
    k = sxx / sxy
    p0, p1 = M0 / k, M1 / k
    q0, q1 = 1 + p0, 1 + p1
    L = math.log(p1 * q0 / (p0 * q1))
    r["wald"] = {"k": k, "inverse_k": 1 / k, "pente": k * math.log(q1 / q0) / L,
                 "h1": math.log((1 - RISQUE_B) / RISQUE_A) / L, "h0": math.log(RISQUE_B / (1 - RISQUE_A)) / L}
    lignes = []
    for n in range(1, MAX + 1):
        green = [c * n ** e for c, e in r["green"]]
        kuno = [(alpha + 1) / (d * d - (beta - 1) / n) if d * d > (beta - 1) / n else None for d in PRECISIONS]
        e = T_IWAO * math.sqrt(n * variance)
        w = r["wald"]
        lignes.append({"n": n, "green": green, "kuno": kuno,
                       "iwao": {"bas": n * SEUIL - e, "haut": n * SEUIL + e},
                       "wald": {"bas": w["pente"] * n + w["h0"], "haut": w["pente"] * n + w["h1"]}})
    r["lignes"] = lignes
    return r


def compare(chemin, obtenu, attendu, ecarts):
    """Every number of `attendu` against the same place in `obtenu`."""
    if isinstance(attendu, dict):
        for cle, v in attendu.items():
            verifie(isinstance(obtenu, dict) and cle in obtenu, f"{chemin}.{cle} missing")
            compare(f"{chemin}.{cle}", obtenu[cle], v, ecarts)
    elif isinstance(attendu, list):
        verifie(isinstance(obtenu, list) and len(obtenu) == len(attendu), f"{chemin}: {obtenu} for {attendu}")
        for i, (o, a) in enumerate(zip(obtenu, attendu)):
            compare(f"{chemin}[{i}]", o, a, ecarts)
    elif attendu is None:
        verifie(obtenu is None, f"{chemin} = {obtenu}, not computable here")
    else:
        verifie(isinstance(obtenu, (int, float)), f"{chemin} = {obtenu}, expected {attendu}")
        if abs(obtenu - attendu) > TOLERANCE * max(1.0, abs(attendu)):
            ecarts.append(f"{chemin}: {obtenu} (report), {attendu} (Python)")


# ---------------------------------------------------------------- the program

def ecrit_releves(rep, ecrit_grille):
    """Six grid surveys, from sparse to clumped, as the grid edition writes them."""
    hasard = random.Random(29)
    releves, noms = [], []
    for i, (moyenne, k) in enumerate([(0.4, 1.0), (0.9, 2.0), (1.8, 0.8), (3.0, 3.0), (5.0, 1.5), (9.0, 4.0)]):
        colonnes, lignes = 10 + i, 12
        x = []
        for _ in range(colonnes * lignes):
            lam = hasard.gammavariate(k, moyenne / k)
            # Poisson by inversion: enough for these small means.
            u, v, p = hasard.random(), 0, math.exp(-lam)
            c = p
            while u > c:
                v += 1
                p *= lam / v
                c += p
            x.append(v)
        nom = os.path.join(rep, f"plan_{i}.txt")
        r = subprocess.run([ecrit_grille, nom, str(colonnes), str(lignes)] + [str(v) for v in x],
                           capture_output=True, text=True)
        verifie(r.returncode == 0, f"writing {nom}: {r.stderr}")
        releves.append(x)
        noms.append(nom)
    return releves, noms


def lance(rapport, args):
    return subprocess.run([rapport] + args, capture_output=True, env=ENV, timeout=120)


def plan_json(rapport, args):
    r = lance(rapport, ["--format", "json"] + args)
    verifie(r.returncode == 0, f"json: {r.stderr.decode()}")
    objets = json.loads(r.stdout)
    verifie("ensemble" in objets[-1] and "plan" in objets[-1]["ensemble"], "the plan beside the fits across surveys")
    return objets[-1]["ensemble"]["plan"], objets[-1]["ensemble"]


def cas_formes_fermees(rapport, releves, noms):
    plan, ensemble = plan_json(rapport, OPTIONS + noms)
    ref = reference(releves)
    ecarts = []
    compare("taylor", ensemble["taylor"], {"a": ref["a"], "b": ref["b"]}, ecarts)
    compare("iwao", ensemble["iwao"], {"alpha": ref["alpha"], "beta": ref["beta"]}, ecarts)
    verifie(plan["precisions"] == list(PRECISIONS), f"precisions {plan['precisions']}")
    compare("releves", [r["tailles"] for r in plan["releves"]], ref["tailles"], ecarts)
    compare("au_seuil.tailles", plan["au_seuil"]["tailles"], ref["au_seuil"], ecarts)
    compare("iwao.variance", plan["iwao"]["variance"], ref["variance_iwao"], ecarts)
    compare("green", [[g["coefficient"], g["exposant"]] for g in plan["green"]], [list(g) for g in ref["green"]], ecarts)
    verifie([k["depuis_n"] for k in plan["kuno"]] == ref["kuno_depuis"], f"Kuno from {plan['kuno']}, {ref['kuno_depuis']}")
    compare("wald", plan["wald"], ref["wald"], ecarts)
    compare("lignes", plan["lignes"], ref["lignes"], ecarts)
    verifie(not ecarts, f"{len(ecarts)} figures differ:\n  " + "\n  ".join(ecarts[:10]))
    # The resampled runs: a figure for each plan and survey, within its bounds.
    # A plan whose line is nowhere defined has no runs.
    definis = [g["coefficient"] is not None for g in plan["green"]] + [k["depuis_n"] is not None for k in plan["kuno"]]
    for r in plan["releves"]:
        e = r["reechantillonnage"]
        for c, defini in zip(e["green"] + e["kuno"], definis):
            verifie((c is None) == (not defini), f"estimation {c} for a line {'' if defini else 'not '}defined")
            verifie(c is None or (5 <= c["asn"] <= MAX and c["precision"] >= 0), f"estimation {c}")
        for c in (e["iwao"], e["wald"]):
            verifie(5 <= c["asn"] <= MAX and 0 <= c["oc"] <= 1, f"decision {c}")
    print(f"closed forms: {len(plan['lignes'])} stop lines and {len(releves)} surveys' sizes equal to 1e-9")


def cas_processus(rapport, noms):
    # The decimal comma and point give the same plan; any -j the same bytes, in every form.
    for forme in ("json", "texte", "html"):
        sorties = {j: lance(rapport, ["--format", forme, "-j", str(j)] + OPTIONS + noms) for j in (1, 2, 4)}
        for j, r in sorties.items():
            verifie(r.returncode == 0, f"{forme} -j {j}: {r.stderr.decode()}")
            verifie(r.stdout == sorties[1].stdout, f"{forme}: -j {j} differs from -j 1")
        texte = sorties[1].stdout.decode()
        titre = '"plan":' if forme == "json" else "Plan du prochain relevé"
        verifie(titre in texte, f"{forme}: no plan")
        plan = texte[texte.index(titre):]
        if forme == "html":
            plan = plan[:plan.index("</section>")]
        for interdit in ("nan", "inf", "NaN", "Infinity"):
            verifie(interdit not in plan, f"{forme}: {interdit} written in the plan")
    points = lance(rapport, ["--format", "json", "--precision", "0.25", "--seuil", "2.5"] + noms).stdout
    virgules = lance(rapport, ["--format", "json", "--precision", "0,25", "--seuil", "2,5"] + noms).stdout
    verifie(points == virgules, "0.25 and 0,25 differ")
    graine = lance(rapport, ["--format", "json", "--graine", "7"] + noms).stdout
    verifie(graine != points, "the seed does not change the runs")
    print("same bytes for -j 1, 2 and 4 in json, texte and html; decimal comma = decimal point")
    # --sans-plan: the same report, its plan left out.
    avec = json.loads(lance(rapport, ["--format", "json"] + noms).stdout)
    sans = json.loads(lance(rapport, ["--format", "json", "--sans-plan"] + noms).stdout)
    del avec[-1]["ensemble"]["plan"]
    verifie(sans == avec, "--sans-plan changes more than the plan in json")
    for forme in ("texte", "html"):
        r = lance(rapport, ["--format", forme, "--sans-plan"] + noms)
        verifie(r.returncode == 0 and b"Plan du prochain" not in r.stdout and b"Taylor" in r.stdout,
                f"{forme} --sans-plan: status {r.returncode}, plan still there or fits gone")
    print("--sans-plan: the report without its plan in json, texte and html")


def cas_usage(rapport, noms):
    table = [
        (["--precision", "1"], "--precision"),
        (["--precision", "0,1", "--precision", "-0,2"], "--precision"),
        (["--seuil", "0"], "--seuil"),
        (["--seuil", "abc"], "--seuil"),
        (["--sprt", "3:2"], "--sprt"),
        (["--sprt", "2"], "--sprt"),
        (["--risques", "0,5:0,1"], "--risques"),
        (["--max-unites", "4"], "--max-unites"),
        (["--seuil", "1", "--seuil", "2"], "--seuil"),
        (["--sans-plan", "--seuil", "2"], "--sans-plan"),
    ]
    for args, option in table:
        r = lance(rapport, args + noms)
        erreur = r.stderr.decode()
        verifie(r.returncode == 2 and option in erreur and not r.stdout, f"{args}: status {r.returncode}, {erreur!r}")
    print(f"{len(table)} refused values: status 2, the option named")
    # --precision takes one value each time: the names after it stay files.
    r = lance(rapport, ["--format", "json", "--precision", "0,2"] + noms)
    objets = json.loads(r.stdout) if r.returncode == 0 else []
    verifie(len(objets) == len(noms) + 1 and objets[-1]["ensemble"]["plan"]["precisions"] == [0.2],
            f"--precision before the files: status {r.returncode}, {r.stderr.decode()!r}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rapport, ecrit_grille = sys.argv[1:]
    rep = tempfile.mkdtemp(prefix="rapport-plan-")
    try:
        releves, noms = ecrit_releves(rep, ecrit_grille)
        cas_formes_fermees(rapport, releves, noms)
        cas_processus(rapport, noms)
        cas_usage(rapport, noms)
    except Echec as e:
        print(f"FAILED: {e}")
        return 1
    finally:
        shutil.rmtree(rep, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
