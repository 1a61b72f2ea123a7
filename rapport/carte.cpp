#include "rapport/carte.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "donnees/format_fichier.h"
#include "rapport/echappement.h"

namespace {

constexpr double largeur_min = 800, hauteur_min = 600;
constexpr double marge = 40, haut_titre = 70, place_legende = 120;
// A grid's cells are drawn at least this large, so that two-digit counts
// fit at a readable size, while the picture stays below `cote_max` units.
constexpr double cote_lisible = 28, cote_max = 1600;

}  // namespace

dimensions_carte dimensions(const releve& r) {
    const double l = largeur_min - 2 * marge - place_legende, h = hauteur_min - haut_titre - marge;
    if (r.ed == edition::cercles || std::fmin(l / r.colonnes, h / r.lignes) >= cote_lisible ||
        r.colonnes * cote_lisible > cote_max || r.lignes * cote_lisible > cote_max)
        return {largeur_min, hauteur_min};
    return {std::fmax(largeur_min, r.colonnes * cote_lisible + 2 * marge + place_legende),
            std::fmax(hauteur_min, r.lignes * cote_lisible + haut_titre + marge)};
}

namespace {

// Light yellow through green and blue to dark blue: a light count reads
// as little, a dark one as much, and the scale survives grey printing.
constexpr double ancres[][3] = {
    {1.000, 1.000, 0.851}, {0.780, 0.914, 0.706}, {0.255, 0.714, 0.769}, {0.133, 0.369, 0.659}, {0.031, 0.114, 0.345},
};
constexpr int nombre_ancres = sizeof ancres / sizeof ancres[0];

// Each circle picture shifts its even rows right by this share of a
// column step, and puts its rows this many column steps apart (a text
// line being about twice as tall as a column is wide).
// One for each grid of grilles_cercles, in its order.
struct geometrie_cercles {
    double decalage, pas_ligne;
};
constexpr geometrie_cercles geometries[nombre_grilles_cercles] = {{2.0 / 5, 2 * 2.0 / 5}, {5.0 / 9, 2 * 4.0 / 9}};

void texte_centre(cairo_t* cr, double x, double y, const char* t) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, t, &e);
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, t);
    cairo_new_path(cr);  // no line from the text's end to the next shape
}

// The count map's own content: the sequential scale, the count written.
void couleur_compte(const void* d, int ligne, int colonne, double rvb[3]) {
    const releve& r = *static_cast<const releve*>(d);
    const int v = r.comptes[ligne][colonne];
    couleur_echelle(r.plus_grand > 0 ? static_cast<double>(v) / r.plus_grand : 0, rvb);
}

void etiquette_compte(const void* d, int ligne, int colonne, char* t, std::size_t place) {
    std::snprintf(t, place, "%d", static_cast<const releve*>(d)->comptes[ligne][colonne]);
}

void remplit(cairo_t* cr, const contenu_carte& k, int ligne, int colonne) {
    double c[3];
    k.couleur(k.donnees, ligne, colonne, c);
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
}

