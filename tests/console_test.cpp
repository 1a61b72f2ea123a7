/*
 * Checks the text console, its line input and its keyboard calls without a terminal. The Console
 * tests call the drawing functions directly and read the resulting cells, cursor and change marks
 * from the global console. The SaisieLigne and Clavier tests hand a small function to
 * joue_scenario, which feeds it scripted keys. Such a function takes no arguments, so it leaves
 * its result in a global or in the exit status. It ends with fin_programme, so termine shows that
 * the input returned before the keys ran out.
 */
#include <array>
#include <cstring>

#include "outils_ecran.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

namespace {

class Console : public ::testing::Test {
protected:
    // The console is one global shared by the tests, so each starts by wiping what the previous
    // one left.
    void SetUp() override { reinitialise_console(); }
};

TEST_F(Console, StartsAsFullWindowInLightGreyOnBlack) {
    EXPECT_EQ(console.gauche, 1);
    EXPECT_EQ(console.bas, 25);
    EXPECT_TRUE(couleurs_a(1, 1, 80, attr(gris_clair, noir)));
    EXPECT_EQ(wherex(), 1);
}

// The window is five columns wide: a to e fill it, then f and g overwrite a and b, leaving the
// cursor on column 3.
TEST_F(Console, WritingPastTheWindowWrapsToItsLeftEdgeOnTheSameLine) {
    window(10, 5, 14, 6);
    textcolor(jaune);
    cprintf("abcdefg");
    EXPECT_TRUE(texte_a(10, 5, "fgcde"));
    EXPECT_TRUE(texte_a(10, 6, "     "));
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 1);
    EXPECT_TRUE(couleurs_a(10, 5, 5, attr(jaune, noir)));
}

TEST_F(Console, TheBottomRightCellCanBeWrittenWithoutScrolling) {
    gotoxy(1, 1);
    cprintf("top");
    gotoxy(80, 25);
    cprintf("X");
    EXPECT_TRUE(texte_a(1, 1, "top"));
    EXPECT_EQ(cellule_ecran(80, 25).car, 'X');
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 25);
}

TEST_F(Console, InvalidWindowsAreIgnored) {
    window(5, 5, 20, 10);
    for (auto [g, h, d, b] : {std::array{20, 5, 5, 10}, {5, 10, 20, 5}, {0, 1, 10, 10}, {1, 1, 81, 25}, {1, 1, 80, 26}}) {
        window(g, h, d, b);
        EXPECT_EQ(console.gauche, 5);
        EXPECT_EQ(console.droite, 20);
        EXPECT_EQ(console.haut, 5);
        EXPECT_EQ(console.bas, 10);
    }
}

TEST_F(Console, WindowPutsTheCursorAtItsTopLeftAndGotoxyStaysInside) {
    window(5, 5, 20, 10);
    EXPECT_EQ(console.curx, 5);
    EXPECT_EQ(console.cury, 5);
    gotoxy(16, 6);
    EXPECT_EQ(wherex(), 16);
    // Window coordinates start at 1: column 16 of a window starting at 5 is screen column 5 + 16 -
    // 1 = 20.
    EXPECT_EQ(console.curx, 20);
    gotoxy(17, 1);  // one past the right edge
    gotoxy(1, 7);   // one past the bottom
    gotoxy(0, 1);
    // Moves outside the window are dropped whole, not clamped: a clamped gotoxy(1, 7) would have
    // left column 1.
    EXPECT_EQ(wherex(), 16);
    EXPECT_EQ(wherey(), 6);
}

TEST_F(Console, ClrscrFillsOnlyTheWindowInTheCurrentColours) {
    window(3, 3, 4, 4);
    textbackground(bleu);
    textcolor(blanc);
    // Moves the cursor off the corner, so that the checks below prove clrscr brings it back.
    gotoxy(2, 2);
    clrscr();
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 1);
    EXPECT_TRUE(couleurs_a(3, 3, 2, attr(blanc, bleu)));
    EXPECT_TRUE(couleurs_a(3, 4, 2, attr(blanc, bleu)));
    EXPECT_TRUE(couleurs_a(2, 3, 1, attr(gris_clair, noir)));
    EXPECT_TRUE(couleurs_a(5, 3, 1, attr(gris_clair, noir)));
}

