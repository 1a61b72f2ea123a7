// The terminal backend: shows the console screen on the user's terminal
// (written through its terminfo entry) and reads its keys as BIOS key codes.
#pragma once

// Runs programme full screen and returns its exit status once it ends
// (fin_programme). The terminal is restored on every way out. Without a
// terminal on standard input and output it says so and returns 2.
int lance_dans_terminal(void (*programme)());
