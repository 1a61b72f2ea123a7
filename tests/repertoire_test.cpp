// The directory search: which entries, in which order, with which
// attribute byte and which name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "donnees/repertoire.h"

namespace fs = std::filesystem;

namespace {

// The CP437 strings are split wherever a letter that is also a hex digit follows an escape:
// without the break, "\x82" and the "e" of "es" would be read as one longer escape.
struct cas_nom {
    const char* utf8;
    const char* affiche;  // CP437
};

TEST(RechercheRepertoire, NamesAsTheListShowsThem) {
    const cas_nom cas[] = {
        {"A.DAT", "A.DAT"},
        {"abcdefgh.txt", "abcdefgh.txt"},                      // 12: whole
        {"abcdefghi.txt", "abcdefghi.t~"},                     // 13: cut, "~" 12th
        {"releve_parcelle_nord.dat", "releve_parc~"},
        {"données.txt", "donn\x82" "es.txt"},                  // é is 0x82
        {"éééééééééééé", "\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82"},  // counted in characters
        {"ééééééééééééé", "\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82~"},
        {"\xE5\xBE\x88.txt", "?.txt"},                         // a character CP437 lacks
        {"\xFF\xFE.dat", "??.dat"},                            // not UTF-8: one "?" a byte
        {"\xC3" "A\xE9t\xE9", "?A?t?"},                       // Latin-1 letters lose no neighbour
        {"a\nb\rc\td", "a?b?c?d"},                             // controls would move the cursor
        {"a\x7F" "b", "a?b"},
        {"a\u2022b\u25D8c", "a?b?c"},                          // glyphs of bytes 7 and 8
        {"\u263A\u2302", "\x01\x7F"},                          // glyphs that are safe to write
        {".", "."},
        {"..", ".."},
    };
    for (const auto& c : cas) {
        char nom[15];
        // Filled beforehand so that a terminator missing from the result is not hidden by a zero
        // that was already there. The longest name is 12 characters plus its terminator, which
        // fits in the 15 bytes.
        std::memset(nom, 'X', sizeof nom);
        nom_affiche(c.utf8, nom);
        EXPECT_EQ(std::string(nom), std::string(c.affiche)) << c.utf8;
    }
}

// Each test gets its own directory and passes its full path to the search, so the current
// directory plays no part here.
class Repertoire : public ::testing::Test {
protected:
    void SetUp() override {
        // Under /tmp, so that a user without privileges reaches it.
        char modele[] = "/tmp/vorande-repertoire-XXXXXX";
        // mkdtemp writes the real name over the X's, so modele has to be a writable array, and
        // rep_ may be set from it only afterwards.
        ASSERT_NE(mkdtemp(modele), nullptr);
        rep_ = modele;
        fs::permissions(rep_, fs::perms(0755));
    }
    void TearDown() override {
        // A test may leave the directory read-only or a subdirectory with no rights at all. The
        // rights come back from the top down: an entry is opened up before the iterator steps into
        // it. Links are skipped, since changing their rights would change those of their target.
        fs::permissions(rep_, fs::perms(0755));
        for (const auto& e : fs::recursive_directory_iterator(rep_))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms(0755));
        fs::remove_all(rep_);
    }
    void fichier(const std::string& nom, int mode = 0644) {
        std::ofstream(rep_ / nom) << "x";
        // Set explicitly, because the mode of a newly created file also depends on the umask.
        fs::permissions(rep_ / nom, fs::perms(mode));
    }
    // The size of the table is the number of places offered; cutting it to the returned count
    // leaves just the entries filled in.
    std::vector<mastructure> lit(std::size_t places) {
        std::vector<mastructure> t(places);
        const int n = lit_repertoire(rep_.c_str(), t);
        t.resize(static_cast<std::size_t>(n));
        return t;
    }
    fs::path rep_;
};

struct entree {
    std::string nom;
    int type;
    bool operator==(const entree&) const = default;
};

std::ostream& operator<<(std::ostream& o, const entree& e) { return o << e.nom << " " << std::hex << e.type; }

std::vector<entree> entrees(const std::vector<mastructure>& t) {
    std::vector<entree> v;
    for (const auto& e : t) v.push_back({e.nom, e.type});
    return v;
}

