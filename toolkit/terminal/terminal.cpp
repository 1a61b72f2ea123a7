// The console on the user's terminal (encodeur_trame.cpp writes its screen).
//
// The program draws into `console` only; the terminal is brought up to date
// at the waits (key test, key read, delay), by comparing the console with a
// copy of what the terminal shows and sending the changed cells in one
// refresh. Keys are read from standard input, in raw mode, by
// entree_terminal.cpp and decoded by decodeur_touches.
#include "toolkit/terminal/terminal.h"
#include "toolkit/terminal/sortie_terminal.h"
#include "toolkit/terminal/terminal_io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/ecran/touches.h"
#include "toolkit/image/graphique.h"
#include "toolkit/terminal/encodeur_trame.h"
#include "toolkit/terminal/reponses_terminal.h"

namespace terminal_interne {

// ---------------------------------------------------------------- signals
//
// What a signal handler needs to give the terminal back, prepared in
// advance: the handler may only call tcsetattr, write, signal and raise.

termios termios_depart;
volatile sig_atomic_t termios_sauve = 0;
char restauration[256];  // sgr0, cnorm, rmcup of the terminal
volatile sig_atomic_t longueur_restauration = 0;
volatile sig_atomic_t ecran_actif = 0;
volatile sig_atomic_t taille_changee = 0;
volatile sig_atomic_t repris = 0;  // continued after a stop: take the terminal again
volatile sig_atomic_t fin_demandee = 0;  // SIGHUP or SIGTERM, for the next wait to end the program
int tube_signal[2] = {-1, -1};  // wakes a wait: a size change, a return from a stop, the end asked

// Signal-safe: the wait under way, or the next, ends at once.
void reveille() {
    if (tube_signal[1] < 0) return;
    const char c = 's';
    [[maybe_unused]] const ssize_t n = write(tube_signal[1], &c, 1);
}
void (*secours_fin)() = nullptr;  // what the program saves before such an end
int (*veille_programme)(const etat_clavier&) = nullptr;

// The terminal's size as the program found it, given back at every way
// out once the terminal has grown as asked (and not been resized since).
char retour_taille[40];
volatile sig_atomic_t longueur_retour_taille = 0;
volatile sig_atomic_t taille_rendue = 0;  // given back by a stop: to be asked again on return

// Every key, Ctrl-C and Ctrl-Z included, goes to the program, unechoed;
// output as it is written.
void passe_en_mode_brut() {
    if (!termios_sauve) return;
    termios t = termios_depart;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void rend_taille() {
    if (longueur_retour_taille > 0) {
        terminal_io::ecrit_tout(STDOUT_FILENO, retour_taille, static_cast<size_t>(longueur_retour_taille));
        taille_rendue = 1;
    }
    longueur_retour_taille = 0;
}

void restaure_en_urgence() {
    if (ecran_actif) {
        terminal_io::ecrit_tout(STDOUT_FILENO, restauration, static_cast<size_t>(longueur_restauration));
        rend_taille();
    }
    if (termios_sauve) tcsetattr(STDIN_FILENO, TCSANOW, &termios_depart);
    ecran_actif = 0;
}

extern "C" void signal_fatal(int sig) {
    const int e = errno;
    restaure_en_urgence();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once this handler returns, with the default action
    errno = e;
}

// A hang-up or SIGTERM, in a program that has something to save first:
// only the main loop may write its table (a save may be under way), so
// the next wait ends the program. A second one before then, the program
// being stuck, ends it at once.
extern "C" void signal_fin(int sig) {
    if (fin_demandee != 0) {
        signal_fatal(sig);
        return;
    }
    const int e = errno;
    fin_demandee = sig;
    reveille();
    errno = e;
}

// A stop from outside (Ctrl-Z is a key): the terminal is given back for
// the while, and taken again at the next wait.
extern "C" void signal_suspension(int sig) {
    const int e = errno;
    const bool actif = ecran_actif;
    restaure_en_urgence();
    struct sigaction sa {}, ancien;
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_DFL;
    sigaction(sig, &sa, &ancien);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);  // stops here, until SIGCONT
    sigprocmask(SIG_BLOCK, &s, nullptr);
    sigaction(sig, &ancien, nullptr);
    if (actif) {
        repris = 1;
        taille_changee = 1;
        reveille();
    }
    errno = e;
}

// The pipe, not SA_RESTART, wakes a wait: the signal may come just before it.
extern "C" void signal_taille(int) {
    const int e = errno;
    taille_changee = 1;
    reveille();
    errno = e;
}

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGPIPE and SIGXFSZ, which are
// ignored so that the write fails and says so. The real-time signals too.
constexpr int signaux_fatals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int signaux_ignores[] = {SIGPIPE, SIGXFSZ};

struct sigaction anciens[NSIG];
bool changes[NSIG];

void prend_signal(int sig, void (*traitement)(int)) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = traitement;
    if (sigaction(sig, &sa, &anciens[sig]) == 0) changes[sig] = true;
}

