/*
 * Feeds terminal input byte by byte to decodeur_touches and checks the 16-bit key codes and the
 * answer text that come back. Key codes leave through a touches_decodees, whose count n the caller
 * resets after collecting, while answers pile up inside the decoder until oublie_reponses. Time is
 * simulated: the tests call expire, silence or abandonne at chosen points, because the same bytes
 * mean different things when nothing follows them. The first tables cover keys and answers with
 * expire alone, a random mix then checks that neither stream disturbs the other, and the last
 * tests cover the longer wait for an answer that arrives in pieces.
 */
#include "toolkit/terminal/decodeur_touches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ecran/touches.h"

namespace {

// Pieces of input; `pause` stands for a silence longer than the Escape delay.
constexpr const char* pause = nullptr;

// One row of the key table. The pieces are literals held by pointer, so a row owns no text, and a
// null pointer among them is the pause marker rather than the end of the list.
struct cas {
    const char* nom;
    // A cut between two pieces has no effect by itself; only a pause between them makes the
    // decoder settle what it holds.
    std::vector<const char*> morceaux;
    std::vector<uint16_t> attendu;
};

// Feeds the pieces, expiring at each pause and once at the end.
std::vector<uint16_t> decode(const std::vector<const char*>& morceaux) {
    // A fresh decoder for every call, so a sequence left unfinished by one row cannot leak into
    // the next.
    decodeur_touches d;
    std::vector<uint16_t> codes;
    touches_decodees t;
    // Moves the codes out and resets n. The decoder adds after the codes already in t, so without
    // the reset a code would be collected again after the next byte.
    auto recueille = [&] {
        for (int i = 0; i < t.n; ++i) codes.push_back(t.codes[static_cast<std::size_t>(i)]);
        t.n = 0;
    };
    for (const char* m : morceaux) {
        // The null test has to come before the loop below, which dereferences m. Codes released by
        // expire are collected after the if, together with anything left from the bytes.
        if (m == pause) {
            d.expire(t);
        } else {
            // The loop stops at the first zero byte, so a piece cannot carry a NUL to the decoder.
            for (const char* p = m; *p; ++p) {
                // The cast keeps bytes above 0x7F positive where char is signed: 0xC3 is passed as
                // 195, not as -61.
                d.octet(static_cast<unsigned char>(*p), t);
                recueille();
            }
        }
        recueille();
    }
    // Settles whatever the last piece left open. This is why the row with a lone ESC yields
    // touche_echap without listing a pause.
    d.expire(t);
    recueille();
    return codes;
}

// Turns codes into text such as "1E61 0231 ", so that a failed comparison prints readable
// hexadecimal. An empty list gives an empty string, which is how the tests express that no key
// came out.
std::string hex(const std::vector<uint16_t>& codes) {
    std::string s;
    // Four digits, a space and the terminator take 6 bytes, and a uint16_t never needs more than
    // four hexadecimal digits, so 8 is enough.
    char b[8];
    for (uint16_t c : codes) {
        std::snprintf(b, sizeof b, "%04X ", c);
        s += b;
    }
    return s;
}

// Control bytes shown, for the failure messages.
std::string lisible_test(std::string_view s) {
    // Adding 0x40 gives the usual caret form: 0x1B becomes ^[ and 0x07 becomes ^G. The comparison
    // is made on the unsigned value, otherwise UTF-8 bytes would count as negative and be taken
    // for control bytes.
    std::string r;
    for (char c : s) r += static_cast<unsigned char>(c) < 0x20 ? std::string("^") + static_cast<char>(c + 0x40) : std::string(1, c);
    return r;
}

// Some literals are split, as in "\xa9" "a", because a hex escape takes in every hex digit after
// it; written together, the letter would become part of the escape. For plain ASCII characters the
// low byte of the code is the character: 0x1E61 ends in 0x61, 'a'. A modifier parameter is one
// plus a bit mask (shift 1, alt 2, ctrl 4), so 7 is alt with ctrl, and its row expects the plain
// alt code 0x9B00. Rows ending in "a" or "7" prove that swallowing stops exactly where the
// sequence does.
const std::vector<cas> cas_decodage = {
    // Plain keys.
    {"lettre", {"a"}, {0x1E61}},
    {"majuscule", {"Q"}, {0x1051}},
    {"chiffre", {"7"}, {0x0837}},
    {"ponctuation", {";"}, {0x273B}},
    {"espace", {" "}, {touche_espace}},
    {"texte", {"Ok1"}, {0x184F, 0x256B, 0x0231}},
    {"entree CR", {"\r"}, {touche_entree}},
    {"entree LF", {"\n"}, {touche_entree}},
    {"tab", {"\t"}, {touche_tab}},
    {"retour arriere DEL", {"\x7f"}, {touche_retour_arriere}},
    {"retour arriere BS", {"\x08"}, {touche_retour_arriere}},
    {"ctrl-c", {"\x03"}, {0x2E03}},
    {"ctrl-backslash", {"\x1c"}, {0x2B1C}},
    // Non-ASCII characters: their CP437 code, or nothing.
    {"e aigu", {"\xc3\xa9"}, {0x0082}},
    {"e aigu en deux lectures", {"\xc3", "\xa9"}, {0x0082}},
    {"double trait", {"\xe2\x95\x90"}, {0x00CD}},
    {"hors CP437", {"\xe2\x82\xac" "a"}, {0x1E61}},
    {"UTF-8 coupe", {"\xc3" "a"}, {0x1E61}},
    {"suite isolee", {"\xa9" "a"}, {0x1E61}},
    {"surlong", {"\xc0\xa9" "a"}, {0x1E61}},
    {"UTF-8 interrompu par une pause", {"\xe2\x95", pause, "a"}, {0x1E61}},
    // Escape, alone or as Alt.
    {"echap seul", {"\x1b"}, {touche_echap}},
    {"echap puis lettre apres pause", {"\x1b", pause, "x"}, {touche_echap, 0x2D78}},
    {"alt-x", {"\x1b" "x"}, {touche_alt('x')}},
    {"alt-X", {"\x1b" "X"}, {touche_alt('x')}},
    {"alt-x en deux lectures", {"\x1b", "x"}, {touche_alt('x')}},
    {"alt-1", {"\x1b" "1"}, {0x7800}},
    {"alt-entree", {"\x1b\r"}, {0x1C00}},
    {"alt-retour arriere", {"\x1b\x7f"}, {0x0E00}},
    {"echap puis ctrl-c", {"\x1b\x03"}, {touche_echap, 0x2E03}},
    {"deux echap", {"\x1b\x1b"}, {touche_echap, touche_echap}},
    {"trois echap", {"\x1b\x1b\x1b"}, {touche_echap, touche_echap, touche_echap}},
    {"alt-[", {"\x1b["}, {touche_alt('[')}},
    {"alt-O", {"\x1bO"}, {touche_alt('o')}},
    {"alt-e aigu", {"\x1b\xc3\xa9"}, {0x0082}},
    // Cursor keys in every form.
    {"haut CSI", {"\x1b[A"}, {touche_haut}},
    {"bas CSI", {"\x1b[B"}, {touche_bas}},
    {"droite CSI", {"\x1b[C"}, {touche_droite}},
    {"gauche CSI", {"\x1b[D"}, {touche_gauche}},
    {"haut SS3", {"\x1bOA"}, {touche_haut}},
    {"gauche SS3", {"\x1bOD"}, {touche_gauche}},
    {"debut CSI H", {"\x1b[H"}, {touche_debut}},
    {"fin CSI F", {"\x1b[F"}, {touche_fin}},
    {"debut SS3", {"\x1bOH"}, {touche_debut}},
    {"fin SS3", {"\x1bOF"}, {touche_fin}},
    {"debut 1~", {"\x1b[1~"}, {touche_debut}},
    {"debut 7~", {"\x1b[7~"}, {touche_debut}},
    {"fin 4~", {"\x1b[4~"}, {touche_fin}},
    {"fin 8~", {"\x1b[8~"}, {touche_fin}},
    {"inser", {"\x1b[2~"}, {touche_inser}},
    {"suppr", {"\x1b[3~"}, {touche_suppr}},
    {"page haut", {"\x1b[5~"}, {touche_page_haut}},
    {"page bas", {"\x1b[6~"}, {touche_page_bas}},
    {"shift-haut", {"\x1b[1;2A"}, {touche_haut}},
    {"ctrl-gauche", {"\x1b[1;5D"}, {0x7300}},
    {"ctrl-droite", {"\x1b[1;5C"}, {0x7400}},
    {"ctrl-haut", {"\x1b[1;5A"}, {0x8D00}},
    {"ctrl-bas", {"\x1b[1;5B"}, {0x9100}},
    {"ctrl-debut", {"\x1b[1;5H"}, {0x7700}},
    {"ctrl-fin", {"\x1b[1;5F"}, {0x7500}},
    {"ctrl-page haut", {"\x1b[5;5~"}, {0x8400}},
    {"ctrl-page bas", {"\x1b[6;5~"}, {0x7600}},
    {"ctrl-suppr", {"\x1b[3;5~"}, {0x9300}},
    {"alt-haut", {"\x1b[1;3A"}, {0x9800}},
    {"alt-bas", {"\x1b[1;3B"}, {0xA000}},
    {"alt-gauche", {"\x1b[1;3D"}, {0x9B00}},
    {"alt-droite", {"\x1b[1;3C"}, {0x9D00}},
    {"alt-debut", {"\x1b[1;3H"}, {0x9700}},
    {"alt-fin", {"\x1b[1;3F"}, {0x9F00}},
    {"alt-page haut", {"\x1b[5;3~"}, {0x9900}},
    {"alt-page bas", {"\x1b[6;3~"}, {0xA100}},
    {"alt-haut par echap", {"\x1b\x1b[A"}, {0x9800}},
    {"ctrl-alt-gauche", {"\x1b[1;7D"}, {0x9B00}},
    {"meta-haut", {"\x1b[1;9A"}, {0x9800}},
    {"rxvt shift-haut", {"\x1b[a"}, {touche_haut}},
    {"rxvt ctrl-gauche", {"\x1bOd"}, {0x7300}},
    {"rxvt ctrl-page haut", {"\x1b[5^"}, {0x8400}},
    {"shift-tab", {"\x1b[Z"}, {0x0F00}},
    // Function keys: xterm, VT220, Linux console, rxvt.
    {"F1 SS3", {"\x1bOP"}, {touche_f1}},
    {"F2 SS3", {"\x1bOQ"}, {touche_f2}},
    {"F3 SS3", {"\x1bOR"}, {touche_f3}},
    {"F4 SS3", {"\x1bOS"}, {touche_f4}},
    {"F1 11~", {"\x1b[11~"}, {touche_f1}},
    {"F2 12~", {"\x1b[12~"}, {touche_f2}},
    {"F3 13~", {"\x1b[13~"}, {touche_f3}},
    {"F4 14~", {"\x1b[14~"}, {touche_f4}},
    {"F5", {"\x1b[15~"}, {touche_f5}},
    {"F6", {"\x1b[17~"}, {0x4000}},
    {"F7", {"\x1b[18~"}, {0x4100}},
    {"F8", {"\x1b[19~"}, {0x4200}},
    {"F9", {"\x1b[20~"}, {touche_f9}},
    {"F10", {"\x1b[21~"}, {touche_f10}},
    {"F11", {"\x1b[23~"}, {0x8500}},
    {"F12", {"\x1b[24~"}, {0x8600}},
    {"F1 console", {"\x1b[[A"}, {touche_f1}},
    {"F3 console", {"\x1b[[C"}, {touche_f3}},
    {"F5 console", {"\x1b[[E"}, {touche_f5}},
    {"F1 CSI P", {"\x1b[P"}, {touche_f1}},
    {"shift-F1", {"\x1b[1;2P"}, {touche_maj_f1}},
    {"shift-F4", {"\x1b[1;2S"}, {0x5700}},
    {"shift-F1 ancien xterm", {"\x1bO2P"}, {touche_maj_f1}},
    {"shift-F5", {"\x1b[15;2~"}, {0x5800}},
    {"shift-F10", {"\x1b[21;2~"}, {touche_maj_f10}},
    {"shift-F10 en trois lectures", {"\x1b[", "21;", "2~"}, {touche_maj_f10}},
    {"shift-F10 console", {"\x1b[34~"}, {touche_maj_f10}},
    {"shift-F3 console", {"\x1b[25~"}, {0x5600}},
    {"shift-F10 rxvt", {"\x1b[21$"}, {touche_maj_f10}},
    {"ctrl-F1", {"\x1b[1;5P"}, {touche_ctrl_f1}},
    {"ctrl-F10", {"\x1b[21;5~"}, {0x6700}},
    {"ctrl-F1 rxvt", {"\x1b[11^"}, {touche_ctrl_f1}},
    {"alt-F1", {"\x1b[1;3P"}, {touche_alt_f1}},
    {"alt-F10", {"\x1b[21;3~"}, {0x7100}},
    {"alt-F1 par echap", {"\x1b\x1bOP"}, {touche_alt_f1}},
    {"ctrl-shift-F1", {"\x1b[1;6P"}, {touche_ctrl_f1}},
    {"shift-F11", {"\x1b[23;2~"}, {0x8700}},
    {"shift-F12", {"\x1b[24;2~"}, {0x8800}},
    {"ctrl-F11", {"\x1b[23;5~"}, {0x8900}},
    {"ctrl-F12", {"\x1b[24;5~"}, {0x8A00}},
    {"alt-F11", {"\x1b[23;3~"}, {0x8B00}},
    {"alt-F12", {"\x1b[24;3~"}, {0x8C00}},
    // Keypad in application mode, and keys reported with their modifiers.
    {"pave entree", {"\x1bOM"}, {touche_entree}},
    {"pave 5", {"\x1bOu"}, {0x0635}},
    {"modifyOtherKeys ctrl-a", {"\x1b[27;5;97~"}, {0x1E01}},
    {"CSI u alt-x", {"\x1b[120;3u"}, {touche_alt('x')}},
    // Unknown sequences and reports are swallowed whole.
    {"CSI inconnu", {"\x1b[99~" "a"}, {0x1E61}},
    {"CSI a parametres", {"\x1b[1;2;3;4;5;6X" "a"}, {0x1E61}},
    {"SS3 inconnu", {"\x1bOz" "a"}, {0x1E61}},
    {"souris SGR", {"\x1b[<0;12;5M" "\x1b[<0;12;5m" "a"}, {0x1E61}},
    {"souris X10", {"\x1b[M !!" "a"}, {0x1E61}},
    {"souris X10 en morceaux", {"\x1b[M", " ", "!!a"}, {0x1E61}},
    {"focus", {"\x1b[I" "\x1b[O" "a"}, {0x1E61}},
    {"collage entre crochets", {"\x1b[200~" "a" "\x1b[201~"}, {0x1E61}},
    {"reponse d'attributs", {"\x1b[?64;1;2c" "a"}, {0x1E61}},
    {"intermediaire", {"\x1b[0 q" "a"}, {0x1E61}},
    {"CSI coupe par une pause", {"\x1b[1;", pause, "a"}, {0x1E61}},
    {"CSI coupe par un echap", {"\x1b[1;\x1b[B"}, {touche_bas}},
    {"CSI coupe par un retour", {"\x1b[2\r"}, {touche_entree}},
    {"touches collees", {"\x1bOP\x1b[21;2~q"}, {touche_f1, touche_maj_f10, 0x1071}},
    // Terminal strings are swallowed whole: none of their bytes is a key.
    {"OSC fini par BEL", {"\x1b]11;rgb:0000/0000/0000\x07" "7"}, {0x0837}},
    {"OSC fini par ST", {"\x1b]0;titre 12\x1b\\" "7"}, {0x0837}},
    {"DCS", {"\x1bP1+r636f=3235\x1b\\" "7"}, {0x0837}},
    {"APC kitty", {"\x1b_Gi=31;OK\x1b\\" "7"}, {0x0837}},
    {"PM", {"\x1b^note 12\x1b\\" "7"}, {0x0837}},
    {"OSC avec UTF-8", {"\x1b]2;\xc3\xa9t\xc3\xa9\x07" "7"}, {0x0837}},
    {"DCS en morceaux", {"\x1bP", "1+r", "63", "\x1b", "\\7"}, {0x0837}},
    {"chaines collees", {"\x1b]10;?\x07\x1bP0$r\x1b\\\x1b_G;OK\x1b\\" "12"}, {0x0231, 0x0332}},
    {"chaine coupee par un retour", {"\x1b]0;12\r" "7"}, {touche_entree, 0x0837}},
    {"chaine coupee par une sequence", {"\x1bP12\x1b[A"}, {touche_haut}},
    {"chaine coupee par une pause", {"\x1b]0;12", pause, "7"}, {0x0837}},
    {"ST coupe par une pause", {"\x1b_G12\x1b", pause, "7"}, {0x0837}},
    // The same introducers typed as Alt keys: followed by silence or a control byte.
    {"alt-]", {"\x1b]"}, {touche_alt(']')}},
    {"alt-P", {"\x1bP"}, {touche_alt('p')}},
    {"alt-_", {"\x1b_"}, {touche_alt('_')}},
    {"alt-^ puis entree", {"\x1b^\r"}, {touche_alt('^'), touche_entree}},
    {"alt-P puis echap", {"\x1bP\x1b"}, {touche_alt('p'), touche_echap}},
    {"alt-] puis haut", {"\x1b]\x1b[A"}, {touche_alt(']'), touche_haut}},
};

TEST(DecodeurTouches, TableDesSequences) {
    // EXPECT rather than ASSERT, so one broken sequence does not hide the others; the row's name
    // is the only thing in the message that says which one failed.
    for (const cas& c : cas_decodage) EXPECT_EQ(hex(decode(c.morceaux)), hex(c.attendu)) << c.nom;
}

// Answers to queries go apart from the keys, byte for byte; events and
// keys do not.
struct cas_reponse {
    const char* nom;
    // A std::string rather than pieces, since one row builds its input at run time from the
    // decoder's bound. These rows contain no pause; the only expire comes after the last byte.
    std::string entree;
    // The exact bytes expected from reponses(), introducer and terminator included, with several
    // answers simply joined end to end.
    std::string reponses;
    std::vector<uint16_t> touches;
};

// Look-alikes sit side by side here: "ESC [1;2R" must be shift-F3, while "ESC [1;1R" and "ESC
// [12;40R" must be cursor positions. In the oversized row, 7 bytes of introducer, taille_reponses
// letters and the BEL exceed the bound by 8, so the whole answer has to vanish, yet the "7" after
// it is typed and the next short answer is kept.
const std::vector<cas_reponse> cas_reponses = {
    {"attributs primaires", "\x1b[?62;4;22c", "\x1b[?62;4;22c", {}},
    {"attributs secondaires", "\x1b[>1;10;0c", "\x1b[>1;10;0c", {}},
    {"position du curseur", "\x1b[12;40R", "\x1b[12;40R", {}},
    {"shift-F3, pas une position", "\x1b[1;2R", "", {0x5600}},
    {"position en haut a gauche", "\x1b[1;1R", "\x1b[1;1R", {}},
    {"taille en pixels", "\x1b[4;600;800t", "\x1b[4;600;800t", {}},
    {"etat d'un mode", "\x1b[?2026;2$y", "\x1b[?2026;2$y", {}},
    {"drapeaux clavier kitty", "\x1b[?1u", "\x1b[?1u", {}},
    {"statut", "\x1b[0n", "\x1b[0n", {}},
    {"kitty graphique", "\x1b_Gi=31;OK\x1b\\", "\x1b_Gi=31;OK\x1b\\", {}},
    {"OSC couleur", "\x1b]11;rgb:ffff/ffff/dddd\x07", "\x1b]11;rgb:ffff/ffff/dddd\x07", {}},
    {"DCS XTGETTCAP", "\x1bP1+r636f=3235\x1b\\", "\x1bP1+r636f=3235\x1b\\", {}},
    {"souris SGR", "\x1b[<0;12;5M\x1b[<0;12;5m", "", {}},
    {"souris X10", "\x1b[M !!", "", {}},
    {"focus", "\x1b[I\x1b[O", "", {}},
    {"touches", "\x1b[A\x1bOP\x1b[21;2~", "", {touche_haut, touche_f1, touche_maj_f10}},
    {"chaine coupee", "\x1b]11;rgb\x1b[A", "", {touche_haut}},
    {"melees aux touches", "1\x1b[?62;4c" "2\x1b_Gi=1;OK\x1b\\" "\r\x1b]10;rgb:0/0/0\x07" "3",
     "\x1b[?62;4c\x1b_Gi=1;OK\x1b\\\x1b]10;rgb:0/0/0\x07", {0x0231, 0x0332, touche_entree, 0x0433}},
    // Past the bound an answer is dropped whole, still never typed; the
    // next one that fits is kept.
    {"trop longue", "\x1b]52;c;" + std::string(decodeur_touches::taille_reponses, 'A') + "\x07" "7\x1b[?6c",
     "\x1b[?6c", {0x0837}},
};

TEST(DecodeurTouches, ReponsesALaPart) {
    for (const cas_reponse& c : cas_reponses) {
        decodeur_touches d;
        touches_decodees t;
        std::vector<uint16_t> touches;
        for (char o : c.entree) {
            d.octet(static_cast<unsigned char>(o), t);
            // Only the first n entries of codes are meaningful, so the copy stops there instead of
            // at the end of the array.
            touches.insert(touches.end(), t.codes.begin(), t.codes.begin() + t.n);
            t.n = 0;
        }
        d.expire(t);
        touches.insert(touches.end(), t.codes.begin(), t.codes.begin() + t.n);
        // Read once at the end: nothing here calls oublie_reponses, so the decoder still holds
        // every complete answer of the row in order of arrival.
        EXPECT_EQ(std::string(d.reponses()), c.reponses) << c.nom;
        EXPECT_EQ(hex(touches), hex(c.touches)) << c.nom;
    }
}

// Keys and answers mixed at random, with silences between some of them:
// every key comes out once, in order, and every answer whole, in order.
TEST(DecodeurTouches, TouchesEtReponsesMelees) {
    struct morceau {
        std::string octets;
        // Zero is the marker that sends the bytes to the expected answers, so a key added to the
        // list below must have a nonzero code.
        uint16_t touche;  // 0: an answer
        bool pause_apres; // a key that only silence ends
    };
    // The three entries marked true are prefixes of longer sequences. Without a silence, ESC
    // followed by "7" would be read as Alt-7, and ESC P followed by other text would open a
    // string, so the expected keys would be wrong. The other entries are complete at their last
    // byte and may be followed by anything.
    const std::vector<morceau> morceaux = {
        {"7", 0x0837, false},
        {"\r", touche_entree, false},
        {"\xc3\xa9", 0x0082, false},
        {"\x1b[A", touche_haut, false},
        {"\x1bOP", touche_f1, false},
        {"\x1b[21;2~", touche_maj_f10, false},
        {"\x1bx", touche_alt('x'), false},
        {"\x1b", touche_echap, true},
        {"\x1bP", touche_alt('p'), true},
        {"\x1b]", touche_alt(']'), true},
        {"\x1b[?62;4;22c", 0, false},
        {"\x1b_Gi=31;OK\x1b\\", 0, false},
        {"\x1b]11;rgb:0000/0000/0000\x07", 0, false},
        {"\x1bP1+r636f=3235\x1b\\", 0, false},
        {"\x1b[4;600;800t", 0, false},
    };
    // The seed is fixed and the standard defines this generator's output, so a failing trial comes
    // back on the next run. The generator is not reseeded between trials, so reaching trial 500
    // means running the 500 before it. Adding an entry or changing pause_apres alters the draws
    // that follow.
    std::mt19937 hasard(20261224);
    for (int essai = 0; essai < 2000; ++essai) {
        std::vector<uint16_t> touches;
        std::string reponses, flux;
        std::vector<std::size_t> pauses;  // positions in flux
        // Between 1 and 20 pieces. The longest answer in the list is 24 bytes, so a trial can
        // gather up to 480 bytes of answers, and the final comparison needs taille_reponses to
        // hold them all.
        const int n = 1 + static_cast<int>(hasard() % 20);
        for (int i = 0; i < n; ++i) {
            const morceau& m = morceaux[hasard() % morceaux.size()];
            flux += m.octets;
            if (m.touche)
                touches.push_back(m.touche);
            else
                reponses += m.octets;
            // The offset is taken after the piece is appended, so it counts the bytes that precede
            // the silence. About one complete piece in eight also gets a silence, where expire
            // must produce nothing. No piece is empty, so the offsets strictly increase.
            if (m.pause_apres || hasard() % 8 == 0) pauses.push_back(flux.size());
        }
        decodeur_touches d;
        touches_decodees t;
        std::vector<uint16_t> vues;
        auto recueille = [&] {
            vues.insert(vues.end(), t.codes.begin(), t.codes.begin() + t.n);
            t.n = 0;
        };
        std::size_t p = 0;
        for (std::size_t i = 0; i < flux.size(); ++i) {
            d.octet(static_cast<unsigned char>(flux[i]), t);
            recueille();
            // An offset of 1 fires after the byte at index 0, hence i + 1. One index is enough to
            // walk the list because the offsets are in increasing order and no two are equal.
            if (p < pauses.size() && pauses[p] == i + 1) {
                d.expire(t);
                recueille();
                ++p;
            }
        }
        // When the last piece already had its silence, this is a second expire in a row, which
        // must not repeat the key.
        d.expire(t);
        recueille();
        // ASSERT ends the test at the first bad trial, since later ones would mostly repeat the
        // same failure. Keys and answers are compared as two separate sequences; how they
        // interleave is not checked.
        ASSERT_EQ(hex(vues), hex(touches)) << "essai " << essai;
        ASSERT_EQ(std::string(d.reponses()), reponses) << "essai " << essai;
    }
}

// Answers are kept until forgotten, up to the bound; forgetting them
// keeps the one still arriving.
TEST(DecodeurTouches, ReponsesOubliees) {
    decodeur_touches d;
    touches_decodees t;
    auto envoie = [&](std::string_view s) {
        for (char o : s) d.octet(static_cast<unsigned char>(o), t);
    };
    // One complete answer and the start of another. Only the complete one may show in reponses();
    // the partial one appears once its terminator arrives, and then from its very first byte, even
    // though oublie_reponses was called in between.
    envoie("\x1b[?62c\x1b_Gi=1;");
    EXPECT_EQ(d.reponses(), "\x1b[?62c");
    d.oublie_reponses();
    EXPECT_EQ(d.reponses(), "");
    envoie("OK\x1b\\");
    EXPECT_EQ(d.reponses(), "\x1b_Gi=1;OK\x1b\\");
    d.oublie_reponses();
    const std::string da = "\x1b[?62;4c";
    // The answer is 8 bytes long, so taille_reponses / 8 + 2 copies always exceed the bound by at
    // least one whole answer, whatever its value.
    for (std::size_t i = 0; i < decodeur_touches::taille_reponses / da.size() + 2; ++i) envoie(da);
    EXPECT_LE(d.reponses().size(), decodeur_touches::taille_reponses);
    // A size that is a multiple of 8 shows that the answer that did not fit was dropped whole, not
    // truncated.
    EXPECT_EQ(d.reponses().size() % da.size(), 0u);
    // Also rules out an empty result, which would satisfy both checks above.
    EXPECT_EQ(d.reponses().substr(0, da.size()), da);
    // t is never reset in this test, so a zero count covers every byte sent, including those of
    // the answers dropped for lack of room.
    EXPECT_EQ(t.n, 0);
}

// Waiting for more only while a key is incomplete.
TEST(DecodeurTouches, SuspenduSeulementDansUneTouche) {
    decodeur_touches d;
    touches_decodees t;
    // One-character strings instead of characters, so that a failure can print the byte after
    // which the decoder stopped waiting. Together they spell shift-F10 without its final "~".
    for (const char* s : {"\x1b", "[", "2", "1", ";", "2"}) {
        d.octet(static_cast<unsigned char>(*s), t);
        EXPECT_TRUE(d.suspendu()) << s;
    }
    d.octet('~', t);
    EXPECT_FALSE(d.suspendu());
    d.octet('a', t);
    EXPECT_FALSE(d.suspendu());
    // Both codes are still in t because it was not emptied between the two keys: octet appends at
    // n and leaves earlier codes in place.
    EXPECT_EQ(hex({t.codes.begin(), t.codes.begin() + t.n}), hex({touche_maj_f10, 0x1E61}));
}

// While an answer to a question may still come, the Escape delay's
// silence (decodeur_touches::silence) holds what could begin one: an
// answer in pieces never becomes keys, a key typed is still itself.
constexpr const char silence_marque[] = "";
// Recognised by address, not by content, so each marker needs an array of its own: two named
// arrays never share an address, and neither can equal the null pause.
constexpr const char* silence = silence_marque;
// The end of the wait that silence held (decodeur_touches::abandonne).
constexpr const char abandon_marque[] = "";
constexpr const char* abandon = abandon_marque;

// Holds the keys already in hex() form, so they are compared with hex(...) or with "" when no key
// is expected.
struct decodage {
    std::string touches;
    std::string reponses;
};

// The pieces fed in turn: `silence` passes the Escape delay while an
// answer is awaited, `pause` ends the wait (expire); once more at the end.
decodage decode_en_attente(const std::vector<const char*>& morceaux) {
    decodeur_touches d;
    touches_decodees t;
    std::vector<uint16_t> codes;
    auto recueille = [&] {
        codes.insert(codes.end(), t.codes.begin(), t.codes.begin() + t.n);
        t.n = 0;
    };
    for (const char* m : morceaux) {
        if (m == silence) {
            // The delay only matters while something is incomplete, so silence is passed on only
            // when suspendu() says so. Unlike expire, it may keep the pending bytes: ESC, silence,
            // then "[?62c" must still form an answer.
            if (d.suspendu()) d.silence(t);
        } else if (m == abandon) {
            d.abandonne(t);
        } else if (m == pause) {
            d.expire(t);
        } else {
            for (const char* p = m; *p; ++p) {
                d.octet(static_cast<unsigned char>(*p), t);
                recueille();
            }
        }
        recueille();
    }
    // Releases what silence was still holding, so a lone ESC comes out as touche_echap at the
    // latest here.
    d.expire(t);
    recueille();
    return {hex(codes), std::string(d.reponses())};
}

TEST(DecodeurTouches, ReponsesEnMorceaux) {
    const std::string reponses[] = {
        "\x1b[?62;4;22c", "\x1b[>41;379;0c", "\x1b[4;325;480t", "\x1b_Gi=31;OK\x1b\\",
        "\x1bP1+r636f6c6f7273=323536\x1b\\", "\x1bP0+r\x1b\\", "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1bP>|XTerm(379)\x1b\\",
    };
    for (const std::string& r : reponses) {
        // Byte by byte, a silence after each, keys typed before and after.
        std::vector<std::string> octets;
        // The strings are all built before any pointer to them is taken. Growing the vector moves
        // them, and a short string keeps its text inside the object, so a c_str() taken during
        // this loop could dangle.
        for (char o : r) octets.emplace_back(1, o);
        std::vector<const char*> morceaux = {"a"};
        for (const std::string& o : octets) {
            morceaux.push_back(o.c_str());
            morceaux.push_back(silence);
        }
        morceaux.push_back("b");
        const decodage vu = decode_en_attente(morceaux);
        // Only the "a" and "b" typed around the answer may come out; a third code would mean that
        // a byte of the answer leaked as a key.
        EXPECT_EQ(vu.touches, hex({0x1E61, 0x3062})) << lisible_test(r);
        EXPECT_EQ(vu.reponses, r) << lisible_test(r);
        // Cut once, anywhere, with a silence there.
        for (std::size_t i = 1; i < r.size(); ++i) {
            const std::string avant = r.substr(0, i), apres = r.substr(i);
            const decodage coupe = decode_en_attente({avant.c_str(), silence, apres.c_str()});
            EXPECT_EQ(coupe.touches, "") << lisible_test(r) << " cut at " << i;
            EXPECT_EQ(coupe.reponses, r) << lisible_test(r) << " cut at " << i;
        }
    }
}

// The table pairs prefixes that may begin an answer with one that may not. ESC [ and ESC P are
// held through the silence and become Alt keys only when an "x" rules the answer out. ESC O begins
// keys only, so the silence settles it as Alt-O and the "P" that follows is a plain letter, where
// the unbroken bytes would give F1. A cut key still completes: "ESC [1", silence, "5~" is F5.
TEST(DecodeurTouches, TouchesPendantLAttente) {
    const struct {
        const char* nom;
        std::vector<const char*> morceaux;
        std::vector<uint16_t> touches;
        std::string reponses;
    } cas[] = {
        {"echap seul, jusqu'a la fin de l'attente", {"\x1b", silence, pause}, {touche_echap}, ""},
        {"echap puis une lettre", {"\x1b", silence, "x"}, {touche_echap, 0x2D78}, ""},
        {"echap puis la reponse", {"\x1b", silence, "\x1b[?62c"}, {touche_echap}, "\x1b[?62c"},
        {"echap colle a la reponse", {"\x1b\x1b[?62c"}, {touche_echap}, "\x1b[?62c"},
        {"deux echap", {"\x1b\x1b", silence, pause}, {touche_echap, touche_echap}, ""},
        {"alt-[ puis une lettre", {"\x1b[", silence, "x"}, {touche_alt('['), 0x2D78}, ""},
        {"alt-P puis une lettre", {"\x1bP", silence, "x"}, {touche_alt('p'), 0x2D78}, ""},
        {"alt-_ puis une lettre", {"\x1b_", silence, "x"}, {touche_alt('_'), 0x2D78}, ""},
        {"alt-O n'attend pas", {"\x1bO", silence, "P"}, {touche_alt('o'), 0x1950}, ""},
        {"une touche coupee se complete", {"\x1b[1", silence, "5~"}, {touche_fonction(5)}, ""},
        {"une reponse rompue par Entree", {"\x1b[?62;", silence, "\r"}, {touche_entree}, ""},
        {"une chaine rompue par Entree", {"\x1bP1+r63", silence, "\r"}, {touche_entree}, ""},
    };
    // The name cas refers to the local array in this function and hides the row type declared at
    // the top.
    for (const auto& c : cas) {
        const decodage vu = decode_en_attente(c.morceaux);
        EXPECT_EQ(vu.touches, hex(c.touches)) << c.nom;
        EXPECT_EQ(vu.reponses, c.reponses) << c.nom;
    }
}

// An answer given up after the silence held it: its rest, coming late,
// is swallowed up to its end, and what follows is typed. A lone Escape or
// "ESC [" given up stays a key; expire (the rest too late) ends the
// swallowing.
TEST(DecodeurTouches, FinDeReponseAbandonnee) {
    // After abandonne the decoder must remember which kind of ending it is waiting for. With "ESC
    // [?6" given up, "4;4cx" is swallowed through the final "c" and only "x" is typed; a string
    // instead ends at BEL or ESC backslash, even if the ESC came before the wait was given up.
    // Enter breaks off the swallowing and is itself a key: "4\r4" loses the first 4, then gives
    // Enter and the second 4.
    const struct {
        const char* nom;
        std::vector<const char*> morceaux;
        std::vector<uint16_t> touches;
    } cas[] = {
        {"attributs coupes", {"\x1b[?6", silence, abandon, "4;4c"}, {}},
        {"attributs coupes, puis une touche", {"\x1b[?6", silence, abandon, "4;4cx"}, {0x2D78}},
        {"taille coupee", {"\x1b[4;32", silence, abandon, "5;480t5"}, {0x0635}},
        {"coupee avant la finale", {"\x1b[?62;4;22", silence, abandon, "c"}, {}},
        {"rompue par Entree", {"\x1b[?6", silence, abandon, "4\r4"}, {touche_entree, 0x0534}},
        {"rompue par Echap", {"\x1b[?6", silence, abandon, "\x1b", silence, abandon}, {touche_echap}},
        {"chaine coupee", {"\x1bP1+r63", silence, abandon, "6f\x1b\\x"}, {0x2D78}},
        {"chaine coupee avant ST", {"\x1bP1+r63\x1b", silence, abandon, "\\x"}, {0x2D78}},
        {"chaine coupee, fin BEL", {"\x1b]11;rgb:00", silence, abandon, "00/0000\x07x"}, {0x2D78}},
        {"la fin trop tard", {"\x1b[?6", silence, abandon, pause, "4"}, {0x0534}},
        {"echap seul", {"\x1b", silence, abandon, "4"}, {touche_echap, 0x0534}},
        {"alt-[", {"\x1b[", silence, abandon, "4"}, {touche_alt('['), 0x0534}},
    };
    for (const auto& c : cas) {
        const decodage vu = decode_en_attente(c.morceaux);
        EXPECT_EQ(vu.touches, hex(c.touches)) << c.nom;
    }
}

// What the backend awaits longer than the Escape delay: parameters after
// "ESC [" or a string begun, never what a key typed alone sends.
TEST(DecodeurTouches, ReponseEntamee) {
    // The limit lies one byte past what an Alt key sends: ESC [ and ESC P are false, "ESC [?" and
    // "ESC P1+r" are true. A string whose last byte is ESC stays true, since that ESC may be the
    // first half of its terminator. ESC O P is false because the key is already complete.
    const struct {
        const char* octets;
        bool entamee;
    } cas[] = {
        {"\x1b", false},  {"\x1b\x1b", false}, {"\x1b[", false},   {"\x1bO", false},   {"\x1bP", false},
        {"\x1b_", false}, {"\x1b[?", true},    {"\x1b[?62;", true}, {"\x1b[4;3", true}, {"\x1bP1+r", true},
        {"\x1b_Gi", true}, {"\x1b]11;rgb", true}, {"\x1bP1+r63\x1b", true}, {"\x1bOP", false},
    };
    for (const auto& c : cas) {
        decodeur_touches d;
        touches_decodees t;
        // No expire follows, because the question is what the decoder reports immediately after
        // the last byte, while the sequence is still open.
        for (const char* p = c.octets; *p; ++p) d.octet(static_cast<unsigned char>(*p), t);
        EXPECT_EQ(d.reponse_entamee(), c.entamee) << lisible_test(c.octets);
    }
}

}  // namespace
