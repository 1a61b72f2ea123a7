/*
 * Makes control characters visible instead of active, once for plain text and once for JSON. The
 * plain form walks the input a UTF-8 character at a time and picks the escape from the character's
 * length and value. The JSON form looks for two byte patterns and copies the rest. Both share one
 * test for bidirectional controls, which reads three bytes and leaves the bounds to its caller.
 */
#include "rapport/echappement.h"

#include "toolkit/ecran/cp437.h"

namespace {

// Length of the well-formed UTF-8 sequence at t[i] (1 to 4), 0 if none
// starts there; and the character it holds.
std::size_t sequence_utf8(std::string_view t, std::size_t i, char32_t& c) {
    std::size_t j = i;
    c = cp437::lit_utf8(t.data(), t.size(), j);
    return c == cp437::utf8_invalide ? 0 : j - i;
}

// The bidirectional embeddings, overrides and isolates (U+202A..U+202E,
// U+2066..U+2069) at t[i], a 3-byte sequence: they reorder what follows on
// the line, so that a name can show as another.
bool controle_bidi(std::string_view t, std::size_t i) {
    if (static_cast<unsigned char>(t[i]) != 0xE2) return false;
    const auto b = static_cast<unsigned char>(t[i + 1]), c = static_cast<unsigned char>(t[i + 2]);
    return (b == 0x80 && c >= 0xAA && c <= 0xAE) || (b == 0x81 && c >= 0xA6 && c <= 0xA9);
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
        char32_t c;
        const std::size_t n = sequence_utf8(t, i, c);
        if (n == 0) {
            hexa(s, o);
            // One byte only, so that a well-formed character right after a stray byte is still
            // found.
            ++i;
        } else if (c >= 0x80 && c <= 0x9F) {  // a C1 control
            hexa(s, o);
            hexa(s, static_cast<unsigned char>(t[i + 1]));
            i += 2;
        } else if (n == 3 && controle_bidi(t, i)) {
            for (std::size_t k = 0; k < 3; ++k) hexa(s, static_cast<unsigned char>(t[i + k]));
            i += 3;
        } else if (n > 1) {
            s.append(t, i, n);
            i += n;
        } else {
            // Only one-byte characters get here, so o is the whole character.
            switch (o) {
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

std::string echappe_json(std::string_view json) {
    std::string s;
    s.reserve(json.size());
    constexpr char chiffres[] = "0123456789abcdef";
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto o = static_cast<unsigned char>(json[i]);
        // A 0xC2 at the very end gets b = 0, outside the range tested below, and is copied as it
        // is.
        const auto b = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        char32_t c = 0;
        std::size_t n = 0;
        if (o == 0xC2 && b >= 0x80 && b <= 0x9F) {
            c = b;
            n = 2;
        } else if (i + 2 < json.size() && controle_bidi(json, i)) {
            c = 0x2000 | ((b & 0x3F) << 6) | (static_cast<unsigned char>(json[i + 2]) & 0x3F);
            n = 3;
        }
        if (n == 0) {
            s += json[i];
            continue;
        }
        s += "\\u";
        for (int decalage = 12; decalage >= 0; decalage -= 4) s += chiffres[(c >> decalage) & 0xF];
        // The loop's own ++i steps over the last byte.
        i += n - 1;
    }
    return s;
}
