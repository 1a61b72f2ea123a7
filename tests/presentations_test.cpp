// Each presentation of the framebuffer decoded back: the sixel and kitty
// streams to pixels by decoders of our own, the braille rendering to dots.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"
#include "toolkit/image/presentation_braille.h"
#include "toolkit/image/presentation_kitty.h"
#include "toolkit/image/presentation_sixel.h"

namespace {

// The palette colour nearest to an RGB value.
uint8_t couleur_proche(int r, int g, int b) {
    int meilleure = 0;
    long ecart_min = -1;
    for (int c = 0; c < 16; ++c) {
        const auto& p = palette_rgb[static_cast<std::size_t>(c)];
        const long e = (r - p[0]) * (r - p[0]) + (g - p[1]) * (g - p[1]) + (b - p[2]) * (b - p[2]);
        if (ecart_min < 0 || e < ecart_min) {
            ecart_min = e;
            meilleure = c;
        }
    }
    return static_cast<uint8_t>(meilleure);
}

struct image_decodee {
    int largeur = 0, hauteur = 0;
    std::vector<uint8_t> pixels;  // palette colours; 255 where nothing was painted
    std::string erreur;
};

int nombre(const std::string& s, std::size_t& i) {
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
    return n;
}

// DCS P1;P2;P3 q, raster attributes, colour registers in RGB percent,
// sixel bytes with repeats, $ and -, then ST.
image_decodee decode_sixel(const std::string& s) {
    image_decodee im;
    std::size_t i = 0;
    if (s.compare(0, 2, "\x1bP") != 0) return {0, 0, {}, "no DCS"};
    i = 2;
    while (i < s.size() && s[i] != 'q') ++i;
    if (i++ == s.size()) return {0, 0, {}, "no q"};
    std::map<int, uint8_t> registres;
    int courante = 0, x = 0, bande = 0;
    auto peint = [&](int colonne, int bits) {
        for (int k = 0; k < 6; ++k) {
            if (!(bits & (1 << k))) continue;
            const int y = 6 * bande + k;
            if (colonne >= im.largeur || y >= im.hauteur) {
                im.erreur = "a pixel outside the raster";
                continue;
            }
            im.pixels[static_cast<std::size_t>(y * im.largeur + colonne)] = registres.count(courante) ? registres[courante] : 254;
        }
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\x1b') {
            if (i + 1 < s.size() && s[i + 1] == '\\') return im;
            im.erreur = "ESC inside the data";
            return im;
        }
        if (c == '"') {
            ++i;
            nombre(s, i);
            ++i;
            nombre(s, i);
            ++i;
            im.largeur = nombre(s, i);
            ++i;
            im.hauteur = nombre(s, i);
            im.pixels.assign(static_cast<std::size_t>(im.largeur * im.hauteur), 255);
        } else if (c == '#') {
            ++i;
            const int n = nombre(s, i);
            if (i < s.size() && s[i] == ';') {
                ++i;
                const int type = nombre(s, i);
                int v[3] = {0, 0, 0};
                for (int& k : v) {
                    ++i;
                    k = nombre(s, i);
                }
                if (type != 2) im.erreur = "a colour not in RGB";
                registres[n] = couleur_proche(v[0] * 255 / 100, v[1] * 255 / 100, v[2] * 255 / 100);
            }
            courante = n;
        } else if (c == '!') {
            ++i;
            const int n = nombre(s, i);
            const int bits = s[i++] - '?';
            for (int k = 0; k < n; ++k) peint(x++, bits);
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++bande;
            ++i;
        } else if (c >= '?' && c <= '~') {
            peint(x++, c - '?');
            ++i;
        } else {
            ++i;  // blanks between commands
        }
    }
    im.erreur = "no ST";
    return im;
}

std::vector<unsigned char> de_base64(const std::string& s) {
    std::vector<unsigned char> r;
    unsigned v = 0;
    int bits = 0;
    for (char c : s) {
        const char* tout = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = c == '=' ? nullptr : std::strchr(tout, c);
        if (!p) break;
        v = v << 6 | static_cast<unsigned>(p - tout);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r.push_back(static_cast<unsigned char>(v >> bits & 0xFF));
        }
    }
    return r;
}

