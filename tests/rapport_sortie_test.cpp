// The report's three forms and its picture, from records built here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "rapport/graphique.h"
#include "rapport/releve.h"
#include "rapport/sortie.h"
#include "rapport/statistiques.h"

namespace fs = std::filesystem;

namespace {

// Shared by the tests below and refilled by remplit. The statistics are computed at that moment,
// so a later change to the record's edition or diameter leaves s as it was.
releve r;
statistiques s;

// A grid-edition record from its lines of counts.
void remplit(const std::vector<std::vector<int16_t>>& lignes) {
    // The tally and the number of negatives are built up by increments, so they have to start from
    // an empty record.
    r = releve{};
    r.ed = edition::grille;
    r.lignes = static_cast<int>(lignes.size());
    // Takes the width from the first line, so there must be at least one line and the others
    // should be as long.
    r.colonnes = static_cast<int>(lignes[0].size());
    for (std::size_t l = 0; l < lignes.size(); ++l)
        for (std::size_t c = 0; c < lignes[l].size(); ++c) {
            const int16_t v = lignes[l][c];
            r.comptes[l][c] = v;
            if (v < 0) {
                // The list of named cells is bounded but the counter is not, so negatifs may
                // exceed the number of entries filled in.
                if (r.negatifs < negatifs_nommes_max)
                    r.premiers_negatifs[static_cast<std::size_t>(r.negatifs)] = {
                        static_cast<int16_t>(l + 1), static_cast<int16_t>(c + 1), v};
                ++r.negatifs;
                // A negative count stays in comptes but must not reach the tally, where it would
                // index before the start of the array.
                continue;
            }
            r.plus_grand = std::max<int>(r.plus_grand, v);
            ++r.effectifs[static_cast<std::size_t>(v)];
        }
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
}

// Runs a writer on an in-memory stream and returns what it wrote, so functions that take a FILE*
// can be checked without a file on disk.
template <typename F>
std::string capture(F ecrit) {
    char* texte = nullptr;
    std::size_t taille = 0;
    std::FILE* f = open_memstream(&texte, &taille);
    ecrit(f);
    // open_memstream brings the pointer and the size up to date on a flush or a close, so both are
    // read only after this. The buffer then belongs to the caller, hence the free below.
    std::fclose(f);
    std::string t(texte, taille);
    std::free(texte);
    return t;
}

// RFC 4180 fields of one line (quotes doubled inside quoted fields).
std::vector<std::string> champs(const std::string& ligne, char separateur = ',') {
    // Starts with one open field, so an empty line gives one empty field and n separators outside
    // quotes give n + 1 fields. The caller strips the CR first, or it would end up in the last
    // field.
    std::vector<std::string> c(1);
    bool guillemets = false;
    for (std::size_t i = 0; i < ligne.size(); ++i) {
        const char o = ligne[i];
        if (guillemets) {
            // Inside quotes, a doubled quote stands for one and the second is skipped; a single
            // one closes the quoted part. So \"a \"\"b\"\"\" is read as a \"b\".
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

TEST(RapportSortie, TexteEnFrancais) {
    // The expected figures by hand: the squares sum to 37, so s² = (37 − 121/6) / 5 = 3.36667 with
    // m = 11/6. The index is s²/m = 1.83636, and five times that is 9.18182 with n − 1 = 5 degrees
    // of freedom.
    remplit({{0, 2, 2}, {5, 0, 2}});
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "g.txt", r, s); });
    for (const char* attendu :
         {"Fichier : g.txt", "Édition : grille (vorande02)", "Dimensions : 3 colonnes × 2 lignes",
          "Cercles n : 6    Total N : 11", "Moyenne m : 1,83333", "Variance s² (n − 1) : 3,36667",
          "1,83636", "9,18182 à 5 ddl", "Verdict (5 %, indice de dispersion) : aléatoire",
          "Attention : moins de trois classes"})
        EXPECT_NE(t.find(attendu), std::string::npos) << attendu << "\n" << t;
    // The distribution: one row per count, 0 to 5.
    EXPECT_NE(t.find("      0          2 "), std::string::npos) << t;
    // The row of the largest count is labelled 5+, not 5.
    EXPECT_NE(t.find("      5+         1 "), std::string::npos) << t;
}

TEST(RapportSortie, TexteCerclesEtNegatifs) {
    remplit({{1, -4, 2}, {0, 1, -1}});
    // remplit makes a grid record, so the edition and diameter are set after it; set before, they
    // would be wiped.
    r.ed = edition::cercles;
    r.diametre = 50;
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "c.txt", r, s); });
    EXPECT_NE(t.find("Édition : cercles (vorande10), diamètre 50 cm"), std::string::npos) << t;
    EXPECT_NE(t.find("Attention : 2 comptes négatifs (erreur de saisie), laissés hors de toute statistique : "
                     "ligne 1 colonne 2 (-4), ligne 2 colonne 3 (-1)."),
              std::string::npos)
        << t;
    // Two of the six cells are negative, which leaves n = 4 and 1 + 2 + 0 + 1 = 4.
    EXPECT_NE(t.find("Cercles n : 4    Total N : 4"), std::string::npos) << t;
}

