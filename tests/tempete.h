// Key storms: a program driven headless by a long, seeded stream of random
// key codes, checked at every wait. Shared by both editions' storm tests;
// each says which keys its screens know and what its state may hold.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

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
        {4, {touche_echap}},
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
    // The last keys read, for the report of a fault.
    std::array<uint16_t, 16> dernieres{};
    uint16_t vue = 0;  // the key the last wait saw
    std::string repertoire;  // the storm's directory
};
inline etat_controle controle;

inline void faute(const std::string& quoi) {
    if (!controle.premiere_faute.empty()) return;
    controle.premiere_faute = "wait " + std::to_string(controle.attentes) + ": " + quoi + "; last keys:";
    for (std::size_t i = 0; i < controle.dernieres.size(); ++i) {
        char code[8];
        std::snprintf(code, sizeof code, " %04X",
                      controle.dernieres[(static_cast<std::size_t>(controle.attentes) + 1 + i) % controle.dernieres.size()]);
        controle.premiere_faute += code;
    }
}

// Called first at every wait: counts it and keeps the key just read.
inline void compte_attente(const console_sans_terminal& sortie) {
    ++controle.attentes;
    controle.dernieres[static_cast<std::size_t>(controle.attentes) % controle.dernieres.size()] = sortie.derniere_touche;
}

// The seeds of a run: those given, or the one of VORANDE_GRAINE to replay a
// failing run alone (VORANDE_GRAINE=7 ./tests_tempete_grille).
inline std::vector<unsigned> graines(std::initializer_list<unsigned> par_defaut) {
    if (const char* g = std::getenv("VORANDE_GRAINE"); g != nullptr && *g != '\0')
        return {static_cast<unsigned>(std::strtoul(g, nullptr, 10))};
    return par_defaut;
}

inline std::string pour_rejouer(unsigned graine) {
    return "seed " + std::to_string(graine) + " (replay it alone with VORANDE_GRAINE=" + std::to_string(graine) + ")";
}

// The screen is a fixed array inside the console state, just before the
// window and cursor fields: a write past its end would land there, where
// ASan cannot see it (the same object), so these fields are checked here.
// No colour the program sets has the blink bit; a cell with it comes from
// a save area restored where none was taken.
inline void verifie_console() {
    const etat_console& c = console;
    for (const cellule& cel : c.cellules)
        if (cel.attr & 0x80) {
            faute("a cell with the blink bit");
            break;
        }
    if (c.attribut & 0x80) faute("current colours");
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
    return t == touche_entree || t == touche_echap || t == touche_f1 || t == touche_f2 || t == 0;
}

// The table against the copy of the last wait; changer tells which keys
// may change it, verifie_changement (when given) looks at what changed.
inline void verifie_tableau(uint16_t derniere, bool (*changer)(uint16_t) = peut_changer_le_tableau,
                            void (*verifie_changement)(uint16_t) = nullptr) {
    if (std::memcmp(controle.tableau_avant, tableau, sizeof tableau) != 0) {
        if (verifie_changement) verifie_changement(derniere);
        if (!changer(derniere)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", derniere);
            faute(std::string("table changed by key ") + code);
        }
        std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
    }
}

// The file menu stays in the storm's directory: the name it would use holds
// no '/', and the current directory is still the storm's. Checked every
// so often (getcwd is a system call).
inline void verifie_repertoire() {
    if (std::memchr(nomfichier, '/', sizeof nomfichier) != nullptr) faute("a file name with a '/'");
    if (controle.attentes % 1024 != 0 || controle.repertoire.empty()) return;
    char ici[4096];
    if (getcwd(ici, sizeof ici) == nullptr || controle.repertoire != ici) faute("left the storm's directory");
}

// After a run: the directory holds only the plain files the menu saved.
inline std::string reste_du_repertoire() {
    std::string autres;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (!e.is_regular_file() || e.path().filename().string().rfind(".vorande-", 0) == 0)
            autres += e.path().filename().string() + " ";
    return autres;
}

