// The report's forms and its picture, from records built here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <zlib.h>

#include "rapport/carte.h"
#include "rapport/chiffres.h"
#include "rapport/formes.h"
#include "rapport/graphique.h"
#include "rapport/images_memoire.h"
#include "rapport/releve.h"
#include "rapport/temporaire.h"
#include "rapport/sortie.h"
#include "rapport/sortie_html.h"
#include "rapport/statistiques.h"

namespace fs = std::filesystem;

namespace {

// Both objects are shared by the tests below, and the lambdas given to capture read them without
// capturing, since they are globals. remplit overwrites them, so a test that wants another
// edition, a diameter or a flag must set it after calling remplit, and a second table replaces the
// first for whatever is written next.
releve r;
statistiques s;

// A grid-edition record from its lines of counts.
void remplit(const std::vector<std::vector<int16_t>>& lignes) {
    // The full reset matters because the loop below accumulates: negatifs and effectifs are
    // incremented and plus_grand only grows, so anything left from an earlier table would be added
    // to this one. It also puts the edition back to grille and clears table_ancienne.
    r = releve{};
    r.ed = edition::grille;
    r.lignes = static_cast<int>(lignes.size());
    // The width comes from the first row, so the table needs at least one row, and a longer row
    // further down would store counts beyond the declared width.
    r.colonnes = static_cast<int>(lignes[0].size());
    for (std::size_t l = 0; l < lignes.size(); ++l)
        for (std::size_t c = 0; c < lignes[l].size(); ++c) {
            const int16_t v = lignes[l][c];
            r.comptes[l][c] = v;
            // A negative count is stored with its place counted from 1 while there is room, and
            // counted in negatifs even when there is none. The continue then keeps it out of
            // effectifs, where a negative value would index before the array. For {{1, -4, 2}, {0,
            // 1, -1}} the places are (1, 2) and (2, 3), and four cells remain.
            if (v < 0) {
                if (r.negatifs < negatifs_nommes_max)
                    r.premiers_negatifs[static_cast<std::size_t>(r.negatifs)] = {
                        static_cast<int16_t>(l + 1), static_cast<int16_t>(c + 1), v};
                ++r.negatifs;
                continue;
            }
            r.plus_grand = std::max<int>(r.plus_grand, v);
            // effectifs is indexed by the count itself: {{0, 2, 2}, {5, 0, 2}} gives 2 0 3 0 0 1,
            // and plus_grand = 5 marks the last index in use.
            ++r.effectifs[static_cast<std::size_t>(v)];
        }
    // Only the frequency table and its largest count go in, so changing r.ed or r.diametre after
    // remplit leaves s in step with r.
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
}

// Runs a writer on a stream in memory and returns what it wrote. The writer must leave the stream
// open, as it is closed here.
template <typename F>
std::string capture(F ecrit) {
    char* texte = nullptr;
    std::size_t taille = 0;
    std::FILE* f = open_memstream(&texte, &taille);
    ecrit(f);
    // open_memstream brings the pointer and the size up to date only on a flush or a close, so the
    // string is built after fclose. The buffer then belongs to the caller, hence the free. Taking
    // the size rather than stopping at a zero byte keeps the whole output.
    std::fclose(f);
    std::string t(texte, taille);
    std::free(texte);
    return t;
}

// RFC 4180 fields of one line (quotes doubled inside quoted fields).
std::vector<std::string> champs(const std::string& ligne, char separateur = ',') {
    // Starting with one empty field makes an empty line one field, and a separator at the end of
    // the line adds a last empty field, so the count of fields is always the count of separators
    // outside quotes plus one.
    std::vector<std::string> c(1);
    bool guillemets = false;
    for (std::size_t i = 0; i < ligne.size(); ++i) {
        const char o = ligne[i];
        if (guillemets) {
            // Inside quotes, a pair of quotes stands for one and the second is skipped by ++i; a
            // quote alone closes the quoted part. A separator met here is ordinary text: a,"b
            // ""c"", d" gives two fields, a and b "c", d.
            if (o == '"' && i + 1 < ligne.size() && ligne[i + 1] == '"') c.back() += '"', ++i;
            else if (o == '"') guillemets = false;
            else c.back() += o;
        } else if (o == '"') {
            guillemets = true;
        } else if (o == separateur) {
            c.emplace_back();
        } else {
            c.back() += o;
        }
    }
    return c;
}

// Figures for people: rounded to what they mean, thousands parted by a
// narrow no-break space, never an exponent, p never 0; the page's minus
// sign is U+2212.
TEST(RapportChiffres, ArrondisPourLeLecteur) {
    const std::string fine = "\u202f";
    const struct {
        double v;
        arrondi a;
        std::string texte, page;
    } cas[] = {
        {7.796690, arrondi::mesure, "7,80", "7,80"},
        {24.4504, arrondi::mesure, "24,5", "24,5"},
        {0.00433739, arrondi::mesure, "0,00434", "0,00434"},
        {2.47647e-05, arrondi::mesure, "0,0000248", "0,0000248"},
        {-1114.27, arrondi::mesure, "-1" + fine + "114", std::string("\u2212") + "1" + fine + "114"},
        {999.7, arrondi::mesure, "1" + fine + "000", "1" + fine + "000"},
        {9.996, arrondi::mesure, "10,0", "10,0"},
        {-0.0004, arrondi::mesure, "-0,000400", "\u2212" + std::string("0,000400")},
        {0, arrondi::mesure, "0", "0"},
        {123456.7, arrondi::mesure, "123" + fine + "457", "123" + fine + "457"},
        {3890.55, arrondi::khi2, "3" + fine + "890,6", "3" + fine + "890,6"},
        {-0.04, arrondi::khi2, "0,0", "0,0"},
        {-1.26, arrondi::khi2, "-1,3", "\u2212" + std::string("1,3")},
        {0.32911, arrondi::p, "0,33", "0,33"},
        {0.000123, arrondi::p, "0,00012", "0,00012"},
        {0.00009, arrondi::p, "< 0,0001", "&lt; 0,0001"},
        {0, arrondi::p, "< 0,0001", "&lt; 0,0001"},
        {0.9996, arrondi::p, "1", "1"},
        {0.05, arrondi::p, "0,050", "0,050"},
        {0.09996, arrondi::p, "0,10", "0,10"},
        {999.4, arrondi::mesure, "999", "999"},
        {1017.8419, arrondi::attendu, "1" + fine + "017,84", "1" + fine + "017,84"},
        {0.0100037, arrondi::attendu, "0,01", "0,01"},
        {0.0099, arrondi::attendu, "< 0,01", "&lt; 0,01"},
        {3.0799e-40, arrondi::attendu, "< 0,01", "&lt; 0,01"},
        {20000, arrondi::entier, "20" + fine + "000", "20" + fine + "000"},
        {499, arrondi::entier, "499", "499"},
    };
    // The two functions round alike and differ in their marks: fr_page writes the minus sign as
    // U+2212 and the less-than sign as an entity. Rounding may carry into a new digit without
    // changing how many are kept: 9.996 becomes 10,0 with three significant figures, and 0.09996
    // as a probability becomes 0,10 with two.
    for (const auto& c : cas) {
        EXPECT_EQ(std::string(fr(c.v, c.a).c_str()), c.texte) << c.v;
        EXPECT_EQ(std::string(fr_page(c.v, c.a).c_str()), c.page) << c.v;
    }
    EXPECT_STREQ(fr(std::optional<double>{}, arrondi::p).c_str(), "non calculable");
}

// Each figure is a value of its own: a line of many figures, formatted
// together, keeps every one (a shared set of buffers garbled the ninth).
TEST(RapportChiffres, ChaqueChiffreGardeSaValeur) {
    // Unlike fr, nombre takes the number of significant digits and the decimal mark, drops
    // trailing zeros and may use an exponent: -1114.267628 with six digits gives -1114,27, and
    // 3.136 stays 3,136.
    const struct {
        double v;
        int chiffres;
        char decimale;
        const char* attendu;
    } cas[] = {{3.136, 6, ',', "3,136"},        {-1114.267628, 6, ',', "-1114,27"},
               {3.0799e-40, 6, ',', "3,0799e-40"}, {0, 6, ',', "0"},
               {24.45040481, chiffres_tableur, '.', "24.45040481"}, {0.5184271084, chiffres_tableur, ',', "0,5184271084"},
               {1.12, 4, ',', "1,12"},                          {-1.7976931348623157e308, 17, '.', "-1.7976931348623157e+308"}};
    // All the figures are made before the first one is compared. Comparing each as it is made
    // would not show a later call overwriting an earlier result.
    std::vector<chiffre> tous;
    for (const auto& c : cas) tous.push_back(nombre(c.v, c.chiffres, c.decimale));
    for (std::size_t i = 0; i < std::size(cas); ++i) EXPECT_STREQ(tous[i].c_str(), cas[i].attendu);

    // The same check within one call: the ten temporaries live until snprintf returns, so each
    // c_str() must still point at its own text when the line is put together.
    char ligne[512];
    std::snprintf(ligne, sizeof ligne, "%s %s %s %s %s %s %s %s %s %s", fr(1.0).c_str(), fr(2.5).c_str(),
                  fr(3.0).c_str(), fr(4.0).c_str(), fr(5.0).c_str(), fr(6.0).c_str(), fr(7.0).c_str(),
                  fr(8.0).c_str(), fr(9.0).c_str(), fr(std::optional<double>{}).c_str());
    EXPECT_STREQ(ligne, "1,00 2,50 3,00 4,00 5,00 6,00 7,00 8,00 9,00 non calculable");
}

// The figures can be worked by hand. Six cells add up to 11 and their squares to 37, so the
// variance is (37 − 121/6) / 5 = 101/30, about 3,37. Divided by the mean 11/6 it gives 101/55,
// about 1,84, and five times that is the 9,2 at 5 degrees of freedom.
TEST(RapportSortie, TexteEnFrancais) {
    remplit({{0, 2, 2}, {5, 0, 2}});
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "g.txt", r, s); });
    for (const char* attendu :
         {"Fichier : g.txt", "Édition : grille (vorande02)", "Dimensions : 3 colonnes × 2 lignes",
          "Cercles n : 6    Total N : 11", "Moyenne m : 1,83", "Variance s² (n − 1) : 3,37",
          "1,84", "9,2 à 5 ddl", "Verdict (5 %, indice de dispersion puis ajustement à Poisson) : aléatoire",
          "Attention : moins de trois classes", "attendus (binomiale négative)"})
        EXPECT_NE(t.find(attendu), std::string::npos) << attendu << "\n" << t;
    // The distribution: one row per count, 0 to 5.
    EXPECT_NE(t.find("      0          2 "), std::string::npos) << t;
    // The spaces in these two searches are part of the check: they hold the columns of the
    // distribution in line. The last class is labelled 5+ and has one observed cell.
    EXPECT_NE(t.find("      5+         1 "), std::string::npos) << t;
}

