// The report's lines on standard error: each one starts with the
// program's name, in one style for every message.
#pragma once

#include <cstdio>

inline constexpr char programme[] = "vorande-rapport";

// "vorande-rapport : " then the message and an end of line, on `f`.
[[gnu::format(printf, 2, 3)]] void signale(std::FILE* f, const char* format, ...);
