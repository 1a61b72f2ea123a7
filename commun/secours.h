// What both editions keep of the counts not saved: the end of a program
// (a hang-up, SIGTERM, SIGINT, SIGQUIT, or its own end by Shift-F10), and
// the recovery copy while counts are typed.
#pragma once

// The count being typed stored as Escape would store it, then the
// emergency copy of the counts not yet saved (sauvegarde_urgence): a
// count typed is a change like any other.
void secours_saisie();

// When the recovery copy is written: once the keyboard has been quiet
// this long, and at the latest this long after the first change it does
// not hold, even while keys keep coming.
inline constexpr long long calme_recuperation_ms = 1000;
inline constexpr long long retard_recuperation_max_ms = 5000;

// The keyboard's wait, for the recovery copy (the terminal's veille):
// maintenant_ms a monotonic time, calme_ms since the last byte typed,
// touches_lues the keys the program has read. Writes the copy when it is
// due, with the count being typed in it; removes it once nothing is
// unsaved. Returns within how many ms it is due (-1: nothing pending).
int veille_recuperation(long long maintenant_ms, long long calme_ms, unsigned long touches_lues);
