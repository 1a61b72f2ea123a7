/*
 * Builds a single self-contained HTML page, in French, from the figures of one or more count
 * files. For each file, one set of functions writes a numbered section and another a summary row,
 * both tied together by the id "f" plus the file's rank. Those pieces are gathered in seekable
 * streams, and ecrit_page_html then puts them in order after the head, the shared glyphs and the
 * colour scale. On that last copy, espaces_francais turns the blanks before French double
 * punctuation into narrow ones, so the functions that write the body use plain blanks. Table code
 * leaves out many end tags, so each row or cell counts on the next one to close it.
 */
#include "rapport/sortie_html.h"

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "rapport/carte.h"
#include "rapport/chiffres.h"
#include "rapport/plan.h"
#include "rapport/sadie_html.h"
#include "rapport/echappement.h"
#include "rapport/figure_distribution.h"
#include "rapport/formes.h"
#include "rapport/graphique.h"
#include "rapport/images_memoire.h"
#include "rapport/libelles.h"

namespace {

// Only what the page itself holds: its inline styles and its data images.
// default-src covers neither the base address nor forms: they are shut too.
constexpr const char politique[] =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

// Narrow screens first: tables that wrap their words, pictures that shrink,
// long names broken anywhere. In print on A4, the surveys follow each other
// without a forced page break (a page is not left half empty); no table or
// picture is cut, but the long distribution table, whose heading repeats.
constexpr const char styles[] = R"(*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0 auto;max-width:60rem;padding:0 .75rem 2rem;font:16px/1.45 system-ui,"DejaVu Sans",sans-serif;color:#1a1a1a;background:#fff;font-variant-numeric:tabular-nums}
header{border-bottom:2px solid #1a1a1a;margin-bottom:1rem}
h1{font-size:1.45rem;margin:.8rem 0 .2rem}
h2{font-size:1.2rem;margin:1.6rem 0 .4rem;overflow-wrap:anywhere}
h3{font-size:1rem;margin:1rem 0 .3rem}
p{margin:.3rem 0}
a{color:#1d4f91}
.nom,.nom a{overflow-wrap:anywhere;word-break:break-word}
.rang{color:#555;font-weight:normal}
.defile{max-width:100%;overflow-x:auto}
table{border-collapse:collapse;margin:.3rem 0 .8rem}
caption{text-align:left;font-weight:bold;padding:.2rem 0}
th,td{padding:.2rem .45rem;border-bottom:1px solid #c8c8c8;text-align:left;vertical-align:top}
td{text-align:right;white-space:nowrap}td.t,td.nom,td.verdict-resume,td.nc{text-align:left;white-space:normal}
table.poisson td:first-child,table.binomiale td:first-child{text-align:left}
thead th{border-bottom:2px solid #888;background:#f1f1f1;text-align:right}
thead th:first-child,table.statistiques thead th,table.resume thead th:last-child{text-align:left}
table.distribution thead th:first-child,table.blocs thead th:first-child,table.correlogramme thead th:first-child{text-align:right}
.nb{text-align:right;white-space:nowrap}
.nc{white-space:normal}
td.epreuve{font-size:.9em}
dl.identite{display:grid;grid-template-columns:max-content 1fr;gap:.1rem .8rem;margin:.3rem 0}
dl.identite dt{color:#444}
dl.identite dd{margin:0}
.verdict{font-size:1.1rem;margin:.6rem 0;padding:.4rem .6rem;border-left:4px solid #1d4f91;background:#eef3fa}
.alertes{margin:.4rem 0;padding:.3rem .6rem;border-left:4px solid #b35900;background:#fdf3e7;color:#6b3500}
.alertes ul{margin:0;padding-left:1rem}
.echec{border-left-color:#a00;background:#fbeaea;color:#700}
.paire{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,23rem),1fr));gap:0 1.5rem}
figure{margin:.6rem 0}
figcaption{font-size:.9em;color:#444}
.glyphes{position:absolute;width:0;height:0;overflow:hidden}
svg.distribution{display:block;width:100%;max-width:30rem;height:auto;font-size:12px}
svg.correlogramme{display:block;width:100%;max-width:20rem;height:auto;font-size:12px}
svg.plan{display:block;width:100%;max-width:36rem;height:auto;font-size:16px}
img.carte{display:block;max-width:100%;height:auto;image-rendering:pixelated}
section.fichier{content-visibility:auto;contain-intrinsic-size:auto 2600px}
svg.legende{display:block;width:100%;max-width:20rem;height:auto;font-size:12px}
.image{display:block;width:100%;max-width:50rem;height:auto}
svg.image.carte{max-width:none}
@media (max-width:30rem){body{font-size:14px;padding:0 .4rem 1rem}th,td{padding:.2rem .25rem}
table.resume,table.resume tbody,table.resume tr,table.resume td{display:block}
table.resume thead{display:none}
table.resume tr{display:flex;flex-wrap:wrap;gap:0 .9rem;border-bottom:1px solid #c8c8c8;padding:.3rem 0}
table.resume td{border:0;padding:0;text-align:left}
table.resume td.nom{flex-basis:100%}
table.resume td[data-nom]::before{content:attr(data-nom) " = ";color:#555}
td.verdict-resume{font-weight:bold}}
@page{size:A4;margin:14mm}
@media print{body{max-width:none;padding:0;font-size:10pt}section.fichier{border-top:1px solid #888;margin-top:1rem}
table,figure,dl,.verdict,.alertes,.paire>div{break-inside:avoid}table.distribution{break-inside:auto}
h2,h3,caption{break-after:avoid}a{color:inherit;text-decoration:none}.defile{overflow:visible}
svg.image.carte{width:100%!important;max-height:38vh}svg.distribution{max-width:26rem}}
)";

// Indexed by tm_mon, which runs from 0 to 11, so the order and the twelve entries matter.
constexpr const char* mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// A figure's cell, right-aligned by the page's style. Only the words of an
// undefined figure may wrap. Cells and rows leave their end tags out, as
// HTML allows: a page of a thousand surveys holds some 200 000 of them.
void cellule(std::FILE* f, const chiffre& c, bool defini = true) {
    // The class nc undoes the nowrap that the style sheet sets on each td; without it the words
    // standing for an undefined figure would widen the whole table on a narrow screen.
    std::fprintf(f, defini ? "<td>%s" : "<td class=\"nc\">%s", c.c_str());
}
void cellule_nombre(std::FILE* f, const std::optional<double>& v, arrondi a = arrondi::mesure) {
    cellule(f, fr_page(v, a), v.has_value());
}
// The integer passes through a double, which holds whole numbers exactly up to 2^53.
void cellule_entier(std::FILE* f, long long v) { cellule(f, fr_page(static_cast<double>(v), arrondi::entier)); }

// A cell of the summary, named for the narrow layout, where each file's
// row becomes a small block of named figures.
void cellule_resume(std::FILE* f, const char* nom, const std::optional<double>& v) {
    // The name lands unescaped in an attribute, so it must hold no quote. The narrow layout's
    // style prints it before the figure, as in "m = 3,2", because the table head is hidden there.
    std::fprintf(f, "<td%s data-nom=\"%s\">%s</td>", v ? "" : " class=\"nc\"", nom, fr_page(v).c_str());
}

// Text of the program's own, known to hold nothing to escape.
void ligne_statistique(std::FILE* f, const char* libelle, const chiffre& v, bool defini, const char* epreuve) {
    // The row is left open after the last cell: the next tr, or the end of the tbody, closes it.
    // Neither the label nor the test text is escaped here.
    std::fprintf(f, "<tr><th scope=\"row\">%s</th>", libelle);
    cellule(f, v, defini);
    std::fprintf(f, "<td class=\"t epreuve\">%s\n", epreuve);
}

// There is no default case, so a compiler can warn when a verdict is added without its sentence;
// indetermine breaks out to the shared last return. The sentence is set after a dash and before a
// full stop, hence no capital and no final point.
const char* explication(verdict v) {
    switch (v) {
        case verdict::aleatoire: return "les objets sont répartis au hasard, comme le veut la loi de Poisson";
        case verdict::agregee: return "les objets sont groupés en agrégats";
        case verdict::reguliere: return "les objets sont répartis plus régulièrement que le hasard ne le ferait";
        case verdict::non_poissonnienne:
            return "s²/m est proche de 1, mais les comptes ne suivent pas la loi de Poisson";
        case verdict::indetermine: break;
    }
    return "les comptes ne suffisent pas à conclure";
}

// The mean and variance go to fr_page as they are, defined or not, so this list keeps the same
// entries for each file, even one without usable counts.
void ecrit_identite(std::FILE* f, const releve& r, const statistiques& s) {
    std::fputs("<dl class=\"identite\">\n", f);
    std::fprintf(f, "<dt>%s</dt><dd>", libelle_edition);
    ecrit_edition(f, r);
    std::fprintf(f, "</dd>\n<dt>%s</dt><dd>", libelle_dimensions);
    ecrit_dimensions(f, r);
    std::fputs("</dd>\n", f);
    std::fprintf(f, "<dt>%s</dt><dd>%s</dd>\n<dt>%s</dt><dd>%s</dd>\n", libelle_n,
                 fr_page(static_cast<double>(s.n), arrondi::entier).c_str(), libelle_total,
                 fr_page(static_cast<double>(s.total), arrondi::entier).c_str());
    std::fprintf(f, "<dt>%s</dt><dd>%s</dd>\n<dt>%s</dt><dd>%s</dd>\n", libelle_moyenne, fr_page(s.moyenne).c_str(),
                 libelle_variance, fr_page(s.variance).c_str());
    std::fputs("</dl>\n", f);
}

// The box is written only when at least one of the lines below has something to say, so this first
// test must cover each source of a line. A new kind of warning has to be added both to the early
// return and to the list, or it would stay hidden when it is the sole one.
void ecrit_alertes(std::FILE* f, const releve& r, const statistiques& s) {
    bool spatiales = false;
    for (int k = 0; k < s.spatial.sortes; ++k) {
        const autocorrelation& a = s.spatial.autocorrelations[static_cast<std::size_t>(k)];
        spatiales = spatiales || a.isolees > 0 || !a.moran.valeur;
    }
    if (r.negatifs == 0 && s.alertes == 0 && s.remarques == 0 && !spatiales && !r.table_ancienne) return;
    // The note holds the list: a role on the list itself would unmake it.
    std::fputs("<div class=\"alertes\" role=\"note\"><ul>\n", f);
    if (r.table_ancienne) std::fprintf(f, "<li>%s</li>\n", phrase_table_ancienne);
    if (r.negatifs > 0) {
        // Numbers and fixed words only: nothing to escape.
        std::fputs("<li>", f);
        ecrit_phrase_negatifs(f, r, true);
        std::fputs("</li>\n", f);
    }
    // The callback gets each warning as a bare phrase and adds the lead word and the full stop.
    // The phrase is not escaped, so it must hold no markup characters.
    pour_chaque_attention(s, [&](const char* t) { std::fprintf(f, "<li>Attention : %s.</li>\n", t); });
    ecrit_phrases_spatiales(f, s.spatial, "<li>", "</li>\n");
    std::fputs("</ul></div>\n", f);
}

// The details of an index: its tests and intervals, in one cell.
void details_html(char* t, std::size_t place, indice quoi, const statistiques& s) {
    // Emptied first, so that an index without a test, or one whose test is undefined, gives an
    // empty cell and not the text of the row before: the caller reuses one buffer for all rows.
    t[0] = '\0';
    switch (quoi) {
        case indice::dispersion:
            if (s.khi2_dispersion)
                std::snprintf(t, place, "%s = %s à %s ddl ; %s %s ; %s %s", libelle_khi2_dispersion,
                              fr_page(*s.khi2_dispersion, arrondi::khi2).c_str(),
                              fr_page(s.ddl, arrondi::entier).c_str(), libelle_p_agregee,
                              egalite_p(s.p_agregee, true).c_str(), libelle_p_reguliere,
                              egalite_p(s.p_reguliere, true).c_str());
            return;
        case indice::morisita:
            if (s.khi2_morisita && s.p_morisita)
                std::snprintf(t, place, "%s = %s à %s ddl ; p %s", libelle_khi2_morisita,
                              fr_page(*s.khi2_morisita, arrondi::khi2).c_str(), fr_page(s.ddl, arrondi::entier).c_str(),
                              egalite_p(s.p_morisita, true).c_str());
            return;
        case indice::morisita_standardise:
            // Two fields are tested but four are read: khi2_haut and morisita_agrege must be set
            // whenever khi2_bas and morisita_uniforme are, since dereferencing an empty optional
            // is undefined.
            if (s.khi2_bas && s.morisita_uniforme)
                std::snprintf(t, place, "%s : %s et %s ; %s : %s et %s", libelle_morisita_bornes,
                              fr_page(*s.morisita_uniforme).c_str(), fr_page(*s.morisita_agrege).c_str(),
                              libelle_khi2_bornes, fr_page(*s.khi2_bas, arrondi::khi2).c_str(),
                              fr_page(*s.khi2_haut, arrondi::khi2).c_str());
            return;
        case indice::k_vraisemblance:
            // The upper bound of the interval may be infinite; then a fixed word takes its place
            // and k_haut is not read.
            if (s.k_vraisemblance)
                std::snprintf(t, place, "%s : %s à %s ; %s %s", libelle_intervalle_k, fr_page(s.k_bas).c_str(),
                              s.k_haut_infini ? libelle_infini : fr_page(s.k_haut).c_str(), libelle_log_vraisemblance,
                              fr_page(s.log_vraisemblance, arrondi::khi2).c_str());
            return;
        default: return;
    }
}

void ecrit_tableau_statistiques(std::FILE* f, const statistiques& s) {
    std::fputs(
        "<div class=\"defile\"><table class=\"statistiques\">\n<caption>Indices de dispersion</caption>\n"
        "<thead><tr><th scope=\"col\">Statistique</th><th scope=\"col\">Valeur</th>"
        "<th scope=\"col\">Épreuve, intervalle</th></tr></thead>\n<tbody>\n",
        f);
    char t[320];
    // Rows and their order come from the shared table indices: each entry holds a label, the kind
    // of index and a pointer to the member of statistiques that carries its value. An index added
    // there shows up here with an empty detail cell until details_html gets a case for it.
    for (const ligne_indice& i : indices) {
        details_html(t, sizeof t, i.quoi, s);
        const std::optional<double>& v = s.*i.valeur;
        // A negative moment k is no k.
        if (i.quoi == indice::k_moments && v && *v < 0)
            ligne_statistique(f, i.libelle, mot(k_negatif), false, t);
        else
            ligne_statistique(f, i.libelle, fr_page(v), v.has_value(), t);
    }
    std::fputs("</tbody></table></div>\n", f);
}

void ecrit_distribution(std::FILE* f, const releve& r, const statistiques& s) {
    // Expected counts make sense only for a positive mean, and the negative binomial column also
    // needs an estimated k. These two flags decide below whether attendus and attendus_binomiale
    // are read at all.
    const bool poisson = s.moyenne && *s.moyenne > 0, binomiale = poisson && s.k_vraisemblance;
    std::fprintf(f,
                 "<div class=\"defile\"><table class=\"distribution\">\n<caption>Distribution</caption>\n"
                 "<thead><tr><th scope=\"col\">objets</th><th scope=\"col\">cercles</th>"
                 "<th scope=\"col\">attendus (Poisson)</th>%s</tr></thead>\n<tbody>\n",
                 binomiale ? "<th scope=\"col\">attendus (binomiale négative)</th>" : "");
    // One row for each count from 0 to the largest, including counts that no circle has, so
    // effectifs, and the expected arrays when used, must reach index plus_grand.
    for (int v = 0; v <= r.plus_grand; ++v) {
        const auto i = static_cast<std::size_t>(v);
        // With expected values shown, the last row is marked open-ended: for a largest count of 7
        // the rows read 0, 1, ... 6, 7+. A lone row 0 gets no mark.
        std::fprintf(f, "<tr><td>%d%s", v, v == r.plus_grand && v > 0 && poisson ? "+" : "");
        cellule_entier(f, r.effectifs[i]);
        if (poisson)
            cellule(f, fr_page(s.attendus[i], arrondi::attendu));
        else
            std::fputs("<td>", f);
        if (binomiale) cellule(f, fr_page(s.attendus_binomiale[i], arrondi::attendu));
        std::fputc('\n', f);
    }
    std::fputs("</tbody></table></div>\n", f);
}

// A fit's pooled classes, observed against expected, and its χ².
void ecrit_ajustement(std::FILE* f, const char* classe_table, const char* titre, const classe_poisson* classes, int n,
                      const std::optional<double>& khi2, int ddl, const std::optional<double>& p) {
    // Used for both the Poisson and the negative binomial fit; the class name of the table lets
    // the styles align the first column of either to the left. The title is written unescaped.
    std::fprintf(f, "<div class=\"defile\"><table class=\"%s\">\n<caption>%s</caption>\n", classe_table, titre);
    char t[64];
    // An undefined χ² drops the head, the classes and the foot together and leaves a single cell
    // with the reason, so the classes are read only when the test was made.
    if (khi2) {
        std::fputs(
            "<thead><tr><th scope=\"col\">classe</th><th scope=\"col\">observés</th>"
            "<th scope=\"col\">attendus</th></tr></thead>\n<tbody>\n",
            f);
        for (int i = 0; i < n; ++i) {
            // classe writes the label of a pooled class, which may cover several counts, into the
            // small buffer; it is printed before the next turn overwrites it.
            classe(t, sizeof t, classes[i]);
            std::fprintf(f, "<tr><td>%s", t);
            cellule_entier(f, classes[i].observe);
            cellule(f, fr_page(classes[i].attendu, arrondi::attendu));
            std::fputc('\n', f);
        }
        std::fprintf(f, "</tbody>\n<tfoot><tr><td class=\"t\" colspan=\"3\">%s = %s à %d ddl ; p %s</td></tr></tfoot>\n",
                     libelle_khi2_poisson, fr_page(*khi2, arrondi::khi2).c_str(), ddl, egalite_p(p, true).c_str());
    } else {
        // Printed through %s from data(), so non_calculable must be followed by a NUL byte.
        std::fprintf(f, "<tbody><tr><td class=\"t\">khi² : %s</td></tr></tbody>\n", non_calculable.data());
    }
    std::fputs("</table></div>\n", f);
}

// Moran's I and Geary's c side by side, one row per figure: three columns
// fit a narrow screen where six would not.
void ecrit_autocorrelation(std::FILE* f, const autocorrelation& a, const resultats_spatiaux& sp) {
    // The unit in the caption follows the kind of neighbourhood, not the file's edition: circles
    // for voisinage::cercles, grid cells for the other kinds, in the plural above one.
    std::fprintf(f,
                 "<div class=\"defile\"><table class=\"autocorrelation\">\n<caption>Voisins : %s ; %s %s, "
                 "%s liens</caption>\n<thead><tr><th scope=\"col\">mesure</th><th scope=\"col\">I de Moran</th>"
                 "<th scope=\"col\">c de Geary</th></tr></thead>\n<tbody>\n",
                 texte_voisinage(a.sorte), fr_page(a.cellules, arrondi::entier).c_str(),
                 unite(a.sorte == voisinage::cercles ? edition::cercles : edition::grille, a.cellules > 1),
                 fr_page(static_cast<double>(a.liens), arrondi::entier).c_str());
    // Each entry pairs a label with a pointer to a member of test_spatial and its rounding. The
    // same pointer is applied to a.moran and a.geary, which keeps the two columns of a row on the
    // same figure.
    const struct {
        const char* libelle;
        std::optional<double> test_spatial::* champ;
        arrondi a;
    } lignes[] = {{"valeur", &test_spatial::valeur, arrondi::mesure},
                  {"espérance", &test_spatial::esperance, arrondi::mesure},
                  {"variance", &test_spatial::variance, arrondi::mesure},
                  {"z", &test_spatial::z, arrondi::khi2},
                  {"p", &test_spatial::p, arrondi::p},
                  {"p permut.", &test_spatial::p_permutations, arrondi::p}};
    for (const auto& [libelle, champ, a_] : lignes) {
        // Without permutations the row is left out altogether, where an undefined figure would
        // keep its row and show words instead.
        if (champ == &test_spatial::p_permutations && sp.permutations <= 0) continue;
        std::fprintf(f, "<tr><th scope=\"row\">%s</th>", libelle);
        cellule_nombre(f, a.moran.*champ, a_);
        cellule_nombre(f, a.geary.*champ, a_);
        std::fputc('\n', f);
    }
    std::fputs("</tbody></table></div>\n", f);
}

// n is the number of block sizes filled in b, so it must not exceed tailles_blocs_max. With none,
// no empty table is written, which lets the caller call for both directions even if only one has
// sizes.
void ecrit_blocs(std::FILE* f, const char* sens, const std::array<variance_blocs, tailles_blocs_max>& b, int n) {
    if (n == 0) return;
    std::fprintf(f,
                 "<div class=\"defile\"><table class=\"blocs\">\n<caption>%s</caption>\n<thead><tr>"
                 "<th scope=\"col\">taille</th><th scope=\"col\">variance</th>"
                 "<th scope=\"col\">paires</th><th scope=\"col\">cellules laissées</th>"
                 "</tr></thead>\n<tbody>\n",
                 sens);
    for (int k = 0; k < n; ++k) {
        const variance_blocs& v = b[static_cast<std::size_t>(k)];
        // Block sizes are powers of two: k = 0, 1, 2, 3 stand for 1, 2, 4 and 8 cells.
        std::fprintf(f, "<tr><td>%d", 1 << k);
        cellule_nombre(f, v.variance);
        cellule_entier(f, v.paires);
        cellule_entier(f, v.laissees);
        std::fputc('\n', f);
    }
    std::fputs("</tbody></table></div>\n", f);
}

// Moran's I by neighbour order, drawn beside its table: a bar an order from
// the zero line, full where p < 0,05. The axis spans the values (and 0)
// with round marks: values of a few hundredths stay visible bars.
void ecrit_image_correlogramme(std::FILE* f, const resultats_spatiaux& sp) {
    // Fixed geometry, in units of the view box. Bars start at 60 and follow every 60 units, 36
    // wide, so four orders end at 276; a fifth would run from 300 to 336, past the width of 320. A
    // higher ordres_correlogramme therefore needs a larger l.
    constexpr int l = 320, h = 160, x0 = 48, y_haut = 10, y_bas = 140, pas = 64;
    // Both bounds start at 0, so the zero line from which the bars rise or hang lies within the
    // axis whatever the sign of the values.
    double bas = 0, haut = 0;
    for (const ordre_spatial& o : sp.correlogramme)
        if (o.moran.valeur) {
            bas = std::fmin(bas, *o.moran.valeur);
            haut = std::fmax(haut, *o.moran.valeur);
        }
    // With no value defined, or all of them 0, the span would be nil and y_de would divide by it;
    // the axis then runs up from 0 to at least 1.
    if (haut - bas <= 0) haut = 1;
    const double marque = pas_rond(haut - bas, 4);
    // The 1e-9 pushes a bound that lies right on a mark out to the next one. With values from 0 to
    // 0.3 and marks each 0.1, the axis runs from -0.1 to 0.4, so that no bar touches the edge of
    // the drawing.
    bas = std::floor(bas / marque - 1e-9) * marque;
    haut = std::ceil(haut / marque + 1e-9) * marque;
    if (bas > 0) bas = 0;
    // SVG's y grows downwards, so bas maps to 140 and haut to 10. On an axis from -0.1 to 0.4, the
    // value 0 falls at 140 - 0.1 / 0.5 × 130 = 114.
    auto y_de = [&](double v) { return y_bas - (v - bas) / (haut - bas) * (y_bas - y_haut); };
    std::fprintf(f,
                 "<svg class=\"correlogramme\" role=\"img\" aria-label=\"%s\" viewBox=\"0 0 %d %d\" "
                 "xmlns=\"http://www.w3.org/2000/svg\">\n"
                 "<path d=\"M%d %dV%dM%d %.1fH%d\" stroke=\"#000\" fill=\"none\"/>\n<g text-anchor=\"end\">",
                 titre_correlogramme, l, h, x0, y_haut, y_bas, x0, y_de(0), l - 8);
    // Adding the step again and again gathers rounding errors; the half step of margin keeps the
    // last mark from being lost to them. The loop that draws the ticks must use the same bounds as
    // this one.
    for (double v = bas; v <= haut + marque / 2; v += marque) {
        // The mark meant for zero may come out as a tiny number of either sign after the
        // additions; it is set to 0 so that its label carries no stray minus. This local name
        // hides the type arrondi, so fr_page gets a double and its default rounding.
        const double arrondi = std::fabs(v) < marque / 2 ? 0 : v;
        std::fprintf(f, "<text x=\"%d\" y=\"%.1f\">%s</text>", x0 - 6, y_de(arrondi) + 4, fr_page(arrondi).c_str());
    }
    std::fputs("</g>\n<path stroke=\"#000\" d=\"", f);
    for (double v = bas; v <= haut + marque / 2; v += marque) std::fprintf(f, "M%d %.1fh4", x0 - 4, y_de(v));
    std::fputs("\"/>\n", f);
    for (int k = 0; k < ordres_correlogramme; ++k) {
        const ordre_spatial& o = sp.correlogramme[static_cast<std::size_t>(k)];
        const int x = x0 + 12 + k * (pas - 4);
        if (o.moran.valeur) {
            // A rect takes no negative height, so the top is the smaller of the two y and the
            // height their distance: a positive value rises from the zero line, a negative one
            // hangs from it. A value near 0 still gets half a unit, to remain visible.
            const double y = y_de(*o.moran.valeur), zero = y_de(0);
            const double taille = std::fabs(zero - y);
            // An undefined p counts as not significant and leaves the bar hollow. The 0.05 must
            // match the caption that ecrit_spatial writes under the picture.
            const bool significatif = o.moran.p && *o.moran.p < 0.05;
            std::fprintf(f, "<rect x=\"%d\" y=\"%.1f\" width=\"36\" height=\"%.1f\" fill=\"%s\" stroke=\"#1d4f91\"/>\n",
                         x, std::fmin(y, zero), taille < 0.5 ? 0.5 : taille, significatif ? "#1d4f91" : "#fff");
        }
        // The order's number is written even when its value is undefined, so a gap in the bars can
        // be told from a missing order.
        std::fprintf(f, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%d</text>\n", x + 18, h - 4, k + 1);
    }
    std::fputs("</svg>\n", f);
}

// Writes nothing when no neighbourhood was analysed. Otherwise the autocorrelation tables come in
// pairs, then the correlogram's table beside its picture, and last the block variances, which have
// a heading of their own and may be absent.
void ecrit_spatial(std::FILE* f, const resultats_spatiaux& sp) {
    if (sp.sortes == 0) return;
    std::fprintf(f, "<h3>%s</h3>\n<p>Poids binaires, moments sous randomisation.</p>\n", titre_spatial);
    std::fputs("<div class=\"paire\">\n", f);
    for (int k = 0; k < sp.sortes; ++k) ecrit_autocorrelation(f, sp.autocorrelations[static_cast<std::size_t>(k)], sp);
    std::fputs("</div>\n", f);
    // The seed is printed with the number of permutations, as both are needed to get the same
    // permutation p again.
    if (sp.permutations > 0)
        std::fprintf(f, "<p>%d permutations, graine du fichier %llu.</p>\n", sp.permutations,
                     static_cast<unsigned long long>(sp.graine));
    std::fprintf(f,
                 "<div class=\"paire\">\n<div class=\"defile\"><table class=\"correlogramme\">\n<caption>%s</caption>\n"
                 "<thead><tr><th scope=\"col\">ordre</th><th scope=\"col\">liens</th>"
                 "<th scope=\"col\">I</th><th scope=\"col\">p</th></tr></thead>\n<tbody>\n",
                 titre_correlogramme);
    for (int k = 0; k < ordres_correlogramme; ++k) {
        const ordre_spatial& o = sp.correlogramme[static_cast<std::size_t>(k)];
        std::fprintf(f, "<tr><td>%d", k + 1);
        cellule_entier(f, o.liens);
        cellule_nombre(f, o.moran.valeur);
        cellule_nombre(f, o.moran.p, arrondi::p);
        std::fputc('\n', f);
    }
    std::fputs("</tbody></table></div>\n<figure>\n", f);
    ecrit_image_correlogramme(f, sp);
    std::fputs("<figcaption>Barre pleine : p &lt; 0,05.</figcaption>\n</figure>\n</div>\n", f);
    // Tests both directions before the heading is written, since ecrit_blocs leaves out an empty
    // direction but could not take back a heading.
    if (sp.tailles_lignes == 0 && sp.tailles_colonnes == 0) return;
    std::fprintf(f, "<h3>%s</h3>\n<div class=\"paire\">\n", titre_blocs);
    ecrit_blocs(f, "Le long des lignes", sp.blocs_lignes, sp.tailles_lignes);
    ecrit_blocs(f, "Le long des colonnes", sp.blocs_colonnes, sp.tailles_colonnes);
    std::fputs("</div>\n", f);
}

// Past this many cells a map goes as a PNG of one pixel a cell, enlarged
// by the browser without smoothing: as SVG each cell would be a shape of
// its own, some 150 bytes, 3 MB for a 100 × 200 grid.
constexpr int cellules_carte_svg = 2500;
constexpr int cote_carte = 600;  // pixels of the map's longer side on the page

// The colour scale of every map's legend, once in the page.
void ecrit_degrade_echelle(std::FILE* f) {
    // Each map legend fills its bar with url(#echelle), so this id must occur once in the page and
    // stay in step with ecrit_legende_carte. The svg that carries it takes no room, through the
    // class glyphes.
    std::fputs("<svg class=\"glyphes\" aria-hidden=\"true\" xmlns=\"http://www.w3.org/2000/svg\"><defs><linearGradient "
               "id=\"echelle\">",
               f);
    // Nine stops sample the scale; the browser blends between them. The offsets are whole percents
    // by integer division: 0, 12, 25, 37, 50, 62, 75, 87 and 100.
    for (int k = 0; k <= 8; ++k) {
        double c[3];
        couleur_echelle(k / 8.0, c);
        std::fprintf(f, "<stop offset=\"%d%%\" stop-color=\"#%02x%02x%02x\"/>", k * 100 / 8,
                     static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                     static_cast<int>(std::lround(c[2] * 255)));
    }
    std::fputs("</linearGradient></defs></svg>\n", f);
}

// The bar is the same for all maps; only the figure at its right end changes, because the colours
// are relative to the largest count of each file.
void ecrit_legende_carte(std::FILE* f, const releve& r) {
    std::fprintf(f,
                 "<svg class=\"legende\" role=\"img\" aria-label=\"Échelle des comptes, de 0 à %d\" viewBox=\"0 0 320 "
                 "44\" xmlns=\"http://www.w3.org/2000/svg\">\n<rect x=\"10\" y=\"4\" width=\"300\" height=\"16\" "
                 "fill=\"url(#echelle)\" stroke=\"#888\"/>\n<text x=\"10\" y=\"38\">0</text><text x=\"310\" y=\"38\" "
                 "text-anchor=\"end\">%d</text>\n</svg>\n",
                 r.plus_grand, r.plus_grand);
}

// One pixel a cell, from the map's own colour scale: index v for count v
// when the counts fit the palette, else the scale cut in 254 steps; the
// entry after the scale grey, for a negative count.
bool ecrit_carte_png(std::FILE* f, int rang, const releve& r) {
    constexpr int pas_echelle = 254;
    // At most 255 colours of scale, 0 to 254, plus the grey: gris is then at most 255 and still
    // fits both the palette and an index byte.
    const int pas = r.plus_grand <= pas_echelle ? r.plus_grand : pas_echelle, gris = pas + 1;
    // Static, like the index table below, which keeps a large array off the stack; the function
    // must therefore not run in two threads at once.
    static unsigned char palette[256][3];
    for (int k = 0; k <= pas; ++k) {
        double rvb[3];
        // When no count is above 0, pas is 0 and the division would be 0/0; the palest colour is
        // asked for directly.
        couleur_echelle(pas > 0 ? static_cast<double>(k) / pas : 0, rvb);
        for (int i = 0; i < 3; ++i) palette[k][i] = static_cast<unsigned char>(std::lround(rvb[i] * 255));
    }
    palette[gris][0] = palette[gris][1] = palette[gris][2] = 191;
    static unsigned char indices[releve_lignes_max * releve_colonnes_max];
    for (int l = 0; l < r.lignes; ++l)
        for (int c = 0; c < r.colonnes; ++c) {
            const long v = r.comptes[l][c];
            // Rows are packed by the file's own number of columns, not by the table's maximum.
            // With a largest count of 1000, a count of 500 gives (500 × 254 + 500) / 1000 = 127
            // and 1000 gives 254; adding half the divisor rounds to the nearest. The division is
            // not reached when plus_grand is 0, since pas is then equal to it.
            indices[l * r.colonnes + c] =
                static_cast<unsigned char>(v < 0 ? gris : pas == r.plus_grand ? v : (v * pas + r.plus_grand / 2) / r.plus_grand);
        }
    std::string png;
    // The image is made whole in memory before anything goes to the page, so a failure leaves no
    // half-written tag and the caller can put its message there.
    if (!png_indexe(r.colonnes, r.lignes, indices, palette, gris + 1, png)) return false;
    const int plus_long = r.colonnes > r.lignes ? r.colonnes : r.lignes;
    // A whole factor keeps all cells the same size on screen: 200 columns by 100 lines gives 600 /
    // 200 = 3, shown as 600 × 300. Above 300 cells on the longer side the factor stays at 1.
    const int echelle = cote_carte / plus_long > 1 ? cote_carte / plus_long : 1;
    std::fprintf(f,
                 "<img class=\"carte\" id=\"f%d-carte\" width=\"%d\" height=\"%d\" decoding=\"async\" alt=\"Carte des comptes, "
                 "%d colonnes × %d lignes\" src=\"data:image/png;base64,",
                 rang, r.colonnes * echelle, r.lignes * echelle, r.colonnes, r.lignes);
    ecrit_base64(f, png);
    std::fputs("\">\n", f);
    ecrit_legende_carte(f, r);
    return true;
}

// The map as the report draws it (carte.cpp, the --carte picture).
bool ecrit_carte_svg(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r) {
    std::string svg;
    // As with the PNG, nothing has been written to the page yet when this fails.
    if (!dessine_carte_memoire(format_image::svg, nom, r, svg)) return false;
    char prefixe[32];
    // The file's rank is part of the prefix, so that names taken from two maps inlined in the same
    // page do not clash.
    std::snprintf(prefixe, sizeof prefixe, "f%d-c", rang);
    // One CSS pixel a unit: the digits keep the size they were drawn at.
    char attributs[160];
    // The inline width wins over the style sheet, which is why the print rule for this map needs
    // its !important to fit the paper.
    std::snprintf(attributs, sizeof attributs,
                  "class=\"image carte\" style=\"width:%dpx\" role=\"img\" aria-label=\"Carte des comptes\"",
                  static_cast<int>(dimensions(r).largeur));
    ecrit_svg_en_ligne(f, svg, prefixe, attributs, glyphes);
    return true;
}

void ecrit_carte(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r) {
    // Shown at its own size, so that its digits stay readable: a narrow
    // screen scrolls it sideways, and the keyboard reaches it to scroll it
    // (a region named for its file, each map's name its own).
    std::fprintf(f,
                 "<h3>Carte des comptes</h3>\n<figure class=\"carte\">\n<div class=\"defile\" tabindex=\"0\" role=\"region\" "
                 "aria-label=\"Carte des comptes du fichier %d\">\n",
                 rang);
    // The limit itself is still drawn as SVG: 50 × 50 cells make 2500 and stay vector, 50 × 51
    // make 2550 and go as PNG. Both functions return false before they write, so the message below
    // takes the picture's place inside the figure.
    const bool ok = r.lignes * r.colonnes <= cellules_carte_svg ? ecrit_carte_svg(f, glyphes, rang, nom, r)
                                                                : ecrit_carte_png(f, rang, r);
    std::fputs("</div>\n", f);
    if (!ok) std::fputs("<p class=\"alertes\">Dessin de la carte impossible.</p>\n", f);
    std::fputs(
        "<figcaption>Chaque cellule à sa place, de clair (aucun objet) à foncé (le plus grand compte) ; en gris, "
        "un compte négatif laissé de côté.</figcaption>\n</figure>\n",
        f);
}

void ecrit_image_distribution(std::FILE* f, int rang, const releve& r, const statistiques& s) {
    std::fputs("<figure class=\"graphique\">\n", f);
    ecrit_figure_distribution(f, rang, r, s);
    std::fputs(
        "<figcaption>Nombre de cercles par nombre d'objets : observés (barres), attendus de la loi de Poisson "
        "de même moyenne (points) et, où son k est estimé, de la binomiale négative (carrés, "
        "tirets).</figcaption>\n</figure>\n",
        f);
}

// Opens a section that the caller has to close. The id is the target of the link in the summary
// row, so both must be given the same rank; files that failed go through here too, and their links
// work as well.
void ecrit_titre_fichier(std::FILE* f, int rang, const char* nom) {
    std::fprintf(f, "<section class=\"fichier\" id=\"f%d\">\n<h2><span class=\"rang\">%d.</span> <span class=\"nom\">",
                 rang, rang);
    ecrit_texte_html(f, nom, true);
    std::fputs("</span></h2>\n", f);
}

}  // namespace

// SOURCE_DATE_EPOCH, the usual variable for reproducible output, fixes the date so that two runs
// can give the same page. A value that is empty, negative, out of range or followed by other
// characters, such as "1700000000x", is passed over in favour of the current time.
std::time_t date_du_rapport() {
    const char* source = std::getenv("SOURCE_DATE_EPOCH");
    if (source != nullptr && *source != '\0') {
        char* fin = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // otherwise make a good value look bad.
        errno = 0;
        const long long secondes = std::strtoll(source, &fin, 10);
        if (*fin == '\0' && errno == 0 && secondes >= 0) return static_cast<std::time_t>(secondes);
    }
    return std::time(nullptr);
}

void ecrit_texte_html(std::FILE* f, const char* texte, bool nom) {
    // Escaped as the other forms write it first, so that a control byte or
    // a byte that is not UTF-8 shows as the same visible escape.
    const std::string visible = echappe(texte);
    // Works byte by byte: the bytes of a multibyte UTF-8 character match none of these cases and
    // pass unchanged. Both kinds of quote are escaped, so the text also fits inside an attribute.
    for (const char* t = visible.c_str(); *t != '\0'; ++t) switch (*t) {
            case '&': std::fputs("&amp;", f); break;
            case '<': std::fputs("&lt;", f); break;
            case '>': std::fputs("&gt;", f); break;
            case '"': std::fputs("&quot;", f); break;
            case '\'': std::fputs("&#39;", f); break;
            // A name's blanks stay the blanks it has: French spacing
            // (below) is for the report's own words.
            case ' ':
                // espaces_francais looks for the blank byte itself and so does not see the
                // character reference: a file called "a ;b" goes out as "a&#32;;b" and keeps its
                // ordinary blank.
                std::fputs(nom ? "&#32;" : " ", f);
                break;
            default: std::fputc(*t, f);
        }
}

// A small state machine over the page's bytes. A blank is held back in espace until the next byte
// tells which blank it should be, and balise says that a tag is open. Both are members and outlive
// the call, so the text may be cut anywhere between two calls; the pieces must come in order,
// through the same object, with fin after the last.
void espaces_francais::ecrit(const char* o, std::size_t n, std::FILE* vers) {
    // Runs of bytes into a block of its own, written whole: a byte at a
    // time through the stream's lock was a tenth of the page's time.
    char bloc[8192];
    std::size_t k = 0;
    auto met = [&](const char* t, std::size_t m) {
        // The block is emptied before a run that does not fit, so the order of bytes holds; a run
        // longer than the whole block then goes straight to the stream.
        if (k + m > sizeof bloc) {
            std::fwrite(bloc, 1, k, vers);
            k = 0;
            if (m > sizeof bloc) {
                std::fwrite(t, 1, m, vers);
                return;
            }
        }
        std::memcpy(bloc + k, t, m);
        k += m;
    };
    std::size_t i = 0;
    while (i < n) {
        if (balise) {  // a tag goes as it is, to its '>'
            // Blanks inside tags are left alone, as changing them would break attributes and
            // inline styles. The first '>' ends the tag, so an attribute value must write that
            // character as &gt;. If the piece ends first, balise stays set for the next call.
            const auto* fin = static_cast<const char*>(std::memchr(o + i, '>', n - i));
            const std::size_t j = fin != nullptr ? static_cast<std::size_t>(fin - o) + 1 : n;
            met(o + i, j - i);
            balise = fin == nullptr;
            i = j;
            continue;
        }
        const char c = o[i];
        if (espace) {
            espace = false;
            // strchr also finds the terminating NUL of its list, so a zero byte has to be ruled
            // out. In "p : 5 %" the blanks before the colon and the percent sign become narrow and
            // the one before 5 stays plain.
            if (c != '\0' && std::strchr(";:!?%", c) != nullptr)
                met(espace_fine.data(), espace_fine.size());
            else
                met(" ", 1);
        }
        // A '<' goes out at once and the rest of the tag is handled on the next turn. Of two
        // blanks in a row, the first is written as a plain one and the second is held in its turn.
        if (c == ' ' || c == '<') {
            espace = c == ' ';
            balise = c == '<';
            if (balise) met(&c, 1);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && o[j] != ' ' && o[j] != '<') ++j;
        met(o + i, j - i);
        i = j;
    }
    // The block is local, so it is emptied at the end of each call; a blank still held is not in
    // it and waits in the member.
    std::fwrite(bloc, 1, k, vers);
}

// A text that ends in a blank has no next byte to settle it, so it is written plain here. Without
// this call that last blank would be lost.
void espaces_francais::fin(std::FILE* vers) {
    if (espace) std::fputc(' ', vers);
    espace = false;
}

// Writes one analysed file's whole section, from the identity and verdict down to the maps and
// spatial tests. The section is opened by ecrit_titre_fichier and closed at the end here, so an
// early return in between would leave it open and nest the next file inside it.
void ecrit_fichier_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r, const statistiques& s) {
    ecrit_titre_fichier(f, rang, nom);
    ecrit_identite(f, r, s);
    std::fprintf(f, "<p class=\"verdict\">%s : <strong>%s</strong> — %s.", libelle_verdict,
                 texte_verdict(s.conclusion), explication(s.conclusion));
    // The answer is "yes" when the fit is not rejected: a p of 0.05 itself still counts as
    // agreement. Without a p, the line is left out.
    if (s.p_binomiale)
        std::fprintf(f, "<br>%s : <strong>%s</strong> (p %s).", libelle_verdict_binomiale,
                     *s.p_binomiale >= 0.05 ? "oui" : "non", egalite_p(s.p_binomiale, true).c_str());
    std::fputs("</p>\n", f);
    ecrit_alertes(f, r, s);
    ecrit_tableau_statistiques(f, s);
    std::fputs("<h3>Distribution des comptes</h3>\n", f);
    ecrit_image_distribution(f, rang, r, s);
    std::fputs("<div class=\"paire\">\n", f);
    ecrit_distribution(f, r, s);
    ecrit_ajustement(f, "poisson", titre_poisson, s.classes_poisson.data(), s.classes, s.khi2_poisson, s.ddl_poisson,
                     s.p_poisson);
    // Shown under the same condition on k as the interval in the table of indices; the test may
    // still be undefined, in which case the table holds only its reason.
    if (s.k_vraisemblance)
        ecrit_ajustement(f, "binomiale", titre_binomiale, s.classes_binomiale_ajustees.data(), s.classes_binomiale,
                         s.khi2_binomiale, s.ddl_binomiale, s.p_binomiale);
    std::fputs("</div>\n", f);
    ecrit_carte(f, glyphes, rang, nom, r);
    ecrit_spatial(f, s.spatial);
    ecrit_sadie_html(f, glyphes, rang, nom, r, s.sadie);
    std::fputs("</section>\n", f);
}

void ecrit_ligne_resume_html(std::FILE* f, int rang, const char* nom, const releve& r, const statistiques& s) {
    std::fprintf(f, "<tr><td class=\"nom\">%d. <a href=\"#f%d\">", rang, rang);
    ecrit_texte_html(f, nom, true);
    if (r.ed == edition::cercles)
        std::fprintf(f, "</a><br>cercles, %d\u202fcm</td>", r.diametre);
    else
        std::fputs("</a><br>grille</td>", f);
    std::fprintf(f, "<td data-nom=\"n\">%s</td>", fr_page(static_cast<double>(s.n), arrondi::entier).c_str());
    cellule_resume(f, "m", s.moyenne);
    cellule_resume(f, "s²/m", s.indice_dispersion);
    // The first autocorrelation exists only when at least one neighbourhood was analysed.
    // Otherwise an empty cell holds the column, with no data-nom, so the narrow layout shows no "I
    // = " without a figure.
    if (s.spatial.sortes > 0)
        cellule_resume(f, "I", s.spatial.autocorrelations[0].moran.valeur);
    else
        std::fputs("<td></td>", f);
    std::fprintf(f, "<td class=\"verdict-resume\">%s</td></tr>\n", texte_verdict(s.conclusion));
}

// Counterpart of ecrit_fichier_html for a file that could not be analysed: same heading and id,
// then the reason. The reason is escaped as ordinary text, not as a name, so it gets French
// spacing.
void ecrit_echec_html(std::FILE* f, int rang, const char* nom, const char* raison) {
    ecrit_titre_fichier(f, rang, nom);
    std::fputs("<p class=\"alertes echec\" role=\"note\">Fichier non analysé : ", f);
    ecrit_texte_html(f, raison);
    std::fputs(".</p>\n</section>\n", f);
}

// The reason spans the five columns after the name, n to verdict; a column added to the summary
// changes this number too.
void ecrit_echec_resume_html(std::FILE* f, int rang, const char* nom, const char* raison) {
    std::fprintf(f, "<tr><td class=\"nom\">%d. <a href=\"#f%d\">", rang, rang);
    ecrit_texte_html(f, nom, true);
    std::fputs("</a></td><td colspan=\"5\">non analysé : ", f);
    ecrit_texte_html(f, raison);
    std::fputs("</td></tr>\n", f);
}

namespace {

// Text of the program's own, where only < > & mean something to HTML
// (an apostrophe or a quote stays as it is).
void ecrit_texte_du_programme(std::FILE* f, const char* t) {
    // Unlike ecrit_texte_html, this does not pass through echappe, and it leaves quotes alone: fit
    // for the text of an element, not for an attribute.
    for (; *t != '\0'; ++t) switch (*t) {
            case '&': std::fputs("&amp;", f); break;
            case '<': std::fputs("&lt;", f); break;
            case '>': std::fputs("&gt;", f); break;
            default: std::fputc(*t, f);
        }
}

// A shorter overload for the tables of the ensemble: whether the value is defined is taken from
// the optional itself.
void ligne_statistique(std::FILE* f, const char* libelle, const std::optional<double>& v, const char* detail) {
    ligne_statistique(f, libelle, fr_page(v), v.has_value(), detail);
}

// Writes the fits made across files: Taylor's a and b, then Iwao's α and β, each with its r². The
// number of files in each heading is the fit's own, which may differ from the number read.
void ecrit_ensemble(std::FILE* f, const ensemble_releves& e) {
    std::fprintf(f, "<section class=\"ensemble\">\n<h2>%s</h2>\n<p>%d fichier%s lu%s.</p>\n", titre_ensemble,
                 e.fichiers, e.fichiers > 1 ? "s" : "", e.fichiers > 1 ? "s" : "");
    if (e.unites_melangees)
        std::fprintf(f, "<div class=\"alertes\" role=\"note\"><ul><li>Attention : %s.</li></ul></div>\n",
                     phrase_unites_melangees);
    std::fputs("<h3>", f);
    char t[256];
    titre_taylor(t, sizeof t, e.taylor.fichiers);
    ecrit_texte_du_programme(f, t);
    std::fputs("</h3>\n<div class=\"defile\"><table class=\"taylor\">\n<tbody>\n", f);
    // The buffer still holds the heading; left as it is, it would appear as the interval of b when
    // that interval is undefined.
    t[0] = '\0';
    if (e.taylor.b_bas && e.taylor.b_haut)
        std::snprintf(t, sizeof t, "%s : %s à %s", libelle_intervalle_b, fr_page(*e.taylor.b_bas).c_str(),
                      fr_page(*e.taylor.b_haut).c_str());
    ligne_statistique(f, "b", e.taylor.b, t);
    ligne_statistique(f, "a", e.taylor.a, "");
    ligne_statistique(f, "log10 a", e.taylor.log10_a, "");
    ligne_statistique(f, "r²", e.taylor.r2, "");
    std::fputs("</tbody></table></div>\n<h3>", f);
    titre_iwao(t, sizeof t, e.iwao.fichiers);
    ecrit_texte_du_programme(f, t);
    std::fputs("</h3>\n<div class=\"defile\"><table class=\"iwao\">\n<tbody>\n", f);
    ligne_statistique(f, "α", e.iwao.alpha, "");
    ligne_statistique(f, "β", e.iwao.beta, "");
    ligne_statistique(f, "r²", e.iwao.r2, "");
    std::fputs("</tbody></table></div>\n</section>\n", f);
}

// A stream of the page's body to the page, its French spacing put in.
bool recopie_en_francais(std::FILE* depuis, std::FILE* vers) {
    // The stream was being written until now: C requires a flush or a repositioning before it is
    // read, and the copy has to start from its first byte. It must therefore be open for both
    // reading and writing, and seekable.
    if (std::fflush(depuis) != 0 || std::fseek(depuis, 0, SEEK_SET) != 0) return false;
    // One object serves the whole stream, so a tag or a blank that falls across two blocks of
    // 65536 bytes is treated as if it had not been cut.
    espaces_francais ef;
    char bloc[65536];
    std::size_t n;
    while ((n = std::fread(bloc, 1, sizeof bloc, depuis)) > 0) ef.ecrit(bloc, n, vers);
    ef.fin(vers);
    // The end of the file and a read error both end the loop; ferror tells them apart. The result
    // speaks of the source stream, not of writes to the page.
    return std::ferror(depuis) == 0;
}

}  // namespace

// Puts the page together from the three streams filled beforehand. The order is fixed: head,
// heading, glyphs, colour scale, then the summary and the fits across files when there are
// several, and last the sections. A stream that cannot be read makes the result false, but the
// page is still carried to its closing tags.
bool ecrit_page_html(std::FILE* f, const entete_html& e, std::FILE* glyphes, std::FILE* resume, std::FILE* sections) {
    // In the reader's own time zone (TZ), with its offset in the machine form.
    std::tm t{};
    localtime_r(&e.date, &t);
    char iso[40], zone[16];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S%z", &t);
    // The offset written +01:00, as HTML's datetime wants it.
    const std::size_t n = std::strlen(iso);
    if (n >= 5) {
        // strftime's %z gives "+0100", with the minutes at n - 2 and n - 1 and the NUL at n.
        // Moving those three bytes one place right frees n - 2 for the colon: "+01:00". The ranges
        // overlap, hence memmove, and the text grows by one byte.
        std::memmove(iso + n - 1, iso + n - 2, 3);
        iso[n - 2] = ':';
    }
    std::strftime(zone, sizeof zone, "%Z", &t);
    std::fprintf(f,
                 "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                 "<meta http-equiv=\"Content-Security-Policy\" content=\"%s\">\n"
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                 "<title>Rapport de relevés VORANDE TALVEN</title>\n<style>\n%s</style>\n</head>\n<body>\n",
                 politique, styles);
    // French writes the first of the month as "1er" and the other days as plain numbers. tm_year
    // counts from 1900. This heading goes straight to the page, without the pass for French
    // spacing.
    std::fprintf(f,
                 "<header>\n<h1>Rapport de relevés</h1>\n<p>Établi le <time datetime=\"%s\">%d%s %s %d à %02d h %02d "
                 "%s</time> par %s (VORANDE TALVEN), %d fichier%s.</p>\n</header>\n<main>\n",
                 iso, t.tm_mday, t.tm_mday == 1 ? "er" : "", mois[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, zone, e.programme, e.fichiers,
                 e.fichiers > 1 ? "s" : "");
    bool lu = ecrit_glyphes(f, glyphes);
    ecrit_degrade_echelle(f);
    // For a single file the summary and the fits across files are left out, and the resume stream
    // is not read.
    if (e.fichiers > 1) {
        std::fputs(
            "<section class=\"resume\">\n<h2>Résumé</h2>\n<div class=\"defile\"><table class=\"resume\">\n"
            "<thead><tr><th scope=\"col\">Fichier</th><th scope=\"col\">n</th>"
            "<th scope=\"col\">m</th><th scope=\"col\">s²/m</th>"
            "<th scope=\"col\">I de Moran</th><th scope=\"col\">Verdict</th></tr></thead>\n<tbody>\n",
            f);
        // The copy stands on the left of && so that it runs even after an earlier failure; the
        // other way round, one bad stream would drop the rest of the page.
        lu = recopie_en_francais(resume, f) && lu;
        std::fputs("</tbody></table></div>\n</section>\n", f);
        if (e.ensemble != nullptr) {
            char* texte = nullptr;
            std::size_t taille = 0;
            // The fits and the plan are written through a FILE*, then need the French spacing; a
            // stream in memory gives their bytes back as one block.
            std::FILE* m = open_memstream(&texte, &taille);
            if (m != nullptr) {
                ecrit_ensemble(m, *e.ensemble);
                // noms is read only together with the plan, and must be set whenever the plan is.
                if (e.plan != nullptr) ecrit_plan_html(m, *e.plan, *e.noms);
                // The buffer and its size are sure to be up to date only once the stream is
                // flushed or closed, so this comes before they are used.
                std::fclose(m);
                espaces_francais ef;
                ef.ecrit(texte, taille, f);
                ef.fin(f);
            }
            // After the close the buffer belongs to this function. If the stream could not be
            // opened the pointer is still null, which free accepts.
            std::free(texte);
            // Lacking the memory stream, the page goes on without this part, and the result
            // reports it.
            lu = m != nullptr && lu;
        }
    }
    lu = recopie_en_francais(sections, f) && lu;
    std::fputs("</main>\n</body>\n</html>\n", f);
    return lu;
}