// Two of the six cells are negative, so n is 4, and the total 1 + 2 + 0 + 1 is 4 as well. Had the
// negative counts entered the sums, the total would be −1.
TEST(RapportSortie, TexteCerclesEtNegatifs) {
    remplit({{1, -4, 2}, {0, 1, -1}});
    r.ed = edition::cercles;
    r.diametre = 50;
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "c.txt", r, s); });
    EXPECT_NE(t.find("Édition : cercles (vorande10), diamètre 50\u202fcm"), std::string::npos) << t;
    EXPECT_NE(t.find("Attention : 2 comptes négatifs (erreur de saisie), laissés hors de toute statistique : "
                     "ligne 1 colonne 2 (-4), ligne 2 colonne 3 (-1)."),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Cercles n : 4    Total N : 4"), std::string::npos) << t;
}

// With a mean of 0 the ratio s²/m is 0/0, which must come out as words and not as a floating-point
// value.
TEST(RapportSortie, TexteStatistiquesNonDefinies) {
    remplit({{0, 0}, {0, 0}});
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "z.txt", r, s); });
    EXPECT_NE(t.find("Indice de dispersion s²/m"), std::string::npos);
    EXPECT_NE(t.find("Indice de dispersion s²/m                            non calculable"), std::string::npos) << t;
    EXPECT_NE(t.find("Attention : moyenne nulle"), std::string::npos) << t;
    EXPECT_NE(t.find("Verdict (5 %, indice de dispersion puis ajustement à Poisson) : indéterminée"), std::string::npos) << t;
    // These two searches cover the whole report, so for this table no sentence of it may contain
    // those three letters in a row, not even inside a French word such as "inférieur".
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    EXPECT_EQ(t.find("inf"), std::string::npos) << t;
}

// One stream takes the heading and two rows, with r and s refilled in between; this works because
// each row is written out during its own call.
TEST(RapportSortie, CsvUneLigneParFichier) {
    const std::string t = capture([](std::FILE* f) {
        ecrit_entete_csv(f);
        remplit({{0, 2, 2}, {5, 0, 2}});
        ecrit_ligne_csv(f, "dossier, \"ancien\"/g.txt", r, s);
        remplit({{0, 0}, {0, -3}});
        ecrit_ligne_csv(f, "z.txt", r, s);
    });
    // getline cuts at LF, which leaves the CR at the end of each string to be checked and removed.
    // It also means that a record is one line here, as neither file name contains a line break.
    // The fourth getline must fail: one heading, two rows and nothing more.
    std::istringstream lignes(t);
    std::string entete, g, z, reste;
    std::getline(lignes, entete);
    std::getline(lignes, g);
    std::getline(lignes, z);
    EXPECT_FALSE(std::getline(lignes, reste));
    for (std::string* l : {&entete, &g, &z}) {
        ASSERT_FALSE(l->empty());
        EXPECT_EQ(l->back(), '\r');  // CR LF, as RFC 4180 has it
        l->pop_back();
    }
    const auto noms = champs(entete), cg = champs(g), cz = champs(z);
    ASSERT_EQ(cg.size(), noms.size());
    ASSERT_EQ(cz.size(), noms.size());
    // Fields are looked up by column name, so a new column does not disturb these checks. An
    // unknown name records a failure and yields an empty string, on which std::stod then throws,
    // ending the test.
    auto valeur = [&](const std::vector<std::string>& ligne, const char* nom) {
        for (std::size_t i = 0; i < noms.size(); ++i)
            if (noms[i] == nom) return ligne[i];
        ADD_FAILURE() << "no column " << nom;
        return std::string();
    };
    EXPECT_EQ(valeur(cg, "fichier"), "dossier, \"ancien\"/g.txt");
    EXPECT_EQ(valeur(cg, "edition"), "grille");
    EXPECT_EQ(valeur(cg, "diametre"), "");
    EXPECT_EQ(valeur(cg, "n"), "6");
    EXPECT_EQ(valeur(cg, "total"), "11");
    EXPECT_EQ(valeur(cg, "distribution"), "2 0 3 0 0 1");
    // The tolerance allows for the decimals written: 11/6 to ten significant digits is
    // 1.833333333, which is about 3.3e-10 from the exact value.
    EXPECT_NEAR(std::stod(valeur(cg, "moyenne")), 11.0 / 6, 1e-9);
    EXPECT_NEAR(std::stod(valeur(cg, "variance")), 101.0 / 30, 1e-9);
    EXPECT_NEAR(std::stod(valeur(cg, "indice_dispersion")), 101.0 / 55, 1e-9);
    EXPECT_EQ(valeur(cg, "ddl"), "5");
    EXPECT_EQ(valeur(cg, "verdict"), "aléatoire");
    // Left empty for the same table on which the text form warns of fewer than three classes.
    EXPECT_EQ(valeur(cg, "khi2_poisson"), "");
    // Undefined: empty fields, never nan.
    EXPECT_EQ(valeur(cz, "n"), "3");
    EXPECT_EQ(valeur(cz, "indice_dispersion"), "");
    EXPECT_EQ(valeur(cz, "green"), "");
    EXPECT_EQ(valeur(cz, "verdict"), "indéterminée");
    EXPECT_EQ(valeur(cz, "negatifs"), "1");
    EXPECT_EQ(valeur(cz, "cellules_negatives"), "L2C2=-3");
    EXPECT_NE(valeur(cz, "alertes").find("moyenne nulle"), std::string::npos);
}

// The spreadsheet form, field by field against the RFC form of the same
// rows: semicolons, decimal commas, the byte order mark, the distribution
// that cannot be read as one number, names that would be formulas.
TEST(RapportSortie, CsvPourTableurFrancais) {
    // Four of these names begin with a character a spreadsheet takes as the start of a formula.
    // The one with an equals sign further in shows that only the first character counts, and the
    // last name holds two control bytes.
    const char* const noms[] = {"dossier; \"ancien\"/g.txt", "=1+1.txt", "+33.txt", "-tiret.txt", "@SOMME.txt",
                                "a=b.txt", "\x1b]0;x\a.txt"};
    const char* const vus[] = {"dossier; \"ancien\"/g.txt", "'=1+1.txt", "'+33.txt", "'-tiret.txt", "'@SOMME.txt",
                               "a=b.txt", "\\x1b]0;x\\a.txt"};
    // Writes the heading and one row per name in the given form, then returns both the raw text,
    // for the byte order mark and the quoting, and the fields, split on that form's own separator.
    auto lignes = [&](const forme_csv& forme) {
        const std::string t = capture([&](std::FILE* f) {
            ecrit_entete_csv(f, forme);
            for (const char* nom : noms) {
                remplit({{0, 2, 2}, {5, 0, 2}});
                ecrit_ligne_csv(f, nom, r, s, forme);
            }
        });
        std::vector<std::vector<std::string>> l;
        std::istringstream flux(t);
        for (std::string ligne; std::getline(flux, ligne);) {
            EXPECT_EQ(ligne.back(), '\r');
            ligne.pop_back();
            l.push_back(champs(ligne, forme.separateur));
        }
        return std::make_pair(t, l);
    };
    // This pair is not const because the byte order mark is cut from its first field below. Inside
    // this test the name fr means these rows and hides the function fr.
    auto [texte_fr, fr] = lignes(csv_francais);
    const auto [texte_rfc, rfc] = lignes(csv_rfc4180);
    // The literal is in two pieces because a hexadecimal escape takes as many hex digits as
    // follow: joined, the f of "fichier" would be read as part of \xBF. rfind with position 0
    // tests only the very start of the text.
    EXPECT_EQ(texte_fr.rfind("\xEF\xBB\xBF" "fichier;edition;diametre;", 0), 0u) << texte_fr;
    EXPECT_EQ(texte_rfc.rfind("fichier,edition,diametre,", 0), 0u);
    ASSERT_EQ(fr.size(), std::size(noms) + 1);
    ASSERT_EQ(rfc.size(), fr.size());
    // The mark is three bytes glued to the first column name; without removing them the two
    // headings could not compare equal.
    fr[0][0].erase(0, 3);  // the byte order mark
    EXPECT_EQ(fr[0], rfc[0]);
    for (std::size_t i = 1; i < fr.size(); ++i) {
        ASSERT_EQ(fr[i].size(), rfc[i].size());
        EXPECT_EQ(fr[i][0], vus[i - 1]);
        // Column 0 is compared with vus above, since names follow rules of their own. The other
        // columns are derived from the RFC row: a point becomes a comma, and a space becomes a bar
        // between spaces in the distribution alone, so "2 0 3 0 0 1" gives "2 | 0 | 3 | 0 | 0 |
        // 1". A column whose text holds a point that is not a decimal one would need its own case
        // here.
        for (std::size_t c = 1; c < fr[i].size(); ++c) {
            std::string attendu;
            for (char o : rfc[i][c])
                attendu += o == '.' ? "," : o == ' ' && fr[0][c] == "distribution" ? " | " : std::string(1, o);
            EXPECT_EQ(fr[i][c], attendu) << fr[0][c];
        }
    }
    // The index is a position in the row, so a column inserted before the mean moves it.
    EXPECT_EQ(fr[1][7], "1,833333333");  // moyenne
    EXPECT_NE(texte_fr.find(";2 | 0 | 3 | 0 | 0 | 1;"), std::string::npos);
    EXPECT_NE(texte_rfc.find("\"-tiret.txt\","), std::string::npos);  // the RFC form keeps the name as it is
}

