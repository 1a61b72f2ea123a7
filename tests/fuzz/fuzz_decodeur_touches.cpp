// libFuzzer target: the key decoder on any terminal bytes. The first byte
// picks a plain key, the second the way the rest is fed: when its low bit
// is set, a 0xFF byte stands for a silence (the backend expires what waits
// after delai_echappement_ms without a byte), otherwise 0xFF is a byte
// like any other; when its next bit is set, 0xFE stands for the same
// silence while an answer is awaited (silence, which may hold what waits).
// After the garbage and the backend's expiry the decoder must hold
// nothing, the plain key must arrive as itself, alone, and a terminal
// answer after it must be kept whole and apart from the keys, also when
// it comes in pieces cut where the third byte's bits say, a silence
// between them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "toolkit/terminal/decodeur_touches.h"

namespace {

[[noreturn]] void echec(const char* quoi) {
    std::fprintf(stderr, "%s\n", quoi);
    std::abort();
}

// Keys as a terminal sends them: printable and control bytes, UTF-8, and
// the sequences of the cursor and function keys.
constexpr std::string_view touches_simples[] = {
    "a", "Z", "5", " ", "\r", "\x7f", "\x08", "\t", "\x01", "\x1b", "\xc3\xa9", "\xe2\x96\x91",
    "\x1b[A", "\x1b[B", "\x1bOC", "\x1b[H", "\x1b[4~", "\x1b[5~", "\x1b[3~",
    "\x1bOP", "\x1b[15~", "\x1b[21~", "\x1b[34~", "\x1b[1;2P", "\x1b[[A", "\x1bx", "\x1b[Z",
};

// Feeds one byte, with the checks every byte must pass: no key is ever
// dropped for want of room, and the answers stay within their store.
void octet(decodeur_touches& d, unsigned char o, touches_decodees& t) {
    d.octet(o, t);
    if (t.n >= static_cast<int>(t.codes.size())) echec("a byte completed more keys than the decoder may hand back");
    if (d.reponses().size() > decodeur_touches::taille_reponses) echec("answers past their store");
    t.n = 0;
}

// What the backend does once no byte comes: expire what waits.
void silence(decodeur_touches& d, touches_decodees& t) {
    if (d.suspendu()) d.expire(t);
    if (d.suspendu()) echec("the decoder still waits after an expiry");
}

// The keys of some bytes fed to d, then the silence.
touches_decodees decode(decodeur_touches& d, std::string_view octets) {
    touches_decodees t;
    for (char c : octets) {
        d.octet(static_cast<unsigned char>(c), t);
        if (t.n >= static_cast<int>(t.codes.size())) echec("a key gave too many codes");
    }
    if (d.suspendu()) d.expire(t);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view touche = touches_simples[data[0] % std::size(touches_simples)];
    const bool ff_silence = (data[1] & 1) != 0;
    const bool fe_attente = (data[1] & 2) != 0;
    const unsigned coupures = size > 2 ? data[2] : 0;

    decodeur_touches d;
    touches_decodees t;
    for (std::size_t i = 2; i < size; ++i) {
        if (ff_silence && data[i] == 0xFF)
            silence(d, t);
        else if (fe_attente && data[i] == 0xFE) {
            if (d.suspendu()) d.silence(t);
            if (t.n >= static_cast<int>(t.codes.size())) echec("a silence gave more keys than the decoder may hand back");
            t.n = 0;
        } else
            octet(d, data[i], t);
    }
    silence(d, t);
    t.n = 0;

    decodeur_touches neuf;
    const touches_decodees attendu = decode(neuf, touche);
    if (attendu.n != 1) echec("a plain key is not one key on a fresh decoder");

    d.oublie_reponses();
    const touches_decodees vu = decode(d, touche);
    if (vu.n != 1 || vu.codes[0] != attendu.codes[0]) {
        std::fprintf(stderr, "key 0x%04X arrived as %d code(s), first 0x%04X\n", attendu.codes[0], vu.n, vu.codes[0]);
        echec("a plain key after garbage is not itself");
    }
    if (!d.reponses().empty()) echec("a key was taken for an answer");

    constexpr std::string_view reponse = "\x1b]11;rgb:1a1a/2b2b/3c3c\x1b\\";
    const touches_decodees apres = decode(d, reponse);
    if (apres.n != 0) echec("an answer gave keys");
    if (d.reponses() != reponse) echec("an answer after garbage was not kept whole");

    // The device attributes in pieces, a silence at each cut.
    constexpr std::string_view attributs = "\x1b[?62;4;22c";
    d.oublie_reponses();
    touches_decodees morceaux;
    for (std::size_t i = 0; i < attributs.size(); ++i) {
        if (i > 0 && (coupures >> (i % 8) & 1) && d.suspendu()) d.silence(morceaux);
        d.octet(static_cast<unsigned char>(attributs[i]), morceaux);
    }
    if (morceaux.n != 0) echec("an answer in pieces gave keys");
    if (d.reponses() != attributs) echec("an answer in pieces was not kept whole");
    return 0;
}
