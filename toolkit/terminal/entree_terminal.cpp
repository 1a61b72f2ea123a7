// The terminal backend's input: the key queue, the Escape timing, the
// waits (key test, key read, delay) and the questions to the terminal.
// Keys are read from standard input, in raw mode, and decoded by
// decodeur_touches; terminal.cpp holds the rest of the backend.
#include "toolkit/terminal/sortie_terminal.h"
#include "toolkit/terminal/terminal.h"
#include "toolkit/terminal/reponses_terminal.h"
#include "toolkit/terminal/terminal_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace terminal_interne {

namespace {

// ---------------------------------------------------------------- time

long long maintenant_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int vers_ms_superieur(long long us) { return us <= 0 ? 0 : static_cast<int>((us + 999) / 1000); }

}  // namespace

// ---------------------------------------------------------------- keys

// Keys typed while the notice shows are dropped: the user cannot see
// what they would do. Only the two that end the program are heard.
void sortie_terminal::range(const touches_decodees& t) {
    if (trop_petit_) {
        for (int i = 0; i < t.n; ++i) quitte_sous_l_avis(t.codes[static_cast<size_t>(i)]);
        return;
    }
    for (int i = 0; i < t.n && nombre_ < taille_file; ++i)
        file_[static_cast<size_t>((tete_ + nombre_++) % taille_file)] = t.codes[static_cast<size_t>(i)];
}

// When the decoder stops waiting for the rest of what it holds; -1 when
// nothing waits. First the Escape delay; past it, while an answer to a
// question may still come, the rest is awaited (silence): an Escape or
// the start of an answer until the question's time is up, an answer
// begun until then or delai_suite_reponse_ms after its last byte,
// whichever is later, so that a late answer in pieces is swallowed whole.
long long sortie_terminal::echeance_decodeur_us() const {
    if (!decodeur_.suspendu()) return -1;
    if (decodeur_.en_queue()) return dernier_octet_us_ + delai_queue_reponse_ms * 1000LL;
    if (!decodeur_.apres_silence()) return dernier_octet_us_ + delai_echappement_ms * 1000LL;
    long long fin = reponse_attendue_us_;
    if (decodeur_.reponse_entamee()) {
        const long long suite = dernier_octet_us_ + delai_suite_reponse_ms * 1000LL;
        if (suite > fin) fin = suite;
    }
    return fin;
}

// Milliseconds until then. Not while the queue is too full to read: the
// rest of the key may be waiting in the kernel, which is no silence.
int sortie_terminal::attente_echap_ms() const {
    const long long e = echeance_decodeur_us();
    if (e < 0 || lisibles() <= 0) return -1;
    return vers_ms_superieur(e - maintenant_us());
}

void sortie_terminal::expire_echap() {
    if (attente_echap_ms() != 0) return;
    touches_decodees t;
    if (decodeur_.en_queue()) {  // too late for the rest of an answer: what comes next is typed
        decodeur_.expire(t);
        return;
    }
    const bool attendue = maintenant_us() < reponse_attendue_us_;
    if (!decodeur_.apres_silence() && (attendue || decodeur_.reponse_entamee()))
        decodeur_.silence(t);
    else if (decodeur_.apres_silence())
        decodeur_.abandonne(t);
    else
        decodeur_.expire(t);
    range(t);
    // Held past the silence, and already due.
    if (decodeur_.apres_silence() && attente_echap_ms() == 0) {
        t.n = 0;
        decodeur_.abandonne(t);
        range(t);
    }
}

// Bytes that may be read now: the queue keeps room for the keys of each,
// and for an Escape expiring after them. Under the notice keys are dropped.
int sortie_terminal::lisibles() const {
    const int n = trop_petit_ ? taille_lecture : (taille_file - nombre_) / touches_par_octet - 1;
    return n < taille_lecture ? n : taille_lecture;
}

// The program's veille, at a wait of attente_ms (-1: no limit): the wait
// it leaves, shortened to when the veille wants to be called again.
int sortie_terminal::veille(int attente_ms) {
    if (veille_programme == nullptr) return attente_ms;
    const long long maintenant = maintenant_us();
    if (debut_us_ == 0) debut_us_ = maintenant;
    const long long depuis = dernier_octet_us_ > debut_us_ ? dernier_octet_us_ : debut_us_;
    const int v = veille_programme({maintenant / 1000, (maintenant - depuis) / 1000, touches_lues_});
    return v >= 0 && (attente_ms < 0 || v < attente_ms) ? v : attente_ms;
}

