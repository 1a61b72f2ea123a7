#!/usr/bin/env python3
"""The report's tally and statistics in plain Python 3 (standard library
only), as the comparison of the report's benchmark: one CSV row per count
file, with the statistics of vorande-rapport.

Usage: rapport_reference.py FILE...
"""
import csv
import functools
import math
import sys


def lit(nom):
    """(edition, diameter, columns, lines, counts) of a count file of either edition."""
    with open(nom, "rb") as f:
        texte = f.read().split(b"\x1a")[0]
    lignes = [l for l in texte.split(b"\n") if l.strip()]
    entete = lignes[0].split()
    nombres = [int(v) for v in texte.split()]
    if len(entete) == 1:
        edition, diametre, nombres = "cercles", nombres[0], nombres[1:]
    elif len(entete) == 2:
        edition, diametre = "grille", None
    else:
        raise ValueError("ni grille ni cercles")
    colonnes, nlignes = nombres[0], nombres[1]
    comptes = nombres[2:]
    if len(comptes) != colonnes * nlignes:
        raise ValueError("fichier incomplet ou données en trop")
    return edition, diametre, colonnes, nlignes, comptes


def gamma_p(a, x):
    """Regularized lower incomplete gamma P(a, x)."""
    if x <= 0:
        return 0.0
    if x < a + 1:
        terme = somme = 1.0 / a
        n = a
        while abs(terme) > abs(somme) * 1e-15:
            n += 1
            terme *= x / n
            somme += terme
        return somme * math.exp(-x + a * math.log(x) - math.lgamma(a))
    return 1.0 - gamma_q_fraction(a, x)


def gamma_q_fraction(a, x):
    """Regularized upper incomplete gamma Q(a, x) by its continued fraction (Lentz)."""
    petit = 1e-300
    b = x + 1 - a
    c = 1 / petit
    d = 1 / b
    h = d
    i = 1
    while True:
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = petit if abs(d) < petit else d
        c = b + an / c
        c = petit if abs(c) < petit else c
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-15:
            break
        i += 1
    return math.exp(-x + a * math.log(x) - math.lgamma(a)) * h


def khi2_cdf(x, ddl):
    return gamma_p(ddl / 2, x / 2)


def khi2_queue(x, ddl):
    if x <= 0:
        return 1.0
    return gamma_q_fraction(ddl / 2, x / 2) if x / 2 >= ddl / 2 + 1 else 1 - gamma_p(ddl / 2, x / 2)


@functools.lru_cache(maxsize=None)
def khi2_quantile(p, ddl):
    """By bisection on the distribution function; the same few degrees come back."""
    bas, haut = 0.0, max(1.0, ddl + 20 * math.sqrt(2 * ddl) + 20)
    for _ in range(200):
        milieu = (bas + haut) / 2
        if khi2_cdf(milieu, ddl) < p:
            bas = milieu
        else:
            haut = milieu
        if haut - bas < 1e-12 * max(1.0, milieu):
            break
    return (bas + haut) / 2


def poisson_pmf(v, m):
    return math.exp(-m + v * math.log(m) - math.lgamma(v + 1))


def k_vraisemblance(effectifs, n, total):
    """The negative binomial k by maximum likelihood (the mean at m), and the
    ends of its 95 % profile-likelihood interval ("inf" when unbounded), by
    bisection on ln k; None when the counts are not over-dispersed."""
    m = total / n
    if sum(f * (v - m) ** 2 for v, f in enumerate(effectifs)) / n <= m:
        return None
    au_dessus = []
    reste = n
    for f in effectifs[:-1]:
        reste -= f
        au_dessus.append(reste)

    def score(k):  # n(u - ln(1 + u)) - sum A_j j/(k(k + j)), u = m/k: no cancellation near Poisson
        u = m / k
        g = u - math.log1p(u) if u > 0.1 else sum((-u) ** i / i for i in range(2, 25))
        return n * g - sum(a * j / (k + j) for j, a in enumerate(au_dessus)) / k

    def log_l(k):
        return (sum(a * math.log(k + j) for j, a in enumerate(au_dessus)) - n * k * math.log1p(m / k)
                + total * (math.log(m) - math.log(k + m)))

    def bissection(f, bas, haut):
        signe_bas = f(math.exp(bas)) > 0
        for _ in range(200):
            milieu = (bas + haut) / 2
            if (f(math.exp(milieu)) > 0) == signe_bas:
                bas = milieu
            else:
                haut = milieu
        return math.exp((bas + haut) / 2)

    bas, haut = -30.0, 0.0
    while score(math.exp(haut)) > 0:
        haut += 2
        if haut > math.log(1e10):
            return None
    k = bissection(score, bas, haut)
    cible = log_l(k) - 1.920729410347062
    ecart = lambda x: log_l(x) - cible
    a = math.log(k) - 1
    while ecart(math.exp(a)) > 0:
        a -= 2
    k_bas = bissection(ecart, a, math.log(k))
    poisson = total * math.log(m) - n * m
    if poisson >= cible:
        return k, k_bas, "inf"
    b = math.log(k) + 1
    while ecart(math.exp(b)) > 0:
        b += 2
    return k, k_bas, bissection(ecart, math.log(k), b)


