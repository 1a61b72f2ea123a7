// The report's name and version, and its lines on standard error: each
// one starts with the name, in one style for every message.
#pragma once

#include <cstdio>

#ifndef VORANDE_VERSION
#define VORANDE_VERSION "1.0.0"
#endif

inline constexpr char programme[] = "vorande-rapport";
inline constexpr char version[] = VORANDE_VERSION;
// The licence, stated after the version as GNU programs do.
inline constexpr char licence[] =
    "Licence GPLv3+ : GNU GPL version 3 ou ult\u00e9rieure <https://gnu.org/licenses/gpl.html>\n"
    "Ceci est un logiciel libre : vous \u00eates libre de le modifier et de le redistribuer.\n"
    "Il n'y a AUCUNE GARANTIE, dans la mesure permise par la loi.";

// "vorande-rapport : " then the message and an end of line, on `f`.
[[gnu::format(printf, 2, 3)]] void signale(std::FILE* f, const char* format, ...);