TEST_F(Console, BackgroundsAboveSevenActAsMinusEight) {
    // Pairs of the colour asked for and the one kept; 15 becomes 15 - 8 = 7.
    for (auto [demande, obtenu] : {std::pair{15, 7}, {8, 0}, {9, 1}, {4, 4}}) {
        textbackground(demande);
        EXPECT_EQ(console.attribut >> 4, obtenu) << demande;
    }
}

TEST_F(Console, ControlBytesActAndOtherLowBytesAreGlyphs) {
    console_sans_terminal sortie({}, 0);
    installe_sortie(&sortie);
    window(10, 10, 30, 12);
    // BS steps back onto b and c replaces it. After the two glyphs LF drops down in the fifth
    // column, where def lands, then CR lets X and \x7f start the line.
    cprintf("ab\bc\a\x01\x1e\ndef\rX\x7f");
    // sortie is a local: it must be detached before the test returns, or the console would keep a
    // pointer to a dead object.
    installe_sortie(nullptr);
    EXPECT_TRUE(texte_a(10, 10, "ac\x01\x1e"));   // BS backs up one; the bell draws nothing
    EXPECT_TRUE(texte_a(10, 11, "X\x7f  def"));  // LF keeps the column, CR returns to the edge
    EXPECT_EQ(sortie.sonneries, 1);
    gotoxy(1, 1);
    cprintf("\b");  // never leaves the window
    EXPECT_EQ(console.curx, 10);
    gotoxy(1, 3);
    cprintf("\n");
    EXPECT_EQ(console.cury, 12);
}

TEST_F(Console, GettextAndPuttextUseScreenCoordinatesWhateverTheWindow) {
    gotoxy(41, 13);
    textcolor(rouge_clair);
    cprintf("xyz");
    window(1, 1, 10, 10);
    // Two bytes per cell, character then attribute, row after row: 3 * 2 * 2 = 12. The third cell,
    // z, therefore starts at byte 4.
    uint8_t tampon[12];
    ASSERT_EQ(gettext(41, 13, 43, 14, tampon), 1);  // 3 × 2 cells
    EXPECT_EQ(tampon[0], 'x');
    EXPECT_EQ(tampon[1], attr(rouge_clair, noir));
    EXPECT_EQ(tampon[4], 'z');
    ASSERT_EQ(puttext(70, 20, 71, 22, tampon), 1);  // the same bytes as 2 × 3 cells
    EXPECT_TRUE(texte_a(70, 20, "xy"));
    // Read back two cells to a row, the three letters break after y, so z opens the second row.
    EXPECT_TRUE(texte_a(70, 21, "z "));
    EXPECT_EQ(cellule_ecran(70, 21).attr, attr(rouge_clair, noir));
    // A rectangle with its left past its right is refused with 0.
    EXPECT_EQ(gettext(43, 13, 41, 13, tampon), 0);
}

TEST_F(Console, PrintfKeepsTheColoursOfTheCells) {
    textbackground(bleu);
    textcolor(blanc);
    gotoxy(5, 5);
    cprintf("    ");
    textbackground(noir);
    textcolor(rouge);
    gotoxy(5, 5);
    // Unlike cprintf, printf_ecran replaces characters only: the red on black just chosen must not
    // appear in the cells.
    printf_ecran("%s", "ab");
    EXPECT_TRUE(texte_a(5, 5, "ab  "));
    EXPECT_TRUE(couleurs_a(5, 5, 4, attr(blanc, bleu)));
}

TEST_F(Console, TextmodeRestoresTheWindowAndStartColoursOnly) {
    window(5, 5, 10, 10);
    textbackground(bleu);
    clrscr();
    textmode(3);
    EXPECT_EQ(console.gauche, 1);
    EXPECT_EQ(console.droite, 80);
    EXPECT_EQ(console.attribut, attr(gris_clair, noir));
    // The cells keep the blue of the earlier clrscr, since textmode does not clear the screen.
    EXPECT_TRUE(couleurs_a(5, 5, 1, attr(gris_clair, bleu)));
}