def statistiques(comptes):
    x = [v for v in comptes if v >= 0]
    plus_grand = max(x, default=0)
    effectifs = [0] * (plus_grand + 1)
    for v in x:
        effectifs[v] += 1
    n = len(x)
    total = sum(v * f for v, f in enumerate(effectifs))
    carres = sum(v * v * f for v, f in enumerate(effectifs))
    s = {"n": n, "total": total, "distribution": " ".join(map(str, effectifs)),
         "negatifs": sum(1 for v in comptes if v < 0)}
    if n == 0:
        return s
    m = total / n
    s["moyenne"] = m
    if n > 1:
        ecarts_n = n * carres - total * total
        s2 = ecarts_n / (n * (n - 1))
        s["variance"] = s2
        bas, haut = khi2_quantile(0.025, n - 1), khi2_quantile(0.975, n - 1)
        s["khi2_2_5"], s["khi2_97_5"] = bas, haut
        if total > 1:
            morisita = n * (carres - total) / (total * total - total)
            s["morisita"] = morisita
            s["khi2_morisita"] = (n * carres - total * total) / total
            s["p_morisita"] = khi2_queue(max(0.0, s["khi2_morisita"]), n - 1)
            mu = (bas - n + total) / (total - 1)
            mc = (haut - n + total) / (total - 1)
            if morisita >= mc > 1:
                ip = 0.5 + 0.5 * (morisita - mc) / (n - mc) if n - mc > 0 else None
            elif mc > morisita >= 1:
                ip = 0.5 * (morisita - 1) / (mc - 1)
            elif 1 > morisita > mu:
                ip = -0.5 * (morisita - 1) / (mu - 1)
            elif 1 > mu > morisita:
                ip = -0.5 + 0.5 * (morisita - mu) / mu
            else:
                ip = -0.5
            s["morisita_standardise"] = ip
        if total > 0:
            indice = s2 / m
            khi2 = ecarts_n / total
            s["indice_dispersion"] = indice
            s["khi2_dispersion"] = khi2
            s["p_agregee"] = khi2_queue(khi2, n - 1)
            s["p_reguliere"] = 1 - s["p_agregee"]
            s["taille_agregats"] = indice - 1
            s["encombrement_lloyd"] = m + indice - 1
            s["agregation_lloyd"] = (m + indice - 1) / m
            if total > 1:
                s["green"] = (indice - 1) / (total - 1)
            if ecarts_n != total * (n - 1):
                s["k_binomiale_negative"] = m * m / (s2 - m)
            k = k_vraisemblance(effectifs, n, total)
            if k:
                s["k_vraisemblance"], s["k_vraisemblance_bas"], s["k_vraisemblance_haut"] = k
            s["verdict"] = ("agrégée" if s["p_agregee"] < 0.025 else
                            "régulière" if s["p_reguliere"] < 0.025 else "aléatoire")
    if total > 0:
        attendus = [n * poisson_pmf(v, m) for v in range(plus_grand)]
        attendus.append(n - sum(attendus))
        classes = []
        observe = attendu = 0
        for v in range(plus_grand + 1):
            observe += effectifs[v]
            attendu += attendus[v]
            if attendu >= 5 or v == plus_grand:
                if attendu < 5 and classes:
                    classes[-1][0] += observe
                    classes[-1][1] += attendu
                else:
                    classes.append([observe, attendu])
                observe = attendu = 0
        if len(classes) >= 3:
            khi2 = sum((o - e) ** 2 / e for o, e in classes)
            s["khi2_poisson"] = khi2
            s["ddl_poisson"] = len(classes) - 2
            s["p_poisson"] = khi2_queue(khi2, len(classes) - 2)
            # s²/m near 1 but counts the Poisson fit rejects.
            if s.get("verdict") == "aléatoire" and s["p_poisson"] < 0.05:
                s["verdict"] = "non poissonnienne"
    if total <= 1:
        s["verdict"] = "indéterminée"
    return s


COLONNES = ["fichier", "edition", "diametre", "colonnes", "lignes", "n", "total", "moyenne", "variance",
            "distribution", "indice_dispersion", "khi2_dispersion", "p_agregee", "p_reguliere",
            "taille_agregats", "green", "encombrement_lloyd", "agregation_lloyd", "morisita", "khi2_morisita",
            "p_morisita", "khi2_2_5", "khi2_97_5", "morisita_standardise", "k_binomiale_negative",
            "khi2_poisson", "ddl_poisson", "p_poisson", "verdict", "negatifs", "k_vraisemblance",
            "k_vraisemblance_bas", "k_vraisemblance_haut"]


def main():
    sortie = csv.DictWriter(sys.stdout, COLONNES, restval="", lineterminator="\r\n")
    sortie.writeheader()
    statut = 0
    for nom in sys.argv[1:]:
        try:
            edition, diametre, colonnes, lignes, comptes = lit(nom)
        except (OSError, ValueError, IndexError) as e:
            print(f"rapport_reference: {nom}: {e}", file=sys.stderr)
            statut = 1
            continue
        ligne = {"fichier": nom, "edition": edition, "diametre": diametre or "", "colonnes": colonnes,
                 "lignes": lignes}
        ligne.update(statistiques(comptes))
        sortie.writerow(ligne)
    sys.exit(statut)


if __name__ == "__main__":
    main()
