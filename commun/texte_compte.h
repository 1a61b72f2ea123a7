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

// The count being typed in an editor, not yet taken with Enter or a move:
// its cell and its text, while the editor waits for keys (nullptr: none).
// An ending program stores it as Escape would, before its emergency copy.
void note_saisie(int16_t* cellule, const char* texte);
// Stores the count being typed into its cell, as Escape does.
void range_saisie();
// The count being typed, as range_saisie would store it: its cell and
// that value. False when none is.
bool saisie_en_cours(int16_t*& cellule, int16_t& valeur);

// note_saisie for the life of an editor: none once it returns.
struct saisie_notee {
    saisie_notee(int16_t* cellule, const char* texte) { note_saisie(cellule, texte); }
    ~saisie_notee() { note_saisie(nullptr, nullptr); }
    saisie_notee(const saisie_notee&) = delete;
    saisie_notee& operator=(const saisie_notee&) = delete;
};
