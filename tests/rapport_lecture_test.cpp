// Count files of both editions through the report's reader: the edition
// told from the first line, the table and the programs' own tally, and
// the files refused with their reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "donnees/format_fichier.h"
#include "rapport/releve.h"
#include "sauvegarde_pendant_lecture.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- header

struct cas_entete {
    const char* nom;
    std::string_view octets;
    entete attendu;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure, in place of a raw dump of the struct's bytes.
void PrintTo(const cas_entete& c, std::ostream* o) { *o << c.nom; }

class RapportEntete : public testing::TestWithParam<cas_entete> {};

TEST_P(RapportEntete, Reconnue) {
    const cas_entete& c = GetParam();
    // The size goes with the pointer, so the empty case is judged on a length of 0 and not on what
    // the pointer leads to.
    EXPECT_EQ(reconnait_entete(reinterpret_cast<const unsigned char*>(c.octets.data()), c.octets.size()), c.attendu);
}

// The first line that is not blank decides by how many numbers it holds: "3 2" gives grille, " 50"
// cercles, while the eight numbers of "3 2 0 2 2 5 0 2" or a word give inconnu. Values are not
// judged: "+3 -2" is still a grille. The literal "\x1A" stands apart from "3 2\n" because a hex
// escape takes in each hex digit that follows and would swallow the 3. Names become test names, so
// they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Octets, RapportEntete,
    testing::Values(cas_entete{"grille_crlf", "    3     2\r\n   0    2    2 \r\n", entete::grille},
                    cas_entete{"grille_lf", "3 2\n0 2 2\n5 0 2\n", entete::grille},
                    cas_entete{"grille_sans_fin_de_ligne", "3 2", entete::grille},
                    cas_entete{"grille_tabulation", "3\t2\r\n", entete::grille},
                    cas_entete{"cercles_25", " 25\r\n    9    11\r\n", entete::cercles},
                    cas_entete{"cercles_50", " 50\r\n    5     5\r\n", entete::cercles},
                    // The diameter line decides; the reader judges the rest.
                    cas_entete{"cercles_diametre_faux", "30\n5 5\n", entete::cercles},
                    cas_entete{"lignes_vides_avant", "\r\n  \n 50\r\n 5 5\r\n", entete::cercles},
                    cas_entete{"vide", "", entete::vide},
                    cas_entete{"blancs_seuls", " \r\n\t\n", entete::vide},
                    cas_entete{"ctrl_z_seul", "\x1A" "3 2\n", entete::vide},
                    cas_entete{"trois_nombres", "3 2 1\n", entete::inconnu},
                    cas_entete{"tableau_sur_une_ligne", "3 2 0 2 2 5 0 2\n", entete::inconnu},
                    cas_entete{"texte", "Relevé de la parcelle 12\n3 2\n", entete::inconnu},
                    cas_entete{"mot_et_nombre", "Parcelle 12\n", entete::inconnu},
                    cas_entete{"signes", "+3 -2\n", entete::grille},
                    cas_entete{"signe_seul", "- 2\n", entete::inconnu}),
    [](const testing::TestParamInfo<cas_entete>& i) { return i.param.nom; });

// ---------------------------------------------------------------- files

releve r;

// Gives each test a directory of its own, while the result r is shared by the tests of this file
// and keeps what the last read put there. A test must therefore read a file before it looks at r.
class RapportLecture : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(VORANDE_TMP_TESTS);
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/rapport-XXXXXX";
        // mkdtemp writes the final name over the six X's, so it needs the string's own writable
        // buffer. rep is set after this check; if the check fails it stays empty and names no
        // directory to remove.
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        rep = modele;
    }
    void TearDown() override {
        std::error_code e;
        // Removing entries needs write and search permission on the directory, so the owner's
        // rights are put back first. Both calls take an error_code: a failed clean-up does not
        // throw out of the test.
        fs::permissions(rep, fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(rep, e);
    }
    // Returns the full path of a file holding exactly these bytes. A file of the same name is
    // truncated first, which the loops that reuse one name count on.
    std::string fichier(const std::string& nom, std::string_view contenu) {
        const std::string chemin = rep + "/" + nom;
        // Binary mode keeps "\r\n" and "\n" as the caller gave them. The stream is a temporary,
        // closed at the end of this statement, so the contents are flushed before the path is
        // handed back.
        std::ofstream(chemin, std::ios::binary) << contenu;
        return chemin;
    }
    std::string rep;
};