TEST(RapportSortie, TexteStatistiquesNonDefinies) {
    remplit({{0, 0}, {0, 0}});
    const std::string t = capture([](std::FILE* f) { ecrit_texte(f, "z.txt", r, s); });
    EXPECT_NE(t.find("Indice de dispersion s²/m"), std::string::npos);
    EXPECT_NE(t.find("Indice de dispersion s²/m                            non calculable"), std::string::npos) << t;
    EXPECT_NE(t.find("Attention : moyenne nulle"), std::string::npos) << t;
    EXPECT_NE(t.find("Verdict (5 %, indice de dispersion) : indéterminée"), std::string::npos) << t;
    // These two searches cover the whole text, so a French word containing one of these strings,
    // such as inférieur, would also fail them if it were added to this report.
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    EXPECT_EQ(t.find("inf"), std::string::npos) << t;
}

TEST(RapportSortie, CsvUneLigneParFichier) {
    const std::string t = capture([](std::FILE* f) {
        ecrit_entete_csv(f);
        // The rows are written from the shared record, so each refill has to come just before its
        // own row, inside the capture.
        remplit({{0, 2, 2}, {5, 0, 2}});
        ecrit_ligne_csv(f, "dossier, \"ancien\"/g.txt", r, s);
        remplit({{0, 0}, {0, -3}});
        ecrit_ligne_csv(f, "z.txt", r, s);
    });
    // getline cuts at LF and leaves the CR at the end of each line, where it is checked and
    // removed below. The fourth read has to fail: nothing may follow the second row.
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
    // Equal sizes are required before the lookups, since valeur uses a position found in the
    // header as an index into the row.
    ASSERT_EQ(cg.size(), noms.size());
    ASSERT_EQ(cz.size(), noms.size());
    // Finds a field by its column name, so these checks do not depend on the column order. An
    // unknown name is recorded as a failure, so the empty string returned for it cannot pass for
    // an empty field.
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
    EXPECT_NEAR(std::stod(valeur(cg, "moyenne")), 11.0 / 6, 1e-9);
    // The exact fractions: (37 − 121/6) / 5 = 101/30 for the variance, and divided by the mean
    // 11/6 that is 101/55 for the index.
    EXPECT_NEAR(std::stod(valeur(cg, "variance")), 101.0 / 30, 1e-9);
    EXPECT_NEAR(std::stod(valeur(cg, "indice_dispersion")), 101.0 / 55, 1e-9);
    EXPECT_EQ(valeur(cg, "ddl"), "5");
    EXPECT_EQ(valeur(cg, "verdict"), "aléatoire");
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
    const char* const noms[] = {"dossier; \"ancien\"/g.txt", "=1+1.txt", "+33.txt", "-tiret.txt", "@SOMME.txt",
                                "a=b.txt", "\x1b]0;x\a.txt"};
    // A leading =, +, - or @ gets an apostrophe in front, while the = inside a=b.txt changes
    // nothing. Control characters appear in their escaped form.
    const char* const vus[] = {"dossier; \"ancien\"/g.txt", "'=1+1.txt", "'+33.txt", "'-tiret.txt", "'@SOMME.txt",
                               "a=b.txt", "\\x1b]0;x\\a.txt"};
    // Returns both the raw text, for the mark and the quoting, and the fields parsed with the
    // form's own separator.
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
    auto [texte_fr, fr] = lignes(csv_francais);
    const auto [texte_rfc, rfc] = lignes(csv_rfc4180);
    // rfind with position 0 tests for a prefix. The literal is split after the mark because the f
    // of fichier is a hexadecimal digit and would be taken into the escape.
    EXPECT_EQ(texte_fr.rfind("\xEF\xBB\xBF" "fichier;edition;diametre;", 0), 0u) << texte_fr;
    EXPECT_EQ(texte_rfc.rfind("fichier,edition,diametre,", 0), 0u);
    ASSERT_EQ(fr.size(), std::size(noms) + 1);
    ASSERT_EQ(rfc.size(), fr.size());
    fr[0][0].erase(0, 3);  // the byte order mark
    EXPECT_EQ(fr[0], rfc[0]);
    for (std::size_t i = 1; i < fr.size(); ++i) {
        ASSERT_EQ(fr[i].size(), rfc[i].size());
        EXPECT_EQ(fr[i][0], vus[i - 1]);
        // Starts at 1 because the name, the one field with its own rule, was compared just above.
        // The expected text is derived from the RFC field: 1.833333333 becomes 1,833333333, and
        // the distribution 2 0 3 becomes 2 | 0 | 3.
        for (std::size_t c = 1; c < fr[i].size(); ++c) {
            std::string attendu;
            for (char o : rfc[i][c])
                attendu += o == '.' ? "," : o == ' ' && fr[0][c] == "distribution" ? " | " : std::string(1, o);
            EXPECT_EQ(fr[i][c], attendu) << fr[0][c];
        }
    }
    EXPECT_EQ(fr[1][7], "1,833333333");  // moyenne
    EXPECT_NE(texte_fr.find(";2 | 0 | 3 | 0 | 0 | 1;"), std::string::npos);
    EXPECT_NE(texte_rfc.find("\"-tiret.txt\","), std::string::npos);  // the RFC form keeps the name as it is
}

