// The plan of the next survey in the report's forms: a text section, an
// object of the JSON's fits across surveys, a section of the page with
// the stop lines' chart.
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "rapport/echappement.h"
#include "rapport/libelles.h"
#include "rapport/plan.h"
#include "rapport/sortie.h"
#include "rapport/sortie_html.h"

namespace {

using json = nlohmann::ordered_json;

// A figure for people, in the text (page: false) or on the page, rounded
// as the report rounds its others.
std::string nombre(const std::optional<double>& v, bool page = false) {
    return std::string(page ? fr_page(v) : fr(v));
}
// An option's value as it was given (0,25, not 0,250), and a count.
std::string donne(double v) { return std::string(::nombre(v, 6, ',')); }
// The count goes through a double, exact up to 2^53, far beyond the units and ranks written here.
std::string entier(long long n) { return std::string(fr(static_cast<double>(n), arrondi::entier)); }

// An empty figure becomes an explicit null, so its key stays in the object and a reader can tell
// "not computed" from "not part of the form".
json valeur(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// The rows of the tables: every 5 units, and the maximum.
std::vector<int> rangees(int max) {
    // A maximum of 12 gives 5, 10, 12; a maximum of 100 gives 5 to 100 by fives, its last row not
    // repeated. `max` must be at least unites_plan_min: below it the loop adds nothing and
    // n.back() would read an empty vector.
    std::vector<int> n;
    for (int k = unites_plan_min; k <= max; k += 5) n.push_back(k);
    if (n.back() != max) n.push_back(max);
    return n;
}

// Some stop line is defined somewhere: then there are runs, and tables of lines.
bool plans_tires(const resultats_plan& p) {
    // Only the first nb_precisions slots count, the rest of the arrays being unused. Presence is
    // what is tested, not the sign or size of a figure. The three forms ask this same question
    // before they read the runs' figures, so they agree on whether there are any.
    for (int d = 0; d < p.options.nb_precisions; ++d)
        if (p.green_coefficient[static_cast<std::size_t>(d)] || p.kuno_depuis[static_cast<std::size_t>(d)]) return true;
    return p.variance_iwao || p.pente;
}

// "7,21 (8)": the exact size and the whole number above it.
std::string taille(const std::optional<double>& exacte, const std::optional<double>& entiere, bool page = false) {
    // `entiere` is read without a test of its own: whoever fills the sizes must set the exact size
    // and its whole number together.
    if (!exacte) return std::string(non_calculable);
    return nombre(exacte, page) + " (" + std::string(fr(*entiere, arrondi::entier)) + ")";
}

// An alert's reason, with where it holds: Kuno's n for each precision,
// the densities where Iwao's n is not positive.
std::string attention(const resultats_plan& p, alerte_plan a) {
    // The reason's fixed wording comes first; two of the alerts then get their particulars. The
    // text, the JSON and the page all take their wording from here, each adding its own
    // punctuation.
    std::string t = texte_alerte_plan(a);
    if (a == alerte_plan_kuno) {
        std::string ou;
        // kuno_depuis is the first n where the line exists, so the line is missing up to the n
        // before it. With D = 0.10 and β = 1.125, D² = 0.01 first exceeds 0.125/n at n = 13, and
        // the sentence says n ≤ 12. Where the line exists at no n, the maximum plus one stands in:
        // for 100 units, 101 gives n ≤ 100.
        for (int d = 0; d < p.options.nb_precisions; ++d) {
            const auto i = static_cast<std::size_t>(d);
            const int depuis = p.kuno_depuis[i] ? *p.kuno_depuis[i] : p.options.max_unites + 1;
            // Defined from the first unit: nothing is missing at this precision, so it is not
            // listed.
            if (depuis == 1) continue;
            ou += (ou.empty() ? " (D = " : " ; D = ") + donne(p.options.precisions[i]) + " : n ≤ " + entier(depuis - 1);
        }
        // The closing parenthesis counts on one precision at least having opened it. The alert's
        // condition, a line undefined at some n, ensures that as long as the alert and kuno_depuis
        // are set from the same test.
        t += ou + ")";
    }
    // French keeps the singular for 0 and 1, hence the test on more than one.
    if (a == alerte_plan_iwao_taille)
        t += " (" + entier(p.tailles_iwao_negatives) + (p.tailles_iwao_negatives > 1 ? " densités)" : " densité)");
    return t;
}

// The plan's sentences, the same in the text and on the page (`page`:
// its minus signs).
std::string phrase_precisions(const resultats_plan& p, bool page) {
    // The precisions are written as they were typed, by `donne`, while the fits are rounded by
    // `nombre`: D = 0,25 but a coefficient with the report's usual decimals.
    const options_plan& o = p.options;
    std::string t = "Précision D = SE/m : ";
    for (int d = 0; d < o.nb_precisions; ++d) t += (d > 0 ? " ; " : "") + donne(o.precisions[static_cast<std::size_t>(d)]);
    return t + " ; de " + entier(unites_plan_min) + " à " + entier(o.max_unites) + " unités. Taylor a = " +
           nombre(p.a, page) + ", b = " + nombre(p.b, page) + " ; Iwao α = " + nombre(p.alpha, page) + ", β = " +
           nombre(p.beta, page) + ".";
}

// Call it only when the threshold was given, since *p.options.seuil is read untested; the variance
// may still be empty. The 1,96 is typed into the sentence while the JSON writes t_iwao: a new
// value of the constant has to be carried here by hand.
std::string phrase_iwao(const resultats_plan& p, bool page) {
    return "Classification d'Iwao autour de M = " + donne(*p.options.seuil) +
           " (t = 1,96) : variance (α + 1)M + (β − 1)M² = " + nombre(p.variance_iwao, page) + ".";
}

// Both densities are read untested, and the callers test m0 alone: m0 and m1 must be given
// together or not at all. The α and β here are the two risks of the test, not Iwao's α and β of
// phrase_precisions.
std::string phrase_wald(const resultats_plan& p, bool page) {
    const options_plan& o = p.options;
    return "Test séquentiel de Wald, M0 = " + donne(*o.m0) + ", M1 = " + donne(*o.m1) + ", risques α = " +
           donne(o.risque_a) + ", β = " + donne(o.risque_b) + " : k commun (Bliss et Owen, " + entier(p.fichiers_k) +
           " relevés) " + nombre(p.k, page) + " ; pente S " + nombre(p.pente, page) + " ; h0 " + nombre(p.h0, page) +
           " ; h1 " + nombre(p.h1, page) + ".";
}

// The legend for the runs' three figures, shared by the text and the page. The bounds are those of
// the options, so it holds whatever maximum was asked for.
std::string phrase_comportement(const resultats_plan& p) {
    return entier(tirages_plan) + " tirages par relevé, avec remise parmi ses unités, de " + entier(unites_plan_min) +
           " à " + entier(p.options.max_unites) +
           " unités : n moyen, SE/m atteint à l'arrêt, OC = part des tirages concluant sous le seuil.";
}

// A sentence of the text form, folded between words under 100 columns,
// each line indented.
void ecrit_replie(std::FILE* f, const char* retrait, const std::string& t) {
    std::fputs(replie(t, 100, retrait).c_str(), f);
}

}  // namespace

// ---------------------------------------------------------------- text

void ecrit_plan_texte(std::FILE* f, const resultats_plan& p, const std::vector<std::string>& noms) {
    // Goes from the general to the particular: the fits and alerts, then each survey's sizes with
    // its runs' figures, then the stop lines by n. Nothing is computed beyond what tailles_de and
    // the ligne_ functions return, and both are called again for each survey or row rather than
    // stored.
    const options_plan& o = p.options;
    const int nd = o.nb_precisions;
    std::fprintf(f, "%s\n", titre_plan);
    ecrit_replie(f, "  ", phrase_precisions(p, false));
    // The table, not the bits, sets which alerts are written and in what order: a new bit left out
    // of toutes_alertes_plan would be set and never shown.
    for (alerte_plan a : toutes_alertes_plan)
        if (p.alertes & a) ecrit_replie(f, "  ", "Attention : " + attention(p, a) + ".");
    if (o.seuil) ecrit_replie(f, "  ", phrase_iwao(p, false));
    if (o.m0) ecrit_replie(f, "  ", phrase_wald(p, false));

    std::fprintf(f, "\n  %s\n", titre_tailles);
    ecrit_replie(f, "  ", std::string(titre_comportement) + " : " + phrase_comportement(p));
    // One line a precision, for a survey or for the threshold M. `c` is null where there are no
    // runs to tell of: at M, which has no units to draw from, or when no figures exist for the
    // survey. The sizes are then written alone.
    auto bloc = [&](const tailles_echantillon& t, const comportement_releve* c) {
        for (int d = 0; d < nd; ++d) {
            const auto i = static_cast<std::size_t>(d);
            std::fprintf(f, "    D = %s : Taylor %s, Iwao %s", donne(o.precisions[i]).c_str(),
                         taille(t.taylor[i], t.taylor_entier[i]).c_str(), taille(t.iwao[i], t.iwao_entier[i]).c_str());
            if (c != nullptr) {
                // The test is on the plan, not on the survey's figure: a plan without a line is
                // left out for all surveys, while a plan with a line keeps its place even where
                // one survey's figure is empty.
                if (p.green_coefficient[i])
                    std::fprintf(f, " ; Green n moyen %s, SE/m %s", nombre(c->green[i].asn).c_str(),
                                 nombre(c->green[i].precision).c_str());
                if (p.kuno_depuis[i])
                    std::fprintf(f, " ; Kuno n moyen %s, SE/m %s", nombre(c->kuno[i].asn).c_str(),
                                 nombre(c->kuno[i].precision).c_str());
            }
            std::fputc('\n', f);
        }
        // The two decision plans do not depend on D, so they come once, after the precisions, and
        // only with runs' figures.
        if (c == nullptr) return;
        if (p.variance_iwao)
            std::fprintf(f, "    Classification d'Iwao : OC %s, n moyen %s\n", nombre(c->iwao.oc).c_str(),
                         nombre(c->iwao.asn).c_str());
        if (p.pente)
            std::fprintf(f, "    Wald : OC %s, n moyen %s\n", nombre(c->wald.oc).c_str(), nombre(c->wald.asn).c_str());
    };
    for (std::size_t k = 0; k < p.rangs.size(); ++k) {
        // Ranks count from 1 and `noms` from 0, so the survey of rank 3 is noms[2]. `densites`
        // follows `rangs` instead and is indexed by k: if some survey was not read, k and the rank
        // drift apart.
        const int rang = p.rangs[k];
        std::fprintf(f, "  Relevé %d : %s, m = %s\n", rang, echappe(noms[static_cast<std::size_t>(rang - 1)]).c_str(),
                     nombre(p.densites[k]).c_str());
        // The figures are read back from the reserve one survey at a time, and not at all when no
        // plan has a line. `c` must outlive the call to `bloc`, which is given a pointer into it.
        const std::optional<comportement_releve> c = plans_tires(p) ? comportement_de(p, rang) : std::nullopt;
        bloc(tailles_de(p, k), c ? &*c : nullptr);
    }
    // The sizes at M exist only if a threshold was given, which is why *o.seuil can be read here.
    if (p.au_seuil) {
        std::fprintf(f, "  Au seuil M = %s\n", donne(*o.seuil).c_str());
        bloc(*p.au_seuil, nullptr);
    }

    // Without any line the table would hold nothing but empty cells; the title stays, with the
    // reason already given among the alerts.
    if (!plans_tires(p)) {
        std::fprintf(f, "\n  %s : non calculable\n\n", titre_lignes);
        return;
    }
    std::fprintf(f, "\n  %s\n", titre_lignes);
    ecrit_replie(f, "  ", phrase_lignes);
    // Nine columns wide, as is the "    %-5d" that starts each row (4 spaces and 5 digits, enough
    // for 10000). Change one and the other must follow, or the headings slide off their figures.
    std::string tete = "    n    ";
    char c[64];
    // Right-aligned in 17 columns, whatever the bytes of a narrow space.
    auto colonne = [&](std::string& s, const std::string& t) {
        // The padding is counted in columns shown, not bytes: "Green 0,25" takes 10, so 7 spaces
        // go before it. A text of 17 columns or more still gets one space, so that two figures
        // never run together.
        s += std::string(static_cast<std::size_t>(std::max(1, 17 - colonnes(t))), ' ') + t;
    };
    for (int d = 0; d < nd; ++d) colonne(tete, "Green " + donne(o.precisions[static_cast<std::size_t>(d)]));
    for (int d = 0; d < nd; ++d) colonne(tete, "Kuno " + donne(o.precisions[static_cast<std::size_t>(d)]));
    // The heading and the rows below test the same options, not whether the line could be
    // computed. An undefined line keeps its two columns, and both places must change together.
    if (o.seuil) colonne(tete, "Iwao bas"), colonne(tete, "Iwao haut");
    if (o.m0) colonne(tete, "Wald bas"), colonne(tete, "Wald haut");
    std::fprintf(f, "%s\n", tete.c_str());
    // Each row is built whole in `l` before it is written, the columns being appended in the
    // heading's order: Green and Kuno by precision, then Iwao, then Wald, low before high.
    for (int n : rangees(o.max_unites)) {
        std::snprintf(c, sizeof c, "    %-5d", n);
        std::string l = c;
        for (int d = 0; d < nd; ++d) colonne(l, nombre(ligne_green(p, d, n)));
        for (int d = 0; d < nd; ++d) colonne(l, nombre(ligne_kuno(p, d, n)));
        if (o.seuil) colonne(l, nombre(ligne_iwao(p, n, false))), colonne(l, nombre(ligne_iwao(p, n, true)));
        if (o.m0) colonne(l, nombre(ligne_wald(p, n, false))), colonne(l, nombre(ligne_wald(p, n, true)));
        std::fprintf(f, "%s\n", l.c_str());
    }
    std::fputc('\n', f);
}

// ---------------------------------------------------------------- JSON

namespace {

// One object a precision, in the order of the options and carrying its D, used both for a survey's
// mean and for the threshold M.
json tailles_json(const resultats_plan& p, const tailles_echantillon& t) {
    json a = json::array();
    for (int d = 0; d < p.options.nb_precisions; ++d) {
        const auto i = static_cast<std::size_t>(d);
        a.push_back({{"D", p.options.precisions[i]},
                     {"taylor", valeur(t.taylor[i])},
                     {"taylor_entier", valeur(t.taylor_entier[i])},
                     {"iwao", valeur(t.iwao[i])},
                     {"iwao_entier", valeur(t.iwao_entier[i])}});
    }
    return a;
}

// A decision plan is judged by its OC, an estimation plan by its precision; the figure that does
// not apply is left out, not written as null. Each inner pair starts with a string, which makes
// the library build an object and not an array.
json comportement_json(const comportement_plan& c, bool decision) {
    if (decision) return {{"oc", valeur(c.oc)}, {"asn", valeur(c.asn)}};
    return {{"asn", valeur(c.asn)}, {"precision", valeur(c.precision)}};
}

}  // namespace

// Holds the same figures as the text, unrounded, with null for what could not be computed. Arrays
// by precision keep one entry for each D, in the order of `precisions`, so a reader can match them
// by position. The ordered type keeps the keys in the order written here.
json plan_json(const resultats_plan& p) {
    const options_plan& o = p.options;
    const int nd = o.nb_precisions;
    json precisions = json::array();
    for (int d = 0; d < nd; ++d) precisions.push_back(o.precisions[static_cast<std::size_t>(d)]);
    json alertes = json::array();
    for (alerte_plan a : toutes_alertes_plan)
        if (p.alertes & a) alertes.push_back(attention(p, a));

    json releves = json::array();
    for (std::size_t k = 0; k < p.rangs.size(); ++k) {
        json r = {{"rang", p.rangs[k]}, {"m", valeur(p.densites[k])}, {"tailles", tailles_json(p, tailles_de(p, k))}};
        // `c` exists only if some plan has a line and the survey was drawn; otherwise the whole
        // entry is null, as the else branch writes.
        if (const std::optional<comportement_releve> c = plans_tires(p) ? comportement_de(p, p.rangs[k]) : std::nullopt) {
            json green = json::array(), kuno = json::array();
            for (int d = 0; d < nd; ++d) {
                const auto i = static_cast<std::size_t>(d);
                // A plan without a line at this D gives null rather than being skipped: skipping
                // would shift the later precisions to the wrong place in the array.
                green.push_back(p.green_coefficient[i] ? comportement_json(c->green[i], false) : json(nullptr));
                kuno.push_back(p.kuno_depuis[i] ? comportement_json(c->kuno[i], false) : json(nullptr));
            }
            r["reechantillonnage"] = {{"green", green},
                                      {"kuno", kuno},
                                      {"iwao", p.variance_iwao ? comportement_json(c->iwao, true) : json(nullptr)},
                                      {"wald", p.pente ? comportement_json(c->wald, true) : json(nullptr)}};
        } else {
            r["reechantillonnage"] = nullptr;
        }
        releves.push_back(r);
    }

    json lignes = json::array();
    // Every n from 1, where the text and the page show one row in five: for 100 units, 100 entries
    // against 20 rows. The first ones lie below min_unites, where the plans do not decide yet.
    for (int n = 1; n <= o.max_unites; ++n) {
        json green = json::array(), kuno = json::array();
        for (int d = 0; d < nd; ++d) {
            green.push_back(valeur(ligne_green(p, d, n)));
            kuno.push_back(valeur(ligne_kuno(p, d, n)));
        }
        json l = {{"n", n}, {"green", green}, {"kuno", kuno}};
        // In these rows the key is absent when the option was not given. At the top of the object
        // the same keys are present and null.
        if (o.seuil) l["iwao"] = {{"bas", valeur(ligne_iwao(p, n, false))}, {"haut", valeur(ligne_iwao(p, n, true))}};
        if (o.m0) l["wald"] = {{"bas", valeur(ligne_wald(p, n, false))}, {"haut", valeur(ligne_wald(p, n, true))}};
        lignes.push_back(l);
    }

    json green = json::array(), kuno = json::array();
    for (int d = 0; d < nd; ++d) {
        const auto i = static_cast<std::size_t>(d);
        green.push_back({{"D", o.precisions[i]},
                         {"coefficient", valeur(p.green_coefficient[i])},
                         {"exposant", valeur(p.green_exposant[i])}});
        // The number is unwrapped by hand because `valeur` takes doubles: passed through it, the
        // count would be written as 13.0.
        kuno.push_back({{"D", o.precisions[i]},
                        {"depuis_n", p.kuno_depuis[i] ? json(*p.kuno_depuis[i]) : json(nullptr)}});
    }
    json j = {{"precisions", precisions},
              {"max_unites", o.max_unites},
              {"min_unites", unites_plan_min},
              {"tirages", tirages_plan},
              {"graine", o.graine},
              {"attention", alertes},
              {"green", green},
              {"kuno", kuno},
              {"releves", releves},
              {"lignes", lignes}};
    if (o.seuil)
        j["iwao"] = {{"seuil", *o.seuil}, {"t", t_iwao}, {"variance", valeur(p.variance_iwao)}};
    else
        j["iwao"] = nullptr;
    // The sizes at M, as at each survey's mean.
    j["au_seuil"] = p.au_seuil ? json{{"m", *o.seuil}, {"tailles", tailles_json(p, *p.au_seuil)}} : json(nullptr);
    // As in phrase_wald, m0 alone is tested and m1 is taken to come with it.
    if (o.m0)
        j["wald"] = {{"m0", *o.m0},           {"m1", *o.m1},      {"alpha", o.risque_a},
                     {"beta", o.risque_b},    {"releves_k", p.fichiers_k}, {"inverse_k", valeur(p.inverse_k)},
                     {"k", valeur(p.k)},      {"pente", valeur(p.pente)},   {"h0", valeur(p.h0)},
                     {"h1", valeur(p.h1)}};
    else
        j["wald"] = nullptr;
    return j;
}

// ---------------------------------------------------------------- page

namespace {

// The text goes out as it is, without escaping: give it figures and fixed words only, never a file
// name. Both formats take exactly one string, and the class nc marks a figure that could not be
// computed.
void cellule(std::FILE* f, const std::string& t, bool nombre_defini) {
    std::fprintf(f, nombre_defini ? "<td class=\"nb\">%s</td>" : "<td class=\"nb nc\">%s</td>", t.c_str());
}
void cellule(std::FILE* f, const std::optional<double>& v) { cellule(f, nombre(v, true), v.has_value()); }

// T_n against n: each stop line, and the first surveys' own running
// totals, in a box clipped to the surveys' range.
void ecrit_image_plan(std::FILE* f, const resultats_plan& p) {
    const options_plan& o = p.options;
    const int max = o.max_unites, nd = o.nb_precisions;
    // Starting from 1 keeps y() from dividing by zero when all the totals are 0.
    double haut = 1;
    // Running totals of counts that are not negative cannot decrease, so the last is the highest;
    // each list must hold at least one total for back() to be read. Green's and Kuno's lines do
    // not raise the scale: where they climb higher they are cut by the clip.
    for (const auto& t : p.totaux_courants) haut = std::fmax(haut, static_cast<double>(t.back()));
    if (auto v = ligne_iwao(p, max, true)) haut = std::fmax(haut, *v);
    if (auto v = ligne_wald(p, max, true)) haut = std::fmax(haut, *v);
    // A margin of 5 % above the highest point: a top of 200 gives a scale, and an axis label, of
    // 210.
    haut *= 1.05;
    // Its letters 16 units high: 12 px or more once a phone's 390 px shrink the 480 units.
    constexpr int l = 480, h = 312, x0 = 64, y0 = 270, largeur = 400, hauteur = 250;
    // With 100 units at most, n = 50 falls at 64 + 200 = 264, the middle of the box.
    auto x = [&](int n) { return x0 + largeur * static_cast<double>(n) / max; };
    // SVG's y grows downwards, hence the subtraction: a total of 0 lies at 270, the axis, and one
    // equal to `haut` at 20, the top of the box.
    auto y = [&](double t) { return y0 - hauteur * t / haut; };
    // The clip is the box of the axes itself. Its id, plan-zone, is what the group of curves below
    // refers to, so it must stay the same in both places and be used once in a page.
    std::fprintf(f,
                 "<svg class=\"plan\" role=\"img\" aria-label=\"Lignes d'arrêt : total T_n des n premières unités\" "
                 "viewBox=\"0 0 %d %d\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                 "<defs><clipPath id=\"plan-zone\"><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/></clipPath></defs>\n"
                 "<path d=\"M%d %dV%dH%d\" stroke=\"#000\" fill=\"none\"/>\n",
                 l, h, x0, y0 - hauteur, largeur, hauteur, x0, y0 - hauteur, y0, x0 + largeur);
    std::fprintf(f, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text><text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n",
                 x0 - 4, y0 + 5, x0 - 4, y0 - hauteur + 5, nombre(haut, true).c_str());
    std::fprintf(f, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">0</text><text x=\"%.1f\" y=\"%d\" "
                 "text-anchor=\"middle\">%d</text><text x=\"%d\" y=\"%d\" text-anchor=\"middle\">n</text>\n",
                 x0, y0 + 18, x(max), y0 + 18, max, x0 + largeur / 2, y0 + 36);
    // The axes and their labels were written before this group, so the clip cannot cut them.
    std::fputs("<g clip-path=\"url(#plan-zone)\" fill=\"none\">\n", f);
    for (const auto& t : p.totaux_courants) {
        std::fputs("<path stroke=\"#bbb\" d=\"", f);
        // t[k] is the total after k + 1 units, so the first point stands at n = 1, not on the
        // axis.
        for (std::size_t k = 0; k < t.size(); ++k)
            std::fprintf(f, "%s%.1f %.1f", k == 0 ? "M" : "L", x(static_cast<int>(k) + 1), y(static_cast<double>(t[k])));
        std::fputs("\"/>\n", f);
    }
    // Draws one line over every n. `leve` is the pen: raised at the start and wherever the line is
    // undefined, it makes the next point an M and not an L. A Kuno line defined from 13 thus
    // starts at n = 13, with no stroke joining it to anything before.
    auto trace = [&](const char* couleur, const char* tirets, auto ligne) {
        std::string d;
        char c[48];
        bool leve = true;
        for (int n = 1; n <= max; ++n) {
            const std::optional<double> v = ligne(n);
            if (!v) {
                leve = true;
                continue;
            }
            // Far outside the box: held at its edge, which the clip hides.
            const double yy = std::fmax(-1000.0, std::fmin(1000.0, y(*v)));
            // With y held within ±1000 and x within the box, the longest point, such as "L464.0
            // -1000.0", fits well within the 48 bytes.
            std::snprintf(c, sizeof c, "%s%.1f %.1f", leve ? "M" : "L", x(n), yy);
            d += c;
            leve = false;
        }
        // A line undefined at every n leaves no path at all.
        if (!d.empty())
            std::fprintf(f, "<path stroke=\"%s\" stroke-width=\"2\"%s d=\"%s\"/>\n", couleur, tirets, d.c_str());
    };
    // Four patterns for up to eight precisions: the fifth takes the first's again. Green and Kuno
    // share the pattern of a precision and differ by colour.
    constexpr const char* tirets[] = {"", " stroke-dasharray=\"6 3\"", " stroke-dasharray=\"2 2\"", " stroke-dasharray=\"8 2 2 2\""};
    for (int d = 0; d < nd; ++d) {
        trace("#1d4f91", tirets[d % 4], [&](int n) { return ligne_green(p, d, n); });
        trace("#b35900", tirets[d % 4], [&](int n) { return ligne_kuno(p, d, n); });
    }
    // No test of the options is needed: a plan that was not asked for has no line, and `trace`
    // then writes nothing. false is the low line, true the high one.
    for (bool bord : {false, true}) {
        trace("#2e7d32", "", [&](int n) { return ligne_iwao(p, n, bord); });
        trace("#7b1fa2", "", [&](int n) { return ligne_wald(p, n, bord); });
    }
    std::fputs("</g>\n</svg>\n", f);
}

}  // namespace

// Writes the section whole, in the text's order but with the sizes and the runs' figures in
// separate tables, and the chart last. It can end in two places, and each must close the section.
// Words that come from outside go through ecrit_texte_html; figures and fixed words are written
// directly.
void ecrit_plan_html(std::FILE* f, const resultats_plan& p, const std::vector<std::string>& noms) {
    const options_plan& o = p.options;
    const int nd = o.nb_precisions;
    std::fprintf(f, "<section class=\"plan\">\n<h2>%s</h2>\n", titre_plan);
    auto paragraphe = [&](const std::string& t) {
        std::fputs("<p>", f);
        ecrit_texte_html(f, t.c_str());
        std::fputs("</p>\n", f);
    };
    paragraphe(phrase_precisions(p, true));
    // Tested as a whole first, so that a plan without alerts leaves no empty list.
    if (p.alertes != 0) {
        std::fputs("<ul class=\"alertes\">\n", f);
        for (alerte_plan a : toutes_alertes_plan)
            if (p.alertes & a) {
                std::fputs("<li>", f);
                ecrit_texte_html(f, ("Attention : " + attention(p, a) + ".").c_str());
                std::fputs("</li>\n", f);
            }
        std::fputs("</ul>\n", f);
    }
    if (o.seuil) paragraphe(phrase_iwao(p, true));
    if (o.m0) paragraphe(phrase_wald(p, true));

    // Narrow tables, to be read on a phone: each survey a group of rows
    // under its name, each plan's stop line a table of its own.
    auto titre_releve = [&](int colonnes, const std::string& qui, bool echapper, const std::optional<double>& m) {
        // `echapper` is true for a file's name, which may hold characters that HTML reads as
        // markup, and false for wording fixed in this code. `colonnes` is the number of columns to
        // span, and hides here the function of that name used by the text form.
        std::fprintf(f, "<tr><th scope=\"rowgroup\" colspan=\"%d\" class=\"nom\">", colonnes);
        if (echapper)
            ecrit_texte_html(f, qui.c_str());
        else
            std::fputs(qui.c_str(), f);
        std::fprintf(f, ", m = %s</th></tr>\n", nombre(m, true).c_str());
    };
    std::fprintf(f, "<h3>%s</h3>\n<div class=\"defile\"><table class=\"tailles\">\n"
                 "<thead><tr><th scope=\"col\" class=\"nb\">D</th><th scope=\"col\" class=\"nb\">Taylor</th>"
                 "<th scope=\"col\" class=\"nb\">Iwao</th></tr></thead>\n",
                 titre_tailles);
    // Each survey gets a tbody of its own, which is what the heading's rowgroup scope refers to.
    // The 3 must match the columns of the table's head.
    auto groupe_tailles = [&](const std::string& qui, bool echapper, const tailles_echantillon& t) {
        std::fputs("<tbody>\n", f);
        titre_releve(3, qui, echapper, t.densite);
        for (int d = 0; d < nd; ++d) {
            const auto i = static_cast<std::size_t>(d);
            std::fputs("<tr>", f);
            cellule(f, donne(o.precisions[i]), true);
            // The text and its class come from the same exact size: when it is empty, `taille`
            // gives the words for it and the cell is marked nc.
            cellule(f, taille(t.taylor[i], t.taylor_entier[i], true), t.taylor[i].has_value());
            cellule(f, taille(t.iwao[i], t.iwao_entier[i], true), t.iwao[i].has_value());
            std::fputs("</tr>\n", f);
        }
        std::fputs("</tbody>\n", f);
    };
    for (std::size_t k = 0; k < p.rangs.size(); ++k)
        groupe_tailles(std::to_string(p.rangs[k]) + ". " + noms[static_cast<std::size_t>(p.rangs[k] - 1)], true,
                       tailles_de(p, k));
    if (p.au_seuil) groupe_tailles("Au seuil M", false, *p.au_seuil);
    std::fputs("</table></div>\n", f);

    if (plans_tires(p)) {
        std::fprintf(f, "<h3>%s</h3>\n", titre_comportement);
        paragraphe(phrase_comportement(p));
        std::fputs("<div class=\"defile\"><table class=\"comportement\">\n<thead><tr><th scope=\"col\">Plan</th>"
                   "<th scope=\"col\" class=\"nb\">n moyen</th><th scope=\"col\" class=\"nb\">SE/m</th>"
                   "<th scope=\"col\" class=\"nb\">OC</th></tr></thead>\n",
                   f);
        // Four cells whatever the plan. A decision plan has no SE/m and an estimation plan no OC,
        // so an empty cell goes before or after the figure to keep it under its own heading.
        auto rangee = [&](const std::string& plan, const comportement_plan& c, bool decision) {
            std::fprintf(f, "<tr><td>%s</td>", plan.c_str());
            cellule(f, c.asn);
            if (decision)
                std::fputs("<td></td>", f), cellule(f, c.oc);
            else
                cellule(f, c.precision), std::fputs("<td></td>", f);
            std::fputs("</tr>\n", f);
        };
        for (std::size_t k = 0; k < p.rangs.size(); ++k) {
            const std::optional<comportement_releve> c = comportement_de(p, p.rangs[k]);
            // A survey without runs' figures is missing from this table but still has its group
            // among the sizes.
            if (!c) continue;
            std::fputs("<tbody>\n", f);
            titre_releve(4, std::to_string(p.rangs[k]) + ". " + noms[static_cast<std::size_t>(p.rangs[k] - 1)], true,
                         p.densites[k]);
            for (int d = 0; d < nd; ++d) {
                const auto i = static_cast<std::size_t>(d);
                const std::string dd = donne(o.precisions[i]);
                if (p.green_coefficient[i]) rangee("Green " + dd, c->green[i], false);
                if (p.kuno_depuis[i]) rangee("Kuno " + dd, c->kuno[i], false);
            }
            if (p.variance_iwao) rangee("Iwao", c->iwao, true);
            if (p.pente) rangee("Wald", c->wald, true);
            std::fputs("</tbody>\n", f);
        }
        std::fputs("</table></div>\n", f);
    }

    // Tested again because the sizes above do not need a line and are shown either way; here there
    // is neither table nor chart to give.
    if (!plans_tires(p)) {
        std::fprintf(f, "<h3>%s</h3>\n<p>non calculable</p>\n</section>\n", titre_lignes);
        return;
    }
    std::fprintf(f, "<h3>%s</h3>\n", titre_lignes);
    paragraphe(phrase_lignes);
    std::fputs("<div class=\"paire\">\n", f);
    // One table a plan: n, then its columns.
    auto table_lignes = [&](const char* classe, const char* legende, const std::vector<std::string>& tetes, auto valeur) {
        std::fprintf(f, "<div class=\"defile\"><table class=\"lignes %s\">\n<caption>%s</caption>\n"
                     "<thead><tr><th scope=\"col\" class=\"nb\">n</th>",
                     classe, legende);
        for (const std::string& t : tetes) std::fprintf(f, "<th scope=\"col\" class=\"nb\">%s</th>", t.c_str());
        std::fputs("</tr></thead>\n<tbody>\n", f);
        for (int n : rangees(o.max_unites)) {
            std::fprintf(f, "<tr><td class=\"nb\">%d</td>", n);
            for (std::size_t c = 0; c < tetes.size(); ++c) cellule(f, valeur(static_cast<int>(c), n));
            std::fputs("</tr>\n", f);
        }
        std::fputs("</tbody></table></div>\n", f);
    };
    std::vector<std::string> precisions;
    for (int d = 0; d < nd; ++d) precisions.push_back("D = " + donne(o.precisions[static_cast<std::size_t>(d)]));
    table_lignes("green", "Green", precisions, [&](int d, int n) { return ligne_green(p, d, n); });
    table_lignes("kuno", "Kuno", precisions, [&](int d, int n) { return ligne_kuno(p, d, n); });
    // Column 0 is the low line and column 1 the high one, which is what c == 1 turns into `haut`.
    if (o.seuil)
        table_lignes("iwao", "Iwao", {"bas", "haut"}, [&](int c, int n) { return ligne_iwao(p, n, c == 1); });
    if (o.m0) table_lignes("wald", "Wald", {"bas", "haut"}, [&](int c, int n) { return ligne_wald(p, n, c == 1); });
    std::fputs("</div>\n", f);
    std::fputs("<figure>\n", f);
    ecrit_image_plan(f, p);
    // The colours named here are those passed to `trace` in ecrit_image_plan: change them
    // together. The count is that of the totals really drawn, which may be fewer than the surveys
    // of the report.
    std::fprintf(f, "<figcaption>T_n selon n : Green en bleu, Kuno en orange (un tracé par précision), Iwao en vert, "
                 "Wald en violet ; en gris, les totaux cumulés des %zu premiers relevés dans l'ordre de leurs "
                 "cellules.</figcaption>\n</figure>\n</section>\n",
                 p.totaux_courants.size());
}
