#include "rapport/graphique.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rapport/images_memoire.h"

namespace {

constexpr double largeur = 800, hauteur = 500;
constexpr double marge_gauche = 80, marge_droite = 30, marge_haut = 60, marge_bas = 70;

const char* extension(const char* nom) {
    const char* point = std::strrchr(nom, '.');
    const char* barre = std::strrchr(nom, '/');
    return point != nullptr && (barre == nullptr || point > barre) ? point : nullptr;
}

// A round step that gives at most `traits` intervals up to `haut`.
double pas_rond(double haut, int traits) {
    const double brut = haut / traits;
    const double puissance = std::pow(10.0, std::floor(std::log10(brut)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * puissance >= brut) return m * puissance;
    return 10 * puissance;
}

void texte_centre(cairo_t* cr, double x, double y, const char* t) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, t, &e);
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    cairo_show_text(cr, t);
}

void texte_a_droite(cairo_t* cr, double x, double y, const char* t) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, t, &e);
    cairo_move_to(cr, x - e.width - e.x_bearing, y);
    cairo_show_text(cr, t);
}

void dessine(cairo_t* cr, const char* titre, const releve& r, const statistiques& s) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    const bool poisson = s.moyenne && *s.moyenne > 0;
    const int valeurs = r.plus_grand + 1;
    double haut = 1;
    for (int v = 0; v < valeurs; ++v) {
        haut = std::fmax(haut, r.effectifs[static_cast<std::size_t>(v)]);
        if (poisson) haut = std::fmax(haut, s.attendus[static_cast<std::size_t>(v)]);
    }
    const double pas_y = pas_rond(haut, 8);
    haut = std::ceil(haut / pas_y) * pas_y;

    const double x0 = marge_gauche, y0 = hauteur - marge_bas;
    const double l = largeur - marge_gauche - marge_droite, h = hauteur - marge_haut - marge_bas;
    const double colonne = l / valeurs;
    auto y_de = [&](double n) { return y0 - n / haut * h; };

    // Observed: one bar per count.
    cairo_set_source_rgb(cr, 0.55, 0.70, 0.90);
    for (int v = 0; v < valeurs; ++v) {
        const double n = r.effectifs[static_cast<std::size_t>(v)];
        cairo_rectangle(cr, x0 + v * colonne + colonne * 0.15, y_de(n), colonne * 0.7, y0 - y_de(n));
    }
    cairo_fill(cr);

    // Expected: points joined by a line.
    if (poisson) {
        cairo_set_source_rgb(cr, 0.80, 0.15, 0.10);
        cairo_set_line_width(cr, 2);
        for (int v = 0; v < valeurs; ++v) {
            const double x = x0 + (v + 0.5) * colonne, y = y_de(s.attendus[static_cast<std::size_t>(v)]);
            if (v == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        for (int v = 0; v < valeurs; ++v) {
            cairo_arc(cr, x0 + (v + 0.5) * colonne, y_de(s.attendus[static_cast<std::size_t>(v)]), 3.5, 0,
                      2 * M_PI);
            cairo_fill(cr);
        }
    }

    // Axes, ticks and their labels.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, marge_haut - 10);
    cairo_line_to(cr, x0, y0);
    cairo_line_to(cr, x0 + l, y0);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 12);
    char t[64];
    for (double n = 0; n <= haut + pas_y / 2; n += pas_y) {
        cairo_move_to(cr, x0 - 5, y_de(n));
        cairo_line_to(cr, x0, y_de(n));
        cairo_stroke(cr);
        std::snprintf(t, sizeof t, "%g", n);
        texte_a_droite(cr, x0 - 8, y_de(n) + 4, t);
    }
    // As many count labels as fit, every one when there is room.
    const int saut = valeurs <= 30 ? 1 : static_cast<int>(pas_rond(valeurs, 20));
    for (int v = 0; v < valeurs; v += saut) {
        const double x = x0 + (v + 0.5) * colonne;
        cairo_move_to(cr, x, y0);
        cairo_line_to(cr, x, y0 + 5);
        cairo_stroke(cr);
        // The last expected number holds the whole tail.
        std::snprintf(t, sizeof t, v == r.plus_grand && v > 0 && poisson ? "%d+" : "%d", v);
        texte_centre(cr, x, y0 + 19, t);
    }
    cairo_set_font_size(cr, 14);
    texte_centre(cr, x0 + l / 2, hauteur - 22, "Nombre d'objets par cercle");
    cairo_save(cr);
    cairo_translate(cr, 22, marge_haut + h / 2);
    cairo_rotate(cr, -M_PI / 2);
    texte_centre(cr, 0, 0, "Nombre de cercles");
    cairo_restore(cr);

    cairo_set_font_size(cr, 15);
    texte_centre(cr, largeur / 2, 24, titre);

    // Legend.
    cairo_set_font_size(cr, 12);
    const double lx = largeur - marge_droite - 210, ly = marge_haut - 22;
    cairo_set_source_rgb(cr, 0.55, 0.70, 0.90);
    cairo_rectangle(cr, lx, ly - 9, 14, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::snprintf(t, sizeof t, "observés (n = %lld)", static_cast<long long>(s.n));
    cairo_move_to(cr, lx + 20, ly);
    cairo_show_text(cr, t);
    if (poisson) {
        cairo_set_source_rgb(cr, 0.80, 0.15, 0.10);
        cairo_arc(cr, lx + 7, ly + 12, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        std::snprintf(t, sizeof t, "Poisson (m = %.4g)", *s.moyenne);
        for (char* c = t; *c != '\0'; ++c)
            if (*c == '.') *c = ',';
        cairo_move_to(cr, lx + 20, ly + 16);
        cairo_show_text(cr, t);
    }
}

}  // namespace

void utf8_valide(const char* t, char* sortie, std::size_t place) {
    std::size_t j = 0;
    for (std::size_t i = 0; t[i] != '\0' && j + 5 < place;) {
        const auto o = static_cast<unsigned char>(t[i]);
        const int suite = o < 0x80 ? 0 : o >= 0xC2 && o <= 0xDF ? 1 : o >= 0xE0 && o <= 0xEF ? 2 : o >= 0xF0 && o <= 0xF4 ? 3 : -1;
        int k = 1;
        while (suite > 0 && k <= suite && (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80) ++k;
        if (suite < 0 || k != suite + 1) {
            sortie[j++] = '?';
            ++i;
            continue;
        }
        for (int b = 0; b <= suite; ++b) sortie[j++] = t[i++];
    }
    sortie[j] = '\0';
}

const char* raison_cairo(int statut) {
    return statut == CAIRO_STATUS_WRITE_ERROR || statut == CAIRO_STATUS_FILE_NOT_FOUND ? "Écriture de l'image impossible"
                                                                                         : "Dessin de l'image impossible";
}

format_image format_de(const char* nom) {
    const char* e = extension(nom);
    if (e == nullptr) return format_image::inconnu;
    if (strcasecmp(e, ".svg") == 0) return format_image::svg;
    if (strcasecmp(e, ".png") == 0) return format_image::png;
    return format_image::inconnu;
}

bool nom_image(const char* modele, int rang, int total, char* nom, std::size_t place) {
    if (total <= 1) return static_cast<std::size_t>(std::snprintf(nom, place, "%s", modele)) < place;
    const char* e = extension(modele);
    if (e == nullptr) e = modele + std::strlen(modele);
    const int avant = static_cast<int>(e - modele);
    return static_cast<std::size_t>(std::snprintf(nom, place, "%.*s-%d%s", avant, modele, rang, e)) < place;
}

bool dessine_graphique(const char* nom, format_image format, const char* titre, const releve& r,
                       const statistiques& s, const char** raison) {
    cairo_surface_t* surface = format == format_image::svg
                                   ? cairo_svg_surface_create(nom, largeur, hauteur)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(largeur),
                                                                static_cast<int>(hauteur));
    cairo_t* cr = cairo_create(surface);
    static char titre_valide[512];
    utf8_valide(titre, titre_valide, sizeof titre_valide);
    dessine(cr, titre_valide, r, s);
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st == CAIRO_STATUS_SUCCESS && format == format_image::png)
        st = cairo_surface_write_to_png(surface, nom);
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) *raison = raison_cairo(st);
    return st == CAIRO_STATUS_SUCCESS;
}

bool dessine_graphique_memoire(format_image format, const char* titre, const releve& r, const statistiques& s,
                               std::string& sortie) {
    cairo_surface_t* surface = format == format_image::svg
                                   ? cairo_svg_surface_create_for_stream(ajoute_a_chaine, &sortie, largeur, hauteur)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(largeur),
                                                                static_cast<int>(hauteur));
    cairo_t* cr = cairo_create(surface);
    static char titre_valide[512];
    utf8_valide(titre, titre_valide, sizeof titre_valide);
    dessine(cr, titre_valide, r, s);
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st == CAIRO_STATUS_SUCCESS && format == format_image::png) st = png_en_memoire(surface, sortie);
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return st == CAIRO_STATUS_SUCCESS;
}
