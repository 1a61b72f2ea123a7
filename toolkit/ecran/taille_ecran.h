// The text screen's size in cells, for code that places things on it
// without drawing on it (the picture scaled into its area).
#pragma once

inline constexpr int largeur_ecran = 80;
inline constexpr int hauteur_ecran = 25;
