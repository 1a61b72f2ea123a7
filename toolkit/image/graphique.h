// The graphics screen: a framebuffer of the 16 text colours, with y
// downwards, and the drawing calls of the distribution graph. Drawing only
// changes memory; the console's backend shows the framebuffer in place of
// the text screen while graphics are on (initgraph to closegraph). Its
// size is the backend's choice at initgraph, for the pixels the terminal
// has (getmaxx and getmaxy give it); 640 × 480 where it chooses none.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int largeur_graphique = 640;  // the size where the backend chooses none
inline constexpr int hauteur_graphique = 480;
// The largest size the framebuffer holds, and the smallest a backend may
// choose (the graph keeps 20-pixel margins).
inline constexpr int largeur_graphique_max = 1920;
inline constexpr int hauteur_graphique_max = 1200;
inline constexpr int largeur_graphique_min = 64;
inline constexpr int hauteur_graphique_min = 48;
inline constexpr int largeur_glyphe = 8;  // the font: 8×8 pixels a character
inline constexpr int hauteur_glyphe = 8;

// Results of initgraph, as graphresult gives them; grapherrormsg has a
// French text for each.
enum resultat_graphique : int {
    graphique_ok = 0,
    graphique_non_demarre = -1,     // a graphics call before initgraph
    graphique_sans_affichage = -2,  // the terminal shows neither pictures nor braille (the Linux console)
    graphique_sans_memoire = -5,    // the picture encoder could not get its memory
};

// Red, green, blue of each colour, as a PC shows them (brown is brown).
inline constexpr std::array<std::array<uint8_t, 3>, 16> palette_rgb = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// A character written by outtextxy, at the nearest place of an 8×8 grid
// over the framebuffer (its columns: the width / 8 rounded up): the
// presentations that cannot show small pixels write the labels as the
// terminal's own characters. car 0: none.
struct caractere_graphique {
    char car;
    uint8_t couleur;
    bool operator==(const caractere_graphique&) const = default;
};

constexpr int colonnes_de_textes(int largeur) { return (largeur + largeur_glyphe - 1) / largeur_glyphe; }
constexpr int lignes_de_textes(int hauteur) { return (hauteur + hauteur_glyphe - 1) / hauteur_glyphe; }
inline constexpr int colonnes_textes = colonnes_de_textes(largeur_graphique);  // 80 at 640 × 480
inline constexpr int lignes_textes = lignes_de_textes(hauteur_graphique);      // 60

// Where a drawing puts its two axes, told before initgraph, for a
// presentation that chooses its cells so as to keep them sharp (braille):
// a double line marge and marge - 1 pixels from the left edge, a double
// line marge and marge + 1 pixels above the bottom row (getmaxy() - marge
// and one under it), ticks graduation pixels long under it, and labels
// whose top is ecart_etiquette pixels under it.
struct axes_image {
    int marge, graduation, ecart_etiquette;
    bool operator==(const axes_image&) const = default;
};

// Storage for the largest size; a smaller one uses the start of each
// array, row by row, as if it were its own (its width is the row length).
struct etat_graphique {
    std::array<uint8_t, largeur_graphique_max * hauteur_graphique_max> pixels;  // colour 0–15
    std::array<caractere_graphique, colonnes_de_textes(largeur_graphique_max) * lignes_de_textes(hauteur_graphique_max)>
        textes;
    // One bit a pixel, row by row, bit 7 first: lit last by a character,
    // so that a presentation writing the characters as text can leave
    // their pixels out.
    std::array<uint8_t, largeur_graphique_max * hauteur_graphique_max / 8> par_texte;
    int largeur, hauteur;  // the size in use: getmaxx() + 1, getmaxy() + 1
    uint8_t couleur;       // drawing colour
    bool actif;            // between a successful initgraph and closegraph
    int resultat;          // for graphresult
    unsigned generation;   // changes with every drawing call: what is shown is out of date
    axes_image axes;       // as annonce_axes told them, when avec_axes
    bool avec_axes;
};

extern etat_graphique graphique;

inline uint8_t pixel_graphique(int x, int y) {
    return graphique.pixels[static_cast<std::size_t>(y * graphique.largeur + x)];
}

// A read-only view of an image, for the presentations (tests give them
// small ones). textes: colonnes_de_textes(largeur) ×
// lignes_de_textes(hauteur) characters, and par_texte the pixels they lit
// (as in etat_graphique), or nullptr.
struct vue_image {
    const uint8_t* pixels;
    int largeur, hauteur;
    const caractere_graphique* textes = nullptr;
    const uint8_t* par_texte = nullptr;

    uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * largeur + x)]; }
    bool de_texte(int x, int y) const {
        const auto i = static_cast<std::size_t>(y * largeur + x);
        return par_texte && (par_texte[i / 8] & (0x80 >> (i % 8)));
    }
};

inline vue_image vue_graphique() {
    return {graphique.pixels.data(), graphique.largeur, graphique.hauteur, graphique.textes.data(),
            graphique.par_texte.data()};
}

// For the backend, in demarre_graphique: the size to draw on, brought
// within the minimum and the maximum above.
void dimensionne_graphique(int largeur, int hauteur);

// The 8×8 glyph of a character: row by row, bit 7 the leftmost pixel. A
// character that is not printable ASCII has none (all zero).
const std::array<uint8_t, 8>& glyphe_8x8(unsigned char c);

// Before initgraph: where the drawing will put its axes. closegraph
// forgets them.
void annonce_axes(const axes_image& axes);

// pilote 0 detects how the terminal can show pictures (the backend
// chooses); the path is not used, there is no driver file to load. On
// success *pilote is 1 and *mode 0; on failure *pilote is the error code,
// which graphresult gives as well.
void initgraph(int* pilote, int* mode, const char* chemin);
// The result of the last initgraph, once: reading it resets it to 0.
int graphresult();
// The French text for a result code, as CP437 bytes.
const char* grapherrormsg(int code);
int getmaxx();
int getmaxy();
void cleardevice();
void setcolor(int couleur);
// One pixel wide, both ends included, any slope; what falls outside the
// framebuffer is left out.
void line(int x1, int y1, int x2, int y2);
// In the 8×8 font, left to right, top-left corner at (x, y).
void outtextxy(int x, int y, const char* texte);
// Back to the text screen, which the backend shows again whole.
void closegraph();

// Start state: graphics off, framebuffer black, 640 × 480 (for tests).
void reinitialise_graphique();