// APC G keys;payload ST commands, joined while m=1.
image_decodee decode_kitty(const std::string& s, std::map<std::string, std::string>& cles, int& commandes) {
    image_decodee im;
    std::string donnees;
    std::size_t i = 0;
    commandes = 0;
    bool suite = true;
    while (suite) {
        if (s.compare(i, 3, "\x1b_G") != 0) return {0, 0, {}, "not an APC G command at " + std::to_string(i)};
        const std::size_t fin = s.find("\x1b\\", i);
        if (fin == std::string::npos) return {0, 0, {}, "no ST"};
        const std::string corps = s.substr(i + 3, fin - i - 3);
        const std::size_t pv = corps.find(';');
        const std::string liste = corps.substr(0, pv);
        std::map<std::string, std::string> ici;
        for (std::size_t a = 0; a < liste.size();) {
            std::size_t b = liste.find(',', a);
            if (b == std::string::npos) b = liste.size();
            const std::string kv = liste.substr(a, b - a);
            ici[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
            a = b + 1;
        }
        if (commandes == 0) cles = ici;
        const std::string charge = pv == std::string::npos ? "" : corps.substr(pv + 1);
        if (charge.size() > 4096) im.erreur = "a chunk over 4096 bytes";
        donnees += charge;
        suite = ici["m"] == "1";
        ++commandes;
        i = fin + 2;
    }
    if (i != s.size()) im.erreur = "bytes after the last command";
    im.largeur = std::stoi(cles["s"]);
    im.hauteur = std::stoi(cles["v"]);
    std::vector<unsigned char> brut = de_base64(donnees);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(3 * im.largeur * im.hauteur));
    if (cles["o"] == "z") {
        uLongf n = static_cast<uLongf>(rgb.size());
        if (uncompress(rgb.data(), &n, brut.data(), static_cast<uLong>(brut.size())) != Z_OK || n != rgb.size())
            im.erreur = "bad zlib data";
    } else {
        rgb = brut;
    }
    for (std::size_t p = 0; p + 2 < rgb.size(); p += 3) im.pixels.push_back(couleur_proche(rgb[p], rgb[p + 1], rgb[p + 2]));
    return im;
}

// A small framebuffer: every colour, single pixels, a diagonal; 13 rows,
// so that the last sixel band is partial.
std::vector<uint8_t> petite_image(int l, int h) {
    std::vector<uint8_t> p(static_cast<std::size_t>(l * h), 0);
    for (int c = 0; c < 16; ++c) p[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
    for (int k = 0; k < h && k < l; ++k) p[static_cast<std::size_t>(k * l + k)] = 12;
    p[static_cast<std::size_t>((h - 1) * l + l - 1)] = 15;
    p[static_cast<std::size_t>(6 * l + 3)] = 9;
    return p;
}

TEST(PresentationSixel, DecodesBackToTheSamePixels) {
    // A small image of every colour, and a whole graph as xterm gets it.
    reinitialise_graphique();
    setcolor(7);
    line(20, 459, 619, 459);
    line(19, 459, 19, 20);
    setcolor(9);
    outtextxy(610, 469, "5");
    setcolor(12);
    line(20, 167, 139, 459);
    line(139, 459, 258, 21);
    std::vector<uint8_t> graphe(416 * 312);
    reduit(vue_graphique(), 416, 312, graphe.data());
    for (const auto& [l, h] : {std::pair{21, 13}, std::pair{416, 312}}) {
        std::vector<uint8_t> p = l == 21 ? petite_image(l, h) : graphe;
        const std::vector<uint8_t> original = p;
        std::string flot;
        ASSERT_EQ(encode_sixel(p.data(), l, h, flot), graphique_ok);
        EXPECT_EQ(flot.find_first_of("\x90\x9c"), std::string::npos);  // 7-bit controls only
        const image_decodee im = decode_sixel(flot);
        ASSERT_EQ(im.erreur, "");
        ASSERT_EQ(im.largeur, l);
        ASSERT_EQ(im.hauteur, h);
        int faux = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l; ++x) {
                const uint8_t vu = im.pixels[static_cast<std::size_t>(y * l + x)];
                // Black may be left unpainted: the area is cleared to black first.
                const uint8_t attendu = original[static_cast<std::size_t>(y * l + x)];
                if (!(vu == attendu || (attendu == 0 && vu == 255)) && faux++ < 5)
                    ADD_FAILURE() << l << "x" << h << " at " << x << "," << y << ": " << int(vu) << ", expected "
                                  << int(attendu);
            }
        EXPECT_EQ(faux, 0) << l << "x" << h;
    }
}

