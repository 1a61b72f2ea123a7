#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "toolkit/cp437.h"

namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> vus;
    for (int i = 1; i < 256; ++i) {
        const char32_t g = cp437::glyphes[static_cast<std::size_t>(i)];
        EXPECT_TRUE(vus.insert(g).second) << "glyph of 0x" << std::hex << i << " repeated";
        if (i >= 0x20 && i < 0x7F) {
            EXPECT_EQ(g, static_cast<char32_t>(i));
        }
        if (i >= 0x80) {
            EXPECT_EQ(cp437::code_de(g), i) << std::hex << i;
        }
    }
    EXPECT_EQ(cp437::glyphes[0], U' ');
    for (auto [code, glyphe] : {std::pair{0x01, U'\u263A'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x1E, U'\u25B2'},
                                {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
                                {0xCD, U'\u2550'}, {0xD5, U'\u2552'}, {0xDB, U'\u2588'}, {0xED, U'\u03C6'},
                                {0xF0, U'\u2261'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'}})
        EXPECT_EQ(cp437::glyphes[static_cast<std::size_t>(code)], glyphe) << std::hex << code;
}

TEST(Cp437, LiteralsBecomeCp437BytesAtCompileTime) {
    constexpr auto& t = "é═▲ ok"_cp;
    static_assert(t.taille == 6);
    EXPECT_EQ(std::string_view(t.c_str()), "\x82\xCD\x1E ok");
    EXPECT_EQ(std::string_view("données"_cp.c_str()), "donn\x82" "es");
    EXPECT_EQ(cp437::code_de(U'\u20AC'), -1);  // the euro sign is not in CP437
}

TEST(Cp437, GlyphsEncodeAsUtf8) {
    for (auto [c, utf8] : {std::pair{U'a', std::string_view("a")}, {U'\u00E9', "\xC3\xA9"},
                           {U'\u2550', "\xE2\x95\x90"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}}) {
        char octets[4];
        const int n = cp437::encode_utf8(c, octets);
        EXPECT_EQ(std::string_view(octets, static_cast<std::size_t>(n)), utf8);
    }
}

}  // namespace
