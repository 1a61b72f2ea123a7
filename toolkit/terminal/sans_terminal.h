// Headless console for tests: keys come from a script, time is virtual and
// the end of the program is reported instead of ending the process.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "toolkit/ecran/console.h"
#include "toolkit/image/graphique.h"

struct touche_script {
    uint16_t code;
    long arrivee_ms = 0;  // virtual time at which the key is pressed
};

struct issue_scenario {
    bool termine;     // the program ended (fin_programme)
    int statut;       // its exit status, when it ended
    long horloge_ms;  // virtual time when the run stopped
};

class console_sans_terminal : public sortie_console {
public:
    // The run stops at the first wait after the script is used up and the
    // clock has reached arret_ms.
    console_sans_terminal(std::vector<touche_script> touches, long arret_ms);

    uint16_t touche_en_attente() override;
    uint16_t lit_touche() override;
    void attend(int ms) override;
    void sonne() override { ++sonneries; }
    void montre_maintenant() override {
        ++montrees;
        vue = console.cellules;
    }
    int demarre_graphique() override;
    void arrete_graphique() override;

    long horloge_ms = 0;
    int sonneries = 0;
    int attentes = 0;  // key reads and delays: how often the screen was shown
    uint16_t derniere_touche = 0;  // the last key the program read
    int montrees = 0;                           // montre_ecran calls
    decltype(etat_console::cellules) vue{};     // the screen the last of them showed
    // Called at every wait, before it: the program has done all it does
    // for the keys read so far.
    void (*a_chaque_attente)(const console_sans_terminal&) = nullptr;

private:
    void montre();
    std::deque<touche_script> touches_;
    long arret_ms_;
};

// Graphics without a terminal: what initgraph is to meet, as a test
// chooses it, and what the run showed.
struct graphique_sans_terminal {
    int resultat_demarrage = 0;  // for the next run only: reset when it ends
    // The size initgraph is to give the screen, as a terminal's backend
    // would choose it; 0: the default 640 × 480. For the next run only.
    int largeur_demandee = 0, hauteur_demandee = 0;
    int demarrages = 0;          // successful initgraph calls
    int arrets = 0;              // closegraph calls that left graphics
    int images = 0;              // waits in graphics mode
    // The framebuffer (largeur × hauteur) and its characters as the last
    // wait in graphics mode showed them.
    int largeur = 0, hauteur = 0;
    std::vector<uint8_t> pixels;
    std::vector<caractere_graphique> textes;
    std::vector<uint8_t> par_texte;

    vue_image vue() const { return {pixels.data(), largeur, hauteur, textes.data(), par_texte.data()}; }
};
extern graphique_sans_terminal graphique_vu;

inline uint8_t pixel_vu(int x, int y) {
    return graphique_vu.pixels[static_cast<std::size_t>(y * graphique_vu.largeur + x)];
}

// Runs programme from a fresh console through the script. Keys arrive in
// order; a key whose time is earlier than the clock arrives at once.
issue_scenario joue_scenario(void (*programme)(), std::vector<touche_script> touches, long arret_ms = 0,
                             void (*a_chaque_attente)(const console_sans_terminal&) = nullptr);

// The keys that type an ASCII text.
std::vector<touche_script> tape(std::string_view texte);

// Script building: keys and texts in order.
std::vector<touche_script> script(std::initializer_list<std::vector<touche_script>> morceaux);
std::vector<touche_script> touches(std::initializer_list<uint16_t> codes);

// The characters of screen line y from column x, n cells, as CP437 bytes.
std::string_view lit_ecran(int x, int y, int n);
