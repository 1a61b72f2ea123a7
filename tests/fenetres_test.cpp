/*
 * Drives the popup, frame, key cap, title panel and border routines on the in-memory console, then
 * reads back the cells, colours, window and cursor they leave. Console and popup records are
 * globals, so the fixture resets both before each test. The popup tests copy the whole screen
 * before each opening, close in reverse order and compare with the copies, which shows whether
 * each closing gave back what its own opening covered. The drawing tests compare characters as
 * code page 437 bytes, where 0xD5, 0xB8, 0xD4 and 0xBE are the frame's corners.
 */
#include <array>

#include "outils_ecran.h"
#include "toolkit/ecran/fenetres.h"

namespace {

class Fenetres : public ::testing::Test {
protected:
    void SetUp() override {
        reinitialise_console();
        oublie_fenetres();
    }
};

// A screen where every cell differs from its neighbours.
void remplit_ecran() {
    // The character rises by 7 per column and 1 per line, modulo 256, and the attribute by 1 and
    // 3, so a cell restored one place off shows up. The mask keeps bit 7 of the attribute clear.
    // Cell (1, 1) gets character 8, attribute 4.
    for (int y = 1; y <= hauteur_ecran; ++y)
        for (int x = 1; x <= largeur_ecran; ++x)
            cellule_ecran(x, y) = {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>((x + 3 * y) & 0x7F)};
}

TEST_F(Fenetres, ClosingPopupsRestoresEveryCellEvenWhenNested) {
    remplit_ecran();
    const auto avant = console.cellules;
    ouvre_fenetre(20, 11, 60, 24, noir);
    rectangle(1, 20, 11, 60, 24, noir, blanc);
    // Taken once the frame is drawn: closing the inner popup must bring back the dialogue's frame
    // as well as its background.
    const auto avec_dialogue = console.cellules;
    // Sticks out of the dialogue on the right (columns 61 to 78), so it covers part of the
    // dialogue and part of the bare screen.
    ouvre_fenetre(52, 13, 78, 23, noir);
    rectangle(1, 52, 13, 78, 23, cyan, noir);
    EXPECT_EQ(cellule_ecran(52, 13).car, 0xD5);
    ferme_fenetre(52, 13, 78, 23, noir);
    EXPECT_EQ(console.cellules, avec_dialogue);
    ferme_fenetre(20, 11, 60, 24, noir);
    EXPECT_EQ(console.cellules, avant);
    EXPECT_EQ(console.curx, 1);
    EXPECT_EQ(console.cury, 1);
    EXPECT_EQ(console.droite, 80);
}

// Nested popups of different sizes, each inside the one before, more of
// them than there are save areas: every popup but the innermost gives back
// exactly what it covered.
TEST_F(Fenetres, PopupsPastTheLastSaveAreaLeaveTheOuterOnesExact) {
    remplit_ecran();
    constexpr coins_fenetre popups[] = {{5, 2, 76, 24}, {10, 4, 70, 22}, {15, 6, 64, 20}, {20, 8, 58, 18},
                                         {25, 10, 52, 16}, {30, 12, 46, 14}};
    constexpr int n = sizeof popups / sizeof popups[0];
    // Keeps the test meaningful if fenetres_max grows: without a popup beyond the save areas it
    // would prove nothing.
    static_assert(n > fenetres_max);
    std::array<decltype(console.cellules), n> avant{};
    for (int i = 0; i < n; ++i) {
        const coins_fenetre& p = popups[i];
        avant[static_cast<std::size_t>(i)] = console.cellules;
        ouvre_fenetre(p.x1, p.y1, p.x2, p.y2, i % 8);
        // Each popup has its own pair of colours, so a screen given back to the wrong level
        // differs from the copy.
        rectangle(1, p.x1, p.y1, p.x2, p.y2, i % 8, 15 - i);
    }
    for (int i = n - 1; i >= 0; --i) {
        const coins_fenetre& p = popups[i];
        ferme_fenetre(p.x1, p.y1, p.x2, p.y2, noir);
        // Only the first fenetres_max popups opened are compared. What a deeper one leaves on the
        // screen lies inside them, and is covered again when the enclosing popup gives back its
        // area; a deeper closing that took an outer popup's area would show up here.
        if (i < fenetres_max) {
            EXPECT_EQ(console.cellules, avant[static_cast<std::size_t>(i)]) << "popup " << i;
        }
    }
    EXPECT_EQ(fenetres.ouvertes, 0);
}

// Deeper than the corners are kept: each closing still pairs with its own
// opening, so the popups that have a save area give back their screens.
TEST_F(Fenetres, PopupsDeeperThanTheCornersKeptStillPairUp) {
    remplit_ecran();
    constexpr int n = profondeur_max + 4;
    // Each inside the one before, the innermost ones on the same corners.
    constexpr auto coins = [](int i) {
        const int k = i < 8 ? i : 8;
        return coins_fenetre{5 + 2 * k, 2 + k, 76 - 2 * k, 24 - k};
    };
    std::array<decltype(console.cellules), n> avant{};
    for (int i = 0; i < n; ++i) {
        const coins_fenetre p = coins(i);
        avant[static_cast<std::size_t>(i)] = console.cellules;
        ouvre_fenetre(p.x1, p.y1, p.x2, p.y2, i % 8);
        // The modulo keeps the text colour within 0 to 15 however deep the nesting goes.
        rectangle(1, p.x1, p.y1, p.x2, p.y2, i % 8, 15 - i % 16);
    }
    for (int i = n - 1; i >= 0; --i) {
        const coins_fenetre p = coins(i);
        ferme_fenetre(p.x1, p.y1, p.x2, p.y2, noir);
        if (i < fenetres_max) {
            EXPECT_EQ(console.cellules, avant[static_cast<std::size_t>(i)]) << "popup " << i;
        }
    }
    // Openings past the depth limit have to be counted too, or the count would not come back to
    // exactly 0.
    EXPECT_EQ(fenetres.ouvertes, 0);
}

TEST_F(Fenetres, OpeningAPopupLeavesItAsTheWindowCleared) {
    remplit_ecran();
    ouvre_fenetre(20, 15, 60, 17, rouge);
    EXPECT_EQ(console.gauche, 20);
    EXPECT_EQ(console.bas, 17);
    // Columns 20 to 60 inclusive make 41 cells.
    EXPECT_TRUE(texte_a(20, 16, std::string(41, ' ')));
    EXPECT_TRUE(couleurs_a(20, 15, 41, attr(gris_clair, rouge)));
}

TEST_F(Fenetres, FramesOfEverySize) {
    rectangle(1, 1, 1, 80, 25, bleu, blanc);  // the whole screen, no scroll
    EXPECT_EQ(cellule_ecran(1, 1).car, 0xD5);
    EXPECT_EQ(cellule_ecran(80, 1).car, 0xB8);
    EXPECT_EQ(cellule_ecran(1, 25).car, 0xD4);
    EXPECT_EQ(cellule_ecran(80, 25).car, 0xBE);
    EXPECT_EQ(cellule_ecran(40, 25).car, 0xCD);
    EXPECT_EQ(cellule_ecran(80, 13).car, 0xB3);
    EXPECT_EQ(cellule_ecran(40, 13).car, ' ');
    EXPECT_TRUE(couleurs_a(1, 1, 80, attr(blanc, bleu)));
    EXPECT_EQ(console.droite, 80);

    // Columns 10 and 11 are both taken by corners or sides, so the horizontal run has length zero
    // and must draw nothing.
    rectangle(1, 10, 5, 11, 7, noir, jaune);  // two columns: no double line
    EXPECT_TRUE(texte_a(10, 5, "\xD5\xB8"));
    EXPECT_TRUE(texte_a(10, 6, "\xB3\xB3"));
    EXPECT_TRUE(texte_a(10, 7, "\xD4\xBE"));
    rectangle(1, 20, 5, 23, 6, noir, jaune);  // two lines: no single line
    EXPECT_TRUE(texte_a(20, 5, "\xD5\xCD\xCD\xB8"));
    EXPECT_TRUE(texte_a(20, 6, "\xD4\xCD\xCD\xBE"));
    EXPECT_EQ(console.attribut, attr(jaune, noir));
}

TEST_F(Fenetres, AnOutlineFrameDrawsInTheCallersWindow) {
    window(11, 6, 30, 20);
    textbackground(vert);
    // Coordinates count from the caller's window: (1, 1) lands on (11, 6) and (3, 3) on (13, 8).
    // The blue passed as background is not used; the cells keep the current green.
    rectangle(2, 1, 1, 3, 3, bleu, blanc);
    EXPECT_EQ(cellule_ecran(11, 6).car, 0xD5);
    EXPECT_EQ(cellule_ecran(13, 8).car, 0xBE);
    EXPECT_EQ(cellule_ecran(12, 7).car, ' ');
    EXPECT_EQ(cellule_ecran(11, 6).attr, attr(blanc, vert));
    EXPECT_EQ(console.gauche, 11);
}

TEST_F(Fenetres, KeyCapAndCaption) {
    bouton(8, 21, "│F.1│"_cp, "SAISIE.");
    EXPECT_TRUE(texte_a(8, 21, "\xD5\xCD\xCD\xCD\xB8"));
    // The literal is split because F is a hexadecimal digit: "\xB3F" would be read as one escape
    // too large for a char.
    EXPECT_TRUE(texte_a(8, 22, "\xB3" "F.1\xB3"));
    EXPECT_TRUE(texte_a(8, 23, "\xD4\xCD\xCD\xCD\xBE"));
    EXPECT_TRUE(couleurs_a(8, 21, 5, attr(blanc, magenta)));
    EXPECT_TRUE(couleurs_a(8, 22, 5, attr(blanc, magenta)));
    // The seven-character caption starts one column left of the five-column cap, which centres it,
    // on the line just under the cap.
    EXPECT_TRUE(texte_a(7, 24, "SAISIE."));
    EXPECT_TRUE(couleurs_a(7, 24, 7, attr(noir, gris_clair)));
    EXPECT_EQ(cellule_ecran(6, 24).attr, attr(gris_clair, noir));
    EXPECT_EQ(console.attribut, attr(noir, gris_clair));
}

TEST_F(Fenetres, FixedCursorCaps) {
    struct cas {
        void (*dessine)(int, int, int, int);
        const char* rangees[3];
        const char* legende;
    };
    const cas cas_[] = {
        {bout_curs_hb, {"\xD5 \x1E \xB8", "\xB3 \xFA \xB3", "\xD4 \x1F \xBE"}, "VER +/-"},
        {bout_curs_pgup_pgdn, {"\xD5\xCD\xCD\xF0\xB8", "\xB3\x18 \x19\xB3", "\xD4\xF0\xCD\xCD\xBE"}, "++ / --"},
        {bout_curs_deb_fin, {"\xD5\xCD\xCD\xD1\xB8", "\xB3\x18 \x19\xB3", "\xD4\xCF\xCD\xCD\xBE"}, "DEB/FIN"},
        {bout_curs_enter, {"\xD5\xCD\xCD\xCD\xB8", "\xB3\x11\xC4\xD9\xB3", "\xD4\xCD\xCD\xCD\xBE"}, "VALIDE."},
    };
    for (const cas& c : cas_) {
        // The caps are all drawn at the same place, so without a fresh screen a piece left by the
        // previous one could pass for the current one's.
        reinitialise_console();
        c.dessine(22, 21, magenta, blanc);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(texte_a(22, 21 + i, c.rangees[i]));
            EXPECT_TRUE(couleurs_a(22, 21 + i, 5, attr(blanc, magenta)));
        }
        EXPECT_TRUE(texte_a(21, 24, c.legende));
        EXPECT_TRUE(couleurs_a(21, 24, 7, attr(noir, gris_clair)));
        EXPECT_EQ(console.droite, 80);
    }
}