TEST(PresentationKitty, DecodesBackToTheSamePixelsInChunks) {
    for (const auto& [l, h] : {std::pair{21, 13}, std::pair{640, 480}}) {
        std::vector<uint8_t> p = petite_image(l, h);
        if (l == 640)  // enough noise that the compressed data needs several chunks
            for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(i * 2654435761u) >> 28);
        std::string flot;
        encode_kitty(p.data(), l, h, flot);
        std::map<std::string, std::string> cles;
        int commandes = 0;
        const image_decodee im = decode_kitty(flot, cles, commandes);
        ASSERT_EQ(im.erreur, "");
        EXPECT_EQ(cles["a"], "T");
        EXPECT_EQ(cles["f"], "24");
        EXPECT_EQ(cles["q"], "2");  // the terminal answers nothing into the keyboard input
        EXPECT_EQ(cles["C"], "1");  // nor moves the cursor, which could scroll
        EXPECT_EQ(cles["i"], std::to_string(image_kitty));
        if (l == 640) {
            EXPECT_GT(commandes, 1);
        }
        ASSERT_EQ(im.pixels.size(), p.size());
        EXPECT_EQ(im.pixels, p);
    }
    std::string efface;
    efface_kitty(efface);
    EXPECT_EQ(efface, "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
}

TEST(PresentationBraille, DotsColoursAndLabels) {
    // 8 × 16 pixels onto 2 × 2 cells: a dot is 2 × 2 pixels.
    std::vector<uint8_t> p(8 * 16, 0);
    auto met = [&](int x, int y, uint8_t c) { p[static_cast<std::size_t>(y * 8 + x)] = c; };
    met(0, 0, 12);   // cell (0,0), dot 1
    met(3, 7, 12);   // cell (0,0), dot 8
    met(2, 7, 7);    // the same dot, fewer pixels of that colour
    met(7, 15, 10);  // cell (1,1), dot 8
    met(4, 8, 10);   // cell (1,1), dot 1
    met(1, 9, 9);    // cell (0,1), dot 1, but lit by a character: no dot
    std::vector<uint8_t> texte(8 * 16 / 8, 0);
    texte[(9 * 8 + 1) / 8] = static_cast<uint8_t>(0x80 >> ((9 * 8 + 1) % 8));
    std::vector<caractere_graphique> caracteres(1 * 2);
    const vue_image sans_textes{p.data(), 8, 16, nullptr, texte.data()};
    case_braille cases[4];
    const grille_braille grille{4, 8, 0};
    rendu_braille(sans_textes, grille, 2, 2, cases);
    EXPECT_EQ(cases[0], (case_braille{0x2800 + 0x01 + 0x80, 12}));
    EXPECT_EQ(cases[1], (case_braille{U' ', 0}));
    EXPECT_EQ(cases[2], (case_braille{U' ', 0}));
    EXPECT_EQ(cases[3], (case_braille{0x2800 + 0x01 + 0x80, 10}));

    caracteres[1] = {'7', 9};  // the grid's second row: pixels 0–7 × 8–15, middle (4, 12)
    const vue_image avec_textes{p.data(), 8, 16, caracteres.data(), texte.data()};
    rendu_braille(avec_textes, grille, 2, 2, cases);
    EXPECT_EQ(cases[3], (case_braille{U'7', 9}));
    EXPECT_EQ(cases[0], (case_braille{0x2800 + 0x01 + 0x80, 12}));
}

TEST(PresentationBraille, AShiftMovesPixelsAcrossTheCellsAndTheirCharacters) {
    // 16 × 8 pixels, cells of 8 × 8, shifted by 1: pixel 7 is in the
    // second cell's left dots, pixel 3 in the first cell's right dots.
    std::vector<uint8_t> p(16 * 8, 0);
    p[0 * 16 + 7] = 12;
    p[7 * 16 + 3] = 10;
    p[3 * 16 + 14] = 9;  // the second cell's right dots: x 11–14 once shifted
    std::vector<caractere_graphique> caracteres(2 * 1);
    caracteres[0] = {'4', 9};  // middle x 4, shifted 5: the first cell
    const vue_image v{p.data(), 16, 8, caracteres.data(), nullptr};
    case_braille cases[2];
    rendu_braille(v, {8, 8, 1}, 2, 1, cases);
    EXPECT_EQ(cases[0], (case_braille{U'4', 9}));
    caracteres[0] = {};
    rendu_braille(v, {8, 8, 1}, 2, 1, cases);
    EXPECT_EQ(cases[0], (case_braille{0x2800 + 0x80, 10}));
    EXPECT_EQ(cases[1], (case_braille{0x2800 + 0x01 + 0x10, 12}));  // one pixel each: the higher colour
}

