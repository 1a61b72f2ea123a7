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
            ++i;
        } else if (c >= 0x80 && c <= 0x9F) {  // a C1 control
            hexa(s, o);
            hexa(s, static_cast<unsigned char>(t[i + 1]));
            i += 2;
        } else if (n > 1) {
            s.append(t, i, n);
            i += n;
        } else {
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