// A signal ignored by whoever started the program (nohup, a background
// job) stays ignored.
void prend_signal_fatal(int sig) {
    struct sigaction actuel {};
    if (sigaction(sig, nullptr, &actuel) != 0 || actuel.sa_handler == SIG_IGN) return;
    const bool a_garder = sig == SIGHUP || sig == SIGTERM || sig == SIGINT || sig == SIGQUIT;
    prend_signal(sig, secours_fin != nullptr && a_garder ? signal_fin : signal_fatal);
}

// The end that signal_fin asked for, at a wait: the terminal given back,
// what the program saves, then the signal's own end. Also when the
// terminal is gone, even where SIGHUP is ignored: nothing could be read.
[[noreturn]] void termine_sur_signal() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&s, sig);
    sigprocmask(SIG_BLOCK, &s, nullptr);  // the copy is not cut short by the next one
    const int sig = fin_demandee != 0 ? static_cast<int>(fin_demandee) : SIGHUP;
    restaure_en_urgence();
    if (secours_fin != nullptr) secours_fin();
    signal(sig, SIG_DFL);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);  // delivered here
    _exit(128 + sig);
}

// Shift-F10 or Ctrl-C under the size notice, which may stand over any
// screen: Shift-F10 ends the program as its menu does (status 1), Ctrl-C
// as an interrupt would, unless the interrupt was ignored at the start.
// Either way what is not saved is first copied, as on a hang-up.
void quitte_sous_l_avis(uint16_t touche) {
    if (touche == touche_maj_f10) fin_programme(1);  // every end keeps what is not saved
    if (touche == touche_ctrl_c && changes[SIGINT]) {
        fin_demandee = SIGINT;
        termine_sur_signal();
    }
}

void installe_signaux() {
    for (int sig : signaux_fatals) prend_signal_fatal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; ++sig) prend_signal_fatal(sig);
    for (int sig : signaux_ignores) prend_signal(sig, SIG_IGN);
    prend_signal(SIGWINCH, signal_taille);
    struct sigaction actuel {};
    if (sigaction(SIGTSTP, nullptr, &actuel) == 0 && actuel.sa_handler != SIG_IGN)  // no job control: left so
        prend_signal(SIGTSTP, signal_suspension);
}

void retire_signaux() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (changes[sig]) {
            sigaction(sig, &anciens[sig], nullptr);
            changes[sig] = false;
        }
}

// ---------------------------------------------------------------- frames

// Before the first frame, the colours: a terminal whose entry gives 8
// may have 256 (xterm's own TERM=xterm). Keys typed meanwhile are kept.
void sortie_terminal::demarre() {
    lignes_ = ecran_terminal::lignes();
    colonnes_ = ecran_terminal::colonnes();
    if (ecran_terminal::couleurs_a_demander() &&
        a_256_couleurs(analyse_reponses(interroge(question_couleurs, delai_question_couleurs_ms, attributs_recus))))
        ecran_terminal::prend_256_couleurs();
    taille_changee = 1;  // first layout at the first wait
}

void sortie_terminal::remplit_bordure() {
    for (int y = 0; y < lignes_; ++y)
        for (int x = 0; x < colonnes_; ++x)
            if (y < oy_ || y >= oy_ + hauteur_ecran || x < ox_ || x >= ox_ + largeur_ecran)
                ecran_terminal::fond(x, y, console.bordure);
}

// A terminal too small at the start is asked once to grow (xterm's
// window-size sequence, CSI 8 ; lines ; columns t, which most X terminals
// honour and the others ignore): most open at 80x24. Its first size is
// given back at the end only if it did grow as asked, and only while it
// keeps that size: a size the user chose since is left alone. A stop
// gives it back too, and the return asks again.
bool agrandissement_demande = false;
int lignes_demandees = 0, colonnes_demandees = 0;