// The graph's axes: 20 pixels in, ticks of 5, labels 10 under the axis.
constexpr axes_image axes_graphe{20, 5, 10};

TEST(PresentationBraille, TheScreenFollowsTheCellsProportions) {
    const struct {
        int cl, ch, hauteur_case;
    } cas[] = {
        {0, 0, 16},   // nothing told: the usual 1 : 2 cell
        {8, 16, 16},  {10, 20, 16}, {6, 13, 17},  // xterm's default font
        {7, 14, 16},  {9, 20, 18},  {12, 20, 13}, {1, 1, 10},  // nonsense sizes stay within bounds
    };
    for (const auto& c : cas) {
        const ecran_braille e = ecran_pour_cases(c.cl, c.ch, &axes_graphe);
        EXPECT_EQ(e.grille, (grille_braille{8, c.hauteur_case, 1})) << c.cl << "x" << c.ch;
        // All 80 columns, and the rows of the 25 lines but for a few.
        EXPECT_EQ(e.taille.largeur, 639) << c.cl << "x" << c.ch;
        EXPECT_LE(e.taille.hauteur, 25 * c.hauteur_case) << c.cl << "x" << c.ch;
        EXPECT_GT(e.taille.hauteur, 24 * c.hauteur_case) << c.cl << "x" << c.ch;
    }
}

TEST(PresentationBraille, TheAxesChooseTheShiftAndTheHeight) {
    const axes_image decalees{18, 5, 10};  // columns 17 and 18 already share a dot
    const struct {
        const axes_image* axes;
        int cl, ch;
        ecran_braille attendu;
    } cas[] = {
        {nullptr, 8, 16, {{8, 16, 0}, {640, 400}}},  // no axes told: the whole screen
        {nullptr, 6, 13, {{8, 17, 0}, {640, 425}}},
        {&decalees, 8, 16, {{8, 16, 0}, {640, 397}}},
        {&axes_graphe, 8, 16, {{8, 16, 1}, {639, 399}}},  // the axis 378 and 379, one dot
    };
    for (const auto& c : cas) {
        const ecran_braille e = ecran_pour_cases(c.cl, c.ch, c.axes);
        EXPECT_EQ(e, c.attendu) << c.cl << "x" << c.ch << (c.axes ? " with axes" : "");
    }
}

TEST(EchelleImage, FitsKeepingProportionsAndNeverEnlarges) {
    const struct {
        int zl, zh;
        taille_pixels attendue;
    } cas[] = {
        {640, 480, {640, 480}}, {800, 600, {640, 480}}, {1000, 490, {640, 480}},
        {484, 325, {433, 325}},  // xterm at 80 × 25 with its 6 × 13 font
        {480, 500, {480, 360}}, {0, 100, {0, 0}},
    };
    for (const auto& c : cas) EXPECT_EQ(taille_ajustee(640, 480, c.zl, c.zh), c.attendue) << c.zl << "x" << c.zh;
}

TEST(EchelleImage, ThePictureCoversTheScreensArea) {
    const struct {
        int cl, ch;
        bool ligne_libre;
        place_image attendue;
    } cas[] = {
        {6, 13, false, {0, 0, {480, 325}}},  // xterm's 6 × 13 font
        {6, 13, true, {0, 0, {480, 312}}},   // a line kept free under a sixel picture
        {8, 16, false, {0, 0, {640, 400}}},
        {24, 43, true, {0, 0, {1920, 1032}}},
        {48, 96, false, {0, 0, {3840, 2400}}},  // the largest area
        {60, 120, false, {8, 2, {3840, 2400}}},  // larger: shown at the largest, centred
    };
    for (const auto& c : cas)
        EXPECT_EQ(place_dans_ecran(c.cl, c.ch, c.ligne_libre), c.attendue) << c.cl << "x" << c.ch << " " << c.ligne_libre;
}

