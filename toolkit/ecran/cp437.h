// Code page 437: the character set of the screen.
//
// Screen texts are written in the sources as UTF-8 literals with the _cp
// suffix ("Saisie des données"_cp) and become CP437 bytes at compile time;
// a character that CP437 lacks is a compile error. Text parameters of the
// console and the widgets take `texte_ecran`, which accepts a plain literal
// only when it is pure ASCII, so a forgotten _cp cannot reach the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cp437 {

// Unicode glyph of each CP437 code. 0x00 shows as a blank.
inline constexpr std::array<char32_t, 256> glyphes = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// CP437 code of a Unicode character, or -1 when CP437 has none.
// ASCII maps to itself (control codes included), the rest by the table.
constexpr int code_de(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int i = 0x80; i < 256; ++i)
        if (glyphes[static_cast<std::size_t>(i)] == c) return i;
    for (int i = 1; i < 0x20; ++i)
        if (glyphes[static_cast<std::size_t>(i)] == c) return i;
    if (c == U'\u2302') return 0x7F;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD on a
// malformed sequence (which code_de then rejects).
constexpr char32_t decode_utf8(const char* s, std::size_t n, std::size_t& i) {
    const auto o = static_cast<unsigned char>(s[i++]);
    if (o < 0x80) return o;
    int suite = o >= 0xF0 ? 3 : o >= 0xE0 ? 2 : o >= 0xC0 ? 1 : -1;
    if (suite < 0) return U'\uFFFD';
    char32_t c = o & (0x3F >> suite);
    for (int k = 0; k < suite; ++k) {
        if (i >= n) return U'\uFFFD';
        const auto b = static_cast<unsigned char>(s[i++]);
        if ((b & 0xC0) != 0x80) return U'\uFFFD';
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// The UTF-8 bytes of c, into out (room for 4). Returns their number.
constexpr int encode_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    const int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    constexpr unsigned char tete[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = n - 1; i > 0; --i, c >>= 6) out[i] = static_cast<char>(0x80 | (c & 0x3F));
    out[0] = static_cast<char>(tete[n] | c);
    return n;
}

// Whole texts at run time (toolkit/ecran/cp437.cpp, library `texte`): file
// names are CP437 as typed and UTF-8 on the file system. Both stop at a
// NUL or after n bytes, write whole characters, at most place - 1 bytes,
// then a NUL (nothing at all when place is 0), and return the length the
// whole text takes: a result >= place means it was cut.

// One character of strict UTF-8 from s[i..n); i moves past it. On
// malformed UTF-8 (overlong forms, surrogates, past U+10FFFF, truncated
// or stray bytes) returns utf8_invalide with i past the longest start of
// a sequence that could still have been valid, so a byte that begins a
// new character is never eaten.
inline constexpr char32_t utf8_invalide = 0xFFFFFFFF;
char32_t lit_utf8(const char* s, std::size_t n, std::size_t& i);

// CP437 -> UTF-8. Codes below 0x80 stay as they are (control codes too);
// each other code takes at most utf8_par_code bytes.
inline constexpr std::size_t utf8_par_code = 3;
std::size_t vers_utf8(const char* texte, std::size_t n, char* sortie, std::size_t place);

// UTF-8 -> CP437. A character CP437 lacks becomes '?', and so does each
// piece of malformed UTF-8 (overlong forms, surrogates, truncated or
// stray bytes), the bytes after it being read afresh. Only texts that
// vers_utf8 can give back come out whole: the glyphs that CP437 shows
// for control codes (☺, ♪, ⌂) become '?', not those codes.
std::size_t depuis_utf8(const char* texte, std::size_t n, char* sortie, std::size_t place);

// A UTF-8 string literal, as a template argument.
template <std::size_t N>
struct litteral {
    char s[N]{};
    consteval litteral(const char (&t)[N]) {
        for (std::size_t i = 0; i < N; ++i) s[i] = t[i];
    }
};

// Number of CP437 bytes of a UTF-8 literal (without the NUL).
template <std::size_t N>
consteval std::size_t longueur(const litteral<N>& l) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < N - 1;) {
        decode_utf8(l.s, N - 1, i);
        ++n;
    }
    return n;
}

}  // namespace cp437

// CP437 text converted at compile time, NUL-terminated.
template <std::size_t N>
struct texte_cp437 {
    std::array<char, N + 1> octets{};
    constexpr const char* c_str() const { return octets.data(); }
    static constexpr std::size_t taille = N;
};

namespace cp437 {

template <litteral L>
consteval auto convertit() {
    texte_cp437<longueur(L)> t{};
    std::size_t j = 0;
    for (std::size_t i = 0; i < sizeof(L.s) - 1;) {
        const int c = code_de(decode_utf8(L.s, sizeof(L.s) - 1, i));
        if (c < 0) throw "character not in code page 437";
        t.octets[j++] = static_cast<char>(c);
    }
    return t;
}

template <litteral L>
struct stocke {
    static constexpr auto valeur = convertit<L>();
};

}  // namespace cp437

// "données"_cp: the CP437 bytes of a UTF-8 literal, with static storage.
template <cp437::litteral L>
constexpr const auto& operator""_cp() {
    return cp437::stocke<L>::valeur;
}

// Screen text argument: CP437 bytes. Built from a _cp literal or from a
// plain literal that is pure ASCII (checked at compile time); text known
// only at run time goes through "%s".
class texte_ecran {
public:
    template <std::size_t N>
    consteval texte_ecran(const char (&s)[N]) : p_(s) {
        for (std::size_t i = 0; i < N; ++i)
            if (static_cast<unsigned char>(s[i]) >= 0x80)
                throw "non-ASCII screen text: write it as \"...\"_cp";
    }
    template <std::size_t N>
    constexpr texte_ecran(const texte_cp437<N>& t) : p_(t.c_str()) {}

    constexpr const char* c_str() const { return p_; }

private:
    const char* p_;
};
