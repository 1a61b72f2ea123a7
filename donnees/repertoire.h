// The directory search: the entries of a directory with a name of at most
// 12 CP437 characters and an attribute byte, as the DOS search gave them.
#pragma once

#include <cstdint>
#include <span>

inline constexpr uint8_t attribut_lecture_seule = 0x01;
inline constexpr uint8_t attribut_repertoire = 0x10;
inline constexpr uint8_t attribut_archive = 0x20;

inline constexpr int longueur_nom_affiche = 12;

struct mastructure {
    char nom[15];  // CP437, at most 12 characters
    uint8_t type;  // attribute byte
};

// The entries of `repertoire`: "." and "..", the directories and the
// ordinary files (through symbolic links), not the names starting with a
// dot nor the other kinds. In name order, letters of either case together;
// when there are more than `entrees` holds, the first ones in that order.
// Returns how many were stored; a directory that cannot be read gives 0.
int lit_repertoire(const char* repertoire, std::span<mastructure> entrees);

// A UTF-8 file name as the list shows it: CP437, "?" for a character CP437
// lacks (and for a control character), cut to 12 with "~" as the 12th.
void nom_affiche(const char* utf8, char (&nom)[15]);