void sortie_terminal::suit_agrandissement(int l, int c) {
    if (agrandissement_demande) {
        if (l == lignes_demandees && c == colonnes_demandees) {
            if (retour_taille[0] != '\0')
                longueur_retour_taille = static_cast<sig_atomic_t>(std::strlen(retour_taille));
        } else if (longueur_retour_taille > 0) {
            longueur_retour_taille = 0;
            retour_taille[0] = '\0';
        }
        return;
    }
    if (l >= hauteur_ecran && c >= largeur_ecran) return;
    agrandissement_demande = true;
    taille_rendue = 0;
    lignes_demandees = l > hauteur_ecran ? l : hauteur_ecran;
    colonnes_demandees = c > largeur_ecran ? c : largeur_ecran;
    std::snprintf(retour_taille, sizeof retour_taille, "\033[8;%d;%dt", l, c);
    char demande[40];
    const int n = std::snprintf(demande, sizeof demande, "\033[8;%d;%dt", lignes_demandees, colonnes_demandees);
    terminal_io::ecrit_tout(STDOUT_FILENO, demande, static_cast<size_t>(n));
}

// The terminal's size, after a SIGWINCH or at the start.
void sortie_terminal::prend_taille() {
    taille_changee = 0;
    if (repris) {
        repris = 0;
        passe_en_mode_brut();
        ecran_terminal::reprend();
        ecran_actif = 1;
        if (taille_rendue) agrandissement_demande = false;  // its first size again: asked anew
    }
    // A size the terminal does not know (0, as serial lines report) is taken
    // as large enough: the screen at the top-left corner. An absurd one is
    // bounded: nothing is drawn past the bound.
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    const int l = ws.ws_row > 0 ? ws.ws_row : hauteur_ecran;
    const int c = ws.ws_col > 0 ? ws.ws_col : largeur_ecran;
    suit_agrandissement(l, c);
    ecran_terminal::redimensionne(l < ecran_terminal::lignes_max ? l : ecran_terminal::lignes_max,
                                  c < ecran_terminal::colonnes_max ? c : ecran_terminal::colonnes_max);
    lignes_ = ecran_terminal::lignes();
    colonnes_ = ecran_terminal::colonnes();
    bordure_ = -1;
    a_copier_ = true;
    trop_petit_ = colonnes_ < largeur_ecran || lignes_ < hauteur_ecran;
    ox_ = trop_petit_ ? 0 : (colonnes_ - largeur_ecran) / 2;
    oy_ = trop_petit_ ? 0 : (lignes_ - hauteur_ecran) / 2;
    if (!trop_petit_) return;
    // The program goes on; its screen comes back once the terminal is large
    // enough. The first two lines come first where fewer fit.
    ecran_terminal::forme_curseur(0);
    wchar_t taille[48];
    std::swprintf(taille, sizeof taille / sizeof taille[0], L"(actuellement %d\u00D7%d)", colonnes_, lignes_);
    const wchar_t* avis[] = {L"Agrandissez le terminal : 80\u00D725 au moins", taille,
                             L"Durablement : taille initiale dans le profil du terminal", L"Maj-F10 : quitter"};
    constexpr int n_avis = static_cast<int>(sizeof avis / sizeof avis[0]);
    const int y = lignes_ > n_avis ? (lignes_ - n_avis) / 2 : 0;
    for (int i = 0; i < n_avis; ++i) {
        const wchar_t* t = avis[i];
        const int n = static_cast<int>(std::wcslen(t));
        const int x = colonnes_ > n ? (colonnes_ - n) / 2 : 0;
        ecran_terminal::texte(x, y + i, t);
    }
    ecran_terminal::rafraichit();
}