// Room for seven characters and the terminating zero.
char mot_lu[8];

void lit_un_mot() {
    gotoxy(39, 5);
    scanf_mot(mot_lu, sizeof mot_lu);
    fin_programme(0);
}

// A backend skips the copy of the screen when nothing was counted since it
// last looked: every write path must count and mark its lines, and reading
// must not.
TEST_F(Console, EveryWriteCountsAndMarksItsLinesAndReadingDoesNot) {
    std::array<uint8_t, 2 * 3 * 2> tampon{};
    struct cas {
        const char* quoi;
        void (*ecrit)();
        uint32_t lignes;  // bits of the lines written (bit 0: line 1)
    };
    const cas cas_ecriture[] = {
        {"cprintf", [] { gotoxy(3, 4); cprintf("ab"); }, 1u << 3},
        {"printf_ecran", [] { gotoxy(1, 7); printf_ecran("x"); }, 1u << 6},
        {"ecrit_a", [] { ecrit_a(5, 25, "z"_cp); }, 1u << 24},
        {"clrscr in a window", [] { window(2, 2, 4, 3); clrscr(); }, (1u << 1) | (1u << 2)},
        {"puttext", [] {
             static const uint8_t p[4] = {'q', 7, 'r', 7};
             puttext(10, 12, 11, 12, p);
         }, 1u << 11},
        {"cellule_ecran", [] { cellule_ecran(80, 20).car = 'w'; }, 1u << 19},
        {"reinitialise_console", [] { reinitialise_console(); }, ~0u},
    };
    for (const cas& c : cas_ecriture) {
        SCOPED_TRACE(c.quoi);
        // The reset is itself a counted write, so the count is taken and the marks cleared only
        // after it.
        reinitialise_console();
        const uint32_t avant = console.modifications;
        console.lignes_modifiees = 0;
        c.ecrit();
        EXPECT_NE(console.modifications, avant);
        EXPECT_EQ(console.lignes_modifiees & c.lignes, c.lignes);
        // Marking too much fails as well: no line outside the expected ones may be set.
        EXPECT_EQ(console.lignes_modifiees & ~c.lignes, 0u);
    }
    const uint32_t avant = console.modifications;
    console.lignes_modifiees = 0;
    gettext(1, 1, 3, 2, tampon.data());
    (void)lit_cellule(4, 4);
    // Moving the cursor and choosing a colour change no cell, so they must not count either.
    gotoxy(5, 5);
    textcolor(rouge);
    EXPECT_EQ(console.modifications, avant);
    EXPECT_EQ(console.lignes_modifiees, 0u);
}

TEST(SaisieLigne, SkipsBlankLinesEditsAndCutsTheFirstWord) {
    struct cas {
        std::vector<touche_script> touches;
        const char* mot;
    };
    // Blank lines are passed over until one holds a word. In the third case the backspace removes
    // d before c is typed; in the fourth, eleven letters are cut to the seven that fit.
    const cas cas_[] = {
        {tape("abc def\r"), "abc"},
        {tape("   \r  \r  x\r"), "x"},
        {script({tape("abd"), touches({touche_retour_arriere}), tape("c\r")}), "abc"},
        {tape("abcdefghijk\r"), "abcdefg"},
        {script({touches({touche_f1, touche_echap, touche_haut}), tape("ok\r")}), "ok"},
    };
    for (const cas& c : cas_) {
        // Without this, a case that stored nothing could pass on the word left by the one before.
        std::memset(mot_lu, 0, sizeof mot_lu);
        const issue_scenario issue = joue_scenario(lit_un_mot, c.touches);
        EXPECT_TRUE(issue.termine);
        EXPECT_STREQ(mot_lu, c.mot);
    }
}

TEST(SaisieLigne, EchoesAtTheCursorAndWipesALineWithoutAWord) {
    // No Enter ends this script, so the keys run out in mid-entry and the echo can be seen as it
    // stands.
    joue_scenario(lit_un_mot, tape("  "));
    EXPECT_TRUE(texte_a(39, 5, "  "));
    // The blank line sends the cursor back to column 39; otherwise ab would start at column 40.
    joue_scenario(lit_un_mot, tape(" \rab"));
    EXPECT_TRUE(texte_a(39, 5, "ab"));
    joue_scenario(lit_un_mot, script({tape("abc"), touches({touche_retour_arriere})}));
    EXPECT_TRUE(texte_a(39, 5, "ab "));
    // Three characters less one from column 39: 39 + 2 = 41.
    EXPECT_EQ(wherex(), 41);
}

