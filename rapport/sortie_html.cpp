#include "rapport/sortie_html.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "rapport/graphique.h"
#include "rapport/images_memoire.h"
#include "rapport/sortie.h"

namespace {

// Only what the page itself holds: its inline styles and its data images.
// default-src covers neither the base address nor forms: they are shut too.
constexpr const char politique[] =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

// Narrow screens first: tables that wrap their words, pictures that shrink,
// long names broken anywhere. In print, each file starts a page and no
// table or picture is cut.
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
thead th{border-bottom:2px solid #888;background:#f1f1f1}
.nb{text-align:right;white-space:nowrap}
.nc{white-space:normal}
td.epreuve{font-size:.9em}
dl.identite{display:grid;grid-template-columns:max-content 1fr;gap:.1rem .8rem;margin:.3rem 0}
dl.identite dt{color:#444}
dl.identite dd{margin:0}
.verdict{font-size:1.1rem;margin:.6rem 0;padding:.4rem .6rem;border-left:4px solid #1d4f91;background:#eef3fa}
.alertes{margin:.4rem 0;padding:.3rem .6rem .3rem 1.6rem;border-left:4px solid #b35900;background:#fdf3e7;color:#6b3500}
.echec{border-left-color:#a00;background:#fbeaea;color:#700}
.paire{display:grid;grid-template-columns:repeat(auto-fit,minmax(15rem,1fr));gap:0 1.5rem}
figure{margin:.6rem 0}
figcaption{font-size:.9em;color:#444}
.glyphes{position:absolute;width:0;height:0;overflow:hidden}
.image{display:block;width:100%;max-width:50rem;height:auto}
@media (max-width:30rem){body{font-size:14px;padding:0 .4rem 1rem}th,td{padding:.2rem .25rem}}
@page{margin:14mm}
@media print{body{max-width:none;padding:0;font-size:10pt}section.fichier{break-before:page}table,figure,dl,.verdict,.alertes{break-inside:avoid}h2,h3,caption{break-after:avoid}a{color:inherit;text-decoration:none}.defile{overflow:visible}}
)";

constexpr const char* mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// A statistic's cell: its figure as the text form writes it.
void cellule_nombre(std::FILE* f, const std::optional<double>& v) {
    // Only the words of an undefined figure may wrap.
    std::fprintf(f, v ? "<td class=\"nb\">%s</td>" : "<td class=\"nb nc\">%s</td>", fr(v));
}

// Text of the program's own, known to hold nothing to escape.
void ligne_statistique(std::FILE* f, const char* libelle, const std::optional<double>& v, const char* epreuve) {
    std::fprintf(f, "<tr><th scope=\"row\">%s</th>", libelle);
    cellule_nombre(f, v);
    std::fprintf(f, "<td class=\"epreuve\">%s</td></tr>\n", epreuve);
}

const char* explication(verdict v) {
    switch (v) {
        case verdict::aleatoire: return "les objets sont répartis au hasard, comme le veut la loi de Poisson";
        case verdict::agregee: return "les objets sont groupés en agrégats";
        case verdict::reguliere: return "les objets sont répartis plus régulièrement que le hasard ne le ferait";
        case verdict::indetermine: break;
    }
    return "les comptes ne suffisent pas à conclure";
}

void ecrit_identite(std::FILE* f, const releve& r, const statistiques& s) {
    std::fputs("<dl class=\"identite\">\n", f);
    if (r.ed == edition::cercles)
        std::fprintf(f, "<dt>Édition</dt><dd>cercles (vorande10), diamètre %d cm</dd>\n", r.diametre);
    else
        std::fputs("<dt>Édition</dt><dd>grille (vorande02)</dd>\n", f);
    std::fprintf(f, "<dt>Dimensions</dt><dd>%d colonne%s × %d ligne%s</dd>\n", r.colonnes,
                 r.colonnes > 1 ? "s" : "", r.lignes, r.lignes > 1 ? "s" : "");
    std::fprintf(f, "<dt>Cercles n</dt><dd>%lld</dd>\n<dt>Total N</dt><dd>%lld</dd>\n", static_cast<long long>(s.n),
                 static_cast<long long>(s.total));
    std::fprintf(f, "<dt>Moyenne m</dt><dd>%s</dd>\n<dt>Variance s² (n − 1)</dt><dd>%s</dd>\n", fr(s.moyenne),
                 fr(s.variance));
    std::fputs("</dl>\n", f);
}

void ecrit_alertes(std::FILE* f, const releve& r, const statistiques& s) {
    if (r.negatifs == 0 && s.alertes == 0) return;
    std::fputs("<ul class=\"alertes\" role=\"note\">\n", f);
    if (r.negatifs > 0) {
        const char* pl = r.negatifs > 1 ? "s" : "";
        std::fprintf(f,
                     "<li>Attention : %d compte%s négatif%s (erreur de saisie), laissé%s hors de toute "
                     "statistique :",
                     r.negatifs, pl, pl, pl);
        const int nommes = r.negatifs < negatifs_nommes_max ? r.negatifs : negatifs_nommes_max;
        for (int i = 0; i < nommes; ++i) {
            const cellule_negative& c = r.premiers_negatifs[static_cast<std::size_t>(i)];
            std::fprintf(f, "%s ligne %d colonne %d (%d)", i > 0 ? "," : "", c.ligne, c.colonne, c.valeur);
        }
        if (r.negatifs > nommes) std::fprintf(f, ", et %d autres", r.negatifs - nommes);
        std::fputs(".</li>\n", f);
    }
    for (alerte a : toutes_alertes)
        if (s.alertes & a) std::fprintf(f, "<li>Attention : %s.</li>\n", texte_alerte(a));
    std::fputs("</ul>\n", f);
}

void ecrit_tableau_statistiques(std::FILE* f, const statistiques& s) {
    std::fputs(
        "<div class=\"defile\"><table class=\"statistiques\">\n<caption>Indices de dispersion</caption>\n"
        "<thead><tr><th scope=\"col\">Statistique</th><th scope=\"col\" class=\"nb\">Valeur</th>"
        "<th scope=\"col\">Épreuve, intervalle</th></tr></thead>\n<tbody>\n",
        f);
    char t[256];
    t[0] = '\0';
    if (s.khi2_dispersion)
        std::snprintf(t, sizeof t,
                      "khi² (n − 1)s²/m = %s à %d ddl ; p agrégée (khi² au moins aussi grand) = %s ; "
                      "p régulière (khi² au plus aussi grand) = %s",
                      fr(*s.khi2_dispersion), s.ddl, fr(s.p_agregee), fr(s.p_reguliere));
    ligne_statistique(f, "Indice de dispersion s²/m", s.indice_dispersion, t);
    ligne_statistique(f, "Indice de taille des agrégats s²/m − 1", s.taille_agregats, "");
    ligne_statistique(f, "Indice de Green (s²/m − 1)/(N − 1)", s.green, "");
    ligne_statistique(f, "Encombrement moyen de Lloyd m + s²/m − 1", s.encombrement, "");
    ligne_statistique(f, "Indice d'agrégation de Lloyd (encombrement/m)", s.agregation, "");
    t[0] = '\0';
    if (s.khi2_morisita && s.p_morisita)
        std::snprintf(t, sizeof t, "khi² Id(N − 1) + n − N = %s à %d ddl ; p = %s", fr(*s.khi2_morisita), s.ddl,
                      fr(*s.p_morisita));
    ligne_statistique(f, "Indice de Morisita n(Σx² − Σx)/(N² − N)", s.morisita, t);
    t[0] = '\0';
    if (s.khi2_bas && s.morisita_uniforme)
        std::snprintf(t, sizeof t,
                      "indices uniforme et agrégé Mu, Mc : %s et %s ; khi² à 2,5 %% et 97,5 %% : %s et %s",
                      fr(*s.morisita_uniforme), fr(*s.morisita_agrege), fr(*s.khi2_bas), fr(*s.khi2_haut));
    ligne_statistique(f, "Indice de Morisita standardisé (Smith-Gill)", s.morisita_standardise, t);
    ligne_statistique(f, "k de la binomiale négative m²/(s² − m)", s.k_binomiale, "");
    std::fputs("</tbody></table></div>\n", f);
}

void ecrit_distribution(std::FILE* f, const releve& r, const statistiques& s) {
    const bool poisson = s.moyenne && *s.moyenne > 0;
    std::fputs(
        "<div class=\"defile\"><table class=\"distribution\">\n<caption>Distribution</caption>\n"
        "<thead><tr><th scope=\"col\" class=\"nb\">objets</th><th scope=\"col\" class=\"nb\">cercles</th>"
        "<th scope=\"col\" class=\"nb\">attendus (Poisson)</th></tr></thead>\n<tbody>\n",
        f);
    for (int v = 0; v <= r.plus_grand; ++v)
        std::fprintf(f, "<tr><td class=\"nb\">%d%s</td><td class=\"nb\">%d</td><td class=\"nb\">%s</td></tr>\n", v,
                     v == r.plus_grand && v > 0 && poisson ? "+" : "", r.effectifs[static_cast<std::size_t>(v)],
                     poisson ? fr(s.attendus[static_cast<std::size_t>(v)]) : "");
    std::fputs("</tbody></table></div>\n", f);
}

void ecrit_poisson(std::FILE* f, const statistiques& s) {
    std::fputs("<div class=\"defile\"><table class=\"poisson\">\n<caption>Ajustement à la loi de Poisson</caption>\n", f);
    char t[64];
    if (s.khi2_poisson) {
        std::fputs(
            "<thead><tr><th scope=\"col\">classe</th><th scope=\"col\" class=\"nb\">observés</th>"
            "<th scope=\"col\" class=\"nb\">attendus</th></tr></thead>\n<tbody>\n",
            f);
        for (int i = 0; i < s.classes; ++i) {
            const classe_poisson& c = s.classes_poisson[static_cast<std::size_t>(i)];
            classe(t, sizeof t, c);
            std::fprintf(f, "<tr><td>%s</td><td class=\"nb\">%lld</td><td class=\"nb\">%s</td></tr>\n", t,
                         static_cast<long long>(c.observe), fr(c.attendu));
        }
        std::fprintf(f,
                     "</tbody>\n<tfoot><tr><td colspan=\"3\">khi² (observés / attendus) = %s à %d ddl ; "
                     "p = %s</td></tr></tfoot>\n",
                     fr(*s.khi2_poisson), s.ddl_poisson, fr(s.p_poisson));
    } else {
        std::fputs("<tbody><tr><td>khi² : non calculable</td></tr></tbody>\n", f);
    }
    std::fputs("</table></div>\n", f);
}

void ecrit_image_distribution(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r, const statistiques& s) {
    std::string svg;
    std::fputs("<figure class=\"graphique\">\n", f);
    if (dessine_graphique_memoire(format_image::svg, nom, r, s, svg)) {
        char prefixe[32], attributs[160];
        std::snprintf(prefixe, sizeof prefixe, "f%d-", rang);
        std::snprintf(attributs, sizeof attributs,
                      "class=\"image\" role=\"img\" aria-label=\"Distribution observée et attendue de Poisson\"");
        ecrit_svg_en_ligne(f, svg, prefixe, attributs, glyphes);
    } else {
        std::fputs("<p class=\"alertes\">Dessin de l'image impossible.</p>\n", f);
    }
    std::fputs(
        "<figcaption>Nombre de cercles par nombre d'objets : observés (barres) et attendus de la loi de Poisson "
        "de même moyenne (points).</figcaption>\n</figure>\n",
        f);
}

void ecrit_titre_fichier(std::FILE* f, int rang, const char* nom) {
    std::fprintf(f, "<section class=\"fichier\" id=\"f%d\">\n<h2><span class=\"rang\">%d.</span> <span class=\"nom\">",
                 rang, rang);
    ecrit_texte_html(f, nom);
    std::fputs("</span></h2>\n", f);
}

bool recopie(std::FILE* depuis, std::FILE* vers) {
    if (std::fflush(depuis) != 0 || std::fseek(depuis, 0, SEEK_SET) != 0) return false;
    char bloc[65536];
    std::size_t n;
    while ((n = std::fread(bloc, 1, sizeof bloc, depuis)) > 0) std::fwrite(bloc, 1, n, vers);
    return std::ferror(depuis) == 0;
}

}  // namespace

std::time_t date_du_rapport() {
    const char* source = std::getenv("SOURCE_DATE_EPOCH");
    if (source != nullptr && *source != '\0') {
        char* fin = nullptr;
        errno = 0;
        const long long secondes = std::strtoll(source, &fin, 10);
        if (*fin == '\0' && errno == 0 && secondes >= 0) return static_cast<std::time_t>(secondes);
    }
    return std::time(nullptr);
}

void ecrit_texte_html(std::FILE* f, const char* t) {
    for (; *t != '\0'; ++t) switch (*t) {
            case '&': std::fputs("&amp;", f); break;
            case '<': std::fputs("&lt;", f); break;
            case '>': std::fputs("&gt;", f); break;
            case '"': std::fputs("&quot;", f); break;
            case '\'': std::fputs("&#39;", f); break;
            default: std::fputc(*t, f);
        }
}

void ecrit_fichier_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r, const statistiques& s) {
    ecrit_titre_fichier(f, rang, nom);
    ecrit_identite(f, r, s);
    std::fprintf(f, "<p class=\"verdict\">Verdict (5 %%, indice de dispersion) : <strong>%s</strong> — %s.</p>\n",
                 texte_verdict(s.conclusion), explication(s.conclusion));
    ecrit_alertes(f, r, s);
    ecrit_tableau_statistiques(f, s);
    std::fputs("<h3>Distribution des comptes</h3>\n", f);
    ecrit_image_distribution(f, glyphes, rang, nom, r, s);
    std::fputs("<div class=\"paire\">\n", f);
    ecrit_distribution(f, r, s);
    ecrit_poisson(f, s);
    std::fputs("</div>\n</section>\n", f);
}

void ecrit_ligne_resume_html(std::FILE* f, int rang, const char* nom, const releve& r, const statistiques& s) {
    std::fprintf(f, "<tr><td class=\"nom\">%d. <a href=\"#f%d\">", rang, rang);
    ecrit_texte_html(f, nom);
    if (r.ed == edition::cercles)
        std::fprintf(f, "</a><br>cercles, %d cm</td>", r.diametre);
    else
        std::fputs("</a><br>grille</td>", f);
    std::fprintf(f, "<td class=\"nb\">%lld</td>", static_cast<long long>(s.n));
    cellule_nombre(f, s.moyenne);
    cellule_nombre(f, s.indice_dispersion);
    std::fprintf(f, "<td>%s</td></tr>\n", texte_verdict(s.conclusion));
}

void ecrit_echec_html(std::FILE* f, int rang, const char* nom, const char* raison) {
    ecrit_titre_fichier(f, rang, nom);
    std::fputs("<p class=\"alertes echec\" role=\"note\">Fichier non analysé : ", f);
    ecrit_texte_html(f, raison);
    std::fputs(".</p>\n</section>\n", f);
}

void ecrit_echec_resume_html(std::FILE* f, int rang, const char* nom, const char* raison) {
    std::fprintf(f, "<tr><td class=\"nom\">%d. <a href=\"#f%d\">", rang, rang);
    ecrit_texte_html(f, nom);
    std::fputs("</a></td><td colspan=\"4\">non analysé : ", f);
    ecrit_texte_html(f, raison);
    std::fputs("</td></tr>\n", f);
}

bool ecrit_page_html(std::FILE* f, const entete_html& e, std::FILE* glyphes, std::FILE* resume, std::FILE* sections) {
    std::tm t{};
    gmtime_r(&e.date, &t);
    char iso[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &t);
    std::fprintf(f,
                 "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                 "<meta http-equiv=\"Content-Security-Policy\" content=\"%s\">\n"
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                 "<title>Rapport de relevés VORANDE TALVEN</title>\n<style>\n%s</style>\n</head>\n<body>\n",
                 politique, styles);
    std::fprintf(f,
                 "<header>\n<h1>Rapport de relevés</h1>\n<p>Établi le <time datetime=\"%s\">%d %s %d à %02d h %02d "
                 "UTC</time> par %s (VORANDE TALVEN), %d fichier%s.</p>\n</header>\n<main>\n",
                 iso, t.tm_mday, mois[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, e.programme, e.fichiers,
                 e.fichiers > 1 ? "s" : "");
    bool lu = ecrit_glyphes(f, glyphes);
    if (e.fichiers > 1) {
        std::fputs(
            "<section class=\"resume\">\n<h2>Résumé</h2>\n<div class=\"defile\"><table class=\"resume\">\n"
            "<thead><tr><th scope=\"col\">Fichier</th><th scope=\"col\" class=\"nb\">n</th>"
            "<th scope=\"col\" class=\"nb\">m</th><th scope=\"col\" class=\"nb\">s²/m</th>"
            "<th scope=\"col\">Verdict</th></tr></thead>\n<tbody>\n",
            f);
        lu = recopie(resume, f) && lu;
        std::fputs("</tbody></table></div>\n</section>\n", f);
    }
    lu = recopie(sections, f) && lu;
    std::fputs("</main>\n</body>\n</html>\n", f);
    return lu;
}
