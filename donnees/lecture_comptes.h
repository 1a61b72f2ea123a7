// The count file's reader in two parts: the file read whole under its
// lock (lecture.cpp), and the parse of its bytes in one pass, each count
// handed to the caller as it is read. The editions' lecture_disc and the
// report's wrapper of each edition's reader (rapport/lecture_edition.cpp)
// both go through them: one home for the format. Compiled with each
// edition, in its namespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "donnees/dimensions.h"
#include "donnees/fichier.h"
#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

namespace lecture_comptes {

// A file's bytes as read whole: the data is [debut, fin), up to the
// first DOS end mark (Ctrl-Z) or the last byte read, and *fin is a byte
// that is neither blank nor digit, so that no loop of the parse has to
// look for the end. `panne` says what reaching fin means: fichier_ok for
// the end of the data; fichier_lecture or fichier_trop_grand when the
// file could not be read to its end. Sixteen bytes past fin may be
// read: what they hold changes nothing.
struct texte_comptes {
    const unsigned char* debut;
    const unsigned char* fin;
    code_fichier panne;
};

// What the reader does with the bytes of the file, or of the copy beside
// a file whose save in place was cut (copie): fills what it fills, or
// says why not. Called under the file's lock.
using analyseur = resultat_fichier (*)(const texte_comptes& t, bool copie, void* contexte);

// The file named chemin (file-system bytes, any length) opened and read
// with every check of lecture_disc: a directory or a special file
// refused, the shared lock waited for, the name opened again when a save
// by rename gave it to a new file meanwhile, the whole file read at once,
// a cut save read from its copy (lecture_copie_ancienne then set), and a
// file that changed while it was read refused. analyse gets the bytes.
resultat_fichier lit_chemin(const char* chemin, analyseur analyse, void* contexte);

inline bool blanc(unsigned char o) { return o == ' ' || (o >= '\t' && o <= '\r'); }

// Line (from 1) of the byte at p: only a fault needs it, so the parse
// does not count lines as it goes.
inline int ligne_de(const texte_comptes& t, const unsigned char* p) {
    int n = 1;
    for (const unsigned char* o = t.debut; o < p; ++o) n += *o == '\n';
    return n;
}

// Sixteen bytes at a time, in the compiler's own vectors (SSE2 on
// x86-64, NEON on ARM, plain code elsewhere): a comparison gives -1 in
// each byte where it holds, 0 elsewhere.
using octets16 = uint8_t __attribute__((vector_size(16)));
using masque16 = int8_t __attribute__((vector_size(16)));

inline octets16 charge16(const unsigned char* o) {
    octets16 v;
    std::memcpy(&v, o, sizeof v);
    return v;
}

// Where each byte of a row's fields stands in its field: its blank,
// the four places of a count right-aligned, the last of them; and the
// first r bytes of sixteen, for the end of a row.
struct places_champs {
    int8_t blanc[5 * colonnes_max + 16], milieu[5 * colonnes_max + 16], dernier[5 * colonnes_max + 16];
    int8_t premiers[32];
    constexpr places_champs() : blanc(), milieu(), dernier(), premiers() {
        for (int k = 0; k < 5 * colonnes_max; ++k) {
            blanc[k] = k % 5 == 0 ? -1 : 0;
            milieu[k] = k % 5 >= 1 && k % 5 <= 3 ? -1 : 0;
            dernier[k] = k % 5 == 4 ? -1 : 0;
        }
        for (int k = 0; k < 16; ++k) premiers[k] = -1;
    }
};
inline constexpr places_champs places{};

inline masque16 masque_de(const int8_t* o) {
    masque16 v;
    std::memcpy(&v, o, sizeof v);
    return v;
}

// The rest of a row as the editions write it: after the first count, n
// counts each right-aligned in four characters after a blank ("%4d "),
// the last one followed by a blank too. The layout is checked on sixteen
// bytes at a time, without a branch; each field is then four bytes taken
// as one word. True when all n fields after p were such, their counts in
// comptes (each also given to recoit.positif) and p past them; false for
// anything else (a sign, five digits, other blanks), which lit_nombre
// then reads count by count.
template <typename Recoit>
inline bool lit_champs_ecrits(const texte_comptes& t, const unsigned char*& p, int n, int16_t* comptes,
                              Recoit& recoit) {
    const int octets = 5 * n;
    // The last field's blank, before the end: the first thing that other
    // layouts miss.
    if (t.fin - p <= octets || p[octets] != ' ') return false;
    masque16 faute{};
    for (int k = 0; k < octets; k += 16) {
        const octets16 o = charge16(p + k), apres = charge16(p + k + 1);
        const masque16 chiffre = (o - '0') < 10, espace = o == ' ', chiffre_apres = (apres - '0') < 10;
        const masque16 ici = octets - k >= 16 ? masque_de(places.premiers) : masque_de(places.premiers + 16 - (octets - k));
        // A blank where the field starts, a digit at its end, spaces then
        // digits between.
        faute |= ici & ((masque_de(places.blanc + k) & ~espace) | (masque_de(places.dernier + k) & ~chiffre) |
                        ~(chiffre | espace) | (masque_de(places.milieu + k) & chiffre & ~chiffre_apres));
    }
    uint64_t moities[2];
    std::memcpy(moities, &faute, sizeof moities);
    if ((moities[0] | moities[1]) != 0) return false;
    // Two fields in one word: the digits, zeros for the spaces, then
    // pairs of digits, then pairs of pairs.
    auto deux = [&](int i) {
        uint32_t a, b;
        std::memcpy(&a, p + 5 * i + 1, sizeof a);
        std::memcpy(&b, p + 5 * i + 6, sizeof b);
        uint64_t x = ((static_cast<uint64_t>(b) << 32 | a) ^ 0x3030303030303030u) & 0x0F0F0F0F0F0F0F0Fu;
        x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
        x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
        return x;
    };
    int i = 0;
    for (; i + 1 < n; i += 2) {
        const uint64_t x = deux(i);
        const auto v = static_cast<int>(x & 0xFFFF), w = static_cast<int>(x >> 32);
        comptes[i] = static_cast<int16_t>(v);
        comptes[i + 1] = static_cast<int16_t>(w);
        recoit.positif(v);
        recoit.positif(w);
    }
    if (i < n) {
        const auto v = static_cast<int>(deux(i) & 0xFFFF);
        comptes[i] = static_cast<int16_t>(v);
        recoit.positif(v);
    }
    p += octets;
    return true;
}

// The next integer after any blanks: an optional sign and digits, ended
// by a blank or the end of the data; p moves past it, depart gets where
// it starts (on a failure).
[[gnu::always_inline]] inline code_fichier lit_nombre(const texte_comptes& t, const unsigned char*& p,
                                                      const unsigned char*& depart, int& valeur) {
    while (blanc(*p)) ++p;
    depart = p;
    if (p == t.fin) return t.panne != fichier_ok ? t.panne : fichier_incomplet;
    const bool negatif = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned chiffre = static_cast<unsigned>(*p) - '0';
    if (chiffre > 9) return p == t.fin && t.panne != fichier_ok ? t.panne : fichier_nombre_attendu;
    unsigned v = 0;
    do {
        if (v <= 32768) v = v * 10 + chiffre;  // stops growing once out of range
        chiffre = static_cast<unsigned>(*++p) - '0';
    } while (chiffre <= 9);
    if (p == t.fin) {
        if (t.panne != fichier_ok) return t.panne;
    } else if (!blanc(*p)) {
        return fichier_nombre_attendu;  // "12a", "5-3"
    }
    const long signe = negatif ? -static_cast<long>(v) : static_cast<long>(v);
    if (signe < -32768 || signe > 32767) return fichier_hors_limites;
    valeur = static_cast<int>(signe);
    return fichier_ok;
}

// The dimensions (and diameter) the header gave.
struct entete_comptes {
    int diametre;  // circle edition; 0 in the grid edition
    int colonnes, lignes;
};

// Parses t whole: the header, checked against what the edition's table
// holds, then recoit.dimensions(entete) once and for each row l (from 0)
// recoit.ligne(l), where its counts go. Each count, once there, is also
// given to recoit.compte(l, c, v), c from 0, or, when it was read with
// the rest of its row and cannot be negative, to recoit.positif(v). After
// the last count only blanks may follow: a file with more numbers than
// its dimensions call for is refused, since it most likely had its header
// edited by hand. A fault that is the file's reading, not its content
// (t.panne), has no line.
template <typename Recoit>
resultat_fichier analyse_comptes(const texte_comptes& t, Recoit& recoit) {
    const unsigned char* p = t.debut;
    const unsigned char* depart = p;
    int v = 0;
    code_fichier c;
    auto faute = [&](code_fichier code, const unsigned char* ou) {
        return code == t.panne ? resultat_fichier{code, 0} : resultat_fichier{code, ligne_de(t, ou)};
    };
    entete_comptes e{};
#if defined(VORANDE_CERCLES)
    if ((c = lit_nombre(t, p, depart, v)) != fichier_ok) return faute(c, depart);
    if (!fichier_interne::diametre_valide(v)) return faute(fichier_diametre, depart);
    e.diametre = v;
#endif
    if ((c = lit_nombre(t, p, depart, v)) != fichier_ok) return faute(c, depart);
    if (!fichier_interne::colonnes_valides(v)) return faute(fichier_dimensions, depart);
    e.colonnes = v;
    if ((c = lit_nombre(t, p, depart, v)) != fichier_ok) return faute(c, depart);
    if (!fichier_interne::lignes_valides(v)) return faute(fichier_dimensions, depart);
    e.lignes = v;
#if defined(VORANDE_CERCLES)
    if (!fichier_interne::grille_du_diametre(e.diametre, e.colonnes, e.lignes)) return faute(fichier_dimensions, depart);
#endif
    recoit.dimensions(e);
    for (int l = 0; l < e.lignes; ++l) {
        int16_t* rangee = recoit.ligne(l);
        // The first count of a row, then the rest at once when they are
        // laid out as the editions write them, else one by one.
        for (int col = 0; col < e.colonnes; ++col) {
            if ((c = lit_nombre(t, p, depart, v)) != fichier_ok) return faute(c, depart);
            rangee[col] = static_cast<int16_t>(v);
            recoit.compte(l, col, v);
            if (col == 0 && e.colonnes > 1 && lit_champs_ecrits(t, p, e.colonnes - 1, rangee + 1, recoit)) break;
        }
    }
    while (blanc(*p)) ++p;
    if (p != t.fin) return faute(fichier_en_trop, p);
    if (t.panne != fichier_ok) return {t.panne, 0};
    return {fichier_ok, 0};
}

// A refusal of the content itself, which the other edition's file would meet.
inline bool refus_du_contenu(code_fichier c) {
    switch (c) {
        case fichier_incomplet:
        case fichier_nombre_attendu:
        case fichier_hors_limites:
        case fichier_dimensions:
        case fichier_diametre:
        case fichier_en_trop: return true;
        default: return false;
    }
}

// Whether t, refused, holds the other edition's layout whole: its
// diameter, its grid and its counts (the circle edition's), or its
// dimensions and counts (the grid edition's); checked only, nothing kept.
// No file reads as both: their numbers do not add up alike.
inline bool de_l_autre_edition(const texte_comptes& t) {
    const unsigned char* p = t.debut;
    const unsigned char* depart = p;
    int x = 0, y = 0, v = 0;
#if defined(VORANDE_CERCLES)
    if (lit_nombre(t, p, depart, x) != fichier_ok || x < 0 || x > colonnes_grille) return false;
    if (lit_nombre(t, p, depart, y) != fichier_ok || y < 0 || y > lignes_grille) return false;
#else
    int d = 0;
    if (lit_nombre(t, p, depart, d) != fichier_ok || !fichier_interne::diametre_valide(d)) return false;
    if (lit_nombre(t, p, depart, x) != fichier_ok || lit_nombre(t, p, depart, y) != fichier_ok) return false;
    if (!fichier_interne::grille_du_diametre(d, x, y)) return false;
#endif
    for (long i = 0; i < static_cast<long>(x) * y; ++i)
        if (lit_nombre(t, p, depart, v) != fichier_ok) return false;
    while (blanc(*p)) ++p;
    return p == t.fin && t.panne == fichier_ok;
}

}  // namespace lecture_comptes

}  // namespace VORANDE_EDITION
