/*
 * Draws a bar chart of observed counts, with the Poisson expectation as a line over it, and
 * delivers it as SVG or PNG to a file or a string. Both destinations share one path: a picture is
 * described by an image_a_ecrire, dessine_par runs its drawing callback on a cairo surface, and a
 * write callback receives the bytes. The file route adds link resolution, a temporary file and a
 * rename, and turns errno values into French messages. Its paths and messages sit in static
 * buffers, so calls must not overlap, and a message must be used before the next failure.
 */
#include "rapport/graphique.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rapport/chiffres.h"
#include "rapport/echappement.h"
#include "rapport/images_memoire.h"

namespace {

// Picture size in cairo units, which are pixels for PNG. With the margins below, the plot area is
// 800 − 80 − 30 = 690 wide and 500 − 60 − 70 = 370 high.
constexpr double largeur = 800, hauteur = 500;
constexpr double marge_gauche = 80, marge_droite = 30, marge_haut = 60, marge_bas = 70;

// Points into `nom` at the dot itself, or is null without an extension. A dot before the last
// slash belongs to a folder: "v1.2/carte" has none.
const char* extension(const char* nom) {
    const char* point = std::strrchr(nom, '.');
    const char* barre = std::strrchr(nom, '/');
    return point != nullptr && (barre == nullptr || point > barre) ? point : nullptr;
}

// Subtracting x_bearing centres the ink itself, since glyphs start that far from the current
// point.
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

// Both effectifs and, when the curve is drawn, attendus must hold an entry for each value from 0
// to plus_grand. No cairo call is checked here: a context keeps its first error, which dessine_par
// reads afterwards.
void dessine(cairo_t* cr, const char* titre, const releve& r, const statistiques& s) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // Guards every use of *s.moyenne and s.attendus below, so an absent or zero mean gives bars
    // alone.
    const bool poisson = s.moyenne && *s.moyenne > 0;
    const int valeurs = r.plus_grand + 1;
    // Starting at 1 keeps the scale above zero when all counts are 0; pas_rond takes a logarithm
    // and y_de divides by it.
    double haut = 1;
    for (int v = 0; v < valeurs; ++v) {
        haut = std::fmax(haut, r.effectifs[static_cast<std::size_t>(v)]);
        if (poisson) haut = std::fmax(haut, s.attendus[static_cast<std::size_t>(v)]);
    }
    const double pas_y = pas_rond(haut, 8);
    // The axis ends on a whole step: a highest value of 37 gives a step of 5 and a top of 40.
    haut = std::ceil(haut / pas_y) * pas_y;

    const double x0 = marge_gauche, y0 = hauteur - marge_bas;
    const double l = largeur - marge_gauche - marge_droite, h = hauteur - marge_haut - marge_bas;
    const double colonne = l / valeurs;
    // cairo's y grows downwards, so 0 lands on y0 = 430 and `haut` on 60, the top margin.
    auto y_de = [&](double n) { return y0 - n / haut * h; };

    // Observed: one bar per count.
    cairo_set_source_rgb(cr, 0.55, 0.70, 0.90);
    // The bars gather in one path, filled once after the loop. Each takes the middle 70 % of its
    // column, leaving 15 % on either side.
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
        // Each dot is filled on its own, because cairo joins an arc to the current point of an
        // unfinished path with a straight line.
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
    // The half step of slack keeps the top tick when repeated additions of a fractional step drift
    // slightly past `haut`.
    for (double n = 0; n <= haut + pas_y / 2; n += pas_y) {
        cairo_move_to(cr, x0 - 5, y_de(n));
        cairo_line_to(cr, x0, y_de(n));
        cairo_stroke(cr);
        std::snprintf(t, sizeof t, "%g", n);
        texte_a_droite(cr, x0 - 8, y_de(n) + 4, t);
    }
    // As many count labels as fit, every one when there is room.
    const int saut = valeurs <= 30 ? 1 : static_cast<int>(pas_rond(valeurs, 20));
    // The step is a whole number of at least 1, so the loop advances: 31 columns give 31 / 20 =
    // 1.55, rounded up to 2.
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
    // Moving the origin before turning makes the label spin about its own centre, reading upwards.
    // The restore is needed, or the title and legend would be turned too.
    cairo_save(cr);
    cairo_translate(cr, 22, marge_haut + h / 2);
    cairo_rotate(cr, -M_PI / 2);
    texte_centre(cr, 0, 0, "Nombre de cercles");
    cairo_restore(cr);

    cairo_set_font_size(cr, 15);
    texte_centre(cr, largeur / 2, 24, titre);

    // Legend.
    cairo_set_font_size(cr, 12);
    // The legend starts at (560, 38); its second line at y = 54 still lies above the plot area,
    // which begins at 60.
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
        std::snprintf(t, sizeof t, "Poisson (m = %s)", nombre(*s.moyenne, 4, ',').c_str());
        cairo_move_to(cr, lx + 20, ly + 16);
        cairo_show_text(cr, t);
    }
}