// The last argument of ecrit_objet_json is true for the first object only, and that of ferme_json
// is true when no object was written. Together they must give one array with its commas in the
// right places, which the parser then checks.
TEST(RapportSortie, JsonUnObjetParFichier) {
    const std::string t = capture([](std::FILE* f) {
        ouvre_json(f);
        remplit({{0, 2, 2}, {5, 0, 2}});
        ecrit_objet_json(f, "g.txt", r, s, true);
        remplit({{0, 0}, {0, -3}});
        r.ed = edition::cercles;
        r.diametre = 25;
        ecrit_objet_json(f, "c\xff.txt", r, s, false);  // not UTF-8
        ecrit_objet_json(f, "\u009B2J\u202Etxt.c", r, s, false);  // a C1 CSI, a bidi override
        ferme_json(f, false);
    });
    // The raw bytes must be absent from the text, yet the parsed name further down must equal the
    // original. Both hold only if these characters are written as JSON escapes. The byte that is
    // not UTF-8 has no such form and comes back as U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(t.find("\xC2\x9B"), std::string::npos) << "a raw C1 control";
    EXPECT_EQ(t.find("\u202E"), std::string::npos) << "a raw bidi control";
    const auto j = nlohmann::json::parse(t);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[2]["fichier"], "\u009B2J\u202Etxt.c");
    EXPECT_EQ(j[0]["fichier"], "g.txt");
    EXPECT_EQ(j[0]["edition"], "grille");
    EXPECT_TRUE(j[0]["diametre"].is_null());
    EXPECT_EQ(j[0]["n"], 6);
    EXPECT_EQ(j[0]["distribution"], nlohmann::json::parse("[2, 0, 3, 0, 0, 1]"));
    // k is m² / (s² − m): (121/36) / (101/30 − 11/6) = 605/276, about 2.192.
    EXPECT_NEAR(j[0]["k_binomiale_negative"].get<double>(), 605.0 / 276, 1e-9);
    // One expected frequency for each count from 0 to 5, so the list is as long as the
    // distribution.
    EXPECT_EQ(j[0]["poisson"]["attendus"].size(), 6u);
    EXPECT_TRUE(j[0]["poisson"]["khi2"].is_null());
    EXPECT_EQ(j[1]["fichier"], "c\xEF\xBF\xBD.txt");
    EXPECT_EQ(j[1]["diametre"], 25);
    EXPECT_TRUE(j[1]["indice_dispersion"].is_null());
    EXPECT_EQ(j[1]["verdict"], "indéterminée");
    EXPECT_EQ(j[1]["cellules_negatives"][0]["ligne"], 2);
    EXPECT_EQ(j[1]["cellules_negatives"][0]["valeur"], -3);
    // And with no file at all, still one document.
    EXPECT_EQ(nlohmann::json::parse(capture([](std::FILE* f) {
                  ouvre_json(f);
                  ferme_json(f, true);
              })),
              nlohmann::json::array());
}

// ---------------------------------------------------------------- HTML

std::string section_html(const char* nom, int rang = 1);

// A file read from the copy of its older table (its last save was cut):
// the text form and the page say so, JSON has it as a field; not otherwise.
TEST(RapportSortie, TableAncienneSignalee) {
    const std::string phrase = "Attention : la dernière sauvegarde de ce fichier a été interrompue, le tableau lu "
                               "est le précédent.";
    for (bool ancienne : {true, false}) {
        SCOPED_TRACE(ancienne ? "older table" : "as saved");
        // remplit clears table_ancienne, so the flag is set after it. The checks then compare "the
        // sentence is there" with the flag, which makes one line cover both presence and absence.
        remplit({{0, 2, 2}, {5, 0, 2}});
        r.table_ancienne = ancienne;
        const std::string texte = capture([](std::FILE* f) { ecrit_texte(f, "g.txt", r, s); });
        EXPECT_EQ(texte.find("  " + phrase + "\n") != std::string::npos, ancienne) << texte;
        EXPECT_EQ(section_html("g.txt").find("<li>" + phrase + "</li>") != std::string::npos, ancienne);
        const std::string json = capture([](std::FILE* f) {
            ouvre_json(f);
            ecrit_objet_json(f, "g.txt", r, s, true);
            ferme_json(f, false);
        });
        EXPECT_EQ(nlohmann::json::parse(json)[0]["sauvegarde_interrompue"], ancienne);
    }
}

// The section of one file, as the page holds it; its glyphs in `glyphes`.
std::string glyphes;
// Two streams are open at once: the inner capture collects the section while the outer one
// collects the glyphs it hands over. Each call starts a page with no glyph known, so glyphes holds
// the full set for this section and replaces that of the call before. The default rank is given on
// the earlier declaration and may not be repeated here.
std::string section_html(const char* nom, int rang) {
    std::string h;
    glyphes = capture([&](std::FILE* g) {
        glyphes_page page{g, {}};
        h = capture([&](std::FILE* f) { ecrit_fichier_html(f, page, rang, nom, r, s); });
    });
    return h;
}

TEST(RapportHtml, NomsEtTextesDesFichiersEnTexte) {
    remplit({{1, 2}, {0, 1}});
    const char* hostile = "<img src=x onerror=alert(1)>\"'&.txt";
    // Its blanks as &#32;: French spacing leaves a name as it is.
    const char* echappe = "&lt;img&#32;src=x&#32;onerror=alert(1)&gt;&quot;&#39;&amp;.txt";
    // The four places where a file name enters the page: its section, its line in the summary, and
    // the same two for a file that could not be read. The last two also carry a message, here with
    // a tag in it.
    const std::string fragments[] = {
        section_html(hostile),
        capture([&](std::FILE* f) { ecrit_ligne_resume_html(f, 1, hostile, r, s); }),
        capture([&](std::FILE* f) { ecrit_echec_html(f, 1, hostile, "Ligne 2 : <b>"); }),
        capture([&](std::FILE* f) { ecrit_echec_resume_html(f, 1, hostile, "Ligne 2 : <b>"); }),
    };
    for (const std::string& h : fragments) {
        EXPECT_NE(h.find(echappe), std::string::npos) << h;
        EXPECT_EQ(h.find("<img"), std::string::npos) << h;
        EXPECT_EQ(h.find("<b>"), std::string::npos) << h;
    }
    EXPECT_NE(fragments[2].find("Ligne 2 : &lt;b&gt;"), std::string::npos) << fragments[2];

    // Control bytes and bytes that are not UTF-8: the other forms' escape, then HTML's.
    const char* commandes = "\x1b]0;<titre>\x07relev\xe9.txt";
    // ESC and BEL become \x1b and \a, and the byte E9, followed by a full stop and so no valid
    // UTF-8 sequence, becomes \xe9. The angle brackets are left for the HTML step, which turns
    // them into entities.
    for (const std::string& h : {section_html(commandes),
                                 capture([&](std::FILE* f) { ecrit_ligne_resume_html(f, 1, commandes, r, s); })}) {
        EXPECT_NE(h.find("\\x1b]0;&lt;titre&gt;\\arelev\\xe9.txt"), std::string::npos) << h;
        EXPECT_EQ(h.find('\x1b'), std::string::npos);
        EXPECT_EQ(h.find('\x07'), std::string::npos);
    }
}

