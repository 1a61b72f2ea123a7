/*
 * Rewrites arbitrary bytes as valid UTF-8 free of control characters, so that text such as a file
 * name can be shown. echappe walks the input and asks sequence_utf8 at each position whether a
 * whole character starts there; printable ones are copied, the others become backslash escapes.
 */
#include "rapport/echappement.h"

namespace {

// Length of the well-formed UTF-8 sequence at t[i] (1 to 4), 0 if none
// starts there: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t sequence_utf8(std::string_view t, std::size_t i) {
    const auto o = static_cast<unsigned char>(t[i]);
    if (o < 0x80) return 1;
    std::size_t n;
    unsigned char bas = 0x80, haut = 0xBF;  // bounds of the second byte
    if (o >= 0xC2 && o <= 0xDF)
        n = 2;
    else if (o >= 0xE0 && o <= 0xEF) {
        n = 3;
        // After E0, a second byte below A0 would spell a value under U+0800, which fits in two
        // bytes.
        if (o == 0xE0) bas = 0xA0;
        if (o == 0xED) haut = 0x9F;
    } else if (o >= 0xF0 && o <= 0xF4) {
        n = 4;
        if (o == 0xF0) bas = 0x90;
        if (o == 0xF4) haut = 0x8F;
    } else
        return 0;
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto s = static_cast<unsigned char>(t[i + k]);
        if (s < (k == 1 ? bas : 0x80) || s > (k == 1 ? haut : 0xBF)) return 0;
    }
    return n;
}

void hexa(std::string& s, unsigned char o) {
    constexpr char chiffres[] = "0123456789abcdef";
    s += "\\x";
    s += chiffres[o >> 4];
    s += chiffres[o & 0xF];
}

}  // namespace

std::string echappe(std::string_view t) {
    std::string s;
    s.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const auto o = static_cast<unsigned char>(t[i]);
        const std::size_t n = sequence_utf8(t, i);
        if (n == 0) {
            hexa(s, o);
            // Only one byte is consumed, as the next may start a good sequence: C3 41 gives \xc3A.
            ++i;
        } else if (n == 2 && o == 0xC2 && static_cast<unsigned char>(t[i + 1]) <= 0x9F) {
            // C2 80 to C2 9F are well-formed but encode the controls U+0080 to U+009F: C2 85
            // becomes \xc2\x85, while C2 A0 is copied.
            hexa(s, o);
            hexa(s, static_cast<unsigned char>(t[i + 1]));
            i += 2;
        } else if (n > 1) {
            s.append(t, i, n);
            i += n;
        } else {
            switch (o) {
                // Doubled, so that a backslash in the input cannot be mistaken for the start of an
                // escape.
                case '\\': s += "\\\\"; break;
                case '\a': s += "\\a"; break;
                case '\b': s += "\\b"; break;
                case '\t': s += "\\t"; break;
                case '\n': s += "\\n"; break;
                case '\v': s += "\\v"; break;
                case '\f': s += "\\f"; break;
                case '\r': s += "\\r"; break;
                default:
                    if (o < 0x20 || o == 0x7F)
                        hexa(s, o);
                    else
                        s += static_cast<char>(o);
            }
            ++i;
        }
    }
    return s;
}
