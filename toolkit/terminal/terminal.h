// The terminal backend: shows the console screen on the user's terminal
// (written through its terminfo entry) and reads its keys as BIOS key codes.
#pragma once

// Runs programme full screen and returns its exit status once it ends
// (fin_programme). The terminal is restored on every way out. Without a
// terminal on standard input and output it says so and returns 2.
//
// With secours, a hang-up or SIGTERM ends the program at its next wait
// (key read, key test, delay), never in the middle of its work: the
// terminal is given back, secours is called (outside any signal handler,
// to save what the program holds and say so on standard error), then the
// program ends by the signal. Without it, those signals end it at once.
int lance_dans_terminal(void (*programme)(), void (*secours)() = nullptr);
