// The one escaped form of names and user text wherever a terminal may
// show them: what is left, what is escaped, and how.
#include <gtest/gtest.h>

#include <string_view>

#include "rapport/echappement.h"

namespace {

struct cas_echappement {
    const char* nom;
    std::string_view brut;
    std::string_view attendu;
};

void PrintTo(const cas_echappement& c, std::ostream* o) { *o << c.nom; }

class Echappement : public testing::TestWithParam<cas_echappement> {};

TEST_P(Echappement, FormeVisible) { EXPECT_EQ(echappe(GetParam().brut), GetParam().attendu); }

using namespace std::literals;

INSTANTIATE_TEST_SUITE_P(
    Noms, Echappement,
    testing::Values(
        cas_echappement{"ordinaire", "releves/AB  .TXT", "releves/AB  .TXT"},
        cas_echappement{"accents_et_symboles", "relevé-€-☺-𝄞.txt", "relevé-€-☺-𝄞.txt"},
        cas_echappement{"vide", "", ""},
        // A terminal retitled by the name: OSC 0 ... BEL.
        cas_echappement{"titre_osc", "\x1b]0;pirate\a.txt", "\\x1b]0;pirate\\a.txt"},
        cas_echappement{"csi", "\x1b[2J\x1b[31m", "\\x1b[2J\\x1b[31m"},
        cas_echappement{"controles_nommes", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        cas_echappement{"autres_c0_et_del", "\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        cas_echappement{"octet_nul", "a\0b"sv, "a\\x00b"},
        cas_echappement{"barre_inverse", "a\\x1b", "a\\\\x1b"},
        // C1 controls, which some terminals obey: CSI U+009B, and the range's ends.
        cas_echappement{"c1", "\xc2\x9b" "2J \xc2\x80 \xc2\x9f \xc2\xa0", "\\xc2\\x9b2J \\xc2\\x80 \\xc2\\x9f \xc2\xa0"},
        // Bidirectional controls, which reorder what follows: each end of
        // both ranges, and their neighbours, which are left.
        cas_echappement{"bidi", "a\u202Ab\u202Ec\u2066d\u2069e", "a\\xe2\\x80\\xaab\\xe2\\x80\\xaec\\xe2\\x81\\xa6d\\xe2\\x81\\xa9e"},
        cas_echappement{"bidi_voisins", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
        cas_echappement{"nom_retourne", "photo\u202Etxt.exe", "photo\\xe2\\x80\\xaetxt.exe"},
        // Not UTF-8: each byte outside a well-formed sequence.
        cas_echappement{"latin1", "relev\xe9.txt", "relev\\xe9.txt"},
        cas_echappement{"suite_seule", "\x80\xbf", "\\x80\\xbf"},
        cas_echappement{"tronque", "\xe2\x82", "\\xe2\\x82"},
        cas_echappement{"tronque_puis_ascii", "\xe2\x82" "a", "\\xe2\\x82a"},
        cas_echappement{"surlong", "\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},
        cas_echappement{"surrogat", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        cas_echappement{"au_dela_de_10ffff", "\xf4\x90\x80\x80 \xf5", "\\xf4\\x90\\x80\\x80 \\xf5"},
        cas_echappement{"ff_fe", "\xff\xfe", "\\xff\\xfe"}),
    [](const testing::TestParamInfo<cas_echappement>& i) { return i.param.nom; });

// JSON keeps the characters, as \u escapes a JSON reader reads back.
TEST(EchappementJson, ControlesEnU) {
    const struct {
        std::string_view brut, attendu;
    } cas[] = {
        {"{\"f\":\"a\u0080b\u009Bc\u00A0\"}", "{\"f\":\"a\\u0080b\\u009bc\u00A0\"}"},
        {"\"\u202A\u202E\u2066\u2069\u2029\u206A\"", "\"\\u202a\\u202e\\u2066\\u2069\u2029\u206A\""},
        {"\"relevé ☺\"", "\"relevé ☺\""},
    };
    for (const auto& c : cas) EXPECT_EQ(echappe_json(c.brut), c.attendu) << c.brut;
}

}  // namespace