TEST(EchelleImage, TheLargestWholeScaleKeepingTheScreenAtLeast640By400) {
    const struct {
        int zl, zh;
        ecran_virtuel attendu;
    } cas[] = {
        {480, 325, {1, {480, 325}}},  // smaller than 640 × 400: drawn on the area itself
        {480, 312, {1, {480, 312}}},   {640, 400, {1, {640, 400}}},   {800, 500, {1, {800, 500}}},
        {1279, 800, {1, {1279, 800}}}, {1280, 800, {2, {640, 400}}},  {1920, 1080, {2, {960, 540}}},
        {1920, 1032, {2, {960, 516}}}, {3840, 2160, {5, {768, 432}}}, {3840, 2400, {6, {640, 400}}},
        {2000, 790, {2, {1000, 395}}},  // over the framebuffer's width at 1: the next scale
    };
    for (const auto& c : cas) EXPECT_EQ(ecran_pour_zone({c.zl, c.zh}), c.attendu) << c.zl << "x" << c.zh;
}

TEST(EchelleImage, EachPixelShownAsASquareOfTheScaleCentred) {
    const uint8_t source[2 * 3] = {1, 2, 3, 4, 5, 6};  // 3 × 2
    const vue_image v{source, 3, 2};
    std::vector<uint8_t> zone(11 * 8, 99);
    EXPECT_EQ(compose(v, {11, 8}, zone.data()), (position_image{1, 1, {9, 6}, 3}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool dedans = x >= 1 && x < 10 && y >= 1 && y < 7;
            const uint8_t attendu = dedans ? source[(y - 1) / 3 * 3 + (x - 1) / 3] : 0;
            EXPECT_EQ(zone[static_cast<std::size_t>(y * 11 + x)], attendu) << x << "," << y;
        }
    // Smaller than the drawing: reduced, centred, black around.
    std::vector<uint8_t> grand(8 * 8, 7);
    const vue_image g{grand.data(), 8, 8};
    std::vector<uint8_t> petite(6 * 3, 99);
    EXPECT_EQ(compose(g, {6, 3}, petite.data()), (position_image{1, 0, {3, 3}, 0}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(petite[static_cast<std::size_t>(y * 6 + x)], x >= 1 && x < 4 ? 7 : 0) << x << "," << y;
}

TEST(EchelleImage, NoLineOnePixelWideVanishes) {
    reinitialise_graphique();
    setcolor(7);
    line(0, 459, 639, 459);  // a horizontal line
    line(19, 0, 19, 479);    // a vertical line
    setcolor(12);
    line(0, 0, 639, 479);    // a diagonal
    setcolor(14);
    line(300, 101, 300, 101);  // a single pixel
    const taille_pixels t = taille_ajustee(640, 480, 484, 325);
    std::vector<uint8_t> r(static_cast<std::size_t>(t.largeur * t.hauteur));
    reduit(vue_graphique(), t.largeur, t.hauteur, r.data());
    auto rangee = [&](int y) {
        int n = 0;
        for (int x = 0; x < t.largeur; ++x) n += r[static_cast<std::size_t>(y * t.largeur + x)] != 0;
        return n;
    };
    int pleines = 0;
    for (int y = 0; y < t.hauteur; ++y) {
        pleines += rangee(y) >= t.largeur - 1;
        EXPECT_GE(rangee(y), 2) << y;  // the vertical line and the diagonal
    }
    EXPECT_EQ(pleines, 1);
    int colonnes_pleines = 0;
    for (int x = 0; x < t.largeur; ++x) {
        int n = 0;
        for (int y = 0; y < t.hauteur; ++y) n += r[static_cast<std::size_t>(y * t.largeur + x)] != 0;
        colonnes_pleines += n == t.hauteur;
    }
    EXPECT_EQ(colonnes_pleines, 1);
    EXPECT_EQ(std::count(r.begin(), r.end(), 14), 1);
    // Where lines cross, the higher colour wins: the curve over the axes.
    EXPECT_EQ(r[0], 12);
    // Shown as it is where it fits.
    std::vector<uint8_t> meme(640 * 480);
    reduit(vue_graphique(), 640, 480, meme.data());
    EXPECT_TRUE(std::equal(meme.begin(), meme.end(), graphique.pixels.begin()));
}

}  // namespace
