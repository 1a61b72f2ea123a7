// The report's name and version, and its lines on standard error: each
// one starts with the name, in one style for every message.
#pragma once

#include <cstdio>

#ifndef VORANDE_VERSION
#define VORANDE_VERSION "1.0.0"
#endif

inline constexpr char programme[] = "vorande-rapport";
inline constexpr char version[] = VORANDE_VERSION;

// "vorande-rapport : " then the message and an end of line, on `f`.
[[gnu::format(printf, 2, 3)]] void signale(std::FILE* f, const char* format, ...);