// The figures of a text as the text form writes them: digits, a decimal
// comma, an exponent (std::regex would do, but GCC 12 warns inside it
// under the sanitizers).
std::vector<std::string> nombres(const std::string& t) {
    std::vector<std::string> n;
    // The test of the bound is inside the lambda, so the calls with i + 1 or i + 2 below may reach
    // past the end of the text.
    const auto chiffre = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    for (std::size_t i = 0; i < t.size();) {
        if (!chiffre(i)) {
            ++i;
            continue;
        }
        // A hyphen belongs to the number only when it touches the first digit. A comma or an
        // exponent is taken only when a digit follows, so "12, 3" gives 12 and 3. Thousands parted
        // by a narrow space come out in pieces, 1 and 114, alike for both forms, which keeps them
        // comparable.
        const std::size_t debut = i > 0 && t[i - 1] == '-' ? i - 1 : i;
        while (chiffre(i)) ++i;
        if (i < t.size() && t[i] == ',' && chiffre(i + 1))
            for (++i; chiffre(i);) ++i;
        if (i + 1 < t.size() && t[i] == 'e' && (t[i + 1] == '+' || t[i + 1] == '-') && chiffre(i + 2))
            for (i += 2; chiffre(i);) ++i;
        n.push_back(t.substr(debut, i - debut));
    }
    return n;
}

// Each value of an attribute `cle` ("id=\"") in t.
std::vector<std::string> valeurs(const std::string& t, const std::string& cle) {
    std::vector<std::string> v;
    // cle must include the opening quote, or end inside the value as href="# does, because what is
    // returned runs from the end of the key to the next quote. The search resumes one character
    // further, so values come in the order of the text, repeats included.
    for (std::size_t p = t.find(cle); p != std::string::npos; p = t.find(cle, p + 1)) {
        const std::size_t debut = p + cle.size();
        v.push_back(t.substr(debut, t.find('"', debut) - debut));
    }
    return v;
}

// Every figure of the text form, with its decimal comma, every warning and
// the verdict are in the file's section.
TEST(RapportHtml, ChiffresEtAlertesDuTexte) {
    // Four kinds of table: an ordinary one, one with nothing to compute, one with counts left out,
    // and a clumped one whose probabilities are small enough to tempt a writer into exponents or
    // zeros.
    const std::vector<std::vector<std::vector<int16_t>>> releves = {
        {{0, 2, 2}, {5, 0, 2}},
        {{0, 0}, {0, 0}},
        {{1, -4, 2}, {0, 1, -1}},
        {{0, 0, 9, 8, 0, 0, 1, 0}, {0, 7, 0, 0, 3, 0, 0, 1}, {0, 1, 0, 2, 0, 0, 6, 0}, {0, 3, 0, 0, 1, 0, 0, 0}},
    };
    EXPECT_EQ(nombres("p = 1,45205e-302 ; -0,5 et 12, 3"),
              (std::vector<std::string>{"1,45205e-302", "-0,5", "12", "3"}));
    for (const auto& lignes : releves) {
        remplit(lignes);
        const std::string texte = capture([](std::FILE* f) { ecrit_texte(f, "t.txt", r, s); });
        const std::string h = section_html("t.txt");
        // The page's text, without its tags, its minus signs as the text's.
        std::string visible;
        // Each tag is replaced by a space, without which the figures of neighbouring table cells
        // would join into one number. The walk jumps to the next closing bracket, so it relies on
        // each opening one having its match later in the section.
        for (std::size_t i = 0; i < h.size(); ++i)
            if (h[i] == '<') {
                i = h.find('>', i);
                visible += ' ';
            } else {
                visible += h[i];
            }
        // U+2212 takes three bytes in UTF-8, hence the 3.
        for (std::size_t m; (m = visible.find("\u2212")) != std::string::npos;) visible.replace(m, 3, "-");
        const std::vector<std::string> page = nombres(visible);
        // Numbers for people: no exponent, no probability of 0, and in the
        // page no hyphen for a minus sign.
        for (const std::string& n : nombres(texte + visible)) EXPECT_EQ(n.find('e'), std::string::npos) << n;
        for (const char* faux : {"p = 0\n", "p = 0 ", "p = 0)", "p = 0,0000"})
            EXPECT_EQ((texte + visible).find(faux), std::string::npos) << faux;
        // This second pass reads the section itself and not visible, where the minus signs have
        // just been turned into hyphens. Tags are skipped because the coordinates of the pictures
        // may well be negative with a plain hyphen.
        for (std::size_t i = 0; i + 1 < h.size(); ++i)
            if (h[i] == '<') {
                i = h.find('>', i);
            } else if (h[i] == '-' && h[i + 1] >= '0' && h[i + 1] <= '9') {
                ADD_FAILURE() << "a hyphen for a minus sign: " << h.substr(i > 40 ? i - 40 : 0, 80);
                break;
            }
        const std::set<std::string> dans_la_page(page.begin(), page.end());
        // The first line of the text, which names the file, is left out. The comparison is by
        // membership in a set: a figure must appear somewhere in the page, whatever its place or
        // the number of times.
        for (const std::string& n : nombres(texte.substr(texte.find('\n'))))
            EXPECT_TRUE(dans_la_page.count(n)) << n << " missing\n" << texte;
        std::istringstream lignes_texte(texte);
        for (std::string l; std::getline(lignes_texte, l);) {
            const std::size_t a = l.find("Attention : ");
            if (a != std::string::npos) {
                std::string phrase = l.substr(a);
                // The text writes a negative cell as (-4) and the page as (−4), so the sentence is
                // converted before the search. Each replacement removes the pattern looked for, so
                // the loop ends.
                for (std::size_t m; (m = phrase.find("(-")) != std::string::npos;) phrase.replace(m, 2, "(\u2212");
                EXPECT_NE(h.find(phrase), std::string::npos) << l;
            }
            if (l.find("Verdict") != std::string::npos) {
                EXPECT_NE(h.find(texte_verdict(s.conclusion)), std::string::npos) << l;
            }
        }
        // Either both forms say that a figure cannot be computed, or neither does.
        EXPECT_EQ(texte.find("non calculable") != std::string::npos, h.find("non calculable") != std::string::npos);
    }
}

