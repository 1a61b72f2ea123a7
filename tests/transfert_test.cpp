// The progress popup around a save or a read.
#include <cstring>
#include <string>

#include "commun/transfert.h"
#include "outils_ecran.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

namespace {

using ecran = decltype(console.cellules);

resultat_fichier resultat_prevu;
std::string texte_pendant;  // what the popup held while the operation ran
std::string texte_montre;   // what the user saw of it meanwhile
int operations;
ecran dessous;

// Passed to transfert as the transfer to run. It records the popup twice, once from the console's
// cells and once from the last picture sent to the installed output, then hands back the result
// the test chose.
resultat_fichier operation() {
    ++operations;
    texte_pendant = std::string(lit_ecran(21, 16, 39));
    // The cast is unchecked, so this may run only while the installed output is a
    // console_sans_terminal.
    const auto* sortie = static_cast<const console_sans_terminal*>(sortie_installee());
    texte_montre.clear();
    if (sortie->montrees > 0)
        for (int x = 21; x < 60; ++x) texte_montre += static_cast<char>(sortie->vue[static_cast<std::size_t>(15 * 80 + x - 1)].car);
    return resultat_prevu;
}

// A screen of varied cells under the popup, then the popup.
bool en_lecture;
void programme() {
    // The pair of character and attribute repeats only after 1664 cells, so a restore shifted by a
    // column or a line cannot match.
    for (std::size_t i = 0; i < console.cellules.size(); ++i)
        console.cellules[i] = {static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 128)};
    // Copied before transfert draws; taken later, it would hold the popup itself.
    dessous = console.cellules;
    if (en_lecture)
        transfert("Lecture en cours ...  Patientez.", "      Lecture terminée !!!      "_cp, operation);
    else
        transfert("Sauvegarde en cours ... Patientez.", "      Sauvegarde terminée !       "_cp, operation);
}

// programme and operation take no arguments, so their inputs go through the globals set here. With
// no key in t the run ends with the popup still up, which lets the tests inspect it.
issue_scenario lance_transfert(bool lecture, resultat_fichier r, std::vector<touche_script> t = {}) {
    en_lecture = lecture;
    resultat_prevu = r;
    operations = 0;
    texte_pendant.clear();
    // The preceding run may have left its popup open, and its window state must not carry over.
    oublie_fenetres();
    return joue_scenario(programme, std::move(t), 1000);
}

void verifie_cadre() {
    EXPECT_EQ(cellule_ecran(20, 15).car, 0xD5);
    EXPECT_EQ(cellule_ecran(60, 17).car, 0xBE);
    EXPECT_EQ(cellule_ecran(20, 16).car, 0xB3);
    EXPECT_TRUE(couleurs_a(20, 15, 41, attr(jaune, rouge)));
    EXPECT_TRUE(couleurs_a(20, 16, 41, attr(jaune, rouge)));
    EXPECT_TRUE(texte_a(52, 17, "[Touche]"));
    EXPECT_EQ(cellule_ecran(19, 16), dessous[15 * 80 + 18]);
    EXPECT_EQ(cellule_ecran(61, 16), dessous[15 * 80 + 60]);
}

TEST(FenetreProgression, WorkingTextThenCompletionTextAfterThePause) {
    for (bool lecture : {false, true}) {
        const issue_scenario issue = lance_transfert(lecture, {fichier_ok, 0});
        SCOPED_TRACE(lecture ? "read" : "save");
        EXPECT_EQ(operations, 1);
        const std::string travail = lecture ? "Lecture en cours ...  Patientez." : "Sauvegarde en cours ... Patientez.";
        // One blank, the text, then padding up to 39 cells: the read text has 32 characters and
        // gets 6 spaces, the save text 34 and gets 4.
        EXPECT_EQ(texte_pendant, " " + travail + std::string(38 - travail.size(), ' '));
        // Shown before the transfer, not only at the pause after it.
        EXPECT_EQ(texte_montre, texte_pendant);
        // No key is scripted, so the simulated clock has advanced only by the pause.
        EXPECT_EQ(issue.horloge_ms, 300);
        if (lecture)
            EXPECT_TRUE(texte_a(22, 16, cp("      Lecture terminée !!!      "_cp)));
        else
            EXPECT_TRUE(texte_a(22, 16, cp("      Sauvegarde terminée !       "_cp)));
        verifie_cadre();
    }
}

TEST(FenetreProgression, OneKeyPutsBackWhatItCovered) {
    // Success and failure must both close on a single key, with the cells, the window count and
    // the cursor back as before.
    for (code_fichier code : {fichier_ok, fichier_acces_refuse}) {
        lance_transfert(false, {code, 0}, {{touche_caractere('x')}});
        EXPECT_EQ(console.cellules, dessous);
        EXPECT_EQ(fenetres.ouvertes, 0);
        EXPECT_EQ(console.curx, 1);
        EXPECT_EQ(console.cury, 1);
    }
}

struct cas_echec {
    bool lecture;
    resultat_fichier r;
    std::string texte;  // CP437, as the popup shows it from column 22
};

TEST(FenetreProgression, AFailureShowsItsTextOverTheWholeWorkingText) {
    // Short texts are padded to the length of the working text they replace, 34 for a save and 32
    // for a read. The second number of r is the line quoted in the message, as in "Ligne 3".
    const cas_echec cas[] = {
        {false, {fichier_nom_vide, 0}, "Aucun nom de fichier              "},
        {false, {fichier_acces_refuse, 0}, std::string(cp("Accès refusé"_cp)) + std::string(22, ' ')},
        {false, {fichier_repertoire, 0}, std::string(cp("Ce nom désigne un répertoire"_cp)) + "      "},
        {false, {fichier_disque_plein, 0}, "Disque plein" + std::string(22, ' ')},
        {true, {fichier_nom_vide, 0}, "Aucun nom de fichier            "},
        {true, {fichier_introuvable, 0}, "Fichier introuvable             "},
        {true, {fichier_nombre_attendu, 3}, "Ligne 3 : nombre attendu        "},
        // Longer than the working text: shown whole, up to column 58.
        {true, {fichier_incomplet, 12345}, "Ligne 12345 : fichier incomplet   "},
    };
    for (const auto& c : cas) {
        lance_transfert(c.lecture, c.r);
        SCOPED_TRACE(c.texte);
        EXPECT_TRUE(texte_a(22, 16, c.texte));
        // Nothing of the working text is left.
        const std::string ligne(lit_ecran(21, 16, 39));
        EXPECT_EQ(ligne.find("Patientez"), std::string::npos);
        EXPECT_EQ(ligne.find("cours"), std::string::npos);
        EXPECT_TRUE(couleurs_a(22, 16, 37, attr(jaune, rouge)));
        // Stops before the accented letter, which is a different byte in CP437. A failure must not
        // show the completion text either.
        EXPECT_EQ(ligne.find("termin"), std::string::npos);
        verifie_cadre();
    }
}

}  // namespace
