/*
 * Writes one survey's SADIE section of the page: a heading, a sentence on the randomisations, the
 * table of figures, a sentence on patches and gaps, then the captioned map. Two early returns
 * shorten it: nothing at all when SADIE was not asked for, the heading and a warning when it could
 * not be computed. Table rows are driven by lignes_sadie, whose pointers to members pick each
 * figure out of resultats_sadie.
 */
#include "rapport/sadie_html.h"

#include <string>

#include "rapport/carte_sadie.h"
#include "rapport/chiffres.h"
#include "rapport/sortie_sadie.h"

namespace {

// Past the count map's limit for SVG (some 300 bytes a cell), cairo's
// PNG of the picture: its size does not grow with the cells.
constexpr int cellules_carte_sadie_svg = 2500;

// The text goes out as it stands, so callers must hand over valid HTML; v only decides whether the
// cell gets the extra class nc.
void cellule(std::FILE* f, const std::optional<double>& v, const char* texte) {
    std::fprintf(f, "<td class=\"nb%s\">%s</td>", v ? "" : " nc", texte);
}

}  // namespace

void ecrit_sadie_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r,
                      const resultats_sadie& s) {
    if (!s.demande) return;
    char t[160];
    phrase_randomisations(t, sizeof t, s);
    std::fprintf(f, "<h3>%s</h3>\n<p>%s.</p>\n", titre_sadie, t);
    if (s.raison != raison_sadie::aucune) {
        std::fprintf(f, "<ul class=\"alertes\"><li>Attention : SADIE non calculable, %s.</li></ul>\n",
                     texte_raison_sadie(s.raison));
        return;
    }
    std::fputs("<div class=\"defile\"><table class=\"sadie\">\n<tbody>\n", f);
    for (const ligne_sadie& l : lignes_sadie) {
        std::fprintf(f, "<tr><th scope=\"row\">%s</th>", l.libelle_html);
        cellule(f, s.*l.valeur, fr_page(s.*l.valeur).c_str());
        // A figure without a p still gets an empty second cell, so that rows keep the same width.
        if (l.p != nullptr) {
            const std::string p = std::string(l.nom_p_html) + " " + egalite_p_sadie(s.*l.p, s.randomisations, true);
            cellule(f, s.*l.p, p.c_str());
        } else {
            std::fputs("<td></td>", f);
        }
        std::fputs("</tr>\n", f);
    }
    std::fputs("</tbody></table></div>\n", f);
    phrase_taches(t, sizeof t, s, true);
    std::fprintf(f, "<p>%s.</p>\n<figure class=\"carte\">\n", t);
    // A table of 50 × 50 = 2500 cells is still SVG; 50 × 51 = 2550 goes to PNG.
    const bool en_png = r.lignes * r.colonnes > cellules_carte_sadie_svg;
    std::string image;
    if (dessine_carte_sadie_memoire(en_png ? format_image::png : format_image::svg, nom, r, s, image)) {
        char prefixe[32];
        // Rank 3 gives "f3-s", which keeps this map's ids apart from those of other files in the
        // same page.
        std::snprintf(prefixe, sizeof prefixe, "f%d-s", rang);
        if (en_png) {
            std::fputs("<img class=\"image\" alt=\"Carte de l'indice d'agrégation ν\" src=\"data:image/png;base64,", f);
            ecrit_base64(f, image);
            std::fputs("\">\n", f);
        } else {
            ecrit_svg_en_ligne(f, image, prefixe,
                               "class=\"image carte\" role=\"img\" aria-label=\"Carte de l'indice d'agrégation ν\"",
                               glyphes);
        }
    } else {
        std::fputs("<p class=\"alertes\">Dessin de la carte impossible.</p>\n", f);
    }
    std::fputs(
        "<figcaption>Indice d'agrégation ν de chaque unité : en rouge les donneurs (ν &gt; 0), en bleu les "
        "receveurs (ν &lt; 0) ; cernées, les taches (ν &gt; 1,5) et les trouées (ν &lt; −1,5).</figcaption>\n"
        "</figure>\n",
        f);
}