// The short cases go through the three possible endings: no padding, one sign and two signs.
TEST(RapportHtml, Base64) {
    const std::pair<const char*, const char*> cas[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
    for (const auto& [clair, code] : cas)
        EXPECT_EQ(capture([&](std::FILE* f) { ecrit_base64(f, clair); }), code) << clair;
    // 10000 bytes make 3333 groups of three and one byte over, so 3334 groups of four characters:
    // 13336. The size is enough to show whether padding slips in between two blocks of a long
    // input.
    const std::string long_(10000, '\xff');
    EXPECT_EQ(capture([&](std::FILE* f) { ecrit_base64(f, long_); }).size(), 13336u);
}

TEST(RapportHtml, SvgEnLigne) {
    // In the first case the XML heading goes and the attributes given are put right after the tag
    // name. In the last, −0.001 rounds to 0 without its sign, 2.999 to 3 without decimals, and
    // −3.12501, just beyond the half, to −3.13.
    const std::pair<const char*, const char*> cas[] = {
        {"<?xml version=\"1.0\"?>\n<svg width=\"8pt\"><g id=\"surface7\"/></svg>",
         "<svg class=\"image\" width=\"8pt\"><g id=\"f2-0\"/></svg>"},
        // Renumbered by first appearance, a use before its declaration too.
        {"<svg a=\"1\"><use xlink:href=\"#glyph0-2\"/><symbol id=\"glyph0-1\"/><symbol id=\"glyph0-2\"/>"
         "<rect style=\"fill:url(#glyph0-1)\"/></svg>",
         "<svg class=\"image\" a=\"1\"><use xlink:href=\"#f2-0\"/><symbol id=\"f2-1\"/><symbol id=\"f2-0\"/>"
         "<rect style=\"fill:url(#f2-1)\"/></svg>"},
        // Coordinates to a hundredth of a pixel.
        {"<svg version=\"1.1\"><path d=\"M 84.3125 193.792969 L -0.001 1.5 L 2.999 -3.12501\"/></svg>",
         "<svg class=\"image\" version=\"1.1\"><path d=\"M 84.31 193.79 L 0 1.5 L 3 -3.13\"/></svg>"},
    };
    for (const auto& [svg, attendu] : cas) {
        const std::string g = capture([&](std::FILE* fg) {
            glyphes_page page{fg, {}};
            EXPECT_EQ(capture([&](std::FILE* f) { ecrit_svg_en_ligne(f, svg, "f2-", "class=\"image\"", page); }),
                      attendu);
        });
        // None of these pictures hands anything to the page: in the second, the symbols are empty
        // elements and stay where they were, under new ids.
        EXPECT_EQ(g, "");
    }

    // Glyphs leave the picture for the page, once each, named from their outline.
    const std::string deux_lettres =
        "<svg a=\"1\"><defs><g>\n<symbol overflow=\"visible\" id=\"glyph0-1\">\n<path d=\"M 1 1\"/>\n</symbol>\n"
        "<symbol overflow=\"visible\" id=\"glyph0-2\">\n<path d=\"M 2 2\"/>\n</symbol>\n</g></defs>"
        "<use xlink:href=\"#glyph0-2\"/><use xlink:href=\"#glyph0-1\"/></svg>";
    // Both pictures are drawn with the same page object, which remembers the glyphs already
    // written. The second must therefore add nothing to the glyph stream, yet refer to the same
    // names, so the two come out identical.
    std::string picture[2];
    const std::string g = capture([&](std::FILE* fg) {
        glyphes_page page{fg, {}};
        for (std::string& p : picture)
            p = capture([&](std::FILE* f) { ecrit_svg_en_ligne(f, deux_lettres, "f1-", "class=\"image\"", page); });
    });
    const std::vector<std::string> noms = valeurs(g, "<symbol id=\"");
    ASSERT_EQ(noms.size(), 2u) << "each glyph once\n" << g;
    for (const std::string& n : noms) {
        // One leading character, then sixteen hexadecimal digits; the search starts at index 1 to
        // leave that first character out.
        EXPECT_EQ(n.size(), 17u) << n;
        EXPECT_EQ(n.find_first_not_of("0123456789abcdef", 1), std::string::npos) << n;
    }
    const std::string& nom1 = noms[0];
    const std::string& nom2 = noms[1];
    EXPECT_EQ(g, "<symbol id=\"" + nom1 + "\" overflow=\"visible\"><path d=\"M 1 1\"/></symbol>\n<symbol id=\"" + nom2 +
                     "\" overflow=\"visible\"><path d=\"M 2 2\"/></symbol>\n");
    EXPECT_EQ(picture[0], picture[1]);
    // The symbols are gone and the group that held them stays, empty. The references keep the
    // order of the drawing, second glyph first, although the glyphs were written in the order of
    // their declaration.
    EXPECT_EQ(picture[0], "<svg class=\"image\" a=\"1\"><defs><g>\n</g></defs><use xlink:href=\"#" + nom2 +
                              "\"/><use xlink:href=\"#" + nom1 + "\"/></svg>");

    // The distribution picture: its ids are its own, and each reference
    // finds its declaration, there or among the page's glyphs.
    remplit({{0, 2, 2}, {5, 0, 2}});
    // The section and its glyphs are joined because a reference may point into either. glyphes is
    // passed to the operator by reference, so its text is read only after section_html has filled
    // it, whichever operand is evaluated first.
    const std::string h = section_html("g.txt", 3) + glyphes;
    EXPECT_EQ(h.find("<?xml"), std::string::npos);
    std::set<std::string> declares;
    for (const std::string& d : valeurs(h, " id=\"")) {
        EXPECT_TRUE(d == "f3" || d.rfind("f3-", 0) == 0 || d.rfind("g", 0) == 0) << d;
        // insert reports whether the value is new, so a second declaration of the same id, in the
        // section or among the glyphs, is caught. An id declared twice in one page would make its
        // references ambiguous.
        EXPECT_TRUE(declares.insert(d).second) << d << " declared twice";
    }
    const std::vector<std::string> references = valeurs(h, "href=\"#");
    for (const std::string& u : references) EXPECT_TRUE(declares.count(u)) << u;
    // Without this, the loop above would pass on a picture with no reference at all.
    EXPECT_FALSE(references.empty());
}

// cairo reads back the indexed PNG of a map: each pixel its palette entry.
cairo_status_t lit_chaine(void* source, unsigned char* octets, unsigned int n) {
    // The view serves as a cursor: each call copies n bytes from its front and moves it on. cairo
    // expects exactly n bytes, so a shorter remainder is an error and not a partial read. The
    // string behind the view must outlive the decoding.
    auto* reste = static_cast<std::string_view*>(source);
    if (reste->size() < n) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(octets, reste->data(), n);
    reste->remove_prefix(n);
    return CAIRO_STATUS_SUCCESS;
}

// Each palette size at its bit depth (1, 2, 4, 8), on a width that leaves
// a row's last byte part full: every pixel reads back as its entry.
TEST(RapportHtml, PngIndexe) {
    // The sizes sit on both sides of each change of depth: 2 colours fit in one bit, 3 need two, 5
    // and 16 need four, 17 and 256 need eight. At one bit a row of 7 pixels fills 7 of 8 bits, and
    // at four bits 28 of 32.
    for (const int couleurs : {1, 2, 3, 5, 16, 17, 256}) {
        unsigned char palette[256][3];
        // Entry k is the grey (k, k, k), so a pixel read back tells its index directly, in each of
        // its three channels.
        for (int k = 0; k < couleurs; ++k) palette[k][0] = palette[k][1] = palette[k][2] = static_cast<unsigned char>(k);
        constexpr int largeur = 7, hauteur = 3;
        unsigned char indices[largeur * hauteur];
        // The modulo keeps the indices inside the palette, and the k / 3 term breaks the regular
        // step. With 5 colours, pixel 7 gets (35 + 2) % 5 = 2.
        for (int k = 0; k < largeur * hauteur; ++k) indices[k] = static_cast<unsigned char>((k * 5 + k / 3) % couleurs);
        std::string png;
        ASSERT_TRUE(png_indexe(largeur, hauteur, indices, palette, couleurs, png));
        std::string_view lu = png;
        cairo_surface_t* image = cairo_image_surface_create_from_png_stream(lit_chaine, &lu);
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << couleurs;
        ASSERT_EQ(cairo_image_surface_get_width(image), largeur);
        ASSERT_EQ(cairo_image_surface_get_height(image), hauteur);
        const unsigned char* pixels = cairo_image_surface_get_data(image);
        // cairo may pad its rows, so lines are reached through the stride and not through width ×
        // 4. A pixel is a 32-bit word in the machine's own order; the mask drops its top byte,
        // which holds alpha or nothing, depending on the surface's format.
        const int pas = cairo_image_surface_get_stride(image);
        for (int y = 0; y < hauteur; ++y)
            for (int x = 0; x < largeur; ++x) {
                uint32_t p;
                std::memcpy(&p, pixels + y * pas + x * 4, sizeof p);
                const unsigned v = indices[y * largeur + x];
                EXPECT_EQ(p & 0xFFFFFF, v << 16 | v << 8 | v) << couleurs << " colours, " << x << "," << y;
            }
        cairo_surface_destroy(image);
    }
    std::string png;
    const unsigned char palette[1][3] = {};
    const unsigned char indice = 0;
    // A palette with no entry is refused, since no index could be valid.
    EXPECT_FALSE(png_indexe(1, 1, &indice, palette, 0, png));
}

// zlib inflates what the map's coder writes, back to the same bytes: no
// byte, one value alone, all 256, skewed, runs of every length from 1 to
// 600 (each length code and its extra bits), and Fibonacci frequencies
// whose Huffman code would be 23 bits deep (the coder holds it to 15).
TEST(RapportHtml, ComprimePlages) {
    std::vector<std::pair<const char*, std::vector<unsigned char>>> cas;
    cas.emplace_back("vide", std::vector<unsigned char>{});
    cas.emplace_back("une valeur", std::vector<unsigned char>(5000, 9));
    std::vector<unsigned char> v(70000);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<unsigned char>((k * 2654435761u) >> 13);
    cas.emplace_back("toutes", v);
    // A skewed mix: 0, 1 and 2 make up nearly all the bytes, while one position in 97 takes a
    // value up to 250, so that common and rare values need codes of very different lengths.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<unsigned char>(k % 97 == 0 ? k % 251 : k % 3);
    cas.emplace_back("asymetrique", v);
    v.clear();
    // Neighbouring runs have different values, as l % 5 changes at each step; otherwise two runs
    // would merge and the lengths would not be those intended.
    for (int l = 1; l <= 600; ++l) v.insert(v.end(), static_cast<std::size_t>(l), static_cast<unsigned char>(l % 5));
    cas.emplace_back("plages", v);
    v.clear();
    // The update makes b the sum and a the former b, so a goes 1, 1, 2, 3, 5 and so on for 24
    // values. Each byte value appears once as a run of that length, which makes 121,392 bytes in
    // all.
    for (long a = 1, b = 1, rang = 0; rang < 24; ++rang, b += a, a = b - a)
        v.insert(v.end(), static_cast<std::size_t>(a), static_cast<unsigned char>(rang));
    cas.emplace_back("fibonacci", v);
    for (const auto& [nom, octets] : cas) {
        std::string z;
        comprime_plages(octets.data(), octets.size(), z);
        // One byte more than expected gives the empty case a real buffer, and lets a result that
        // is one byte too long show up as a wrong n instead of filling the buffer exactly.
        std::vector<unsigned char> lu(octets.size() + 1);
        uLongf n = lu.size();
        // n goes in as the room available and comes out as the length inflated. Z_OK also means
        // that the checksum at the end of the zlib stream agreed with the bytes.
        ASSERT_EQ(uncompress(lu.data(), &n, reinterpret_cast<const Bytef*>(z.data()), z.size()), Z_OK) << nom;
        EXPECT_EQ(n, octets.size()) << nom;
        EXPECT_TRUE(std::equal(octets.begin(), octets.end(), lu.begin())) << nom;
        // Scattered bytes hardly compress, so the result may exceed the input a little, by the
        // code tables and the framing. The empty input is left out, as this comparison is meant
        // for long ones.
        if (octets.size() > 1000) {
            EXPECT_LT(z.size(), octets.size() + 300) << nom;
        }
    }
}

// A small survey's map is the report's drawing, inline; past 2500 cells,
// one pixel a cell as PNG data, drawn as large on the page.
TEST(RapportHtml, CarteSvgOuPng) {
    // 50 × 50 is exactly 2500 cells and must still be a drawing; 60 × 50 is the first size here
    // beyond the limit.
    const std::pair<int, int> tailles[] = {{10, 10}, {50, 50}, {60, 50}, {100, 200}};
    for (const auto& [colonnes, lignes] : tailles) {
        std::vector<std::vector<int16_t>> t(static_cast<std::size_t>(lignes), std::vector<int16_t>(static_cast<std::size_t>(colonnes)));
        for (int l = 0; l < lignes; ++l)
            for (int c = 0; c < colonnes; ++c) t[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)] = static_cast<int16_t>((l * 7 + c * 3) % 5);
        t[1][2] = -1;
        remplit(t);
        const std::string h = section_html("carte.txt", 2);
        // The search is confined to the map's own figure, because the section also holds the
        // distribution's picture, itself an inline SVG.
        const std::size_t carte = h.find("<figure class=\"carte\">");
        ASSERT_NE(carte, std::string::npos);
        const std::string figure = h.substr(carte, h.find("</figure>", carte) - carte);
        const bool png = colonnes * lignes > 2500;
        EXPECT_EQ(figure.find("<img class=\"carte\"") != std::string::npos, png) << colonnes << "x" << lignes;
        EXPECT_EQ(figure.find("<svg class=\"image carte\"") != std::string::npos, !png) << colonnes << "x" << lignes;
        if (png) {
            char taille[64];
            // Whole pixels per cell, the longer side staying within 600: 60 × 50 gives a scale of
            // 10 and 600 × 500, and 100 × 200 gives a scale of 3 and 300 × 600.
            const int echelle = 600 / std::max(colonnes, lignes);
            std::snprintf(taille, sizeof taille, "width=\"%d\" height=\"%d\"", colonnes * echelle, lignes * echelle);
            EXPECT_NE(figure.find(taille), std::string::npos) << figure.substr(0, 300);
            EXPECT_NE(figure.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
        }
    }
}

// The date in the reader's time zone, the offset in the machine form; the
// first of the month as French writes it.
TEST(RapportHtml, DateDansLeFuseauDuLecteur) {
    const char* avant = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer hold it once setenv has
    // run. From then on avant serves only to tell an unset variable from an empty one when it is
    // put back.
    const std::string garde = avant ? avant : "";
    const struct {
        const char* tz;
        std::time_t date;
        const char* attendu;
    } cas[] = {
        {"UTC", 1766700000, "<time datetime=\"2025-12-25T22:00:00+00:00\">25 décembre 2025 à 22 h 00 UTC</time>"},
        {"Europe/Paris", 1766700000,
         "<time datetime=\"2025-12-25T23:00:00+01:00\">25 décembre 2025 à 23 h 00 CET</time>"},
        {"Europe/Paris", 1767222000, "<time datetime=\"2026-01-01T00:00:00+01:00\">1er janvier 2026 à 00 h 00 CET</time>"},
        {"America/Sao_Paulo", 1766700000,
         "<time datetime=\"2025-12-25T19:00:00-03:00\">25 décembre 2025 à 19 h 00 -03</time>"},
    };
    // The zone changes both the hour and, near midnight, the day: 1767222000 is 23:00 UTC on 31
    // December, so one hour east it is already 1 January. São Paulo's zone has no letters for a
    // name, so the C library gives -03 in their place.
    for (const auto& c : cas) {
        setenv("TZ", c.tz, 1);
        // tzset makes the C library read TZ again after setenv, both here and once the old value
        // is back.
        tzset();
        // Three empty streams stand for the glyphs, the summary and the sections, as only the
        // heading matters here.
        std::FILE* vide[3] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
        const entete_html e{c.date, "vorande-rapport 9.9", 1, nullptr, nullptr, nullptr};
        const std::string p = capture([&](std::FILE* f) { ecrit_page_html(f, e, vide[0], vide[1], vide[2]); });
        for (std::FILE* v : vide) std::fclose(v);
        EXPECT_NE(p.find(c.attendu), std::string::npos) << c.tz << "\n" << p.substr(p.find("<header>"), 300);
    }
    if (avant != nullptr)
        setenv("TZ", garde.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(RapportHtml, PageEntiere) {
    setenv("TZ", "UTC", 1);
    tzset();
    // The summary appears only from two files on, so both sides of that limit are tried.
    for (int fichiers : {1, 2}) {
        std::FILE* resume = std::tmpfile();
        std::FILE* sections = std::tmpfile();
        glyphes_page g{std::tmpfile(), {}};
        remplit({{0, 2, 2}, {5, 0, 2}});
        // Sections, summary lines and glyphs go to three streams during one pass over the files,
        // and ecrit_page_html joins them afterwards. This lets the summary come before sections
        // that were written at the same time as it.
        for (int i = 1; i <= fichiers; ++i) {
            char nom[16];
            std::snprintf(nom, sizeof nom, "r%d.txt", i);
            ecrit_fichier_html(sections, g, i, nom, r, s);
            ecrit_ligne_resume_html(resume, i, nom, r, s);
        }
        const entete_html e{1766700000, "vorande-rapport 9.9", fichiers, nullptr, nullptr, nullptr};
        // The page is put together from the three streams, so they are closed only after this
        // call.
        const std::string p =
            capture([&](std::FILE* f) { EXPECT_TRUE(ecrit_page_html(f, e, g.f, resume, sections)); });
        std::fclose(g.f);
        std::fclose(resume);
        std::fclose(sections);
        EXPECT_EQ(p.rfind("<!DOCTYPE html>\n<html lang=\"fr\">", 0), 0u);
        EXPECT_NE(p.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                         "'unsafe-inline'; img-src data:;"),
                  std::string::npos);
        EXPECT_NE(p.find("<time datetime=\"2025-12-25T22:00:00+00:00\">25 décembre 2025 à 22 h 00 UTC</time> par "
                         "vorande-rapport 9.9"),
                  std::string::npos)
            << p.substr(0, 4000);
        EXPECT_EQ(p.find("<script"), std::string::npos);
        EXPECT_EQ(p.find("<h2>Résumé</h2>") != std::string::npos, fichiers > 1);
        if (fichiers > 1) {
            // A link that is missing gives npos, the largest value, which makes one of these
            // comparisons fail; no separate check for the presence of the links is needed.
            const std::size_t un = p.find("1. <a href=\"#f1\">r1.txt"), deux = p.find("2. <a href=\"#f2\">r2.txt");
            EXPECT_LT(un, deux);
            EXPECT_LT(deux, p.find("<section class=\"fichier\" id=\"f1\">"));
        }
        // The closing tags with their line ends are 16 bytes, so nothing may follow them.
        EXPECT_EQ(p.substr(p.size() - 16), "</body>\n</html>\n");
    }
}

TEST(RapportHtml, DateDuRapport) {
    const char* avant = std::getenv("SOURCE_DATE_EPOCH");
    const std::string garde = avant != nullptr ? avant : "";
    setenv("SOURCE_DATE_EPOCH", "1766700000", 1);
    EXPECT_EQ(date_du_rapport(), 1766700000);
    // Not a number of seconds: the clock, as without it.
    for (const char* faux : {"demain", "12x", "-5", ""}) {
        // "12x" must be refused as a whole: read up to the first letter, it would give 12, far
        // below the bound. The bound itself assumes that the machine's clock is past 1766700000.
        setenv("SOURCE_DATE_EPOCH", faux, 1);
        EXPECT_GE(date_du_rapport(), 1766700000) << faux;
    }
    if (avant != nullptr)
        setenv("SOURCE_DATE_EPOCH", garde.c_str(), 1);
    else
        unsetenv("SOURCE_DATE_EPOCH");
}

// The spatial figures in each form: a two-wide striped table (rook I =
// 2/3) and a constant one, where they cannot be computed.
TEST(RapportSortie, FiguresSpatiales) {
    // The spatial figures are computed from r, so they come after remplit. The leading 0 asks for
    // no permutation, which is why the fields for p by permutation are null or empty below.
    auto avec_spatial = [](const std::vector<std::vector<int16_t>>& t) {
        remplit(t);
        calcule_spatial(r, {0, 1, false}, s.spatial);
    };
    // The 4 × 4 table has 12 horizontal and 12 vertical neighbour pairs. Each count is 1.5 from
    // the mean, so a pair gives +2.25 if alike and −2.25 if not: 20 alike and 4 unlike add up to
    // 36. The squares add up to 16 × 2.25 = 36 too, so I = (16/24) × (36/36) = 2/3.
    const std::vector<std::vector<int16_t>> bandes(4, std::vector<int16_t>{0, 0, 3, 3});
    const std::vector<std::vector<int16_t>> constante(4, std::vector<int16_t>{2, 2, 2, 2});
    avec_spatial(bandes);
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "b.txt", r, s); });
    for (const char* attendu : {"Voisins : cellules à un côté commun (tour) ; 16 cellules, 24 liens",
                                "I de Moran          0,667", "Corrélogramme", "Variance des blocs (Greig-Smith)"})
        EXPECT_NE(t.find(attendu), std::string::npos) << attendu << "\n" << t;
    const auto j = nlohmann::json::parse(capture([](std::FILE* f) { ecrit_objet_json(f, "b.txt", r, s, true); }));
    const auto& sp = j["spatial"];
    EXPECT_EQ(sp["autocorrelation"][0]["voisinage"], "tour");
    EXPECT_EQ(sp["autocorrelation"][1]["voisinage"], "reine");
    EXPECT_NEAR(sp["autocorrelation"][0]["moran"]["valeur"].get<double>(), 2.0 / 3, 1e-12);
    EXPECT_NEAR(sp["autocorrelation"][0]["moran"]["p"].get<double>(), 0.0001419974, 1e-9);
    EXPECT_TRUE(sp["autocorrelation"][0]["moran"]["p_permutations"].is_null());
    EXPECT_EQ(sp["correlogramme"]["ordres"].size(), 4u);
    EXPECT_EQ(sp["variance_blocs"]["lignes"][0]["taille"], 1);
    EXPECT_TRUE(j.contains("k_vraisemblance") && j.contains("k_vraisemblance_haut_infini"));

    avec_spatial(constante);
    const std::string tc = capture([](std::FILE* f) { ecrit_texte(f, "c.txt", r, s); });
    EXPECT_NE(tc.find("I de Moran   non calculable non calculable"), std::string::npos) << tc;
    // With its reason, for each neighbourhood.
    EXPECT_NE(tc.find("Attention : les cellules avec un voisin (tour) ont toutes le même compte (Σz² = 0)"),
              std::string::npos)
        << tc;
    EXPECT_NE(tc.find("Attention : les cellules avec un voisin (reine) ont toutes"), std::string::npos) << tc;
    EXPECT_EQ(tc.find("nan"), std::string::npos) << tc;
    const auto jc = nlohmann::json::parse(capture([](std::FILE* f) { ecrit_objet_json(f, "c.txt", r, s, true); }));
    EXPECT_TRUE(jc["spatial"]["autocorrelation"][0]["moran"]["valeur"].is_null());
    // CSV: the new columns after every one of today's.
    const std::string csv = capture([](std::FILE* f) { ecrit_entete_csv(f); });
    EXPECT_NE(csv.find(",alertes,moran,p_moran,p_moran_permutations,geary,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",cellules_isolees,k_vraisemblance,k_vraisemblance_bas,k_vraisemblance_haut,"),
              std::string::npos)
        << csv;
    avec_spatial(bandes);
    const std::string ligne = capture([](std::FILE* f) { ecrit_ligne_csv(f, "b.txt", r, s); });
    // The last two characters are the CR LF, which would otherwise stick to the last field.
    const auto c = champs(ligne.substr(0, ligne.size() - 2));
    ASSERT_EQ(c.size(), champs(csv.substr(0, csv.size() - 2)).size());
    // These indices are positions in the row, counted from 0: 35 is the first column after
    // alertes, and 37 the p by permutation, two further on as in the heading checked above. A
    // column added before them shifts both.
    EXPECT_NEAR(std::stod(c[35]), 2.0 / 3, 1e-9);  // moran, first of the new columns
    EXPECT_EQ(c[37], "");                           // no permutation asked
}

