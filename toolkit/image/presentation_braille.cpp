#include "toolkit/image/presentation_braille.h"

#include <array>

void rendu_braille(const vue_image& image, int colonnes, int lignes, case_braille* cases) {
    const int largeur_points = 2 * colonnes, hauteur_points = 4 * lignes;
    for (int l = 0; l < lignes; ++l)
        for (int c = 0; c < colonnes; ++c) {
            uint8_t points = 0;
            std::array<int, 16> nombre{};
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 2; ++px) {
                    const int dx = 2 * c + px, dy = 4 * l + py;
                    const int x0 = dx * image.largeur / largeur_points;
                    const int y0 = dy * image.hauteur / hauteur_points;
                    int x1 = (dx + 1) * image.largeur / largeur_points;
                    int y1 = (dy + 1) * image.hauteur / hauteur_points;
                    if (x1 <= x0) x1 = x0 + 1;
                    if (y1 <= y0) y1 = y0 + 1;
                    bool leve = false;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const uint8_t p = image.pixel(x, y) & 0x0F;
                            if (p == 0 || image.de_texte(x, y)) continue;
                            leve = true;
                            ++nombre[p];
                        }
                    if (leve) points = static_cast<uint8_t>(points | points_braille[py][px]);
                }
            int couleur = 0;
            for (int k = 1; k < 16; ++k)
                if (nombre[static_cast<std::size_t>(k)] > 0 &&
                    (couleur == 0 || nombre[static_cast<std::size_t>(k)] >= nombre[static_cast<std::size_t>(couleur)]))
                    couleur = k;
            // A cell without dots is a blank: one byte instead of three.
            cases[static_cast<std::size_t>(l * colonnes + c)] = {points ? static_cast<char32_t>(0x2800 + points) : U' ',
                                                                 static_cast<uint8_t>(couleur)};
        }
    if (!image.textes) return;
    // Each character at the cell under its middle; later lines win.
    const int colonnes_t = image.largeur / largeur_glyphe, lignes_t = image.hauteur / hauteur_glyphe;
    for (int ty = 0; ty < lignes_t; ++ty)
        for (int tx = 0; tx < colonnes_t; ++tx) {
            const caractere_graphique t = image.textes[static_cast<std::size_t>(ty * colonnes_t + tx)];
            if (t.car == 0) continue;
            const int c = (tx * largeur_glyphe + largeur_glyphe / 2) * colonnes / image.largeur;
            const int l = (ty * hauteur_glyphe + hauteur_glyphe / 2) * lignes / image.hauteur;
            cases[static_cast<std::size_t>(l * colonnes + c)] = {static_cast<char32_t>(static_cast<unsigned char>(t.car)),
                                                                 t.couleur};
        }
}
