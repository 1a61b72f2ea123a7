#include "cercles/cercles.h"
#include "commun/secours.h"
#include "toolkit/terminal/terminal.h"

namespace {

int veille(const etat_clavier& e) { return veille_recuperation(e.maintenant_ms, e.calme_ms, e.touches_lues); }

}  // namespace

// The counts not yet saved: a recovery copy while they are typed, and at
// the end (a hang-up, SIGTERM, SIGINT, SIGQUIT, Shift-F10) an emergency
// copy, the count being typed with them.
int main() { return lance_dans_terminal(menu_principal, secours_saisie, veille); }