// Relative luminance of an sRGB colour, as the contrast ratio needs it.
double luminance(const double c[3]) {
    double l[3];
    for (int i = 0; i < 3; ++i) l[i] = c[i] <= 0.04045 ? c[i] / 12.92 : std::pow((c[i] + 0.055) / 1.055, 2.4);
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

// Digits smaller than this are not drawn: the page shows the map at one
// CSS pixel a unit, and smaller text cannot be read.
constexpr double taille_chiffres = 12;

// The unit's label written in its place when there is room, black or
// white, whichever stands out more against its colour: one of the two is
// always at least 4.5:1, so every digit is readable.
void ecrit_etiquette(cairo_t* cr, double x, double y, double taille, const contenu_carte& k, int ligne, int colonne) {
    char t[16];
    k.etiquette(k.donnees, ligne, colonne, t, sizeof t);
    const double corps = std::fmin(14, taille * 0.45);
    if (corps < taille_chiffres) return;
    cairo_set_font_size(cr, corps);
    cairo_text_extents_t e;
    cairo_text_extents(cr, t, &e);
    if (e.width > taille * 0.9) return;
    double c[3];
    k.couleur(k.donnees, ligne, colonne, c);
    const double lum = luminance(c);
    const double noir = (lum + 0.05) / 0.05, blanc = 1.05 / (lum + 0.05);
    const double encre = noir >= blanc ? 0 : 1;
    cairo_set_source_rgb(cr, encre, encre, encre);
    texte_centre(cr, x, y, t);
}

// A unit the content marks (a patch, a gap): the current path, its
// outline, drawn thick.
void marque(cairo_t* cr, const contenu_carte& k, int ligne, int colonne) {
    if (k.marquee != nullptr && k.marquee(k.donnees, ligne, colonne)) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

// Every how many rows or columns a number fits beside the map: 1, 2, 5,
// 10, … so that two numbers stand at least `place` units apart.
int pas_numeros(double pas, double place) {
    for (int puissance = 1;; puissance *= 10)
        for (int m : {1, 2, 5})
            if (m * puissance * pas >= place) return m * puissance;
}

// The column numbers above the map and the row numbers on its left, from
// 1 as the editions count them, so that a cell can be found in the field.
void ecrit_numeros(cairo_t* cr, int colonnes, int lignes, double x_colonne1, double pas_colonne, double y_haut,
                   double x_gauche, double y_ligne1, double pas_ligne) {
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_set_font_size(cr, taille_chiffres);
    char t[16];
    const int saut_c = pas_numeros(pas_colonne, 24), saut_l = pas_numeros(pas_ligne, 16);
    for (int c = 0; c < colonnes; ++c)
        if (c == 0 || (c + 1) % saut_c == 0) {
            std::snprintf(t, sizeof t, "%d", c + 1);
            texte_centre(cr, x_colonne1 + c * pas_colonne, y_haut - 9, t);
        }
    for (int li = 0; li < lignes; ++li)
        if (li == 0 || (li + 1) % saut_l == 0) {
            std::snprintf(t, sizeof t, "%d", li + 1);
            cairo_text_extents_t e;
            cairo_text_extents(cr, t, &e);
            cairo_move_to(cr, x_gauche - 6 - e.width - e.x_bearing, y_ligne1 + li * pas_ligne - e.height / 2 - e.y_bearing);
            cairo_show_text(cr, t);
            cairo_new_path(cr);
        }
}

// A negative count (a data-entry error, left out of every figure): grey, crossed.
void marque_negatif(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_move_to(cr, x1, y0);
    cairo_line_to(cr, x0, y1);
    cairo_stroke(cr);
}

void dessine_grille(cairo_t* cr, const releve& r, const contenu_carte& k, double x0, double y0, double l, double h) {
    const double cote = std::fmin(l / r.colonnes, h / r.lignes);
    const double gx = x0 + (l - cote * r.colonnes) / 2, gy = y0 + (h - cote * r.lignes) / 2;
    for (int li = 0; li < r.lignes; ++li)
        for (int c = 0; c < r.colonnes; ++c) {
            const double x = gx + c * cote, y = gy + li * cote;
            const int v = r.comptes[li][c];
            if (v < 0) {
                marque_negatif(cr, x, y, x + cote, y + cote);
                continue;
            }
            remplit(cr, k, li, c);
            cairo_rectangle(cr, x, y, cote, cote);
            cairo_fill(cr);
            ecrit_etiquette(cr, x + cote / 2, y + cote / 2, cote, k, li, c);
        }
    // Thin lines between the cells while they are large enough to show them.
    if (cote >= 4) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        cairo_set_line_width(cr, 0.5);
        for (int c = 0; c <= r.colonnes; ++c) {
            cairo_move_to(cr, gx + c * cote, gy);
            cairo_line_to(cr, gx + c * cote, gy + r.lignes * cote);
        }
        for (int li = 0; li <= r.lignes; ++li) {
            cairo_move_to(cr, gx, gy + li * cote);
            cairo_line_to(cr, gx + r.colonnes * cote, gy + li * cote);
        }
        cairo_stroke(cr);
    }
    // Marks over the lines between the cells.
    if (k.marquee != nullptr)
        for (int li = 0; li < r.lignes; ++li)
            for (int c = 0; c < r.colonnes; ++c)
                if (r.comptes[li][c] >= 0) {
                    cairo_rectangle(cr, gx + c * cote + 1.25, gy + li * cote + 1.25, cote - 2.5, cote - 2.5);
                    marque(cr, k, li, c);
                }
    ecrit_numeros(cr, r.colonnes, r.lignes, gx + cote / 2, cote, gy, gx, gy + cote / 2, cote);
}

void dessine_cercles(cairo_t* cr, const releve& r, const contenu_carte& k, double x0, double y0, double l, double h) {
    const geometrie_cercles& g = geometries[std::max(indice_grille(r.diametre), 0)];
    // In column steps: the circles' width and height, a step each plus the shift.
    const double large = r.colonnes + g.decalage, haut = (r.lignes - 1) * g.pas_ligne + 1;
    const double pas = std::fmin(l / large, h / haut);
    const double gx = x0 + (l - pas * large) / 2, gy = y0 + (h - pas * haut) / 2;
    const double rayon = 0.46 * std::fmin(pas, g.pas_ligne * pas * 1.25);
    for (int li = 0; li < r.lignes; ++li)
        for (int c = 0; c < r.colonnes; ++c) {
            // Rows 2, 4, … (from 1) are the shifted ones.
            const double x = gx + pas * (c + 0.5 + (li % 2 == 1 ? g.decalage : 0));
            const double y = gy + pas * (0.5 + li * g.pas_ligne);
            const int v = r.comptes[li][c];
            if (v < 0) {
                cairo_save(cr);
                cairo_arc(cr, x, y, rayon, 0, 2 * M_PI);
                cairo_clip(cr);
                marque_negatif(cr, x - rayon, y - rayon, x + rayon, y + rayon);
                cairo_restore(cr);
                continue;
            }
            remplit(cr, k, li, c);
            cairo_arc(cr, x, y, rayon, 0, 2 * M_PI);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke_preserve(cr);
            marque(cr, k, li, c);
            ecrit_etiquette(cr, x, y, 2 * rayon, k, li, c);
        }
    ecrit_numeros(cr, r.colonnes, r.lignes, gx + pas * 0.5, pas, gy, gx, gy + pas * 0.5, pas * g.pas_ligne);
}

// The scale from 0 to the largest count, with round marks.
void dessine_legende(cairo_t* cr, const void* d, double x, double y0, double h) {
    const releve& r = *static_cast<const releve*>(d);
    constexpr double large = largeur_barre_legende;
    dessine_barre_legende(
        cr, x, y0, h, [](int i, int tranches, const void*, double c[3]) { couleur_echelle(1 - (i + 0.5) / tranches, c); },
        nullptr);
    const int haut = r.plus_grand > 0 ? r.plus_grand : 1;
    // A round step, 1, 2 or 5 times a power of ten, for at most 8 marks.
    double pas = 1;
    for (double puissance = 1; haut / pas > 8; puissance *= 10)
        for (double m : {1.0, 2.0, 5.0, 10.0})
            if (haut / (pas = m * puissance) <= 8) break;
    cairo_set_font_size(cr, 12);
    char t[32];
    for (double v = 0; v <= haut + 1e-9; v += pas) {
        const double y = y0 + h * (1 - v / haut);
        cairo_move_to(cr, x + large, y);
        cairo_line_to(cr, x + large + 5, y);
        cairo_stroke(cr);
        std::snprintf(t, sizeof t, "%g", v);
        cairo_move_to(cr, x + large + 8, y + 4);
        cairo_show_text(cr, t);
    }
    cairo_move_to(cr, x - 6, y0 - 12);
    cairo_show_text(cr, "objets");
}

struct carte_a_dessiner {
    const char* titre;
    const releve* r;
    contenu_carte contenu;
};

void dessine(cairo_t* cr, const void* donnees) {
    const auto& a = *static_cast<const carte_a_dessiner*>(donnees);
    const releve& r = *a.r;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 15);
    const auto [largeur, hauteur] = dimensions(r);
    // cairo draws only valid UTF-8, and a file name need not be.
    texte_centre(cr, largeur / 2, 24, echappe(a.titre).c_str());
    char t[160];
    if (r.ed == edition::cercles)
        std::snprintf(t, sizeof t, "Cercles de %d cm : %d × %d", r.diametre, r.colonnes, r.lignes);
    else
        std::snprintf(t, sizeof t, "Grille : %d colonne%s × %d ligne%s", r.colonnes, r.colonnes > 1 ? "s" : "",
                      r.lignes, r.lignes > 1 ? "s" : "");
    if (a.contenu.sous_titre != nullptr) {
        const std::size_t n = std::strlen(t);
        std::snprintf(t + n, sizeof t - n, " — %s", a.contenu.sous_titre);
    }
    cairo_set_font_size(cr, 12);
    texte_centre(cr, largeur / 2, 46, t);
    const double x0 = marge, y0 = haut_titre, l = largeur - 2 * marge - place_legende, h = hauteur - haut_titre - marge;
    if (r.ed == edition::cercles)
        dessine_cercles(cr, r, a.contenu, x0, y0, l, h);
    else
        dessine_grille(cr, r, a.contenu, x0, y0, l, h);
    a.contenu.legende(cr, a.contenu.donnees, largeur - marge - place_legende + 40, y0 + 20, h - 40);
}

