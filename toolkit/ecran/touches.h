// BIOS key codes: scan code in the high byte, character in the low byte.
#pragma once

#include <cstdint>

inline constexpr uint16_t touche_echap = 0x011B;
inline constexpr uint16_t touche_retour_arriere = 0x0E08;
inline constexpr uint16_t touche_tab = 0x0F09;
inline constexpr uint16_t touche_entree = 0x1C0D;
inline constexpr uint16_t touche_espace = 0x3920;

inline constexpr uint16_t touche_f1 = 0x3B00;
inline constexpr uint16_t touche_f2 = 0x3C00;
inline constexpr uint16_t touche_f3 = 0x3D00;
inline constexpr uint16_t touche_f4 = 0x3E00;
inline constexpr uint16_t touche_f5 = 0x3F00;
inline constexpr uint16_t touche_f9 = 0x4300;
inline constexpr uint16_t touche_f10 = 0x4400;
inline constexpr uint16_t touche_maj_f1 = 0x5400;
inline constexpr uint16_t touche_maj_f10 = 0x5D00;
inline constexpr uint16_t touche_ctrl_f1 = 0x5E00;
inline constexpr uint16_t touche_ctrl_c = 0x2E03;
inline constexpr uint16_t touche_alt_f1 = 0x6800;

inline constexpr uint16_t touche_debut = 0x4700;
inline constexpr uint16_t touche_haut = 0x4800;
inline constexpr uint16_t touche_page_haut = 0x4900;
inline constexpr uint16_t touche_gauche = 0x4B00;
inline constexpr uint16_t touche_droite = 0x4D00;
inline constexpr uint16_t touche_fin = 0x4F00;
inline constexpr uint16_t touche_bas = 0x5000;
inline constexpr uint16_t touche_page_bas = 0x5100;
inline constexpr uint16_t touche_inser = 0x5200;
inline constexpr uint16_t touche_suppr = 0x5300;

// Function key n (1–12) alone and with Shift, Ctrl or Alt.
constexpr uint16_t touche_fonction(int n) {
    return static_cast<uint16_t>((n <= 10 ? 0x3A + n : 0x85 + (n - 11)) << 8);
}
constexpr uint16_t touche_fonction_maj(int n) {
    return static_cast<uint16_t>((n <= 10 ? 0x53 + n : 0x87 + (n - 11)) << 8);
}
constexpr uint16_t touche_fonction_ctrl(int n) {
    return static_cast<uint16_t>((n <= 10 ? 0x5D + n : 0x89 + (n - 11)) << 8);
}
constexpr uint16_t touche_fonction_alt(int n) {
    return static_cast<uint16_t>((n <= 10 ? 0x67 + n : 0x8B + (n - 11)) << 8);
}

// Scan code of the US keyboard key that types ASCII character c, 0 if none.
constexpr uint8_t scan_ascii(unsigned char c) {
    constexpr const char* rangees[] = {
        "\x02" "1!", "\x03" "2@", "\x04" "3#", "\x05" "4$", "\x06" "5%", "\x07" "6^",
        "\x08" "7&", "\x09" "8*", "\x0A" "9(", "\x0B" "0)", "\x0C" "-_", "\x0D" "=+",
        "\x10" "qQ", "\x11" "wW", "\x12" "eE", "\x13" "rR", "\x14" "tT", "\x15" "yY",
        "\x16" "uU", "\x17" "iI", "\x18" "oO", "\x19" "pP", "\x1A" "[{", "\x1B" "]}",
        "\x1E" "aA", "\x1F" "sS", "\x20" "dD", "\x21" "fF", "\x22" "gG", "\x23" "hH",
        "\x24" "jJ", "\x25" "kK", "\x26" "lL", "\x27" ";:", "\x28" "'\"", "\x29" "`~",
        "\x2B" "\\|", "\x2C" "zZ", "\x2D" "xX", "\x2E" "cC", "\x2F" "vV", "\x30" "bB",
        "\x31" "nN", "\x32" "mM", "\x33" ",<", "\x34" ".>", "\x35" "/?", "\x39" "  ",
    };
    for (const char* r : rangees)
        if (static_cast<unsigned char>(r[1]) == c || static_cast<unsigned char>(r[2]) == c)
            return static_cast<uint8_t>(r[0]);
    return 0;
}

// Key code of a typed character: printable ASCII with its scan code, the
// usual control keys, and any other byte (a CP437 character typed as a
// composed or non-ASCII key) with scan code 0.
constexpr uint16_t touche_caractere(unsigned char c) {
    switch (c) {
        case 0x1B: return touche_echap;
        case 0x08: case 0x7F: return touche_retour_arriere;
        case 0x09: return touche_tab;
        case 0x0D: case 0x0A: return touche_entree;
        default: break;
    }
    if (c >= 0x01 && c <= 0x1A)  // Ctrl + letter
        return static_cast<uint16_t>(scan_ascii(static_cast<unsigned char>('a' + c - 1)) << 8 | c);
    return static_cast<uint16_t>(scan_ascii(c) << 8 | c);
}

// Alt + an ASCII letter or digit: scan code with character 0.
constexpr uint16_t touche_alt(unsigned char c) {
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    return static_cast<uint16_t>(scan_ascii(c) << 8);
}
