// The terminal's answers to the graphics questions, as real terminals send them.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/terminal/reponses_terminal.h"

namespace {

// The arguments give width before height, while the terminal's size answers give height first: ESC
// [ 4 ; 325 ; 484 t is expected as a zone 484 wide and 325 high, ESC [ 6 ; 13 ; 6 t as a cell 6
// wide and 13 high. A size left out is 0, which is also what an unusable size answer must give.
capacites_terminal cap(bool attributs, bool sixel, bool kitty, int zl = 0, int zh = 0, int cl = 0, int ch = 0) {
    capacites_terminal c;
    c.attributs = attributs;
    c.sixel = sixel;
    c.kitty = kitty;
    c.zone_largeur = zl;
    c.zone_hauteur = zh;
    c.case_largeur = cl;
    c.case_hauteur = ch;
    return c;
}

// The 4 that means sixel counts from the second number on, the first being the terminal's class:
// ?62;4c has sixel, ?4c has not. Kitty needs an OK for image 31, the number its question carries.
// An answer cut short loses its own part but not the earlier ones, so kitty stays true when the
// attributes lack their final c. In ?1;99999999;4c the 4 after the absurd number is not taken as
// sixel, yet the attributes count as received.
TEST(ReponsesTerminal, WhatEachTerminalsAnswersSay) {
    const struct {
        const char* terminal;
        std::string_view reponses;
        capacites_terminal attendu;
    } cas[] = {
        {"nothing (no answer in time)", "", cap(false, false, false)},
        {"xterm -ti vt340", "\x1b[?63;1;2;4;6;9;15;16;22;28;29c", cap(true, true, false)},
        {"xterm, sizes allowed", "\x1b[4;325;484t\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28;29c",
         cap(true, true, false, 484, 325, 6, 13)},
        {"xterm without sixel", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28;29c", cap(true, false, false)},
        {"tmux", "\x1b[?1;2c", cap(true, false, false)},
        {"tmux 3.4 with sixel", "\x1b[?1;2;4c", cap(true, true, false)},
        {"class 4 alone is not sixel", "\x1b[?4c", cap(true, false, false)},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;720;1200t\x1b[6;18;9t\x1b[?62;c", cap(true, false, true, 1200, 720, 9, 18)},
        {"kitty protocol refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", cap(true, false, false)},
        {"someone else's image", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", cap(true, false, false)},
        {"WezTerm, both", "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6;18;22c", cap(true, true, true)},
        {"Linux console", "\x1b[?6c", cap(true, false, false)},
        {"an OSC and a DCS before", "\x1b]11;rgb:0000/0000/0000\x07\x1bP1$r0m\x1b\\\x1b[?62;4c", cap(true, true, false)},
        {"a cursor report and noise", "x\x1b[12;40R\x1b[?62;4c", cap(true, true, false)},
        {"cut in the middle", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4", cap(false, false, true)},
        {"a size of zero", "\x1b[4;0;0t\x1b[?1c", cap(true, false, false)},
        {"absurd numbers", "\x1b[4;99999999;5t\x1b[?1;99999999;4c", cap(true, false, false)},
        {"other reports with t", "\x1b[8;25;80t\x1b[3;10;10t\x1b[?1c", cap(true, false, false)},
        {"a non-private c", "\x1b[>41;330;0c", cap(false, false, false)},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(analyse_reponses(c.reponses), c.attendu) << c.terminal;
        // The short check must agree with the full analysis on whether the attributes have come,
        // also for a cut answer and for the > form, which both count as not received.
        EXPECT_EQ(attributs_recus(c.reponses), c.attendu.attributs) << c.terminal;
    }
}

// The colours a terminal says it has, asked with XTGETTCAP.
TEST(ReponsesTerminal, TheColoursTheTerminalHas) {
    // The value is a decimal number sent as one hex pair per character: 3136 is the characters 1
    // and 6, so 16 colours. The wanted name may follow another name=value pair after a semicolon.
    // The eight-digit count comes back as 100000, the ceiling. 0 means no usable number: a
    // refusal, bad hex, an empty value or a missing ST must not leave a partly read count.
    const struct {
        const char* terminal;
        std::string reponses;
        int couleurs;
    } cas[] = {
        {"xterm", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 256},
        {"kitty", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?62;c", 256},
        {"upper-case hex", "\x1bP1+r636F6C6F7273=323536\x1b\\\x1b[?62c", 256},
        {"the termcap name", "\x1bP1+r436f=3838\x1b\\\x1b[?62c", 88},
        {"direct colour", "\x1bP1+r636f6c6f7273=3136373737323136\x1b\\\x1b[?62c", 100000},
        {"among others", "\x1bP1+r6b637562=1b5b44;636f6c6f7273=3136\x1b\\\x1b[?62c", 16},
        {"not known", "\x1bP0+r636f6c6f7273\x1b\\\x1b[?62c", 0},
        {"older xterms' refusal", "\x1bP0+r\x1b\\\x1b[?62c", 0},
        {"ignored: the attributes alone", "\x1b[?1;2c", 0},
        {"another DCS answer", "\x1bP1$r0m\x1b\\\x1b[?62c", 0},
        {"odd hex", "\x1bP1+r636f6c6f7273=32353\x1b\\\x1b[?62c", 0},
        {"not hex", "\x1bP1+r636f6c6f7273=zz\x1b\\\x1b[?62c", 0},
        {"a value that is no number", "\x1bP1+r636f6c6f7273=3235x6\x1b\\\x1b[?62c", 0},
        {"an empty value", "\x1bP1+r636f6c6f7273=\x1b\\\x1b[?62c", 0},
        {"a name too long", "\x1bP1+r" + std::string(40, '6') + "=323536\x1b\\\x1b[?62c", 0},
        {"cut before ST", "\x1bP1+r636f6c6f7273=323536", 0},
    };
    for (const auto& c : cas) EXPECT_EQ(analyse_reponses(c.reponses).couleurs, c.couleurs) << c.terminal;
}

// 256 colours from the number the terminal gives or, without it, from its
// name (XTVERSION) when that is xterm's, which Debian's xterm answers with
// no resource set; a number it gives is what counts.
TEST(ReponsesTerminal, TwoHundredFiftySixColoursFromTheNumberOrXtermsName) {
    const std::string attributs = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    // The name and the verdict are checked apart because either may hold without the other: kitty
    // reaches 256 by its number with xterm false, while an xterm that says 8 is still recognised
    // by name but refused.
    const struct {
        const char* terminal;
        std::string reponses;
        bool xterm, a_256;
    } cas[] = {
        {"xterm, no resources", "\x1bP>|XTerm(379)\x1b\\" + attributs, true, true},
        {"xterm with allowTcapOps", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP>|XTerm(379)\x1b\\" + attributs, true, true},
        {"xterm saying 8", "\x1bP1+r636f6c6f7273=38\x1b\\\x1bP>|XTerm(379)\x1b\\" + attributs, true, false},
        {"tmux", "\x1bP>|tmux 3.3a\x1b\\" + attributs, false, false},
        {"a name that only starts alike", "\x1bP>|XTermite 1\x1b\\" + attributs, false, false},
        {"kitty", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP>|kitty(0.26.5)\x1b\\" + attributs, false, true},
        {"the attributes alone", attributs, false, false},
        {"cut before ST", "\x1bP>|XTerm(379)", false, false},
    };
    for (const auto& c : cas) {
        const capacites_terminal r = analyse_reponses(c.reponses);
        EXPECT_EQ(r.xterm, c.xterm) << c.terminal;
        EXPECT_EQ(a_256_couleurs(r), c.a_256) << c.terminal;
    }
}

// Where the answers of a question end: just past its device attributes,
// what comes after belonging to the next question.
TEST(ReponsesTerminal, WhereTheDeviceAttributesEnd) {
    constexpr auto npos = std::string_view::npos;
    // debut is where the search starts, but fin is counted from the start of the whole text. In
    // the three-answer text the > answer takes 12 bytes and is passed over, the next takes 10 and
    // ends at 22, the last takes 8 and ends at 30; from 30 on nothing is left, hence npos.
    const struct {
        std::string_view reponses;
        std::size_t debut, fin;
    } cas[] = {
        {"", 0, npos},
        {"\x1b[?62c", 0, 6},
        {"\x1b[>41;379;0c\x1b[?63;1;4c\x1b[?62;9c", 0, 22},
        {"\x1b[>41;379;0c\x1b[?63;1;4c\x1b[?62;9c", 22, 30},
        {"\x1b[>41;379;0c\x1b[?63;1;4c\x1b[?62;9c", 30, npos},
        {"\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?64;1c", 0, 34},
        {"\x1b_Gi=31;OK\x1b\\\x1b[4;325;480t", 0, npos},
        {"\x1b[?62;4", 0, npos},
    };
    for (const auto& c : cas) EXPECT_EQ(apres_attributs(c.reponses, c.debut), c.fin) << c.reponses << " from " << c.debut;
    // Counts the requests that bring device attributes back. ESC [ c and ESC [ 0 c are the same
    // request and count one each; the > form is another question and counts for nothing, as its
    // answer does in apres_attributs.
    EXPECT_EQ(questions_attributs("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[c"), 1);
    EXPECT_EQ(questions_attributs(question_couleurs), 1);
    EXPECT_EQ(questions_attributs("\x1b[>c\x1b[0c\x1b[c"), 2);
    EXPECT_EQ(questions_attributs("\x1b]11;?\x1b\\"), 0);
}

// Best first: sixel, kitty, braille where the terminal shows it, else none.
TEST(ReponsesTerminal, ThePresentationChosen) {
    using p = presentation_graphique;
    // Braille is passed in apart from the answers, as they do not tell whether the terminal can
    // show it. It matters once sixel and kitty are both ruled out: with everything available,
    // sixel is still the choice.
    const struct {
        std::string_view reponses;
        bool braille;
        p attendue;
    } cas[] = {
        {"\x1b[?63;4c", false, p::sixel},
        {"\x1b_Gi=31;OK\x1b\\\x1b[?65;4c", true, p::sixel},
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62c", false, p::kitty},
        {"\x1b[?1;2c", true, p::braille},
        {"", true, p::braille},  // no answer: text still works on UTF-8
        {"\x1b[?6c", false, p::aucune},
        {"", false, p::aucune},
    };
    for (const auto& c : cas)
        EXPECT_EQ(choisit_presentation(analyse_reponses(c.reponses), c.braille), c.attendue) << c.reponses;
}

}  // namespace
