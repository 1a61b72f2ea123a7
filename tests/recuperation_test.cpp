// The recovery copy of the grid edition, as the key waits call for it:
// written after a quiet second, at the latest five seconds after a change
// while keys keep coming, with the count being typed; never over a copy
// that was there; gone once the table is saved.
#include <cstring>
#include <filesystem>
#include <string>

#include "commun/secours.h"
#include "commun/texte_compte.h"
#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "repertoire_temporaire.h"

namespace {

using Recuperation = DansUnRepertoire;

// A 2 x 1 table: a and b.
void met(int16_t a, int16_t b) {
    xfintab = 2;
    yfintab = 1;
    tableau[1][1] = a;
    tableau[1][2] = b;
}
std::string octets(int a, int b) {
    char t[64];
    std::snprintf(t, sizeof t, "    2     1\r\n%4d %4d \r\n", a, b);
    return t;
}

TEST_F(Recuperation, QuandEtOu) {
    reinitialise_donnees();
    fichier("recup.txt", "une copie d'avant");  // another run's: kept
    unsigned long touches = 100;
    long long t = 1000000;
    // A key changed the table: due a quiet second later.
    met(3, 4);
    ++touches;
    EXPECT_EQ(veille_recuperation(t, 0, touches), calme_recuperation_ms);
    EXPECT_EQ(veille_recuperation(t + 400, 400, touches), 600);
    EXPECT_FALSE(std::filesystem::exists("recup1.txt"));
    EXPECT_EQ(veille_recuperation(t + 1000, 1000, touches), -1);
    EXPECT_EQ(contenu("recup1.txt"), octets(3, 4));
    EXPECT_EQ(contenu("recup.txt"), "une copie d'avant");
    EXPECT_STREQ(std::strrchr(chemin_recuperation(), '/'), "/recup1.txt");
    // Nothing new: nothing to do, at once.
    EXPECT_EQ(veille_recuperation(t + 5000, 4000, touches), -1);
    // Keys without a pause: at the latest five seconds after the change.
    t += 10000;
    met(5, 4);
    for (long long d = 0; d < retard_recuperation_max_ms; d += 250)
        EXPECT_GT(veille_recuperation(t + d, 0, ++touches), 0) << d;
    EXPECT_EQ(contenu("recup1.txt"), octets(3, 4));
    EXPECT_EQ(veille_recuperation(t + retard_recuperation_max_ms, 0, ++touches), -1);
    EXPECT_EQ(contenu("recup1.txt"), octets(5, 4));
    // A count being typed is in the copy; its cell keeps its own value.
    t += 10000;
    const char tape[] = "42";
    note_saisie(&tableau[1][2], tape);
    EXPECT_EQ(veille_recuperation(t, 0, ++touches), calme_recuperation_ms);
    EXPECT_EQ(veille_recuperation(t + 1000, 1000, touches), -1);
    note_saisie(nullptr, nullptr);
    EXPECT_EQ(contenu("recup1.txt"), octets(5, 42));
    EXPECT_EQ(tableau[1][2], 4);
    // Saved: the copy goes at the next wait, the other run's stays.
    std::memset(nomfichier, 0, sizeof nomfichier);
    std::strcpy(nomfichier, "releve.txt");
    ASSERT_EQ(ecriture_disc().code, fichier_ok);
    EXPECT_FALSE(std::filesystem::exists("recup1.txt"));
    EXPECT_EQ(veille_recuperation(t + 9000, 0, ++touches), -1);
    EXPECT_TRUE(std::filesystem::exists("recup.txt"));
    EXPECT_STREQ(chemin_recuperation(), "");
}

}  // namespace
