// The terminal backend, shared by its two halves: terminal.cpp takes the
// terminal (size, border, frames, signals, restore), entree_terminal.cpp
// reads it (the key queue, Escape timing, the waits, the questions to the
// terminal). Internal to toolkit/terminal.
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/ecran/console.h"
#include "toolkit/terminal/decodeur_touches.h"
#include "toolkit/terminal/encodeur_trame.h"
#include "toolkit/terminal/terminal_graphique.h"

struct etat_clavier;

namespace terminal_interne {

// Set by the signal handlers (terminal.cpp), read at the waits.
extern volatile sig_atomic_t taille_changee;
extern volatile sig_atomic_t fin_demandee;  // SIGHUP or SIGTERM, for the next wait to end the program
extern int tube_signal[2];                  // wakes a wait
extern int (*veille_programme)(const ::etat_clavier&);  // lance_dans_terminal's veille
// The end that signal_fin asked for, at a wait.
[[noreturn]] void termine_sur_signal();
// A key typed under the size notice that ends the program: Shift-F10, Ctrl-C.
void quitte_sous_l_avis(uint16_t touche);

// Keys typed and not yet read. Bytes are read only while the queue can
// take every key they may complete; the kernel holds the rest meanwhile.
constexpr int taille_file = 1024;
constexpr int taille_lecture = 256;
constexpr int touches_par_octet = static_cast<int>(std::tuple_size_v<decltype(touches_decodees::codes)>);

// An answer begun is awaited this long after its last piece, and answers
// a question did not get in its time this long after it: over a slow
// link they come late, and in pieces, and are then swallowed, not typed.
constexpr int delai_suite_reponse_ms = 1000;
constexpr int delai_reponse_tardive_ms = 1000;
// The rest of an answer given up is swallowed if it comes within this
// long of its last piece; later, it is typed.
constexpr int delai_queue_reponse_ms = 5000;

// The question for the colours at the start: only a terminal that does
// not answer the device attributes waits it whole.
constexpr int delai_question_couleurs_ms = 250;

class sortie_terminal final : public sortie_console {
public:
    void demarre();
    void presente();
    std::string interroge(std::string_view requete, int delai_ms, bool (*fin)(std::string_view));
    uint16_t touche_en_attente() override;
    uint16_t lit_touche() override;
    void attend(int ms) override;
    void sonne() override { ecran_terminal::sonne(); }
    void montre_maintenant() override { presente(); }
    int demarre_graphique() override { return terminal_graphique::demarre(oy_, lignes_, colonnes_); }
    // The terminal is cleared: the border too is to be filled again.
    void arrete_graphique() override {
        terminal_graphique::arrete();
        bordure_ = -1;
        a_copier_ = true;  // the text screen whole, in place of the picture
    }

private:
    void remplit_bordure();
    void prend_taille();
    void suit_agrandissement(int lignes, int colonnes);
    int lisibles() const;
    void lit_entree(int attente_ms);
    void attend_entree(long long reste_us);
    void expire_echap();
    int attente_echap_ms() const;
    long long echeance_decodeur_us() const;
    void range(const touches_decodees& t);
    void solde_dus(std::size_t& debut);

    bool trop_petit_ = false;
    bool a_copier_ = true;  // the console's cells to hand over, whatever their count says
    uint32_t modifications_ = 0;  // console.modifications when its cells were last handed over
    int bordure_ = -1;  // colour the border cells hold in the next frame; -1: to fill
    int lignes_ = 0, colonnes_ = 0;
    int ox_ = 0, oy_ = 0;  // terminal position of the console's top-left cell

    decodeur_touches decodeur_;
    long long dernier_octet_us_ = 0;
    long long calme_us_ = 0;  // when a wait last ended with no input; 0: since then, some came
    // Until then an answer to a question may still come, in pieces: an
    // Escape or an answer begun waits for the next byte. 0: none expected.
    long long reponse_attendue_us_ = 0;
    int attributs_dus_ = 0;  // device-attributes answers owed by questions that ran out of time
    std::array<uint16_t, taille_file> file_{};
    int tete_ = 0, nombre_ = 0;
    unsigned long touches_lues_ = 0;  // keys handed to the program
    long long debut_us_ = 0;          // the first wait: the keyboard's calm counts from there
    int veille(int attente_ms);
};

}  // namespace terminal_interne
