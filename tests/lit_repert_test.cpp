// The directory browser, reached from the main menu through F9 and F2
// (which always shows it).
#include <cstdio>
#include <cstring>

#include "repertoire_temporaire.h"
#include "scenario_grille.h"
#include "toolkit/ecran/fenetres.h"

namespace {

// Each test appends its own keys to these two, which leave the browser open.
std::vector<touche_script> vers_navigateur() { return touches({touche_f9, touche_f2}); }

// Names f00, f01, … so that the list's order is theirs.
void fichiers(int n) {
    // Two digits keep the sorted order equal to the numeric one, f02 before f10. This holds up to
    // 100 files; f100 would sort between f10 and f11.
    for (int i = 0; i < n; ++i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "f%02d", i);
        fichier(nom);
    }
}

// One row as drawn from column 46: the kind of entry, a blank and the name. The thirteen blanks
// after the name show that nothing of a longer name is left behind it.
std::string rangee(char type, const std::string& nom) { return std::string(1, type) + " " + nom + std::string(13, ' '); }

// Entry k of a directory of fichiers(): ".", "..", f00, f01, …
std::string nom_entree(int k) {
    // Entries count from 1, and the two directories come first, so file number i is entry i + 3:
    // entry 100 is f97.
    if (k == 1) return ".";
    if (k == 2) return "..";
    char nom[16];
    std::snprintf(nom, sizeof nom, "f%02d", k - 3);
    return nom;
}

// Compares the twelve rows with the entries from number premier on. compt includes "." and "..",
// so it is the number of files plus two. When it exceeds 12, premier may be at most compt - 11, or
// names that do not exist would be expected.
void verifie_liste(int premier, int compt) {
    const int tampaff = compt < 12 ? compt : 12;
    for (int r = 1; r <= 12; ++r) {
        if (r <= tampaff) {
            const int k = premier + r - 1;
            EXPECT_TRUE(texte_a(46, 6 + r, rangee(k <= 2 ? '\x10' : ' ', nom_entree(k)))) << "row " << r;
            EXPECT_TRUE(couleurs_a(46, 6 + r, 16, attr(blanc, noir)));
        } else {
            // 33 cells from column 44 are the whole inside of the box, between its borders at
            // columns 43 and 77.
            EXPECT_TRUE(texte_a(44, 6 + r, std::string(33, ' '))) << "row " << r;
        }
    }
}

using Navigateur = DansUnRepertoire;