// The whole console goes into the next frame; the terminal layer sends
// only the cells that differ from what the terminal shows.
void sortie_terminal::presente() {
    const bool efface = taille_changee;
    if (taille_changee) prend_taille();
    if (trop_petit_) return;
    // Filled again only when its colour changes: a large terminal has many.
    if ((colonnes_ > largeur_ecran || lignes_ > hauteur_ecran) && console.bordure != bordure_) {
        remplit_bordure();
        bordure_ = console.bordure;
    }
    if (graphique.actif) {  // the picture in place of the text screen
        terminal_graphique::presente(ox_, oy_, lignes_, colonnes_, efface);
        return;
    }
    // Nothing drawn since the last wait: nothing to copy nor compare; else
    // the lines written only.
    if (a_copier_ || console.modifications != modifications_) {
        static_assert(hauteur_ecran <= 32, "one bit per line");
        const uint32_t lignes = a_copier_ ? ~0u : console.lignes_modifiees;
        static_assert(sizeof(cellule) == 2, "cells as (character, attribute) byte pairs");
        for (int y = 0; y < hauteur_ecran; ++y)
            if (lignes & (1u << y))
                ecran_terminal::cellules(
                    ox_, oy_ + y, reinterpret_cast<const uint8_t*>(&console.cellules[static_cast<size_t>(y * largeur_ecran)]),
                    largeur_ecran);
        modifications_ = console.modifications;
        console.lignes_modifiees = 0;
        a_copier_ = false;
    }
    ecran_terminal::forme_curseur(console.forme_curseur);
    if (console.forme_curseur != 0) ecran_terminal::place_curseur(ox_ + console.curx - 1, oy_ + console.cury - 1);
    ecran_terminal::rafraichit();
    if (terminal_io::apres_presentation) terminal_io::apres_presentation();
}

sortie_terminal sortie_active;
bool ouvert = false;

void ferme_terminal() {
    if (!ouvert) return;
    ouvert = false;
    installe_sortie(nullptr);
    ecran_terminal::ferme();
    rend_taille();
    ecran_actif = 0;
    if (termios_sauve) tcsetattr(STDIN_FILENO, TCSANOW, &termios_depart);
    retire_signaux();
    close(tube_signal[0]);
    close(tube_signal[1]);
    tube_signal[0] = tube_signal[1] = -1;
}

bool locale_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

}  // namespace terminal_interne

using namespace terminal_interne;


void (*terminal_io::apres_presentation)() = nullptr;

bool terminal_io::ecrit_tout(int fd, const char* s, std::size_t n) {
    while (n > 0) {
        const ssize_t e = write(fd, s, n);
        if (e < 0 && errno == EINTR) continue;
        if (e < 0 && errno == EAGAIN) {  // a descriptor left non-blocking by another program
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (e <= 0) return false;
        s += e;
        n -= static_cast<std::size_t>(e);
    }
    return true;
}

std::string terminal_io::interroge(std::string_view requete, int delai_ms, bool (*fin)(std::string_view)) {
    if (!ouvert) return {};
    return sortie_active.interroge(requete, delai_ms, fin);
}

int lance_dans_terminal(void (*programme)(), void (*secours)(), int (*veille)(const etat_clavier&)) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s : il faut un terminal en entr\u00E9e et en sortie standard.\n",
                     program_invocation_short_name);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    // The screen is made of CP437 glyphs: without a UTF-8 locale they
    // could not be written at all.
    if (!locale_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");

    if (tcgetattr(STDIN_FILENO, &termios_depart) == 0) termios_sauve = 1;
    if (pipe2(tube_signal, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe2");
        return 2;
    }
    secours_fin = secours;
    veille_programme = veille;
    installe_signaux();
    if (!ecran_terminal::ouvre()) {
        std::fprintf(stderr, "%s : terminal \"%s\" inconnu.\n", program_invocation_short_name,
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        retire_signaux();
        return 2;
    }
    ouvert = true;
    passe_en_mode_brut();
    longueur_restauration =
        static_cast<sig_atomic_t>(ecran_terminal::sequence_restauration(restauration, sizeof restauration));
    sortie_active = sortie_terminal{};
    ecran_actif = 1;
    sortie_active.demarre();
    static const bool fin_enregistree = std::atexit(ferme_terminal) == 0;
    (void)fin_enregistree;

    installe_sortie(&sortie_active);
    int statut = 0;
    try {
        programme();
    } catch (const programme_termine& fin) {
        statut = fin.statut;
    } catch (...) {
        ferme_terminal();
        throw;
    }
    // The last screen too, for terminals that have no alternate screen.
    sortie_active.presente();
    ferme_terminal();
    veille_programme = nullptr;
    // What the program has not saved, kept now that standard error shows
    // again. A signal meanwhile waits for it.
    if (secours != nullptr) {
        sigset_t s, avant;
        sigemptyset(&s);
        for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&s, sig);
        sigprocmask(SIG_BLOCK, &s, &avant);
        secours();
        sigprocmask(SIG_SETMASK, &avant, nullptr);
    }
    // Asked to end as the program itself ended: the signal's own end, for
    // whoever sent it.
    if (fin_demandee != 0) {
        signal(fin_demandee, SIG_DFL);
        raise(fin_demandee);
    }
    return statut;
}
