// Key storms: a program driven headless by a long, seeded stream of random
// key codes, checked at every wait. Shared by both editions' storm tests;
// each says which keys its screens know and what its state may hold.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "toolkit/fenetres.h"
#include "toolkit/sans_terminal.h"
#include "toolkit/touches.h"

namespace tempete {

// A weighted family of keys.
struct famille {
    int poids;
    std::vector<uint16_t> codes;  // empty: any 16-bit code
};

// A key the storm may send: never Shift-F10 (it would end the run), never
// a '/' (a typed file name stays in the storm's directory), never 0.
inline bool permise(uint16_t c) { return c != 0 && c != touche_maj_f10 && (c & 0xFF) != '/'; }

inline std::vector<touche_script> touches_au_hasard(const std::vector<famille>& familles, unsigned graine, int n) {
    std::mt19937 alea(graine);
    int total = 0;
    for (const famille& f : familles) total += f.poids;
    std::vector<touche_script> t;
    t.reserve(static_cast<std::size_t>(n));
    while (static_cast<int>(t.size()) < n) {
        int tirage = std::uniform_int_distribution<int>(0, total - 1)(alea);
        std::size_t i = 0;
        while (tirage >= familles[i].poids) tirage -= familles[i++].poids;
        const std::vector<uint16_t>& codes = familles[i].codes;
        const uint16_t c = codes.empty()
                               ? static_cast<uint16_t>(std::uniform_int_distribution<int>(1, 0xFFFF)(alea))
                               : codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(alea)];
        if (permise(c)) t.push_back({c});
    }
    return t;
}

// The keys both editions' screens know, with the weight of each family.
inline std::vector<famille> familles_communes() {
    std::vector<uint16_t> chiffres, ponctuation, lettres;
    for (char c = '0'; c <= '9'; ++c) chiffres.push_back(touche_caractere(static_cast<unsigned char>(c)));
    for (unsigned char c = 0x21; c < 0x7F; ++c)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            ponctuation.push_back(touche_caractere(c));
    for (unsigned char c = 'a'; c <= 'z'; ++c) lettres.push_back(touche_caractere(c));
    lettres.push_back(touche_espace);
    lettres.push_back(0x0082);  // é
    std::vector<uint16_t> autres_fonctions;
    for (int n = 1; n <= 12; ++n) {
        autres_fonctions.push_back(touche_fonction(n));
        autres_fonctions.push_back(touche_fonction_maj(n));
        autres_fonctions.push_back(touche_fonction_ctrl(n));
        autres_fonctions.push_back(touche_fonction_alt(n));
    }
    return {
        {30, chiffres},
        {15, {touche_entree}},
        {4, {touche_escape}},
        {6, {touche_f1, touche_f2, touche_f9}},
        {12, {touche_haut, touche_bas, touche_gauche, touche_droite, touche_debut, touche_fin, touche_page_haut,
              touche_page_bas}},
        {6, {touche_retour_arriere}},
        {5, ponctuation},
        {4, lettres},
        {4, autres_fonctions},
        {6, {}},
    };
}

// What every wait checks whatever the edition: the console's window and
// cursor on the screen, the popup stack within its bounds, and a table
// that changes only at the keys that may store or clear counts.
struct etat_controle {
    int16_t tableau_avant[lignes_tableau][colonnes_tableau];
    long attentes = 0;
    std::string premiere_faute;
};
inline etat_controle controle;

inline void faute(const std::string& quoi) {
    if (controle.premiere_faute.empty())
        controle.premiere_faute = "wait " + std::to_string(controle.attentes) + ": " + quoi;
}

inline void verifie_console() {
    const etat_console& c = console;
    if (c.gauche < 1 || c.haut < 1 || c.droite > largeur_ecran || c.bas > hauteur_ecran || c.gauche > c.droite ||
        c.haut > c.bas)
        faute("window off the screen");
    if (c.curx < c.gauche || c.curx > c.droite || c.cury < c.haut || c.cury > c.bas) faute("cursor outside the window");
    if (c.forme_curseur < 0 || c.forme_curseur > 2) faute("cursor shape");
    if (c.bordure < 0 || c.bordure > 15) faute("border colour");
    if (fenetres.ouvertes < 0 || fenetres.ouvertes > profondeur_max) faute("popup stack");
}

// Keys after which the table may differ: Enter and Escape store a count
// (Enter also accepts a file to read), F1 confirms a purge, F2 switches
// the circle edition's grid, which purges it.
inline bool peut_changer_le_tableau(uint16_t t) {
    return t == touche_entree || t == touche_escape || t == touche_f1 || t == touche_f2 || t == 0;
}

inline void verifie_tableau(uint16_t derniere) {
    if (std::memcmp(controle.tableau_avant, tableau, sizeof tableau) != 0) {
        if (!peut_changer_le_tableau(derniere)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", derniere);
            faute(std::string("table changed by key ") + code);
        }
        std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
    }
}

// A private directory for the files the storm saves and reads, left as it
// was found once the run is over.
class repertoire_temporaire {
public:
    repertoire_temporaire() {
        char modele[] = "/tmp/vorande-tempete-XXXXXX";
        chemin_ = mkdtemp(modele);
        getcwd(ancien_, sizeof ancien_);
        if (chdir(chemin_.c_str()) != 0) chemin_.clear();
    }
    ~repertoire_temporaire() {
        if (chdir(ancien_) != 0) return;
        if (!chemin_.empty()) std::system(("rm -rf '" + chemin_ + "'").c_str());
    }
    bool pret() const { return !chemin_.empty(); }

private:
    std::string chemin_;
    char ancien_[4096]{};
};

}  // namespace tempete