// A private directory for the files the storm saves and reads, left as it
// was found once the run is over.
class repertoire_temporaire {
public:
    repertoire_temporaire() {
        char modele[] = "/tmp/vorande-tempete-XXXXXX";
        if (mkdtemp(modele) == nullptr || getcwd(ancien_, sizeof ancien_) == nullptr) return;
        chemin_ = std::filesystem::canonical(modele).string();
        if (chdir(chemin_.c_str()) != 0) chemin_.clear();
    }
    ~repertoire_temporaire() {
        if (chdir(ancien_) != 0) return;
        std::error_code e;
        if (!chemin_.empty()) std::filesystem::remove_all(chemin_, e);
    }
    bool pret() const { return !chemin_.empty(); }
    const std::string& chemin() const { return chemin_; }

private:
    std::string chemin_;
    char ancien_[4096]{};
};

// Endurance: the memory of the process, sampled every so many waits of a long
// run, to tell a leak from the first run's growth. A leak test, not a
// timing test.
inline long rss_ko() {
    long pages_total = 0, pages_residentes = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_residentes) != 2) pages_residentes = 0;
        std::fclose(f);
    }
    return pages_residentes * (sysconf(_SC_PAGESIZE) / 1024);
}

// Each run's key script takes the same blocks: a fixed threshold for the
// blocks the allocator maps on their own, where it would otherwise raise
// it after the first large free and keep the next script in the heap.
inline void tient_le_tas() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

constexpr int manches = 100, touches_par_manche = 10000, manches_de_chauffe = 10;

struct memoire {
    int manche = 0;
    long reference_ko = 0;  // the largest sample of the warm-up runs
    long max_ko = 0;        // the largest sample of the runs after them
    long echantillons = 0;
};
inline memoire mesure;

// Every 1,000 waits. The first runs visit the screens and grow the heap to
// its working size, with a key script as large as every run's.
inline void echantillonne_memoire() {
    if (controle.attentes % 1000 != 0) return;
    const long r = rss_ko();
    long& plus_grand = mesure.manche < manches_de_chauffe ? mesure.reference_ko : mesure.max_ko;
    if (r > plus_grand) plus_grand = r;
    if (mesure.manche >= manches_de_chauffe) ++mesure.echantillons;
}

inline void (*verifie_edition)(const console_sans_terminal&) = nullptr;
inline void verifie_et_mesure(const console_sans_terminal& sortie) {
    verifie_edition(sortie);
    echantillonne_memoire();
}

// One million keys in one process, in runs of 10,000 from the main menu
// (reprise readies the menu keeping the counts and the file name), every
// key checked as in the storms: after the warm-up runs the resident memory
// grows by less than the allocator keeps for itself, and the heap in use
// after each run is the same to the byte. Under the sanitizers the memory
// is theirs (the freed blocks they hold back): LeakSanitizer looks for
// leaks there.
inline void endurance(void (*programme)(), void (*reprise)(), const std::vector<famille>& familles,
                      void (*verifie)(const console_sans_terminal&)) {
    repertoire_temporaire rep;
    ASSERT_TRUE(rep.pret());
    synchro_disque = false;  // thousands of saves: the memory is measured, not the disk
    tient_le_tas();
    controle = {};
    controle.repertoire = rep.chemin();
    std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
    mesure = {};
    verifie_edition = verifie;
    std::vector<std::size_t> tas;  // heap bytes in use after each run
    tas.reserve(manches);
    for (mesure.manche = 0; mesure.manche < manches; ++mesure.manche) {
        reprise();
        joue_scenario(programme, touches_au_hasard(familles, 100 + static_cast<unsigned>(mesure.manche), touches_par_manche),
                      0, verifie_et_mesure);
        tas.push_back(mallinfo2().uordblks);
    }
    synchro_disque = true;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("[  MEMORY  ] resident in the warm-up %ld KB, largest after it %ld KB, peak %ld KB\n",
                mesure.reference_ko, mesure.max_ko, usage.ru_maxrss);
    EXPECT_EQ(controle.premiere_faute, "");
    EXPECT_GT(controle.attentes, 1000000);
    EXPECT_GT(mesure.echantillons, 800);
    // A leak of a byte a key would be most of a megabyte here.
    EXPECT_LE(mesure.max_ko - mesure.reference_ko, 128) << "the resident memory grew";
    for (std::size_t i = manches_de_chauffe; i < tas.size(); ++i)
        EXPECT_EQ(tas[i], tas[manches_de_chauffe - 1]) << "heap in use after run " << i + 1;
    EXPECT_EQ(reste_du_repertoire(), "");
}

}  // namespace tempete
