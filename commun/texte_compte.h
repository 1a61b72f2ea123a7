// How a count is typed and shown in the editors of both editions.
#pragma once

#include <cstdint>

// A count loaded from a file can be six characters wide (-32768); typed
// ones are three.
inline constexpr int largeur_compte = 6;
inline constexpr int saisie_max = 3;

// A count as the editors show it: 0 is an empty field.
void texte_compte(int16_t valeur, char (&texte)[largeur_compte + 1]);

// The value of a typed text, read as atol reads it, kept in 16 bits.
int16_t valeur_texte(const char* texte);

// The 32 printable ASCII characters that are neither letter, digit nor
// blank.
constexpr bool est_ponctuation(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// What a count field takes: digits and ASCII punctuation.
constexpr bool caractere_accepte(unsigned char c) { return (c >= '0' && c <= '9') || est_ponctuation(c); }