TEST(RapportSortie, JsonUnObjetParFichier) {
    const std::string t = capture([](std::FILE* f) {
        ouvre_json(f);
        remplit({{0, 2, 2}, {5, 0, 2}});
        ecrit_objet_json(f, "g.txt", r, s, true);
        remplit({{0, 0}, {0, -3}});
        r.ed = edition::cercles;
        r.diametre = 25;
        // A byte that cannot stand in JSON text; it has to come out as U+FFFD, the bytes EF BF BD
        // checked below.
        ecrit_objet_json(f, "c\xff.txt", r, s, false);  // not UTF-8
        ferme_json(f, false);
    });
    // parse throws on malformed text, so a missing or extra comma between the objects fails the
    // test here.
    const auto j = nlohmann::json::parse(t);
    ASSERT_TRUE(j.is_array());
    // Has to hold before j[0] and j[1] are read: indexing a constant array past its end is
    // undefined.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["fichier"], "g.txt");
    EXPECT_EQ(j[0]["edition"], "grille");
    EXPECT_TRUE(j[0]["diametre"].is_null());
    EXPECT_EQ(j[0]["n"], 6);
    EXPECT_EQ(j[0]["distribution"], nlohmann::json::parse("[2, 0, 3, 0, 0, 1]"));
    // The value is m² / (s² − m) = (121/36) / (101/30 − 11/6) = 605/276, about 2.19.
    EXPECT_NEAR(j[0]["k_binomiale_negative"].get<double>(), 605.0 / 276, 1e-9);
    // One expected number for each count from 0 to 5. They are given even where the khi² itself is
    // null.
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

TEST(RapportGraphique, FormatEtNoms) {
    EXPECT_EQ(format_de("a.svg"), format_image::svg);
    EXPECT_EQ(format_de("A.PNG"), format_image::png);
    EXPECT_EQ(format_de("a.jpg"), format_image::inconnu);
    EXPECT_EQ(format_de("svg"), format_image::inconnu);
    // The dot belongs to a directory, so the file has no extension.
    EXPECT_EQ(format_de("rep.svg/image"), format_image::inconnu);
    char nom[64];
    ASSERT_TRUE(nom_image("distribution.svg", 1, 1, nom, sizeof nom));
    EXPECT_STREQ(nom, "distribution.svg");
    // With several files, the number goes before the extension, without padding; with a single
    // file, as above, the name is kept.
    ASSERT_TRUE(nom_image("sortie/distribution.svg", 12, 40, nom, sizeof nom));
    EXPECT_STREQ(nom, "sortie/distribution-12.svg");
    ASSERT_TRUE(nom_image("v1.2/d.png", 3, 4, nom, sizeof nom));
    EXPECT_STREQ(nom, "v1.2/d-3.png");
    // distribution-2.svg needs 18 characters and a terminator, so it does not fit in 10 bytes and
    // the call reports failure.
    EXPECT_FALSE(nom_image("distribution.svg", 2, 2, nom, 10));
}

TEST(RapportGraphique, ImagesEcrites) {
    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-image-" + std::to_string(getpid()));
    fs::create_directories(rep);
    remplit({{0, 2, 2}, {5, 0, 2}});
    const char* raison = nullptr;
    const std::string png = (rep / "d.png").string(), svg = (rep / "d.svg").string();
    ASSERT_TRUE(dessine_graphique(png.c_str(), format_image::png, "g.txt", r, s, &raison));
    // The title holds a byte that is not UTF-8, which must not keep the picture from being
    // written.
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
    // Places it cannot be written to, each with the system's reason.
    fs::create_directory(rep / "dossier.svg");
    struct {
        std::string nom;
        const char* raison;
    } const refus[] = {
        {(rep / "absent" / "d.svg").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "absent" / "d.png").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "d.png" / "d.svg").string(), "Écriture de l'image impossible : dossier introuvable"},
        {(rep / "dossier.svg").string(), "Écriture de l'image impossible : ce nom désigne un dossier"},
    };
    // The third name uses the picture d.png as if it were a directory, so that file has to exist
    // by now; it gets the same reason as a missing directory.
    for (const auto& c : refus) {
        EXPECT_FALSE(dessine_graphique(c.nom.c_str(), format_de(c.nom.c_str()), "g.txt", r, s, &raison)) << c.nom;
        EXPECT_STREQ(raison, c.raison) << c.nom;
    }
    if (geteuid() != 0) {  // root writes whatever the permissions say
        fs::create_directory(rep / "protege");
        fs::permissions(rep / "protege", fs::perms::owner_read | fs::perms::owner_exec);
        const std::string protege = (rep / "protege" / "d.svg").string();
        EXPECT_FALSE(dessine_graphique(protege.c_str(), format_image::svg, "g.txt", r, s, &raison));
        EXPECT_STREQ(raison, "Écriture de l'image impossible : accès refusé");
        fs::permissions(rep / "protege", fs::perms::owner_all);
    }
    fs::remove_all(rep);
}