TEST_F(Navigateur, TheScreen) {
    fichiers(1);
    lance(vers_navigateur());
    EXPECT_EQ(console.forme_curseur, 0);
    // The script ends with the browser still on the screen, so its window counts as open.
    EXPECT_EQ(fenetres.ouvertes, 1);
    EXPECT_EQ(cellule_ecran(1, 1).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(80, 25).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(41, 2).car, 0xD5);
    EXPECT_EQ(cellule_ecran(79, 24).car, 0xBE);
    EXPECT_EQ(cellule_ecran(42, 20).attr >> 4, bleu);
    EXPECT_TRUE(texte_a(45, 4, "FICHIERS DU REPERTOIRE COURANT"));
    EXPECT_TRUE(couleurs_a(45, 4, 30, attr(blanc, magenta)));
    EXPECT_EQ(cellule_ecran(43, 3).car, 0xD5);
    EXPECT_EQ(cellule_ecran(77, 5).car, 0xBE);
    EXPECT_TRUE(texte_a(17, 20, "\xD5 \x1E \xB8"));
    EXPECT_TRUE(texte_a(16, 23, "VER +/-"));
    EXPECT_TRUE(texte_a(8, 21, "\xB3" "ESC\xB3"));
    EXPECT_TRUE(texte_a(7, 23, " MENU. "));
    EXPECT_TRUE(texte_a(26, 21, "\xB3\x11\xC4\xD9\xB3"));
    EXPECT_TRUE(texte_a(25, 23, "VALIDE."));
    EXPECT_EQ(cellule_ecran(43, 6).car, 0xD5);
    EXPECT_EQ(cellule_ecran(43, 6).attr, attr(cyan, noir));
    EXPECT_EQ(cellule_ecran(77, 19).car, 0xBE);
    EXPECT_EQ(cellule_ecran(5, 10).car, 0xD5);
    EXPECT_EQ(cellule_ecran(38, 12).car, 0xBE);
    EXPECT_TRUE(texte_a(7, 11, "Nom du fichier :"));
    EXPECT_TRUE(couleurs_a(7, 11, 31, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(24, 11, std::string(13, ' ')));
    // A subdirectory: "." and ".." are directories.
    EXPECT_TRUE(texte_a(46, 7, rangee('\x10', ".")));
    EXPECT_TRUE(texte_a(46, 8, rangee('\x10', "..")));
    EXPECT_TRUE(texte_a(46, 9, rangee(' ', "f00")));
    EXPECT_TRUE(texte_a(44, 10, std::string(33, ' ')));
}

// Four entries are made but three are listed after "..": .cache is left out. The order ignores
// case, as données comes before SOUS. The long name is cut to twelve characters, the last one a
// tilde, and its é appears as the CP437 byte 0x82.
TEST_F(Navigateur, KindsOfEntryByTheirGlyph) {
    fichier("A.DAT");
    std::filesystem::create_directory("SOUS");
    fichier(".cache");
    fichier("données_de_terrain.txt");
    lance(vers_navigateur());
    EXPECT_TRUE(texte_a(46, 9, rangee(' ', "A.DAT")));
    EXPECT_TRUE(texte_a(46, 10, rangee(' ', "donn\x82" "es_de_~")));
    EXPECT_TRUE(texte_a(46, 11, rangee('\x10', "SOUS")));
    EXPECT_TRUE(texte_a(44, 12, std::string(33, ' ')));
}

struct cas_defilement {
    int fichiers;  // the directory has two more entries, "." and ".."
    std::vector<uint16_t> cles;
    // Number of the entry expected on the first row, counted from 1.
    int premier;
};

TEST_F(Navigateur, ScrollingTwelveThirteenAndManyEntries) {
    const uint16_t h = touche_haut, b = touche_bas;
    // Twelve entries fill the list exactly and cannot scroll. Thirteen allow one step, to entry 2,
    // and a second Down changes nothing. Page Down, End and F1 do not move this list, unlike the
    // distribution list.
    const cas_defilement cas[] = {
        {10, {}, 1}, {10, {b}, 1}, {10, {h}, 1}, {10, {b, b, h}, 1},
        {11, {b}, 2}, {11, {b, b}, 2}, {11, {b, h}, 1}, {11, {b, h, h}, 1}, {11, {h}, 1},
        {11, {b, touche_page_bas, touche_fin, touche_f1}, 2},
        {0, {b}, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(::testing::Message() << c.fichiers << " files, " << c.cles.size() << " keys");
        // Files of the case before would be listed too, so the directory is emptied first.
        // remove() does not descend into directories, which is enough for the plain files made
        // here.
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        fichiers(c.fichiers);
        std::vector<touche_script> t = vers_navigateur();
        for (uint16_t k : c.cles) t.push_back({k});
        lance(t);
        verifie_liste(c.premier, c.fichiers + 2);
    }
}

TEST_F(Navigateur, ADirectoryOfMoreThanFortyNineEntriesListsThemAll) {
    fichiers(98);  // 100 entries
    std::vector<touche_script> t = vers_navigateur();
    // Far more than the 88 steps from entry 1 to 89, the last possible first row with 100 entries:
    // 100 - 12 + 1.
    for (int i = 0; i < 200; ++i) t.push_back({touche_bas});
    lance(t);
    verifie_liste(89, 100);
    EXPECT_TRUE(texte_a(46, 18, rangee(' ', "f97")));
    // A single Up must lead to 88 at once: the Down keys pressed at the end may not have been
    // counted.
    t.push_back({touche_haut});
    lance(t);
    verifie_liste(88, 100);
}

TEST_F(Navigateur, AnUnreadableDirectoryGivesAnEmptyListAndANameCanStillBeTyped) {
    fichiers(3);
    // 0311 leaves the owner the right to enter and write but not to read, so the names cannot be
    // listed.
    std::filesystem::permissions(".", std::filesystem::perms(0311));
    // Root is not held back by the permission bits, so the runs need an ordinary user's rights for
    // the listing to fail.
    sans_privileges([] {
        lance(script({vers_navigateur(), tape("AB"), touches({touche_bas, touche_haut})}));
        EXPECT_TRUE(texte_a(44, 7, std::string(33, ' ')));
        EXPECT_TRUE(texte_a(24, 11, "AB           "));
        // The first run ended without Enter and only showed the field; this one stores the name.
        lance(script({vers_navigateur(), tape("AB"), entree()}));
        EXPECT_STREQ(nomfichier, "AB");
    });
}

TEST_F(Navigateur, ACurrentDirectoryRemovedUnderTheProgramGivesAnEmptyList) {
    std::filesystem::create_directory("parti");
    std::filesystem::current_path("parti");
    std::filesystem::remove(rep_ / "parti");
    lance(script({vers_navigateur(), touches({touche_bas})}));
    EXPECT_TRUE(texte_a(44, 7, std::string(33, ' ')));
    // Later steps need a working directory that exists, and "parti" is gone.
    std::filesystem::current_path(rep_);
}

struct cas_nom {
    std::vector<touche_script> cles;
    std::string champ;  // CP437, what the field shows and Enter stores
};

// A script of n Backspace keys, to be put between typed texts.
std::vector<touche_script> bs(int n) { return std::vector<touche_script>(static_cast<std::size_t>(n), {touche_retour_arriere}); }

TEST_F(Navigateur, TheNameEditor) {
    // A name is eight characters, a dot and three more. The ninth letter brings its own dot, and a
    // punctuation key fills the name with blanks to eight first. Four Backspaces on "AB      .DAT"
    // take the dot too but leave the blanks, so the X that follows is a ninth character and gets a
    // new dot.
    const cas_nom cas[] = {
        {tape("ABCDEFGH"), "ABCDEFGH"},
        {tape("ABCDEFGHI"), "ABCDEFGH.I"},
        {tape("ABCDEFGHIJKL"), "ABCDEFGH.IJK"},
        {tape("AB-"), "AB      ."},
        {tape("AB."), "AB      ."},
        {tape("AB.DAT"), "AB      .DAT"},
        {tape("ABCDEFGH."), "ABCDEFGH."},
        {tape("ABCDEFGH.IJK."), "ABCDEFGH.IJK"},
        {tape(".X"), "        .X"},
        {tape("a b"), "a b"},
        {tape("Ab1"), "Ab1"},
        // A second punctuation key once the dot stands: nothing.
        {tape("AB.D/E"), "AB      .DE"},
        {tape("AB.DATX"), "AB      .DAT"},
        // CP437 characters (é typed as 0x82) are taken; controls and keys
        // without a character are not.
        {script({tape("r"), {{0x0082}}, tape("v")}), "r\x82v"},
        {script({tape("A"), touches({0x1E01, touche_tab, touche_f5, touche_gauche, 0x2207}), tape("B")}), "AB"},
        // Backspace.
        {script({tape("ABC"), bs(1)}), "AB"},
        {script({tape("ABC"), bs(3)}), ""},
        {script({tape("ABC"), bs(5), tape("Z")}), "Z"},
        {script({tape("AB.DAT"), bs(4)}), "AB      "},
        {script({tape("AB.DAT"), bs(4), tape("X")}), "AB      .X"},
        {script({tape("AB.DAT"), bs(4), tape(".")}), "AB      ."},
        {script({tape("ABCDEFGHIJK"), bs(1), tape("LM")}), "ABCDEFGH.IJL"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.champ);
        lance(script({vers_navigateur(), c.cles}));
        // The longest name has twelve characters; the thirteenth cell must stay blank.
        EXPECT_TRUE(texte_a(24, 11, c.champ + std::string(13 - c.champ.size(), ' ')));
        EXPECT_TRUE(couleurs_a(24, 11, 13, attr(blanc, bleu)));
        EXPECT_EQ(console.forme_curseur, 0);
        // Enter stores it as it stands, blanks included.
        lance(script({vers_navigateur(), c.cles, entree()}));
        EXPECT_EQ(std::string(nomfichier), c.champ);
    }
}

TEST_F(Navigateur, AKeyThatIsIgnoredDrawsNothing) {
    fichiers(3);
    lance(script({vers_navigateur(), tape("ABCDEFGHIJKL")}));
    const auto avant = console.cellules;
    // With all twelve characters taken, even a letter is ignored. The last key is given its type
    // because the elements of a braced list in a range for must all have the same one.
    for (uint16_t t : {touche_caractere('M'), touche_caractere('.'), touche_f5, touche_fin, uint16_t{0x1E01}}) {
        lance(script({vers_navigateur(), tape("ABCDEFGHIJKL"), {{t}}}));
        EXPECT_EQ(console.cellules, avant) << std::hex << t;
    }
}

TEST_F(Navigateur, EscapeKeepsTheNameAndTheFileMenuIsDrawnAnew) {
    lance(touches({touche_f9}));
    // The file menu as F9 alone draws it, kept for comparison with the screen after Escape.
    const auto menu_fichier = console.cellules;
    reinitialise_grille();
    std::strcpy(nomfichier, "OLD.DAT");
    // reprend and not lance, so that the name stored just above is still there when the browser
    // opens.
    const issue_scenario issue = reprend(script({vers_navigateur(), tape("NEW.TXT"), touches({touche_echap})}));
    EXPECT_FALSE(issue.termine);
    EXPECT_STREQ(nomfichier, "OLD.DAT");
    EXPECT_EQ(console.cellules, menu_fichier);
    EXPECT_EQ(fenetres.ouvertes, 0);
    // A fresh browser starts with an empty field.
    reprend(vers_navigateur());
    EXPECT_TRUE(texte_a(24, 11, std::string(13, ' ')));
}

}  // namespace
