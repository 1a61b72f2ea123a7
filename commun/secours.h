// The end of a program on a hang-up or SIGTERM, in both editions.
#pragma once

// The count being typed stored as Escape would store it, then the
// emergency copy of the counts not yet saved (sauvegarde_urgence): a
// count typed is a change like any other.
void secours_saisie();
