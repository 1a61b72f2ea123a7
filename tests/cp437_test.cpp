/*
 * Checks the CP437 conversions in both directions: the glyph table and its reverse lookup,
 * literals turned into bytes, and single glyphs and whole strings carried to UTF-8. The string
 * test feeds what vers_utf8 wrote to depuis_utf8, so the two must agree with each other as well as
 * with the expected bytes. Invalid input and short buffers come last, with the returned length
 * checked apart from the text written.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "toolkit/ecran/cp437.h"

namespace {

TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> vus;
    // Code 0 stays out of the loop: its glyph is the space, which 0x20 already has, so the
    // insertion would fail.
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
    // Distinct glyphs alone would still pass with two of them exchanged; these pairs tie codes to
    // fixed Unicode values.
    for (auto [code, glyphe] : {std::pair{0x01, U'\u263A'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x1E, U'\u25B2'},
                                {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
                                {0xCD, U'\u2550'}, {0xD5, U'\u2552'}, {0xDB, U'\u2588'}, {0xED, U'\u03C6'},
                                {0xF0, U'\u2261'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'}})
        EXPECT_EQ(cp437::glyphes[static_cast<std::size_t>(code)], glyphe) << std::hex << code;
}

TEST(Cp437, LiteralsBecomeCp437BytesAtCompileTime) {
    // A constexpr reference binds only to an object of static storage, so c_str() stays valid
    // after the statement.
    constexpr auto& t = "é═▲ ok"_cp;
    static_assert(t.taille == 6);
    // Six characters, six CP437 bytes, though the same text takes 11 in UTF-8 (2 + 3 + 3 + 3).
    EXPECT_EQ(std::string_view(t.c_str()), "\x82\xCD\x1E ok");
    // Split because a hexadecimal escape takes every hex digit after it: the "e" would join \x82.
    EXPECT_EQ(std::string_view("données"_cp.c_str()), "donn\x82" "es");
    EXPECT_EQ(cp437::code_de(U'\u20AC'), -1);  // the euro sign is not in CP437
}

TEST(Cp437, GlyphsEncodeAsUtf8) {
    for (auto [c, utf8] : {std::pair{U'a', std::string_view("a")}, {U'\u00E9', "\xC3\xA9"},
                           {U'\u2550', "\xE2\x95\x90"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}}) {
        // Four bytes hold the longest UTF-8 form; the length comes from n, with no NUL relied on.
        char octets[4];
        const int n = cp437::encode_utf8(c, octets);
        EXPECT_EQ(std::string_view(octets, static_cast<std::size_t>(n)), utf8);
    }
}

// File names: CP437 as typed to UTF-8 for the file system, and back for
// the names a directory lists.
TEST(Cp437, NomsVersUtf8EtRetour) {
    struct cas {
        const char* nom;
        std::string cp437, utf8;
    };
    const cas liste[] = {
        {"ASCII", "releve.txt", "releve.txt"},
        {"accent", "relev\x82.txt", "relev\xC3\xA9.txt"},
        {"cadre et livre", "\xC9\xCD\xBB \x9C", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC2\xA3"},
        {"espace insecable", "a\xFF" "b", "a\xC2\xA0" "b"},
        {"vide", "", ""},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        char utf8[64], retour[64];
        EXPECT_EQ(cp437::vers_utf8(c.cp437.c_str(), c.cp437.size(), utf8, sizeof utf8), c.utf8.size());
        EXPECT_EQ(std::string(utf8), c.utf8);
        // The whole buffer's size is passed, not the text's length, so the NUL must end the
        // reading.
        EXPECT_EQ(cp437::depuis_utf8(utf8, sizeof utf8, retour, sizeof retour), c.cp437.size());
        EXPECT_EQ(std::string(retour), c.cp437);
    }
    // Every code goes there and back; below 0x80 a code stays a code.
    for (int i = 1; i < 256; ++i) {
        const char code[] = {static_cast<char>(i), '\0'};
        char utf8[8], retour[4];
        cp437::vers_utf8(code, 1, utf8, sizeof utf8);
        if (i < 0x80) {
            EXPECT_EQ(utf8[0], code[0]) << i;
        }
        ASSERT_EQ(cp437::depuis_utf8(utf8, sizeof utf8, retour, sizeof retour), 1u) << i;
        EXPECT_EQ(retour[0], code[0]) << i;
    }
}

TEST(Cp437, Utf8InvalideOuHorsCp437) {
    struct cas {
        const char* nom;
        std::string utf8, cp437;
    };
    const cas liste[] = {
        {"euro, hors CP437", "5\xE2\x82\xAC", "5?"},
        {"emoji", "a\xF0\x9F\x98\x80" "b", "a?b"},
        {"glyphe d'un code de commande", "\xE2\x98\xBA\xE2\x8C\x82", "??"},
        {"Latin-1 : l'octet suivant reste", "relev\xE9.txt", "relev?.txt"},
        {"suite isolee", "a\x80" "b", "a?b"},
        {"sequence coupee par un caractere", "\xE2\x82" "x", "?x"},
        {"sequence coupee en fin de texte", "ab\xC3", "ab?"},
        {"forme trop longue de /", "\xC0\xAF", "??"},
        {"forme trop longue sur trois octets", "\xE0\x80\xAF", "???"},
        {"moitie de paire UTF-16", "\xED\xA0\x80", "???"},
        {"au-dela de U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"octet FF", "\xFF" "a", "?a"},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        char sortie[32];
        EXPECT_EQ(cp437::depuis_utf8(c.utf8.data(), c.utf8.size(), sortie, sizeof sortie), c.cp437.size());
        EXPECT_EQ(std::string(sortie), c.cp437);
    }
}

// Too little room: whole characters only, always a NUL, and the length
// the whole text would take.
TEST(Cp437, TexteCoupe) {
    const char cp437[] = "\x82t\x82";  // été
    char utf8[4] = "zzz";
    // Of the 5 bytes wanted (2 + 1 + 2), only é and t fit with the NUL.
    EXPECT_EQ(cp437::vers_utf8(cp437, 3, utf8, sizeof utf8), 5u);
    EXPECT_EQ(std::string(utf8), "\xC3\xA9t");
    // é alone would fill both bytes and leave no room for the NUL, so nothing is written but the
    // NUL.
    EXPECT_EQ(cp437::vers_utf8(cp437, 3, utf8, 2), 5u);
    EXPECT_EQ(std::string(utf8), "");
    EXPECT_EQ(cp437::vers_utf8(cp437, 3, utf8, 0), 5u);

    char retour[3] = "zz";
    EXPECT_EQ(cp437::depuis_utf8("\xC3\xA9t\xC3\xA9", 5, retour, sizeof retour), 3u);
    EXPECT_EQ(std::string(retour), "\x82t");
    EXPECT_EQ(cp437::depuis_utf8("abc\0def", 7, retour, sizeof retour), 3u);  // stops at the NUL
}

}  // namespace