// The system's reason, in French for the common ones.
const char* raison_systeme(int erreur) {
    switch (erreur) {
        case ENOENT:
        case ENOTDIR: return "dossier introuvable";
        case EACCES:
        case EPERM: return "accès refusé";
        case ENOSPC:
        case EDQUOT: return "disque plein";
        case EFBIG: return "fichier trop grand";
        case EROFS: return "disque en lecture seule";
        case EISDIR: return "ce nom désigne un dossier";
        case ENAMETOOLONG: return "nom trop long";
        case EIO: return "erreur d'entrée-sortie";
    }
    return std::strerror(erreur);
}

// Shared by the failure messages that are built at run time; callers receive a pointer into it,
// not a copy, and the next such failure overwrites it.
char raison_ecriture[160];

const char* ecriture_impossible(int erreur) {
    std::snprintf(raison_ecriture, sizeof raison_ecriture, "Écriture de l'image impossible : %s",
                  raison_systeme(erreur));
    return raison_ecriture;
}

// cairo's output, into a descriptor; the first failure's errno is kept.
struct flux_image {
    int fd;
    // 0 until a write fails.
    int erreur;
};

// Matches cairo's write callback. write may accept fewer bytes than asked, so the loop advances
// until all n are taken, and an interrupted call is simply retried.
cairo_status_t ecrit_octets(void* f, const unsigned char* octets, unsigned int n) {
    auto* flux = static_cast<flux_image*>(f);
    while (n > 0) {
        const ssize_t k = write(flux->fd, octets, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // A return of 0 sets no errno, so EIO stands in: `erreur` must be non-zero for
            // dessine_dans to see the failure.
            flux->erreur = k < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        octets += k;
        n -= static_cast<unsigned int>(k);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Draws the picture, its bytes given to `ecrit` (a file's or memory's).
cairo_status_t dessine_par(cairo_write_func_t ecrit, void* destination, const image_a_ecrire& image) {
    const format_image format = image.format;
    cairo_surface_t* surface =
        format == format_image::svg
            ? cairo_svg_surface_create_for_stream(ecrit, destination, image.largeur, image.hauteur)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(image.largeur),
                                         static_cast<int>(image.hauteur));
    // cairo_create returns a context in an error state rather than null, so a surface that could
    // not be made shows up in the status read after drawing.
    cairo_t* cr = cairo_create(surface);
    image.dessin(cr, image.donnees);
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    // A PNG is encoded only once the whole drawing has succeeded, whereas an SVG reaches the
    // callback by itself.
    if (st == CAIRO_STATUS_SUCCESS && format == format_image::png)
        st = cairo_surface_write_to_png_stream(surface, ecrit, destination);
    // Finishing can still send SVG bytes through the callback, so `destination` must be alive
    // here, and the surface's status is read again afterwards to catch a late write error.
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return st;
}

// Draws the picture into fd. 0 when done, else the errno of the write,
// or -1 when cairo could not draw.
int dessine_dans(int fd, const image_a_ecrire& image) {
    flux_image flux{fd, 0};
    const cairo_status_t st = dessine_par(ecrit_octets, &flux, image);
    // The errno comes first because it says more than cairo's general write error.
    if (flux.erreur != 0) return flux.erreur;
    return st == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

}  // namespace

format_image format_de(const char* nom) {
    const char* e = extension(nom);
    if (e == nullptr) return format_image::inconnu;
    if (strcasecmp(e, ".svg") == 0) return format_image::svg;
    if (strcasecmp(e, ".png") == 0) return format_image::png;
    return format_image::inconnu;
}

// snprintf returns the length it needed, so reaching `place` means the name was cut; a negative
// error turns into a huge size_t and also gives false.
bool nom_image(const char* modele, int rang, int total, char* nom, std::size_t place) {
    if (total <= 1) return static_cast<std::size_t>(std::snprintf(nom, place, "%s", modele)) < place;
    const char* e = extension(modele);
    // Without an extension the suffix goes at the very end: "carte" becomes "carte-2".
    if (e == nullptr) e = modele + std::strlen(modele);
    const int avant = static_cast<int>(e - modele);
    return static_cast<std::size_t>(std::snprintf(nom, place, "%.*s-%d%s", avant, modele, rang, e)) < place;
}

// `haut` must be positive. For 230 in 8 intervals the raw step is 28.75 and the power 10; 10 and
// 20 are too small, so the result is 50.
double pas_rond(double haut, int traits) {
    const double brut = haut / traits;
    const double puissance = std::pow(10.0, std::floor(std::log10(brut)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * puissance >= brut) return m * puissance;
    // In exact arithmetic the factor 10 always suffices; this covers rounding in log10 and pow.
    return 10 * puissance;
}

namespace {
// Borrowed pointers only, bundled so that they pass through the single `donnees` pointer.
struct distribution_a_dessiner {
    const char* titre;
    const releve* r;
    const statistiques* s;
};

// The distribution picture, to a file or to memory; d must outlive it.
image_a_ecrire image_distribution(format_image format, const distribution_a_dessiner& d) {
    // The lambda captures nothing, as it must to become the plain function pointer of
    // image_a_ecrire; its data therefore comes back through `donnees`.
    return {format, largeur, hauteur,
            [](cairo_t* cr, const void* donnees) {
                const auto* a = static_cast<const distribution_a_dessiner*>(donnees);
                // cairo draws only valid UTF-8, and a file name need not be.
                dessine(cr, echappe(a->titre).c_str(), *a->r, *a->s);
            },
            &d};
}
}  // namespace

bool dessine_graphique(const char* nom, format_image format, const char* titre, const releve& r,
                       const statistiques& s, const char** raison) {
    // A local is enough, since the drawing is finished before ecrit_image returns.
    const distribution_a_dessiner d{titre, &r, &s};
    return ecrit_image(nom, image_distribution(format, d), raison);
}

bool ecrit_image(const char* nom, const image_a_ecrire& image, const char** raison) {
    // A picture named through a link replaces the file the link names.
    static char cible[PATH_MAX];
    struct stat st {};
    // lstat describes a link itself, not its target, which is how the next test recognises one.
    bool existe = lstat(nom, &st) == 0;
    if (existe && S_ISLNK(st.st_mode) && realpath(nom, cible) != nullptr) {
        existe = stat(cible, &st) == 0;
    } else {
        // Taken for an ordinary name, a missing one, or a link that cannot be resolved. In the
        // last case `existe` becomes false and the rename replaces the link itself.
        existe = existe && !S_ISLNK(st.st_mode);  // a link to nothing is replaced
        if (std::snprintf(cible, sizeof cible, "%s", nom) >= static_cast<int>(sizeof cible)) {
            *raison = ecriture_impossible(ENAMETOOLONG);
            return false;
        }
    }
    if (existe && S_ISDIR(st.st_mode)) {
        *raison = ecriture_impossible(EISDIR);
        return false;
    }
    // A pipe no one reads would keep the report waiting for ever, a
    // device is no picture: neither is written, as the editions refuse them.
    if (existe && !S_ISREG(st.st_mode)) {
        std::snprintf(raison_ecriture, sizeof raison_ecriture,
                      "\u00C9criture de l'image impossible : pas un fichier ordinaire");
        *raison = raison_ecriture;
        return false;
    }
    // 0 for success, a positive errno, or −1 when cairo failed without a write error.
    int e;
    {
        // Written beside its target, then renamed onto it: a write that
        // fails (a full disk, a size limit) leaves the earlier picture.
        static char temporaire[PATH_MAX + 32];
        const char* barre = std::strrchr(cible, '/');
        // Length of the folder part, slash included. "sortie/d.svg" gives 7 and the template
        // "sortie/.d.svg-XXXXXX"; staying in the same folder lets rename work, as it cannot cross
        // file systems.
        const int rep = barre == nullptr ? 0 : static_cast<int>(barre - cible) + 1;
        if (std::snprintf(temporaire, sizeof temporaire, "%.*s.%s-XXXXXX", rep, cible, cible + rep) >=
            static_cast<int>(sizeof temporaire)) {
            *raison = ecriture_impossible(ENAMETOOLONG);
            return false;
        }
        // mkostemp replaces the X's in place, so `temporaire` then holds the real name used by
        // rename and unlink.
        const int fd = mkostemp(temporaire, O_CLOEXEC);
        if (fd < 0) {
            *raison = ecriture_impossible(errno);
            return false;
        }
        // The new file takes over the permissions of the one it replaces, since mkostemp creates
        // it for its owner alone.
        mode_t mode = st.st_mode & 07777;
        if (!existe) {
            // umask can only be read by setting it, hence the second call to put it back. A mask
            // of 022 gives a new file 0644.
            const mode_t masque = umask(0);
            umask(masque);
            mode = 0666 & ~masque;
        }
        (void)fchmod(fd, mode);
        e = dessine_dans(fd, image);
        // Data is flushed and the descriptor closed before the rename, so an error from either
        // still leaves the old picture in place. close runs whatever happened before, and the
        // first error is the one kept.
        if (e == 0 && fsync(fd) != 0) e = errno;
        if (close(fd) != 0 && e == 0) e = errno;
        if (e == 0 && rename(temporaire, cible) != 0) e = errno;
        if (e != 0) unlink(temporaire);
    }
    // `raison` is left untouched on success.
    if (e != 0) *raison = e < 0 ? "Dessin de l'image impossible" : ecriture_impossible(e);
    return e == 0;
}

// Bytes are appended as they come, so after a failure `sortie` may hold part of a picture.
bool dessine_en_memoire(const image_a_ecrire& image, std::string& sortie) {
    return dessine_par(ajoute_a_chaine, &sortie, image) == CAIRO_STATUS_SUCCESS;
}

bool dessine_graphique_memoire(format_image format, const char* titre, const releve& r, const statistiques& s,
                               std::string& sortie) {
    const distribution_a_dessiner d{titre, &r, &s};
    return dessine_en_memoire(image_distribution(format, d), sortie);
}