TEST_F(Fenetres, TitlePanelWithItsShadowRightAndBelow) {
    // Blue around the panel sets the cyan shadow apart from the cells next to it, which the checks
    // below need.
    textbackground(bleu);
    clrscr();  // grey on blue, as the menu leaves it
    logo("VORANDE TALVEN - Version 0.20");
    EXPECT_TRUE(texte_a(22, 10, "VORANDE TALVEN - Version 0.20"));
    EXPECT_TRUE(couleurs_a(22, 10, 29, attr(bleu_clair, noir)));
    EXPECT_EQ(cellule_ecran(10, 2).car, 0xD5);
    EXPECT_EQ(cellule_ecran(70, 14).car, 0xBE);
    EXPECT_TRUE(couleurs_a(71, 3, 2, attr(gris_clair, cyan)));
    EXPECT_TRUE(couleurs_a(71, 15, 2, attr(gris_clair, cyan)));
    EXPECT_TRUE(couleurs_a(12, 15, 61, attr(gris_clair, cyan)));
    // The shift leaves the background half of the attribute.
    EXPECT_EQ(cellule_ecran(71, 2).attr >> 4, bleu);   // nothing above
    EXPECT_EQ(cellule_ecran(73, 3).attr >> 4, bleu);   // nothing further right
    EXPECT_EQ(cellule_ecran(11, 15).attr >> 4, bleu);  // nothing left of the shadow
    EXPECT_EQ(cellule_ecran(12, 16).attr >> 4, bleu);
    EXPECT_EQ(cellule_ecran(16, 3).car, 0xDB);  // banner starts with a block
    for (int y = 3; y <= 8; ++y)
        for (int x = 11; x <= 69; ++x) {
            const uint8_t c = cellule_ecran(x, y).car;
            // Blank, full block and single-line pieces only. A banner written without conversion
            // from UTF-8 would fail here, as its block starts with byte 0xE2.
            EXPECT_TRUE(c == ' ' || c == 0xDB || c == 0xC4 || c == 0xB3 || c == 0xDA || c == 0xBF || c == 0xC0 || c == 0xD9)
                << x << "," << y;
        }
    EXPECT_TRUE(texte_a(18, 12, "Auteur :     "));
    EXPECT_TRUE(texte_a(18, 13, "Maintenance :      "));
    EXPECT_EQ(cellule_ecran(18, 13).attr, attr(magenta, noir));
    EXPECT_EQ(console.attribut, attr(magenta, noir));
}

TEST_F(Fenetres, BorderKeepsTheLowFourBits) {
    // 17 is 0x11, so 1 is left once the high bits are dropped.
    bordure(17);
    EXPECT_EQ(console.bordure, 1);
    bordure(0);
    EXPECT_EQ(console.bordure, 0);
}

}  // namespace
