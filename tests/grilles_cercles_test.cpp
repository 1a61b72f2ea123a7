// The two grid pictures, compared cell by cell with the pictures the
// surveyors know, at their first drawing and restored from their images.
#include <set>
#include <utility>

#include "rapport/spatial.h"
#include "scenario_cercles.h"

namespace {

// The pictures as they stand on screen from column 2: the 25 cm one on
// lines 2 to 24, the 50 cm one on lines 3 to 23.
constexpr const char* image25[23] = {
    "╔════╦════╦════╦════╦════╦════╦════╦════╦════╗  ",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗",
    "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║",
    "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗",
    "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║",
    "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗",
    "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║",
    "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗",
    "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║",
    "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗",
    "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║",
    "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝",
    "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  ",
    "╚════╩════╩════╩════╩════╩════╩════╩════╩════╝  ",
};

constexpr const char* image50[21] = {
    "╔════════╦════════╦════════╦════════╦════════╗     ",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "╚════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╗",
    "     ║        ║        ║        ║        ║        ║",
    "     ║        ║        ║        ║        ║        ║",
    "     ║        ║        ║        ║        ║        ║",
    "╔════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╝",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "╚════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╗",
    "     ║        ║        ║        ║        ║        ║",
    "     ║        ║        ║        ║        ║        ║",
    "     ║        ║        ║        ║        ║        ║",
    "╔════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╝",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "║        ║        ║        ║        ║        ║     ",
    "╚════════╩════════╩════════╩════════╩════════╝     ",
};

struct grille_attendue {
    const char* const* rangees;
    int n;          // rows of the picture
    int haut;       // its first screen line
    int droite;     // its last screen column
    int origine;    // first circle, column and line
    int pas_colonne, pas_ligne, decalage, colonnes, lignes;
};

constexpr grille_attendue grille25{image25, 23, 2, 49, 3, 5, 2, 2, 9, 11};
constexpr grille_attendue grille50{image50, 21, 3, 52, 5, 9, 4, 5, 5, 5};

struct case_attendue {
    char car;
    uint8_t attr;
    bool bleue;  // only the blue background is checked
};

// The rectangle (2,2)–(52,24) as it must look: the picture in light grey on
// black, every count of the table in white from its circle's position, the
// rest blue.
void verifie_image(const grille_attendue& g) {
    case_attendue attendu[25][53];
    for (int y = 2; y <= 24; ++y)
        for (int x = 2; x <= 52; ++x) attendu[y][x] = {' ', 0, true};
    for (int r = 0; r < g.n; ++r) {
        const std::string rangee = en_cp437(g.rangees[r]);
        ASSERT_EQ(static_cast<int>(rangee.size()), g.droite - 1);
        for (int i = 0; i < g.droite - 1; ++i) attendu[g.haut + r][2 + i] = {rangee[static_cast<std::size_t>(i)], attr(gris_clair, noir), false};
    }
    for (int l = 1; l <= g.lignes; ++l)
        for (int c = 1; c <= g.colonnes; ++c) {
            const int x = g.origine + (c - 1) * g.pas_colonne + (l % 2 == 0 ? g.decalage : 0);
            const int y = g.origine + (l - 1) * g.pas_ligne;
            const std::string texte = std::to_string(tableau[l][c]);
            for (std::size_t i = 0; i < texte.size(); ++i) attendu[y][x + static_cast<int>(i)] = {texte[i], attr(blanc, noir), false};
        }
    int fautes = 0;
    for (int y = 2; y <= 24; ++y)
        for (int x = 2; x <= 52; ++x) {
            const case_attendue& a = attendu[y][x];
            const cellule& vu = cellule_ecran(x, y);
            const bool juste = a.bleue ? vu.car == ' ' && (vu.attr >> 4) == bleu : vu.car == static_cast<uint8_t>(a.car) && vu.attr == a.attr;
            if (!juste && ++fautes <= 5)
                ADD_FAILURE() << "cell (" << x << "," << y << "): " << int(vu.car) << "/" << int(vu.attr) << ", expected "
                              << int(static_cast<uint8_t>(a.car)) << (a.bleue ? " on blue" : "/")
                              << (a.bleue ? std::string() : std::to_string(a.attr));
        }
    EXPECT_EQ(fautes, 0);
    // What the saved rectangle holds of the data-entry screen around it.
    EXPECT_EQ(cellule_ecran(1, 1).car, 0xD5);
    EXPECT_EQ(cellule_ecran(1, 13).car, 0xB3);
    EXPECT_EQ(cellule_ecran(30, 1).car, 0xCD);
    EXPECT_TRUE(couleurs_a(1, 1, 52, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(2, 25, "Ligne :  1"));
    EXPECT_TRUE(texte_a(15, 25, "Colonne :  1"));
}

std::vector<touche_script> echap() { return une(touche_echap); }
std::vector<touche_script> f1() { return une(touche_f1); }
std::vector<touche_script> f2() { return une(touche_f2); }

TEST(GrillesCercles, FirstDrawingOfThe25cmGrid) {
    saisie_25({});
    verifie_image(grille25);
    EXPECT_EQ(constab25, 0);
    EXPECT_EQ(constab50, 1);
    EXPECT_EQ(console.curx, 3);
    EXPECT_EQ(console.cury, 3);
    EXPECT_EQ(console.forme_curseur, 2);
}

TEST(GrillesCercles, FirstDrawingOfThe50cmGrid) {
    saisie_50({});
    verifie_image(grille50);
    EXPECT_EQ(constab25, 1);
    EXPECT_EQ(constab50, 0);
    EXPECT_EQ(console.curx, 5);
    EXPECT_EQ(console.cury, 5);
}

TEST(GrillesCercles, LaterVisitsRestoreThePictureFromItsImage) {
    saisie_25({});
    const auto premier = console.cellules;
    // Both grids in one run: each has its own image.
    lance(script({f1(), f1(), echap(), f1(), f2(), f1(), echap(), f1(), f2(), f1()}));
    verifie_image(grille25);
    EXPECT_EQ(console.cellules, premier);
    reprend(script({f1(), f2(), f1()}));
    verifie_image(grille50);

    // The picture now comes from the image alone: a mark put into it shows.
    bufcercles25[2 * (10 * 52 + 20)] = 'X';
    reprend(script({f1(), f2(), f1()}));
    EXPECT_EQ(cellule_ecran(21, 11).car, 'X');
    bufcercles50[2 * (12 * 52 + 30)] = 'Y';
    reprend(script({f1(), f2(), f1()}));
    EXPECT_EQ(cellule_ecran(31, 13).car, 'Y');
}

TEST(GrillesCercles, EveryCountStandsInItsCircle) {
    reinitialise_cercles();
    for (int l = 1; l <= 11; ++l)
        for (int c = 1; c <= 9; ++c) tableau[l][c] = static_cast<int16_t>((l * 37 + c * 11) % 7 == 0 ? 0 : l * 10 + c - 60);
    tableau[1][1] = 999;
    tableau[11][9] = -99;
    reprend(script({f1(), f1()}));
    verifie_image(grille25);
    EXPECT_TRUE(texte_a(3, 3, "999 \xBA"));
    EXPECT_TRUE(texte_a(43, 23, "-99 \xBA"));
    reprend(script({echap(), f1(), f2(), f1()}));
    verifie_image(grille50);
}

TEST(GrillesCercles, AWideLoadedCountIsShownWholeOnceTheCursorComesToIt) {
    // Line 3, column 2: (8,7). The counts are written in reading order, so
    // the next circle's count stands over the sixth character at first.
    reinitialise_cercles();
    tableau[3][2] = -32768;
    reprend(script({f1(), f1()}));
    EXPECT_TRUE(texte_a(8, 7, "-32760"));
    reprend(script({f1(), f1(), une(touche_bas, 2), une(touche_droite)}));
    EXPECT_TRUE(texte_a(8, 7, "-32768"));
    EXPECT_TRUE(couleurs_a(8, 7, 6, attr(blanc, noir)));
    EXPECT_EQ(console.curx, 14);
}

TEST(GrillesCercles, CountsOutsideThe50cmGridSurviveTheSwitchAndAreNotShownThere) {
    // Line 7, column 8 of the 25 cm grid: (38,15).
    std::vector<touche_script> vers_7_8 = script({une(touche_bas, 6), une(touche_droite, 7)});
    saisie_25(script({vers_7_8, tape("8"), echap()}));
    EXPECT_EQ(tableau[7][8], 8);
    reprend(script({f1(), f2(), f1()}));
    verifie_image(grille50);
    for (int y = 3; y <= 23; ++y) EXPECT_EQ(lit_ecran(2, y, 51).find('8'), std::string_view::npos) << y;
    reprend(script({echap(), f1(), f2(), f1()}));
    verifie_image(grille25);
    EXPECT_TRUE(texte_a(38, 15, "8"));
}

// The report's circle neighbours are the circles whose boxes share a
// border on the picture. Each box's inside is found on the screen from
// its count, through every cell that is no line of the picture; two boxes
// meet where a horizontal line has one above and the other below, or a
// vertical line one on each side.
void verifie_voisins_de_l_image(const grille_attendue& g) {
    int boite[26][82];
    for (auto& ligne : boite)
        for (int& b : ligne) b = -1;
    auto trait = [](uint8_t c) { return c >= 0xB3 && c <= 0xDA; };
    for (int l = 1; l <= g.lignes; ++l)
        for (int c = 1; c <= g.colonnes; ++c) {
            const int rang = (l - 1) * g.colonnes + (c - 1);
            std::vector<std::pair<int, int>> pile{{g.origine + (c - 1) * g.pas_colonne + (l % 2 == 0 ? g.decalage : 0),
                                                   g.origine + (l - 1) * g.pas_ligne}};
            while (!pile.empty()) {
                const auto [x, y] = pile.back();
                pile.pop_back();
                if (x < 2 || x > 52 || y < 2 || y > 24 || boite[y][x] >= 0) continue;
                const cellule& vu = cellule_ecran(x, y);
                if (trait(vu.car) || (vu.attr >> 4) != noir) continue;
                boite[y][x] = rang;
                pile.insert(pile.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
            }
        }
    std::set<std::pair<int, int>> vus;
    for (int y = 3; y <= 23; ++y)
        for (int x = 3; x <= 51; ++x) {
            const uint8_t car = cellule_ecran(x, y).car;
            const int a = car == 0xCD ? boite[y - 1][x] : car == 0xBA ? boite[y][x - 1] : -1;
            const int b = car == 0xCD ? boite[y + 1][x] : car == 0xBA ? boite[y][x + 1] : -1;
            if (a >= 0 && b >= 0 && a != b) vus.insert({std::min(a, b), std::max(a, b)});
        }
    std::set<std::pair<int, int>> regle;
    int voisins[8][2];
    for (int l = 1; l <= g.lignes; ++l)
        for (int c = 1; c <= g.colonnes; ++c) {
            const int a = (l - 1) * g.colonnes + (c - 1);
            const int n = voisins_de(voisinage::cercles, g.lignes, g.colonnes, l, c, voisins);
            EXPECT_LE(n, 6);
            for (int k = 0; k < n; ++k) {
                const int b = (voisins[k][0] - 1) * g.colonnes + (voisins[k][1] - 1);
                regle.insert({std::min(a, b), std::max(a, b)});
            }
        }
    EXPECT_EQ(vus, regle);
    // Not a vacuous match: two in each row, two to each row around.
    EXPECT_EQ(static_cast<int>(regle.size()),
              g.lignes * (g.colonnes - 1) + (g.lignes - 1) * (2 * g.colonnes - 1));
}

TEST(GrillesCercles, TheReportsCircleNeighboursShareABorderOnThePicture) {
    saisie_25({});
    verifie_voisins_de_l_image(grille25);
    saisie_50({});
    verifie_voisins_de_l_image(grille50);
}

}  // namespace
