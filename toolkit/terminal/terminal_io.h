// The terminal backend's own input and output, for code that talks to the
// terminal beyond the console screen (pictures drawn with sixel, kitty
// graphics or braille, and the questions asked to find which one it can
// show). Only while lance_dans_terminal runs a program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace terminal_io {

// Writes all n bytes to fd (EINTR and short writes retried); false on failure.
// Safe in a signal handler.
bool ecrit_tout(int fd, const char* s, std::size_t n);

// Sends requete to the terminal and gathers its answers (device-attribute reports
// like CSI ? 62;4;22 c, kitty graphics replies APC G ... ST, DCS/OSC strings) for at
// most delai_ms, returning early once fin(answers so far) is true. Keys typed meanwhile
// stay queued, in order, for the program; answers never become keys, even
// when they come in pieces or after delai_ms (then they are swallowed).
//
// The answers are returned as the terminal sent them, one after the other,
// introducer and terminator included; answers that came before the
// question are forgotten. fin may be nullptr (the whole delay). As at any
// wait, a size change meanwhile redraws the console screen. With 1024 keys
// queued and unread, nothing more is read, answers included. Outside a
// running program, or when requete cannot be written, returns "".
std::string interroge(std::string_view requete, int delai_ms, bool (*fin)(std::string_view reponses));

// Called at each wait once the terminal shows the console, for a harness
// that checks what the terminal shows against it; nullptr: nothing.
extern void (*apres_presentation)();

}  // namespace terminal_io
