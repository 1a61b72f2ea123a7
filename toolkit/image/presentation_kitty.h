// The framebuffer through the kitty graphics protocol (kitty, WezTerm,
// Konsole, ghostty…): RGB pixels, zlib-compressed, base64 in chunks.
#pragma once

#include <cstdint>
#include <string>

// Image number of the graph on the terminal: sent again, it replaces the
// picture; deleted, it leaves no trace.
inline constexpr int image_kitty = 1;

// pixels: colours 0–15, row by row, at the size to show. Appends the
// commands that show it at the cursor without moving the cursor and
// without any answer from the terminal.
void encode_kitty(const uint8_t* pixels, int largeur, int hauteur, std::string& sortie);

// Deletes the graph's image and every placement of it.
void efface_kitty(std::string& sortie);