// The temporary streams go where TMPDIR says, leave no name there, and
// fall back to tmpfile()'s folder when TMPDIR cannot take them.
TEST(RapportSortie, FluxTemporaires) {
    // The process number keeps test programs running at the same time out of each other's folders.
    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-temporaire-" + std::to_string(getpid()));
    fs::remove_all(rep);
    fs::create_directories(rep);
    const char* avant = std::getenv("TMPDIR");
    const std::string garde = avant != nullptr ? avant : "";
    // The stream has no name to ask for, but on Linux the link in /proc gives the path the
    // descriptor was opened with. Even when the kernel marks the file as deleted, the mark is on
    // the last part, so the parent folder is still right.
    auto dossier_de = [](std::FILE* f) {
        return fs::read_symlink("/proc/self/fd/" + std::to_string(fileno(f))).parent_path();
    };
    for (const fs::path& tmpdir : {rep, rep / "absent"}) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        std::FILE* f = flux_temporaire();
        ASSERT_NE(f, nullptr) << tmpdir;
        // One comparison for both turns: the stream must be in rep when TMPDIR names it, and must
        // be elsewhere when TMPDIR names a folder that does not exist.
        EXPECT_EQ(dossier_de(f) == rep, tmpdir == rep) << dossier_de(f);
        EXPECT_TRUE(fs::is_empty(rep));
        ASSERT_GE(std::fputs("relevé", f), 0);
        char lu[16] = {};
        // Going from writing to reading on the same stream requires a repositioning in between; it
        // also brings the position back to the start of the text.
        std::rewind(f);
        EXPECT_STREQ(std::fgets(lu, sizeof lu, f), "relevé");
        std::fclose(f);
    }
    if (avant != nullptr)
        setenv("TMPDIR", garde.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(rep);
}