// Larger than the 41 columns of the field, so that the screen's edge, not the buffer, sets the
// limit.
char nom_lu[128];
void lit_un_nom() {
    ecrit_a(22, 5, "Nom du fichier :");
    gotoxy(39, 5);
    scanf_mot(nom_lu, sizeof nom_lu);
    fin_programme(0);
}

TEST(SaisieLigne, EchoStaysInItsFieldAndWhatWouldLeaveItIsRefused) {
    const issue_scenario issue = joue_scenario(lit_un_nom, tape(std::string(50, 'x') + "\r"));
    EXPECT_TRUE(issue.termine);
    // Columns 39 to 79 take characters; the cursor waits on column 80.
    EXPECT_STREQ(nom_lu, std::string(41, 'x').c_str());
    // 21 blanks and the 17 characters of the label with its space fill columns 1 to 38, and column
    // 80 stays blank.
    EXPECT_TRUE(texte_a(1, 5, std::string(21, ' ') + "Nom du fichier : " + std::string(41, 'x') + " "));
    EXPECT_EQ(wherex(), 80);
}

char sentinelle[4] = {'a', 'b', 'c', '\0'};
void lit_dans_rien() {
    scanf_mot(sentinelle, 0);
    scanf_mot(sentinelle, -5);
    fin_programme(0);
}

TEST(SaisieLigne, ASizeOfZeroOrLessIsRefusedBeforeAnyCopy) {
    const issue_scenario issue = joue_scenario(lit_dans_rien, tape("zz\r"));
    EXPECT_TRUE(issue.termine);
    // Not even a terminating zero may be written, as that would shorten this word.
    EXPECT_STREQ(sentinelle, "abc");
}

void lit_au_bord() {
    gotoxy(75, 5);
    scanf_mot(mot_lu, sizeof mot_lu);
    fin_programme(0);
}

TEST(SaisieLigne, TheEchoStopsAtTheWindowsRightEdge) {
    // Five columns up to the edge take five characters; the cursor stays
    // in the last column and nothing wraps onto the line's start.
    joue_scenario(lit_au_bord, tape("abcdefghij"));
    EXPECT_TRUE(texte_a(75, 5, "abcde"));
    EXPECT_TRUE(texte_a(1, 5, std::string(74, ' ')));
    EXPECT_EQ(wherex(), 80);
    std::memset(mot_lu, 0, sizeof mot_lu);
    // f, g and h are refused at the edge, so the backspace removes e and z takes its place. The
    // buffer could hold seven characters: the edge is what stops the input.
    const issue_scenario issue = joue_scenario(lit_au_bord, script({tape("abcdefgh"), touches({touche_retour_arriere}), tape("z\r")}));
    EXPECT_TRUE(issue.termine);
    EXPECT_STREQ(mot_lu, "abcdz");
}

void lit_des_touches() {
    // bioskey(1) only looks, so both calls and the bioskey(0) that takes the key must give the
    // same F1. getch then returns the letter, and 0 as the first half of a function key.
    const int vue = bioskey(1);
    const int encore = bioskey(1);
    const int lue = bioskey(0);
    const int caractere = getch();
    const int fonction = getch();
    // The checks are folded into the exit status, 0 when they hold and 3 otherwise, which the test
    // reads as issue.statut.
    fin_programme(vue == encore && vue == lue && caractere == 'a' && fonction == 0 ? 0 : 3);
}

TEST(Clavier, TestingLeavesTheKeyQueuedAndGetchGivesTheCharacter) {
    const issue_scenario issue = joue_scenario(lit_des_touches, touches({touche_f1, touche_caractere('a'), touche_f2}));
    EXPECT_TRUE(issue.termine);
    EXPECT_EQ(issue.statut, 0);
}

}  // namespace
