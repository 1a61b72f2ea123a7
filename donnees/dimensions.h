// Table sizes of the edition being built (VORANDE_CERCLES: circle edition).
#pragma once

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
