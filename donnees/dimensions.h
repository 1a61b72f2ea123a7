// Table sizes of the edition being built (VORANDE_CERCLES: circle edition).
#pragma once

// Each edition's count data lives in a namespace of its own: the two
// editions give the same names to tables of different sizes, and a file
// compiled for one edition must not link against the other's data. The
// namespace is inline, so callers name nothing.
#if defined(VORANDE_CERCLES)
#define VORANDE_EDITION edition_cercles
#else
#define VORANDE_EDITION edition_grille
#endif

inline namespace VORANDE_EDITION {

#if defined(VORANDE_CERCLES)
inline constexpr int lignes_tableau = 12;    // lines 0–11
inline constexpr int colonnes_tableau = 10;  // columns 0–9
inline constexpr bool fichier_avec_diametre = true;
#else
inline constexpr int lignes_tableau = 201;    // lines 0–200
inline constexpr int colonnes_tableau = 101;  // columns 0–100
inline constexpr bool fichier_avec_diametre = false;
#endif
inline constexpr int colonnes_max = colonnes_tableau - 1;
inline constexpr int lignes_max = lignes_tableau - 1;

}  // namespace VORANDE_EDITION
