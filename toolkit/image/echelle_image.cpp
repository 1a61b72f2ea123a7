#include "toolkit/image/echelle_image.h"

#include <array>

#include "toolkit/ecran/taille_ecran.h"

taille_pixels taille_ajustee(int largeur_image, int hauteur_image, int largeur_zone, int hauteur_zone) {
    if (largeur_zone >= largeur_image && hauteur_zone >= hauteur_image) return {largeur_image, hauteur_image};
    if (largeur_zone <= 0 || hauteur_zone <= 0) return {0, 0};
    // Whichever side is the tighter fit sets the scale.
    if (static_cast<long>(largeur_zone) * hauteur_image <= static_cast<long>(hauteur_zone) * largeur_image) {
        const int h = static_cast<int>(static_cast<long>(largeur_zone) * hauteur_image / largeur_image);
        return {largeur_zone, h > 0 ? h : 1};
    }
    const int l = static_cast<int>(static_cast<long>(hauteur_zone) * largeur_image / hauteur_image);
    return {l > 0 ? l : 1, hauteur_zone};
}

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
    const int zl = largeur_ecran * largeur_case, zh = hauteur_ecran * hauteur_case;
    const taille_pixels t = taille_ajustee(largeur_graphique, hauteur_graphique, zl, zh - (ligne_libre ? hauteur_case : 0));
    return {(zl - t.largeur) / 2 / largeur_case, (zh - t.hauteur) / 2 / hauteur_case, t};
}