// --format's help is made from the forms' table: every form, the default
// marked, each gloss, broken between words within the width.
TEST(RapportSortie, AideDesFormes) {
    // The wide case is an ordinary help text, while 20 columns force breaks inside the glosses
    // too. The lines are joined again with single spaces, so the later searches do not depend on
    // where the breaks fell.
    for (const int largeur : {64, 20}) {
        const std::string aide = aide_des_formes(largeur);
        std::string suite;
        std::istringstream lignes(aide);
        for (std::string ligne; std::getline(lignes, ligne);) {
            int caracteres = 0;
            // Counts characters and not bytes: in UTF-8 the bytes after the first of a character
            // have the form 10xxxxxx and are passed over, so "é" counts as one.
            for (const char c : ligne) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_LE(caracteres, largeur) << ligne;
            EXPECT_FALSE(ligne.empty() || ligne.front() == ' ' || ligne.back() == ' ') << aide;
            suite += (suite.empty() ? "" : " ") + ligne;
        }
        EXPECT_TRUE(suite.starts_with("Forme du rapport : " + std::string(formes[0].nom) + " (par défaut), "))
            << suite;
        for (const forme_rapport& f : formes) {
            EXPECT_NE(suite.find(std::string(f.nom) + (f.glose != nullptr ? std::string(" (") + f.glose + ")" : "")),
                      std::string::npos)
                << f.nom << " in " << suite;
        }
    }
    // Each line as full as the next word allows.
    EXPECT_EQ(aide_des_formes(64).substr(0, aide_des_formes(64).find('\n')),
              "Forme du rapport : texte (par défaut), csv, csv-fr (tableur en");
}

// The format is read from the extension whatever its case, and only from the last part of the
// path: a bare "svg" has no extension, and the point in "rep.svg/image" belongs to a folder.
TEST(RapportGraphique, FormatEtNoms) {
    EXPECT_EQ(format_de("a.svg"), format_image::svg);
    EXPECT_EQ(format_de("A.PNG"), format_image::png);
    EXPECT_EQ(format_de("a.jpg"), format_image::inconnu);
    EXPECT_EQ(format_de("svg"), format_image::inconnu);
    EXPECT_EQ(format_de("rep.svg/image"), format_image::inconnu);
    char nom[64];
    ASSERT_TRUE(nom_image("distribution.svg", 1, 1, nom, sizeof nom));
    EXPECT_STREQ(nom, "distribution.svg");
    // The rank goes before the extension when there is more than one picture; a single one keeps
    // its name. The point looked for is again that of the file, so "v1.2/d.png" becomes
    // "v1.2/d-3.png".
    ASSERT_TRUE(nom_image("sortie/distribution.svg", 12, 40, nom, sizeof nom));
    EXPECT_STREQ(nom, "sortie/distribution-12.svg");
    ASSERT_TRUE(nom_image("v1.2/d.png", 3, 4, nom, sizeof nom));
    EXPECT_STREQ(nom, "v1.2/d-3.png");
    // "distribution-2.svg" needs 18 characters and a zero, so 10 bytes must be refused and not
    // filled with a shortened name.
    EXPECT_FALSE(nom_image("distribution.svg", 2, 2, nom, 10));
}

