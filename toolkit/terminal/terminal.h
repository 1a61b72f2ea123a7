// The terminal backend: shows the console screen on the user's terminal
// (written through its terminfo entry) and reads its keys as BIOS key codes.
#pragma once

// Runs programme full screen and returns its exit status once it ends
// (fin_programme). The terminal is restored on every way out. Without a
// terminal on standard input and output it says so and returns 2.
//
// With secours, a hang-up, SIGTERM, SIGINT or SIGQUIT ends the program at
// its next wait (key read, key test, delay), never in the middle of its
// work: the terminal is given back, secours is called (outside any signal
// handler, to save what the program holds and say so on standard error),
// then the program ends by the signal. Without it, those signals end it
// at once. secours is also called when the program ends by itself
// (fin_programme), once the terminal is given back: what it has not saved
// is still to be kept.
//
// veille, when given, is called at the waits, in the program's thread,
// with the monotonic time (ms), how long no byte has come from the
// keyboard (ms) and how many keys the program has read so far; it returns
// within how many ms it wants to be called again at the latest (-1: not
// before the next key). It must be short: a key that comes meanwhile
// waits for it.
struct etat_clavier {
    long long maintenant_ms;
    long long calme_ms;
    unsigned long touches_lues;
};
int lance_dans_terminal(void (*programme)(), void (*secours)() = nullptr, int (*veille)(const etat_clavier&) = nullptr);
