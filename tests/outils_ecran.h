// Helpers for checking the screen cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "toolkit/ecran/console.h"

constexpr uint8_t attr(int fg, int bg) { return static_cast<uint8_t>(fg | bg << 4); }

inline std::string_view octets(const char* s) { return s; }

// Text and colours of a run of cells, with a readable failure message.
inline ::testing::AssertionResult texte_a(int x, int y, std::string_view attendu) {
    std::string vu;
    for (std::size_t i = 0; i < attendu.size(); ++i) vu += static_cast<char>(cellule_ecran(x + static_cast<int>(i), y).car);
    if (vu == attendu) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << "," << y << "): expected \"" << attendu << "\", got \"" << vu << "\"";
}

inline ::testing::AssertionResult couleurs_a(int x, int y, int n, uint8_t attendu) {
    for (int i = 0; i < n; ++i)
        if (cellule_ecran(x + i, y).attr != attendu)
            return ::testing::AssertionFailure() << "cell (" << x + i << "," << y << ") attr "
                                                 << int(cellule_ecran(x + i, y).attr) << ", expected " << int(attendu);
    return ::testing::AssertionSuccess();
}

template <std::size_t N>
std::string_view cp(const texte_cp437<N>& t) { return {t.c_str(), N}; }

// Key caps drawn by bouton with their top at line y: the label on the cap's
// middle line, white on magenta, the caption below it from one column to
// the left, black on light grey.
struct cap_vue {
    int x;
    const char* touche;
    const char* legende;
};
inline void verifie_caps(int y, std::initializer_list<cap_vue> caps) {
    for (const cap_vue& c : caps) {
        EXPECT_TRUE(texte_a(c.x, y + 1, c.touche));
        EXPECT_TRUE(couleurs_a(c.x, y, 5, attr(blanc, magenta)));
        EXPECT_TRUE(couleurs_a(c.x, y + 1, 5, attr(blanc, magenta)));
        EXPECT_TRUE(texte_a(c.x - 1, y + 3, c.legende));
        EXPECT_TRUE(couleurs_a(c.x - 1, y + 3, static_cast<int>(std::string_view(c.legende).size()), attr(noir, gris_clair)));
    }
}