// A write that fails half-way (here a file size limit, as a full disk
// would) leaves the earlier picture whole and nothing beside it; one
// that succeeds replaces it, through a link to it too.
TEST(RapportGraphique, EcritureRateeGardeLImagePrecedente) {
    const fs::path rep = fs::path(VORANDE_TMP_TESTS) / ("rapport-image-panne-" + std::to_string(getpid()));
    // The directory has to start empty, because its entries are counted below; a run with the same
    // process number may have left one behind.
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
        // The picture must be well over the 512 bytes allowed below, so that a new one of similar
        // size is cut off part-way.
        ASSERT_GT(avant.str().size(), 600u);
        // Empties the stdio buffers so that the child does not inherit a copy of output still
        // waiting to be written.
        std::fflush(nullptr);
        const pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            // By default this signal would kill the child at the limit; ignored, it lets the write
            // fail with an error that can be reported. The limit is set in the child so that the
            // test process keeps its own.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limite{512, 512};
            setrlimit(RLIMIT_FSIZE, &limite);
            const bool ok = dessine_graphique(image.c_str(), format, "apres.txt", r, s, &raison);
            // Status 0 means the expected reason, 1 that the write went through, 2 some other
            // reason. _exit leaves without running the exit handlers copied from the parent.
            _exit(ok ? 1 : std::strcmp(raison, "Écriture de l'image impossible : fichier trop grand") == 0 ? 0 : 2);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(p, &statut, 0), p);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << nom << ": status " << statut;
        std::stringstream apres;
        apres << std::ifstream(image, std::ios::binary).rdbuf();
        EXPECT_EQ(apres.str(), avant.str()) << nom;
        // One entry is the picture itself, so no temporary file was left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(rep), fs::directory_iterator()), 1) << nom;
        // Through a link: the file it names is replaced, the link stays.
        const fs::path lien = rep / (std::string("lien-") + nom);
        // The target is a bare name, which is resolved from the directory holding the link.
        fs::create_symlink(nom, lien);
        remplit({{0, 0}});
        ASSERT_TRUE(dessine_graphique(lien.c_str(), format, "lien.txt", r, s, &raison));
        EXPECT_TRUE(fs::is_symlink(lien));
        std::stringstream nouveau;
        nouveau << std::ifstream(image, std::ios::binary).rdbuf();
        EXPECT_NE(nouveau.str(), avant.str()) << nom;
        // The next format expects an empty directory and the first set of counts again, since the
        // record was set to zeros for the link.
        fs::remove(lien);
        fs::remove(image);
        remplit({{0, 2, 2}, {5, 0, 2}});
    }
    fs::remove_all(rep);
}

}  // namespace