TEST(RapportGraphique, ImagesEcrites) {
    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-image-" + std::to_string(getpid()));
    fs::create_directories(rep);
    remplit({{0, 2, 2}, {5, 0, 2}});
    const char* raison = nullptr;
    const std::string png = (rep / "d.png").string(), svg = (rep / "d.svg").string();
    ASSERT_TRUE(dessine_graphique(png.c_str(), format_image::png, "g.txt", r, s, &raison));
    // The title holds a byte that is not UTF-8, which cairo will not draw as text; the picture
    // must be made all the same.
    ASSERT_TRUE(dessine_graphique(svg.c_str(), format_image::svg, "titre \xff", r, s, &raison));
    std::ifstream p(png, std::ios::binary);
    char signature[8];
    p.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
    std::stringstream texte;
    texte << std::ifstream(svg).rdbuf();
    EXPECT_NE(texte.str().find("<svg"), std::string::npos);
    EXPECT_GT(fs::file_size(svg), 1000u);
    // Every count zero: no Poisson curve, still a picture.
    remplit({{0, 0}});
    EXPECT_TRUE(dessine_graphique(png.c_str(), format_image::png, "z.txt", r, s, &raison));
    // Places it cannot be written to, each with the system's reason. A
    // pipe (here with a reader, so that a write would not wait for ever)
    // or a device is no picture, nor is a link to one.
    fs::create_directory(rep / "dossier.svg");
    const std::string tube = (rep / "tube.svg").string();
    ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
    // Without O_NONBLOCK, opening a pipe for reading would wait here until someone opened it for
    // writing.
    const int lecteur = open(tube.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lecteur, 0);
    fs::create_symlink(tube, rep / "lien-tube.png");
    struct {
        std::string nom;
        const char* raison;
    } const refus[] = {
        {(rep / "absent" / "d.svg").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "absent" / "d.png").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "d.png" / "d.svg").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "dossier.svg").string(), "Écriture de l'image impossible : ce nom désigne un dossier"},
        {tube, "Écriture de l'image impossible : pas un fichier ordinaire"},
        {(rep / "lien-tube.png").string(), "Écriture de l'image impossible : pas un fichier ordinaire"},
        {"/dev/null", "Écriture de l'image impossible : pas un fichier ordinaire"},
    };
    for (const auto& c : refus) {
        // /dev/null has no extension, so a known format is put in its place: the refusal must come
        // from what the path names and not from its format.
        const bool format_inconnu = format_de(c.nom.c_str()) == format_image::inconnu;
        EXPECT_FALSE(dessine_graphique(c.nom.c_str(), format_inconnu ? format_image::svg : format_de(c.nom.c_str()),
                                       "g.txt", r, s, &raison))
            << c.nom;
        EXPECT_STREQ(raison, c.raison) << c.nom;
    }
    char o;
    // With nothing written, read gives 0 or −1 and never a byte.
    EXPECT_LE(read(lecteur, &o, 1), 0) << "the picture went into the pipe";
    close(lecteur);
    if (geteuid() != 0) {  // root writes whatever the permissions say
        fs::create_directory(rep / "protege");
        fs::permissions(rep / "protege", fs::perms::owner_read | fs::perms::owner_exec);
        const std::string protege = (rep / "protege" / "d.svg").string();
        EXPECT_FALSE(dessine_graphique(protege.c_str(), format_image::svg, "g.txt", r, s, &raison));
        EXPECT_STREQ(raison, "Écriture de l'image impossible : accès refusé");
        // Write permission is given back so that the folder and its contents can be removed at the
        // end.
        fs::permissions(rep / "protege", fs::perms::owner_all);
    }
    fs::remove_all(rep);
}

// A write that fails half-way (here a file size limit, as a full disk
// would) leaves the earlier picture whole and nothing beside it; one
// that succeeds replaces it, through a link to it too.
TEST(RapportGraphique, EcritureRateeGardeLImagePrecedente) {
    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-image-panne-" + std::to_string(getpid()));
    // A leftover from an interrupted run would upset the count of directory entries further down,
    // which expects exactly one.
    fs::remove_all(rep);
    fs::create_directories(rep);
    remplit({{0, 2, 2}, {5, 0, 2}});
    const char* raison = nullptr;
    for (const char* nom : {"d.png", "d.svg"}) {
        const std::string image = (rep / nom).string();
        const format_image format = format_de(nom);
        ASSERT_TRUE(dessine_graphique(image.c_str(), format, "avant.txt", r, s, &raison));
        std::stringstream avant;
        avant << std::ifstream(image, std::ios::binary).rdbuf();
        // Makes sure that the limit of 512 bytes set below really cuts the picture short; a
        // smaller picture would be written whole and prove nothing.
        ASSERT_GT(avant.str().size(), 600u);
        // fork copies the stdio buffers, so text still waiting in them could be printed twice.
        std::fflush(nullptr);
        // The limit and the ignored signal are set in a child process, because they apply to a
        // whole process and a lowered hard limit cannot be raised again without privilege.
        const pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            // By default this signal would kill the process at the limit. Once it is ignored, the
            // write fails with an error instead, and it is the handling of that error which is
            // under test.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{512, 512};
            setrlimit(RLIMIT_FSIZE, &limite);
            const bool ok = dessine_graphique(image.c_str(), format, "apres.txt", r, s, &raison);
            // The status tells the parent what happened: 0 for a failure with the right reason, 1
            // for a picture that was written after all, 2 for another reason. _exit leaves without
            // running the exit handlers inherited from the test program.
            _exit(ok ? 1 : std::strcmp(raison, "Écriture de l'image impossible : fichier trop grand") == 0 ? 0 : 2);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(p, &statut, 0), p);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << nom << ": status " << statut;
        std::stringstream apres;
        apres << std::ifstream(image, std::ios::binary).rdbuf();
        EXPECT_EQ(apres.str(), avant.str()) << nom;
        // Only the earlier picture may be there, so a temporary file left behind by the failure
        // would be seen.
        EXPECT_EQ(std::distance(fs::directory_iterator(rep), fs::directory_iterator()), 1) << nom;
        // Through a link: the file it names is replaced, the link stays.
        const fs::path lien = rep / (std::string("lien-") + nom);
        // The target is a bare name, so it is resolved from the folder of the link and points at
        // the picture beside it.
        fs::create_symlink(nom, lien);
        // Another table, so that the new picture cannot have the same bytes as the old one. The
        // first table is put back at the end of the turn for the next format.
        remplit({{0, 0}});
        ASSERT_TRUE(dessine_graphique(lien.c_str(), format, "lien.txt", r, s, &raison));
        EXPECT_TRUE(fs::is_symlink(lien));
        std::stringstream nouveau;
        nouveau << std::ifstream(image, std::ios::binary).rdbuf();
        EXPECT_NE(nouveau.str(), avant.str()) << nom;
        fs::remove(lien);
        fs::remove(image);
        remplit({{0, 2, 2}, {5, 0, 2}});
    }
    fs::remove_all(rep);
}

// The map: each cell in its count's colour, light for few objects, dark
// for the file's most, grey for a negative count.
TEST(RapportCarte, CouleursALaPlaceDesComptes) {
    double clair[3], fonce[3], milieu[3];
    couleur_echelle(0, clair);
    couleur_echelle(1, fonce);
    couleur_echelle(0.5, milieu);
    // The scale is checked through its perceived lightness, with the usual weights for red, green
    // and blue, so the colours may change as long as they darken from 0 to 1.
    auto clarte = [](const double* c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; };
    EXPECT_GT(clarte(clair), clarte(milieu));
    EXPECT_GT(clarte(milieu), clarte(fonce));

    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-carte-" + std::to_string(getpid()));
    fs::create_directories(rep);
    const std::string png = (rep / "c.png").string();
    const char* raison = nullptr;
    // Three cells in a row, 600 × 490 pixels for them: squares of 200 from (40, 215).
    remplit({{0, 8, -1}});
    ASSERT_TRUE(dessine_carte(png.c_str(), format_image::png, "g.txt", r, &raison));
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const unsigned char* octets = cairo_image_surface_get_data(image);
    const int pas = cairo_image_surface_get_stride(image);
    auto pixel = [&](int x, int y, int k) {  // BGRx in memory, k = 0 red
        return octets[y * pas + x * 4 + (2 - k)] / 255.0;
    };
    // The squares start at x = 40, 240 and 440, and the points are 20 pixels inside each. The
    // count 0 has the light end of the scale, and 8, the file's largest, the dark end. The third
    // point is 85 below the top of its square, far from both diagonals. The tolerance is one step
    // of an 8-bit channel.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pixel(60, 235, k), clair[k], 1.0 / 255 + 1e-9) << k;
        EXPECT_NEAR(pixel(260, 235, k), fonce[k], 1.0 / 255 + 1e-9) << k;
        EXPECT_NEAR(pixel(460, 300, k), 0.75, 1.0 / 255 + 1e-9) << k;  // grey, off its cross
    }
    // The pixels belong to the surface, so it is released only after the last one has been read.
    cairo_surface_destroy(image);
    // Circles, and a survey with no object: still a map.
    remplit({{0, 1, 3, 0, 2}, {1, 0, -1, 4, 1}});
    r.ed = edition::cercles;
    r.diametre = 50;
    EXPECT_TRUE(dessine_carte((rep / "c.svg").string().c_str(), format_image::svg, "c.txt", r, &raison));
    // With each count at 0 the largest is 0 too, so a colour cannot come from dividing by it; the
    // map must still be drawn.
    remplit({{0, 0}, {0, 0}});
    EXPECT_TRUE(dessine_carte(png.c_str(), format_image::png, "z.txt", r, &raison));
    EXPECT_FALSE(dessine_carte((rep / "absent" / "c.png").string().c_str(), format_image::png, "z.txt", r, &raison));
    EXPECT_STREQ(raison, "Écriture de l'image impossible : dossier introuvable");
    const std::string tube = (rep / "tube.png").string();
    ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
    // The reader is there so that opening the pipe for writing would not wait; the refusal must
    // come from the kind of file.
    const int lecteur = open(tube.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_FALSE(dessine_carte(tube.c_str(), format_image::png, "z.txt", r, &raison));
    EXPECT_STREQ(raison, "Écriture de l'image impossible : pas un fichier ordinaire");
    close(lecteur);
    fs::remove_all(rep);
}

}  // namespace