TEST_F(RapportLecture, EditionGrille) {
    const std::string f = fichier("g.txt", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n");
    echec_lecture e{};
    ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
    EXPECT_EQ(r.ed, edition::grille);
    EXPECT_EQ(r.diametre, 0);
    EXPECT_EQ(r.colonnes, 3);
    EXPECT_EQ(r.lignes, 2);
    // comptes is indexed from 0, line first: [1][0] is the first count of the second line.
    EXPECT_EQ(r.comptes[1][0], 5);
    EXPECT_EQ(r.plus_grand, 5);
    // The counts 0 2 2 5 0 2 hold two 0s, three 2s and one 5; the values between them must have an
    // explicit 0 in the tally.
    const int32_t attendu[] = {2, 0, 3, 0, 0, 1};
    for (int v = 0; v <= 5; ++v) EXPECT_EQ(r.effectifs[static_cast<std::size_t>(v)], attendu[v]) << v;
    EXPECT_EQ(r.negatifs, 0);
}

TEST_F(RapportLecture, EditionCercles) {
    struct {
        int diametre, colonnes, lignes;
    } const grilles[] = {{25, 9, 11}, {50, 5, 5}};
    for (const auto& g : grilles) {
        std::ostringstream texte;
        texte << ' ' << g.diametre << "\r\n    " << g.colonnes << "    " << g.lignes << "\r\n";
        for (int l = 1; l <= g.lignes; ++l) {
            for (int c = 1; c <= g.colonnes; ++c) texte << "   " << (l + c) % 3 << ' ';
            texte << "\r\n";
        }
        const std::string f = fichier(g.diametre == 25 ? "c25.txt" : "c50.txt", texte.str());
        echec_lecture e{};
        ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
        EXPECT_EQ(r.ed, edition::cercles);
        EXPECT_EQ(r.diametre, g.diametre);
        EXPECT_EQ(r.colonnes, g.colonnes);
        EXPECT_EQ(r.lignes, g.lignes);
        EXPECT_EQ(r.plus_grand, 2);
        EXPECT_EQ(r.effectifs[0] + r.effectifs[1] + r.effectifs[2], g.colonnes * g.lignes);
        // The text was built with l and c from 1, the table is read from 0, so the last cell holds
        // (lignes + colonnes) % 3: 20 % 3 = 2 for the 9 by 11 grid, 10 % 3 = 1 for the 5 by 5 one.
        // Swapped indexes would show in the first grid, which is not square.
        EXPECT_EQ(r.comptes[g.lignes - 1][g.colonnes - 1], (g.lignes + g.colonnes) % 3);
    }
}

// The tally is made as the counts are read, by the rows the editions
// write and count by count alike: each file's is its own, after a larger
// file, and after a file refused half-way through.
TEST_F(RapportLecture, LeDecompteDeChaqueFichier) {
    std::string grand = "  100     3\r\n";
    for (int l = 0; l < 3; ++l) {
        for (int c = 0; c < 100; ++c) {
            char champ[8];
            // Five characters a count. Multiples of 7 modulo 41 go through the values 0 to 40, so
            // the 300 counts fill a tally far longer than the small files' one, whose largest
            // count is 5.
            std::snprintf(champ, sizeof champ, "%4d ", (l * 100 + c) * 7 % 41);
            grand += champ;
        }
        grand += "\r\n";
    }
    std::string coupe = grand;
    // The text ends with a five-character field and "\r\n", 7 characters, so the eighth from the
    // end is the blank after the last line's 99th count. That count becomes "36x", and the refusal
    // comes once nearly the whole table has been tallied.
    coupe[coupe.size() - 8] = 'x';
    struct cas {
        const char* nom;
        std::string contenu;
        bool lu;
    };
    // The order matters: the small files come after a large one and a refused one, whose leftovers
    // in r would spoil their tally.
    const cas liste[] = {
        {"grand", grand, true},
        {"refuse sur sa derniere ligne", coupe, false},
        {"petit", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n", true},
        {"petit, un compte par ligne", "3 2\n0\n2\n2\n5\n0\n2\n", true},
        {"grand encore", grand, true},
    };
    for (const cas& c : liste) {
        SCOPED_TRACE(c.nom);
        const std::string f = fichier("t.txt", c.contenu);
        echec_lecture e{};
        ASSERT_EQ(lit_releve(f.c_str(), r, e), c.lu) << e.message;
        // What a refused read leaves in r is not looked at here; the next file's figures show
        // whether it was cleared.
        if (!c.lu) continue;
        // Recounts the table that was read, to compare with the reader's own tally. Starting with
        // one entry, for 0, keeps the size at the largest count plus one even for a table of
        // zeros. The counts serve as indexes, so no file in the list may hold a negative one.
        std::vector<int32_t> attendu(1, 0);
        for (int l = 0; l < r.lignes; ++l)
            for (int col = 0; col < r.colonnes; ++col) {
                const int v = r.comptes[l][col];
                if (v >= static_cast<int>(attendu.size())) attendu.resize(static_cast<std::size_t>(v) + 1, 0);
                ++attendu[static_cast<std::size_t>(v)];
            }
        // Must stop the test on failure: the loop below indexes attendu up to plus_grand.
        ASSERT_EQ(r.plus_grand + 1, static_cast<int>(attendu.size()));
        for (int v = 0; v <= r.plus_grand; ++v) EXPECT_EQ(r.effectifs[static_cast<std::size_t>(v)], attendu[static_cast<std::size_t>(v)]) << v;
    }
}

// The edition is told from the first line that holds anything, however
// many blank lines come before it.
TEST_F(RapportLecture, EnteteApresDesMilliersDeLignesVides) {
    std::string cercles = std::string(5000, '\n') + " 50\r\n    5     5\r\n";
    // The 25 counts stand on a single line: the 5 by 5 table is filled in reading order, whatever
    // the line breaks.
    for (int i = 0; i < 25; ++i) cercles += "   1 ";
    const std::string f = fichier("v.txt", cercles);
    echec_lecture e{};
    ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
    EXPECT_EQ(r.ed, edition::cercles);
    const std::string texte = fichier("w.txt", std::string(5000, '\n') + "Parcelle 12\n");
    EXPECT_FALSE(lit_releve(texte.c_str(), r, e));
    EXPECT_STREQ(e.message, "Ligne 5001 : ni grille ni cercles");
}

// A first line that points to the wrong edition: the file is read by the
// other edition's reader, which its whole layout fits.
TEST_F(RapportLecture, PremiereLigneTrompeuse) {
    // "3" alone on its line looks like a diameter, but the numbers fit a grid of 3 columns and 2
    // lines. " 50 5" looks like a grid of 50 columns, but only 26 numbers follow those two where
    // 250 counts would be needed; read as diameter 50, then 5 and 5, the 25 counts fit exactly.
    struct {
        const char* nom;
        std::string texte;
        edition ed;
        int colonnes, lignes;
    } const liste[] = {
        {"grille.txt", "3\n2\n0 2 2\n5 0 2\n", edition::grille, 3, 2},
        {"cercles.txt", " 50 5\n 5\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n", edition::cercles, 5, 5},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        const std::string f = fichier(c.nom, c.texte);
        echec_lecture e{};
        ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
        EXPECT_EQ(r.ed, c.ed);
        EXPECT_EQ(r.colonnes, c.colonnes);
        EXPECT_EQ(r.lignes, c.lignes);
    }
}

// Negative counts are named, and the tally leaves them out.
TEST_F(RapportLecture, ComptesNegatifsNommes) {
    const std::string f = fichier("n.txt", "3 2\n-1 2 2\n0 -12 2\n");
    echec_lecture e{};
    ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
    ASSERT_EQ(r.negatifs, 2);
    // Lines and columns of a named count start at 1, unlike the indexes of comptes.
    EXPECT_EQ(r.premiers_negatifs[0].ligne, 1);
    EXPECT_EQ(r.premiers_negatifs[0].colonne, 1);
    EXPECT_EQ(r.premiers_negatifs[0].valeur, -1);
    EXPECT_EQ(r.premiers_negatifs[1].ligne, 2);
    EXPECT_EQ(r.premiers_negatifs[1].colonne, 2);
    EXPECT_EQ(r.premiers_negatifs[1].valeur, -12);
    EXPECT_EQ(r.plus_grand, 2);
    EXPECT_EQ(r.effectifs[0], 1);
    EXPECT_EQ(r.effectifs[2], 3);
}

TEST_F(RapportLecture, PlusDeNegatifsQueDeNoms) {
    std::string texte = "100 1\n";
    for (int c = 0; c < 100; ++c) texte += "-3 ";
    const std::string f = fichier("n.txt", texte);
    echec_lecture e{};
    ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
    EXPECT_EQ(r.negatifs, 100);
    // All 100 negatives are counted, but at most negatifs_nommes_max are kept with their place. On
    // a single line the last one kept, at index max - 1, is in column max.
    EXPECT_EQ(r.premiers_negatifs[negatifs_nommes_max - 1].colonne, negatifs_nommes_max);
    EXPECT_EQ(r.effectifs[0], 0);
}

// A read leaves nothing of the file read before it.
TEST_F(RapportLecture, GrilleApresCercles) {
    echec_lecture e{};
    std::string cercles = " 50\n5 5\n";
    // A largest count of 7 and a diameter of 50 go first, so that either would show if it outlived
    // the smaller grid, whose largest count is 1 and whose diameter is 0.
    for (int i = 0; i < 25; ++i) cercles += "7 ";
    ASSERT_TRUE(lit_releve(fichier("c.txt", cercles).c_str(), r, e)) << e.message;
    ASSERT_TRUE(lit_releve(fichier("g.txt", "2 1\n0 1\n").c_str(), r, e)) << e.message;
    EXPECT_EQ(r.ed, edition::grille);
    EXPECT_EQ(r.diametre, 0);
    EXPECT_EQ(r.plus_grand, 1);
    EXPECT_EQ(r.effectifs[0] + r.effectifs[1], 2);
}

// Names the programs' reader cannot be given as typed: longer than 79
// characters, or with a character CP437 lacks.
TEST_F(RapportLecture, NomsHorsCP437) {
    // The directory name alone is 90 characters, past the limit whatever rep is.
    const std::string long_rep = rep + "/" + std::string(90, 'r');
    fs::create_directories(long_rep);
    const std::string noms[] = {long_rep + "/releve.txt", rep + "/relevé-€.txt", rep + "/☺.txt"};
    for (const std::string& nom : noms) {
        std::ofstream(nom, std::ios::binary) << "2 1\n4 4\n";
        echec_lecture e{};
        ASSERT_TRUE(lit_releve(nom.c_str(), r, e)) << nom << ": " << e.message;
        EXPECT_EQ(r.effectifs[4], 2) << nom;
    }
    echec_lecture e{};
    // A missing file under such a long name must give the ordinary reason, not one about the name.
    EXPECT_FALSE(lit_releve((long_rep + "/absent.txt").c_str(), r, e));
    EXPECT_STREQ(e.message, "Fichier introuvable");
}

// A name in CP437 goes to the reader as is: é, and the file of that name.
TEST_F(RapportLecture, NomAccentue) {
    const std::string f = fichier("relevé.txt", "1 1\n3\n");
    echec_lecture e{};
    ASSERT_TRUE(lit_releve(f.c_str(), r, e)) << e.message;
    EXPECT_EQ(r.effectifs[3], 1);
}

// Command-line names are opened exactly as given: blanks before a dot,
// leading or trailing blanks are part of the name, each file its own
// figures, and none stands in for another that is missing.
TEST_F(RapportLecture, NomsTelsQueDonnes) {
    const char* const noms[] = {"AB  .TXT", "AB.TXT", " AB.TXT", "AB.TXT ", "AB .", "  .TXT", ".TXT"};
    // Each file holds its rank, 1 to 7, as its single count, so a name resolved to a neighbour's
    // file shows a wrong plus_grand. Both loops must go through the names in the same order.
    int valeur = 1;
    for (const char* nom : noms) fichier(nom, "1 1\n" + std::to_string(valeur++) + "\n");
    valeur = 1;
    for (const char* nom : noms) {
        echec_lecture e{};
        ASSERT_TRUE(lit_releve((rep + "/" + nom).c_str(), r, e)) << '"' << nom << "\": " << e.message;
        EXPECT_EQ(r.plus_grand, valeur) << '"' << nom << '"';
        ++valeur;
    }
    // The names that differ from AB.TXT just by blanks are still there, and CD.TXT has such a
    // neighbour without ever existing: a reader that dropped blanks would open one of them.
    fs::remove(rep + "/AB.TXT");
    fichier("CD  .TXT", "1 1\n3\n");
    for (const char* absent : {"AB.TXT", "CD.TXT"}) {
        echec_lecture e{};
        EXPECT_FALSE(lit_releve((rep + "/" + absent).c_str(), r, e)) << absent;
        EXPECT_STREQ(e.message, "Fichier introuvable") << absent;
    }
}

// A file of either edition whose save in place was cut: its old table
// from the copy beside it, or the reason the reader gives.
TEST_F(RapportLecture, SauvegardeCoupee) {
    std::string cercles = " 50\r\n    5     5\r\n";
    for (int l = 0; l < 5; ++l) cercles += "   1    2    3    4    5 \r\n";
    const std::string grille = "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n";
    struct cas {
        const char* nom;
        std::string copie;  // "": none
        bool lu;
        edition ed;
        int plus_grand;
    };
    const cas liste[] = {
        {"cercles", cercles, true, edition::cercles, 5},
        {"grille", grille, true, edition::grille, 5},
        {"sans copie", "", false, edition::grille, 0},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        std::string marque = c.copie.empty() ? grille : c.copie;
        // Just the first byte is replaced, and it is a blank in both layouts, so the numbers stay
        // whole: the refusal without a copy comes from the mark and not from a damaged table.
        marque[0] = marque_interrompue;
        const std::string f = fichier("m.txt", marque);
        // The cases share one directory; without this, the last case would find the copy left by
        // the one before it.
        fs::remove(rep + "/.m.txt.vorande-ancien");
        if (!c.copie.empty()) fichier(".m.txt.vorande-ancien", c.copie);
        echec_lecture e{};
        ASSERT_EQ(lit_releve(f.c_str(), r, e), c.lu) << e.message;
        if (c.lu) {
            EXPECT_EQ(r.ed, c.ed);
            EXPECT_EQ(r.plus_grand, c.plus_grand);
            EXPECT_TRUE(r.table_ancienne) << "the last save's loss not told";
            // The same table read from an unmarked file must clear the flag, since r still holds
            // true from the read above.
            ASSERT_TRUE(lit_releve(fichier("n.txt", c.copie).c_str(), r, e));
            EXPECT_FALSE(r.table_ancienne);
        } else {
            EXPECT_STREQ(e.message, "Sauvegarde interrompue");
        }
    }
}

// A file that a program is saving: the report waits a few seconds for it,
// then says it is busy. Other reads do not hold it up.
TEST_F(RapportLecture, FichierOccupe) {
    const std::string f = fichier("g.txt", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n");
    for (short verrou : {F_RDLCK, F_WRLCK}) {
        // Opened for both reading and writing, because a write lock needs a descriptor open for
        // writing and a read lock one open for reading.
        const int fd = open(f.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Zeroed fields matter: l_start and l_len at 0 cover the whole file, and open file
        // description locks require l_pid to be 0.
        struct flock l {};
        l.l_type = verrou;
        l.l_whence = SEEK_SET;
        // The lock belongs to this open file description, so it conflicts with another opening of
        // the file even in the same process. A classic F_SETLK lock would not hold up a read made
        // from this very process.
        ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
        echec_lecture e{};
        const bool lu = lit_releve(f.c_str(), r, e);
        // Closing releases the lock, before the checks and before the next turn takes its own.
        close(fd);
        EXPECT_EQ(lu, verrou == F_RDLCK);
        if (verrou == F_WRLCK) {
            EXPECT_STREQ(e.message, "Fichier en cours d'utilisation");
        }
    }
}

// A report started while a program saves the file by rename prints the
// table that save wrote, not the one it replaced.
TEST_F(RapportLecture, LectureApresRemplacement) {
    const std::string f = fichier("g.txt", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n");
    fichier("n.txt", "    3     2\r\n   7    7    7 \r\n   7    7    7 \r\n");
    const pid_t p = sauvegarde_pendant_lecture::demarre(f, rep + "/n.txt");
    ASSERT_GT(p, 0);
    echec_lecture e{};
    const bool lu = lit_releve(f.c_str(), r, e);
    // The saving process is checked before the read, so that a save that went wrong is not taken
    // for a fault of the reader.
    ASSERT_TRUE(sauvegarde_pendant_lecture::fin(p));
    ASSERT_TRUE(lu) << e.message;
    // The replaced table had 5 as its largest count and 0 in its first cell, so 7 in both places
    // can come only from the new one.
    EXPECT_EQ(r.plus_grand, 7);
    EXPECT_EQ(r.comptes[0][0], 7);
}

struct cas_refus {
    const char* nom;
    std::string_view contenu;
    const char* message;
    // The line also given in the message, or 0 where the reason concerns the file as a whole.
    int ligne;
};

void PrintTo(const cas_refus& c, std::ostream* o) { *o << c.nom; }

// The parameter comes through WithParamInterface because RapportLecture already derives from
// testing::Test; TestWithParam would bring in a second such base.
class RapportRefus : public RapportLecture, public testing::WithParamInterface<cas_refus> {};

TEST_P(RapportRefus, RaisonDuLecteur) {
    const cas_refus& c = GetParam();
    const std::string f = fichier("f.txt", c.contenu);
    echec_lecture e{};
    EXPECT_FALSE(lit_releve(f.c_str(), r, e));
    EXPECT_STREQ(e.message, c.message);
    EXPECT_EQ(e.ligne, c.ligne);
}

INSTANTIATE_TEST_SUITE_P(
    Contenus, RapportRefus,
    testing::Values(
        cas_refus{"vide", "", "Fichier vide", 0},
        cas_refus{"blancs", "\r\n   \r\n", "Fichier vide", 0},
        cas_refus{"trois_nombres", "3 2 1\n0 0 0\n", "Ligne 1 : ni grille ni cercles", 1},
        cas_refus{"apres_lignes_vides", "\n\n1 2 3\n", "Ligne 3 : ni grille ni cercles", 3},
        cas_refus{"texte", "Parcelle 12\n", "Ligne 1 : ni grille ni cercles", 1},
        // From here on, each edition's reader gives its own reason.
        cas_refus{"diametre_faux", " 30\r\n    9    11\r\n", "Ligne 1 : diamètre invalide", 1},
        cas_refus{"grille_du_diametre", " 25\r\n    5     5\r\n", "Ligne 2 : dimensions fausses", 2},
        cas_refus{"grille_incomplete", "3 2\n0 2 2\n5 0\n", "Ligne 4 : fichier incomplet", 4},
        cas_refus{"grille_lettre", "3 2\n0 2 x\n", "Ligne 2 : nombre attendu", 2},
        cas_refus{"grille_trop_grande", "101 1\n", "Ligne 1 : dimensions fausses", 1},
        cas_refus{"donnees_en_trop", "1 1\n4\n5\n", "Ligne 3 : données en trop", 3},
        cas_refus{"cercle_seul", "9\n", "Ligne 1 : diamètre invalide", 1},
        cas_refus{"un_mot", "bonjour\n", "Ligne 1 : ni grille ni cercles", 1},
        cas_refus{"nombre_colle", "3 2a\n", "Ligne 1 : ni grille ni cercles", 1}),
    [](const testing::TestParamInfo<cas_refus>& i) { return i.param.nom; });

TEST_F(RapportLecture, FichiersQuiNeSOuvrentPas) {
    echec_lecture e{};
    EXPECT_FALSE(lit_releve((rep + "/absent.txt").c_str(), r, e));
    EXPECT_STREQ(e.message, "Fichier introuvable");
    EXPECT_FALSE(lit_releve(rep.c_str(), r, e));
    EXPECT_STREQ(e.message, "Ce nom désigne un répertoire");
    const std::string tube = rep + "/tube";
    // Nothing writes to this pipe, and a plain blocking open for reading would wait for a writer:
    // the test ends only if the reader avoids that wait.
    ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
    EXPECT_FALSE(lit_releve(tube.c_str(), r, e));
    EXPECT_STREQ(e.message, "Pas un fichier ordinaire");
    if (geteuid() != 0) {  // root reads whatever the permissions say
        const std::string f = fichier("protege.txt", "1 1\n1\n");
        // The rights are taken away after the file is written, since fichier has to open it
        // itself.
        chmod(f.c_str(), 0);
        EXPECT_FALSE(lit_releve(f.c_str(), r, e));
        EXPECT_STREQ(e.message, "Accès refusé");
    }
}

}  // namespace