// Names beginning with a dot are left out, except "." and "..", and so are the pipe and the link
// to nothing. A link takes the type of its target: 0x20 for lien, 0x10 for lienrep. The order
// ignores case, otherwise Zeta would come before b.dat.
TEST_F(Repertoire, WhichEntriesInNameOrder) {
    fichier("b.dat");
    fichier("A.DAT");
    fichier("Zeta");
    fichier(".cache");
    fichier("données.txt");
    fs::create_directory(rep_ / "c");
    fs::create_directory(rep_ / ".git");
    ASSERT_EQ(mkfifo((rep_ / "tube").c_str(), 0644), 0);
    fs::create_symlink("A.DAT", rep_ / "lien");
    fs::create_symlink("c", rep_ / "lienrep");
    fs::create_symlink("absent", rep_ / "mort");
    const std::vector<entree> attendu = {
        {".", 0x10}, {"..", 0x10}, {"A.DAT", 0x20}, {"b.dat", 0x20}, {"c", 0x10},
        {"donn\x82" "es.txt", 0x20}, {"lien", 0x20}, {"lienrep", 0x10}, {"Zeta", 0x20},
    };
    EXPECT_EQ(entrees(lit(100)), attendu);
}

TEST_F(Repertoire, MoreEntriesThanTheTableHoldsKeepsTheFirstInOrder) {
    // Created from f59 down to f00, so that creation order cannot pass for name order. With "."
    // and ".." that makes 62 entries; 49 places must hold the two dots and f00 to f46, which
    // requires choosing by name and not by the order in which the system gives them.
    for (int i = 59; i >= 0; --i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "f%02d", i);
        fichier(nom);
    }
    const auto tout = lit(100);
    ASSERT_EQ(tout.size(), 62u);
    EXPECT_STREQ(tout[2].nom, "f00");
    EXPECT_STREQ(tout[61].nom, "f59");
    const auto debut = lit(49);
    ASSERT_EQ(debut.size(), 49u);
    EXPECT_STREQ(debut[0].nom, ".");
    EXPECT_STREQ(debut[1].nom, "..");
    for (std::size_t i = 2; i < 49; ++i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "f%02zu", i - 2);
        EXPECT_STREQ(debut[i].nom, nom);
    }
    EXPECT_EQ(lit(0).size(), 0u);
}

TEST_F(Repertoire, AMissingDirectoryGivesAnEmptyList) {
    // A directory that cannot be opened counts as an empty one, 0 and not a negative number, with
    // or without places in the table.
    EXPECT_EQ(lit_repertoire((rep_ / "absent").c_str(), std::span<mastructure>()), 0);
    std::vector<mastructure> t(10);
    EXPECT_EQ(lit_repertoire((rep_ / "absent").c_str(), t), 0);
}

// Read-only bits and an unreadable directory, as a user without privileges
// (root may write and read everything).
TEST_F(Repertoire, ReadOnlyBitsAndUnreadableDirectoryForAnOrdinaryUser) {
    // Bit 0x01 is added when the user may not write: lecture gives 0x20 + 0x01 = 0x21, ferme 0x10
    // + 0x01 = 0x11.
    fichier("ecrit", 0666);
    fichier("lecture", 0444);
    fs::create_directory(rep_ / "libre");
    fs::permissions(rep_ / "libre", fs::perms(0777));
    fs::create_directory(rep_ / "ferme");
    fs::permissions(rep_ / "ferme", fs::perms(0555));
    fs::create_directory(rep_ / "secret");
    fichier("secret/dedans");
    fs::permissions(rep_ / "secret", fs::perms(0000));
    // Read-only for its owner too, so that "." reads the same whoever runs
    // the tests.
    fs::permissions(rep_, fs::perms(0555));
    const pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::vector<mastructure> t(20);
        const int n = lit_repertoire(rep_.c_str(), t);
        const std::vector<entree> attendu = {{".", 0x11}, {"..", 0x10}, {"ecrit", 0x20}, {"ferme", 0x11},
                                             {"lecture", 0x21}, {"libre", 0x10}, {"secret", 0x11}};
        // A negative count becomes an empty list, which then fails the comparison and is reported
        // as exit status 1.
        t.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
        if (entrees(t) != attendu) {
            for (const auto& e : t) std::fprintf(stderr, "%s %02x\n", e.nom, e.type);
            _exit(1);
        }
        std::vector<mastructure> u(20);
        _exit(lit_repertoire((rep_ / "secret").c_str(), u) == 0 ? 0 : 2);
    }
    // A check failing in the child is unknown to the parent's test framework, so the exit status
    // carries the result: 1 for a wrong list, 2 for entries found in the unreadable directory, 3
    // when the privileges could not be dropped.
    int statut = 0;
    ASSERT_EQ(waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

}  // namespace
