/*
 * Computes where a picture goes on the screen and at what size, and fills a buffer of one byte per
 * pixel with it. compose does the drawing: it enlarges by a whole factor when the source fits the
 * zone, else it shrinks through taille_ajustee and reduit, using the caller's buffer as its only
 * work space. The functions keep no state between calls.
 */
#include "toolkit/image/echelle_image.h"

#include <algorithm>
#include <array>

#include "toolkit/ecran/taille_ecran.h"

// Never enlarges: an image that fits keeps its size. 640×480 in 320×200 is limited by the height,
// so the width becomes 200 * 640 / 480 = 266.
taille_pixels taille_ajustee(int largeur_image, int hauteur_image, int largeur_zone, int hauteur_zone) {
    if (largeur_zone >= largeur_image && hauteur_zone >= hauteur_image) return {largeur_image, hauteur_image};
    if (largeur_zone <= 0 || hauteur_zone <= 0) return {0, 0};
    // Whichever side is the tighter fit sets the scale.
    if (static_cast<long>(largeur_zone) * hauteur_image <= static_cast<long>(hauteur_zone) * largeur_image) {
        const int h = static_cast<int>(static_cast<long>(largeur_zone) * hauteur_image / largeur_image);
        // A very flat image would round down to no rows at all: 1000×1 in 100×50 gives 0, raised
        // to 1.
        return {largeur_zone, h > 0 ? h : 1};
    }
    const int l = static_cast<int>(static_cast<long>(hauteur_zone) * largeur_image / hauteur_image);
    return {l > 0 ? l : 1, hauteur_zone};
}

// Each target pixel takes the winning colour of its box of source pixels. Box edges come from the
// same division, so neighbours meet without gap or overlap: 10 columns into 4 give 0–2, 2–5, 5–7
// and 7–10, ends excluded.
void reduit(const vue_image& source, int largeur, int hauteur, uint8_t* dest) {
    for (int ty = 0; ty < hauteur; ++ty) {
        const int y0 = ty * source.hauteur / hauteur;
        int y1 = (ty + 1) * source.hauteur / hauteur;
        if (y1 <= y0) y1 = y0 + 1;
        for (int tx = 0; tx < largeur; ++tx) {
            const int x0 = tx * source.largeur / largeur;
            int x1 = (tx + 1) * source.largeur / largeur;
            if (x1 <= x0) x1 = x0 + 1;
            std::array<int, 16> nombre{};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) ++nombre[source.pixel(x, y) & 0x0F];
            // Colour 0 wins only a box that holds nothing else, so thin lines on it survive. Among
            // the others a tie goes to the higher number: five 0, two 4 and two 9 give 9.
            int gagnante = 0;
            for (int c = 1; c < 16; ++c)
                if (nombre[static_cast<std::size_t>(c)] > 0 &&
                    (gagnante == 0 || nombre[static_cast<std::size_t>(c)] >= nombre[static_cast<std::size_t>(gagnante)]))
                    gagnante = c;
            dest[static_cast<std::size_t>(ty * largeur + tx)] = static_cast<uint8_t>(gagnante);
        }
    }
}

place_image place_dans_ecran(int largeur_case, int hauteur_case, bool ligne_libre) {
    const int zl = largeur_ecran * largeur_case, zh = (hauteur_ecran - (ligne_libre ? 1 : 0)) * hauteur_case;
    const taille_pixels t{std::min(zl, largeur_zone_max), std::min(zh, hauteur_zone_max)};
    return {(zl - t.largeur) / 2 / largeur_case, (zh - t.hauteur) / 2 / hauteur_case, t};
}

ecran_virtuel ecran_pour_zone(taille_pixels zone) {
    // The divisor is the largest that keeps both wanted dimensions, at least 1; the loop then
    // raises it until both maxima hold, even if that goes below the wanted size.
    int s = std::max(1, std::min(zone.largeur / largeur_virtuelle_voulue, zone.hauteur / hauteur_virtuelle_voulue));
    while (zone.largeur / s > largeur_graphique_max || zone.hauteur / s > hauteur_graphique_max) ++s;
    return {s, {zone.largeur / s, zone.hauteur / s}};
}

// dest must hold zone.largeur * zone.hauteur bytes; all of them are written, margins as 0. A
// 100×50 source in 320×200 gets factor 3 and lands at (10, 25); a reduced picture reports factor
// 0.
position_image compose(const vue_image& source, taille_pixels zone, uint8_t* dest) {
    const int zl = zone.largeur, zh = zone.hauteur;
    if (zl <= 0 || zh <= 0) return {0, 0, {0, 0}, 0};
    const auto rang = [&](int y) { return dest + static_cast<std::size_t>(y) * static_cast<std::size_t>(zl); };
    const int s = source.largeur > 0 && source.hauteur > 0
                      ? std::min(zl / source.largeur, zh / source.hauteur)
                      : 0;
    position_image c{};
    if (s >= 1) {
        c = {(zl - s * source.largeur) / 2, (zh - s * source.hauteur) / 2, {s * source.largeur, s * source.hauteur}, s};
        for (int y = 0; y < source.hauteur; ++y) {
            uint8_t* r = rang(c.y + s * y);
            std::fill_n(r, c.x, 0);
            uint8_t* p = r + c.x;
            for (int x = 0; x < source.largeur; ++x, p += s) std::fill_n(p, s, source.pixel(x, y));
            std::fill(p, r + zl, 0);
            for (int k = 1; k < s; ++k) std::copy_n(r, zl, rang(c.y + s * y + k));
        }
    } else {
        // Reduced at the start of dest, then each row moved to its place,
        // the last first: a row only ever moves further on.
        const taille_pixels t = taille_ajustee(source.largeur, source.hauteur, zl, zh);
        if (t.largeur <= 0 || t.hauteur <= 0) {
            std::fill_n(dest, static_cast<std::size_t>(zl) * static_cast<std::size_t>(zh), 0);
            return {0, 0, {0, 0}, 0};
        }
        c = {(zl - t.largeur) / 2, (zh - t.hauteur) / 2, t, 0};
        reduit(source, t.largeur, t.hauteur, dest);
        for (int y = t.hauteur - 1; y >= 0; --y) {
            uint8_t* r = rang(c.y + y);
            // Source and target may overlap, hence the backward copy. The margins are cleared only
            // afterwards, since the left one can lie on the pixels being moved.
            std::copy_backward(dest + static_cast<std::size_t>(y * t.largeur),
                               dest + static_cast<std::size_t>((y + 1) * t.largeur), r + c.x + t.largeur);
            std::fill_n(r + c.x + t.largeur, zl - c.x - t.largeur, 0);
            std::fill_n(r, c.x, 0);
        }
    }
    // The band above is cleared last because the reduced rows were stored there until they moved.
    std::fill(dest, rang(c.y), 0);
    std::fill(rang(c.y + c.taille.hauteur), rang(zh), 0);
    return c;
}
