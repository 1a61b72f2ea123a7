// Framebuffers as PNG files, for comparing a drawing with the picture kept
// under tests/images/ and for showing a person what was drawn instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Colour numbers 0–15, row by row, written with the 16-colour palette.
bool ecrit_png(const std::string& chemin, const uint8_t* pixels, int largeur, int hauteur);
// Back to colour numbers; a colour outside the palette reads as 255.
bool lit_png(const std::string& chemin, std::vector<uint8_t>& pixels, int& largeur, int& hauteur);

// Pixel for pixel against tests/images/<nom>.png. When they differ, the
// drawing is written as <nom>.png in the test output folder, and the
// failure says where, so that both pictures can be looked at; vu names
// that file when several tests compare with the same picture.
::testing::AssertionResult image_comme(const std::string& nom, const uint8_t* pixels, int largeur, int hauteur,
                                       const std::string& vu = "");
