/*
 * Plays a program against a scripted keyboard and a virtual clock, then reports how the run
 * stopped. joue_scenario resets the console and graphics state, installs a console_sans_terminal
 * and calls the program, whose key reads and delays arrive in lit_touche and attend. Both first
 * call montre, which records what is on screen, then take a key or move the clock. graphique_vu is
 * shared between runs: choices are put in it before a run and results read from it afterwards.
 */
#include "toolkit/terminal/sans_terminal.h"

#include "toolkit/ecran/touches.h"

namespace {

// Thrown from a wait to unwind the program once the script or the time is used up; joue_scenario
// catches it and leaves termine false.
struct script_epuise {};

constexpr long horloge_limite_ms = 24L * 3600 * 1000;  // a runaway loop, not a user

}  // namespace

console_sans_terminal::console_sans_terminal(std::vector<touche_script> touches, long arret_ms)
    : touches_(touches.begin(), touches.end()), arret_ms_(arret_ms) {}

uint16_t console_sans_terminal::touche_en_attente() {
    // The key stays queued and the clock does not move, so a polling loop reaches a later key only
    // by way of attend.
    if (touches_.empty() || touches_.front().arrivee_ms > horloge_ms) return 0;
    return touches_.front().code;
}

graphique_sans_terminal graphique_vu;

int console_sans_terminal::demarre_graphique() {
    if (graphique_vu.resultat_demarrage == 0) ++graphique_vu.demarrages;
    if (graphique_vu.largeur_demandee > 0 && graphique_vu.hauteur_demandee > 0)
        dimensionne_graphique(graphique_vu.largeur_demandee, graphique_vu.hauteur_demandee);
    return graphique_vu.resultat_demarrage;
}

void console_sans_terminal::arrete_graphique() { ++graphique_vu.arrets; }

void console_sans_terminal::montre() {
    ++attentes;
    if (graphique.actif) {
        ++graphique_vu.images;
        graphique_vu.largeur = graphique.largeur;
        graphique_vu.hauteur = graphique.hauteur;
        const auto n = static_cast<std::size_t>(graphique.largeur * graphique.hauteur);
        graphique_vu.pixels.assign(graphique.pixels.begin(), graphique.pixels.begin() + static_cast<std::ptrdiff_t>(n));
        const auto t = static_cast<std::ptrdiff_t>(colonnes_de_textes(graphique.largeur) *
                                                   lignes_de_textes(graphique.hauteur));
        graphique_vu.textes.assign(graphique.textes.begin(), graphique.textes.begin() + t);
        graphique_vu.par_texte.assign(graphique.par_texte.begin(),
                                      graphique.par_texte.begin() + static_cast<std::ptrdiff_t>((n + 7) / 8));
    }
    // Called last, so that it finds the counters and the copied picture already up to date.
    if (a_chaque_attente) a_chaque_attente(*this);
}

uint16_t console_sans_terminal::lit_touche() {
    montre();
    if (touches_.empty()) throw script_epuise{};
    const touche_script t = touches_.front();
    touches_.pop_front();
    // The clock jumps to the key's time but never goes back: at 200, a key due at 500 sets it to
    // 500, one due at 100 leaves it.
    if (t.arrivee_ms > horloge_ms) horloge_ms = t.arrivee_ms;
    derniere_touche = t.code;
    return t.code;
}

void console_sans_terminal::attend(int ms) {
    montre();
    // Tested before the clock moves: with no keys, arret_ms 100 and delays of 40, the fourth call
    // stops the run at 120.
    if (touches_.empty() && horloge_ms >= arret_ms_) throw script_epuise{};
    horloge_ms += ms;
    if (horloge_ms > horloge_limite_ms) throw script_epuise{};
}

issue_scenario joue_scenario(void (*programme)(), std::vector<touche_script> touches, long arret_ms,
                             void (*a_chaque_attente)(const console_sans_terminal&)) {
    console_sans_terminal sortie(std::move(touches), arret_ms);
    sortie.a_chaque_attente = a_chaque_attente;
    reinitialise_console();
    reinitialise_graphique();
    graphique_sans_terminal choix{};
    // Only the choices for this run are carried over; the counts and pictures of the previous one
    // are dropped.
    choix.resultat_demarrage = graphique_vu.resultat_demarrage;
    choix.largeur_demandee = graphique_vu.largeur_demandee;
    choix.hauteur_demandee = graphique_vu.hauteur_demandee;
    graphique_vu = std::move(choix);
    installe_sortie(&sortie);
    issue_scenario issue{false, 0, 0};
    try {
        programme();
    } catch (const programme_termine& fin) {
        issue.termine = true;
        issue.statut = fin.statut;
    } catch (const script_epuise&) {
    }
    installe_sortie(nullptr);
    // The choices return to their defaults for the next run, while the results stay to be read.
    graphique_vu.resultat_demarrage = 0;
    graphique_vu.largeur_demandee = graphique_vu.hauteur_demandee = 0;
    issue.horloge_ms = sortie.horloge_ms;
    return issue;
}

std::vector<touche_script> tape(std::string_view texte) {
    std::vector<touche_script> t;
    for (char c : texte) t.push_back({touche_caractere(static_cast<unsigned char>(c))});
    return t;
}

std::vector<touche_script> touches(std::initializer_list<uint16_t> codes) {
    std::vector<touche_script> t;
    for (uint16_t c : codes) t.push_back({c});
    return t;
}

std::vector<touche_script> script(std::initializer_list<std::vector<touche_script>> morceaux) {
    std::vector<touche_script> t;
    for (const auto& m : morceaux) t.insert(t.end(), m.begin(), m.end());
    return t;
}

std::string_view lit_ecran(int x, int y, int n) {
    static char ligne[largeur_ecran + 1];
    int i = 0;
    // Columns count from 1, which keeps the text within the buffer: at most largeur_ecran
    // characters, then the terminator. The buffer is static, so the next call overwrites the view
    // returned.
    for (; i < n && x + i <= largeur_ecran; ++i) ligne[i] = static_cast<char>(lit_cellule(x + i, y).car);
    ligne[i] = '\0';
    return {ligne, static_cast<std::size_t>(i)};
}