image_a_ecrire image_carte(format_image format, const carte_a_dessiner& c) {
    const dimensions_carte d = dimensions(*c.r);
    return {format, d.largeur, d.hauteur, dessine, &c};
}

contenu_carte contenu_comptes(const releve& r) {
    return {couleur_compte, etiquette_compte, nullptr, dessine_legende, nullptr, &r};
}

}  // namespace

void couleur_echelle(double t, double rvb[3]) {
    t = std::fmin(1, std::fmax(0, t));
    const double p = t * (nombre_ancres - 1);
    const int i = std::min(static_cast<int>(p), nombre_ancres - 2);
    const double f = p - i;
    for (int k = 0; k < 3; ++k) rvb[k] = ancres[i][k] + f * (ancres[i + 1][k] - ancres[i][k]);
}

void geometrie_cercles_carte(int diametre, double& decalage, double& pas_ligne) {
    const geometrie_cercles& g = geometries[std::max(indice_grille(diametre), 0)];
    decalage = g.decalage;
    pas_ligne = g.pas_ligne;
}

void dessine_barre_legende(cairo_t* cr, double x, double y0, double h,
                           void (*couleur)(int i, int tranches, const void* donnees, double rvb[3]),
                           const void* donnees) {
    constexpr int tranches = 64;
    for (int i = 0; i < tranches; ++i) {
        double c[3];
        couleur(i, tranches, donnees, c);
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_rectangle(cr, x, y0 + h * i / tranches, largeur_barre_legende, h / tranches + 0.5);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x, y0, largeur_barre_legende, h);
    cairo_stroke(cr);
}

bool dessine_carte(const char* nom, format_image format, const char* titre, const releve& r, const char** raison) {
    return dessine_carte_contenu(nom, format, titre, r, contenu_comptes(r), raison);
}

bool dessine_carte_memoire(format_image format, const char* titre, const releve& r, std::string& sortie) {
    return dessine_carte_contenu_memoire(format, titre, r, contenu_comptes(r), sortie);
}

bool dessine_carte_contenu(const char* nom, format_image format, const char* titre, const releve& r,
                           const contenu_carte& k, const char** raison) {
    const carte_a_dessiner c{titre, &r, k};
    return ecrit_image(nom, image_carte(format, c), raison);
}

bool dessine_carte_contenu_memoire(format_image format, const char* titre, const releve& r, const contenu_carte& k,
                                   std::string& sortie) {
    const carte_a_dessiner c{titre, &r, k};
    return dessine_en_memoire(image_carte(format, c), sortie);
}
