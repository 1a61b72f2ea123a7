/*
 * Converts whole texts between CP437 bytes and UTF-8 at run time. vers_utf8 looks each glyph up by
 * its byte and encodes it; depuis_utf8 takes characters one by one from the strict decoder
 * lit_utf8 and searches for their codes. Both go on counting once the buffer is full, so the
 * result gives the size needed.
 */
#include "toolkit/ecran/cp437.h"

#include <cstring>

namespace cp437 {

char32_t lit_utf8(const char* s, std::size_t n, std::size_t& i) {
    const auto o = static_cast<unsigned char>(s[i++]);
    if (o < 0x80) return o;
    int suite;
    unsigned char bas = 0x80, haut = 0xBF;  // range of the second byte
    if (o >= 0xC2 && o <= 0xDF)
        suite = 1;
    else if (o >= 0xE0 && o <= 0xEF) {
        suite = 2;
        if (o == 0xE0) bas = 0xA0;   // overlong
        if (o == 0xED) haut = 0x9F;  // surrogates
    } else if (o >= 0xF0 && o <= 0xF4) {
        suite = 3;
        if (o == 0xF0) bas = 0x90;   // overlong
        if (o == 0xF4) haut = 0x8F;  // past U+10FFFF
    } else
        return utf8_invalide;  // stray continuation byte, C0, C1, F5-FF
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07. For C3 A9, 3 shifted
    // by 6 and joined with 0x29 gives U+00E9.
    char32_t c = o & (0x3F >> suite);
    for (int k = 0; k < suite; ++k, bas = 0x80, haut = 0xBF) {
        if (i >= n) return utf8_invalide;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < bas || b > haut) return utf8_invalide;
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    return c;
}

std::size_t vers_utf8(const char* texte, std::size_t n, char* sortie, std::size_t place) {
    std::size_t total = 0, ecrits = 0;
    bool coupe = false;
    for (std::size_t i = 0; i < n && texte[i] != '\0'; ++i) {
        const auto o = static_cast<unsigned char>(texte[i]);
        char octets[4];
        const auto k = static_cast<std::size_t>(encode_utf8(o < 0x80 ? o : glyphes[o], octets));
        total += k;
        // Once a character does not fit, coupe drops the later ones too, or a shorter one could
        // slip in after the gap: with place 3, "aéb" writes "a" and returns 4.
        if (coupe || ecrits + k >= place) {
            coupe = true;
            continue;
        }
        std::memcpy(sortie + ecrits, octets, k);
        ecrits += k;
    }
    if (place > 0) sortie[ecrits] = '\0';
    return total;
}

std::size_t depuis_utf8(const char* texte, std::size_t n, char* sortie, std::size_t place) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n && texte[i] != '\0';) {
        const char32_t c = lit_utf8(texte, n, i);
        int code = c == utf8_invalide ? -1 : code_de(c);
        // The glyphs of the control codes do not come back from vers_utf8.
        if (c >= 0x80 && code >= 0 && code < 0x80) code = -1;
        if (total + 1 < place) sortie[total] = code < 0 ? '?' : static_cast<char>(code);
        ++total;
    }
    if (place > 0) sortie[total < place ? total : place - 1] = '\0';
    return total;
}

}  // namespace cp437