// Waits up to attente_ms (-1: no limit) for bytes from the keyboard or a
// size change, and decodes what came.
void sortie_terminal::lit_entree(int attente_ms) {
    if (fin_demandee) termine_sur_signal();
    attente_ms = veille(attente_ms);
    // A size change, a return from a stop or the end asked, even just
    // before the wait, ends it through the pipe.
    if (taille_changee) presente();
    pollfd fds[2] = {{lisibles() > 0 ? STDIN_FILENO : -1, POLLIN, 0}, {tube_signal[0], POLLIN, 0}};
    const int pret = poll(fds, 2, attente_ms);
    if (fin_demandee) termine_sur_signal();
    if (pret > 0 && (fds[1].revents & POLLIN)) {
        char vide[64];
        while (read(tube_signal[0], vide, sizeof vide) > 0) {
        }
    }
    calme_us_ = pret == 0 && attente_ms != 0 ? maintenant_us() : 0;
    if (taille_changee) presente();  // the notice first, then the keys typed under it
    if (pret <= 0) return;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    const int place = lisibles();
    if (place <= 0) return;
    unsigned char octets[taille_lecture];
    const ssize_t n = read(STDIN_FILENO, octets, static_cast<size_t>(place));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) termine_sur_signal();  // the terminal is gone: end as when it hangs up
    touches_decodees t;
    for (ssize_t i = 0; i < n; ++i) {
        decodeur_.octet(octets[i], t);
        range(t);
        t.n = 0;
    }
    dernier_octet_us_ = maintenant_us();
}

// While the notice shows, no key is handed out: those typed before it
// wait for the screen to come back.
//
// Right after a wait that ended with no input (the menu's spinner step),
// the keyboard is not asked again: that wait's end was the check.
uint16_t sortie_terminal::touche_en_attente() {
    presente();
    if (calme_us_ == 0 || maintenant_us() - calme_us_ > 200) lit_entree(0);
    expire_echap();
    return nombre_ > 0 && !trop_petit_ ? file_[static_cast<size_t>(tete_)] : 0;
}

uint16_t sortie_terminal::lit_touche() {
    presente();
    while (nombre_ == 0 || trop_petit_) {
        lit_entree(attente_echap_ms());
        expire_echap();
        if (taille_changee) presente();
    }
    const uint16_t c = file_[static_cast<size_t>(tete_)];
    tete_ = (tete_ + 1) % static_cast<int>(file_.size());
    --nombre_;
    ++touches_lues_;
    return c;
}

// Input for at most reste_us, or until a pending Escape is due; what came
// is decoded.
void sortie_terminal::attend_entree(long long reste_us) {
    int t = vers_ms_superieur(reste_us);
    const int e = attente_echap_ms();
    if (e >= 0 && e < t) t = e;
    lit_entree(t);
    expire_echap();
}

// The whole delay, whatever arrives: keys typed meanwhile are queued.
void sortie_terminal::attend(int ms) {
    presente();
    long long maintenant = maintenant_us();
    const long long fin = maintenant + static_cast<long long>(ms) * 1000;
    for (;;) {
        const long long reste = fin - maintenant;
        if (reste <= 0) break;
        attend_entree(reste);
        if (taille_changee) presente();
        // A wait that saw nothing has just read the clock.
        maintenant = calme_us_ != 0 && !taille_changee ? calme_us_ : maintenant_us();
    }
}

// The answers gathered for the question, keys queued meanwhile.
// Answers owed by earlier questions that ran out of time come first, in
// order: what came up to the device attributes closing each is theirs.
// From debut on, what came; debut ends past theirs.
void sortie_terminal::solde_dus(std::size_t& debut) {
    while (attributs_dus_ > 0) {
        const std::size_t f = apres_attributs(decodeur_.reponses(), debut);
        if (f == std::string_view::npos) return;
        debut = f;
        --attributs_dus_;
    }
}

std::string sortie_terminal::interroge(std::string_view requete, int delai_ms, bool (*fin)(std::string_view)) {
    std::size_t debut = 0;
    solde_dus(debut);
    decodeur_.oublie_reponses();
    if (!terminal_io::ecrit_tout(STDOUT_FILENO, requete.data(), requete.size())) return {};
    const long long limite = maintenant_us() + static_cast<long long>(delai_ms) * 1000;
    reponse_attendue_us_ = limite;
    debut = 0;
    solde_dus(debut);
    bool complet = fin != nullptr && fin(decodeur_.reponses().substr(debut));
    while (!complet) {
        const long long reste = limite - maintenant_us();
        if (reste <= 0) break;
        attend_entree(reste);
        solde_dus(debut);
        complet = fin != nullptr && fin(decodeur_.reponses().substr(debut));
    }
    std::string reponses(decodeur_.reponses().substr(debut));
    decodeur_.oublie_reponses();
    // Answers still owed may yet come, late: their pieces are awaited a
    // while longer, so that none is typed, and the device attributes that
    // did not come are counted, for the next question to pass over.
    reponse_attendue_us_ = complet ? 0 : limite + delai_reponse_tardive_ms * 1000LL;
    if (!complet) {
        int recus = 0;
        for (std::size_t i = apres_attributs(reponses); i != std::string_view::npos; i = apres_attributs(reponses, i))
            ++recus;
        if (questions_attributs(requete) > recus) attributs_dus_ += questions_attributs(requete) - recus;
    }
    expire_echap();
    return reponses;
}

}  // namespace terminal_interne
