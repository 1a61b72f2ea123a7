// The count file's content rules restated byte by byte, as the reader
// applied them before it read whole files: the fuzz target holds the
// reader to it, code, line and counts. Only what a file's bytes decide;
// the reading itself (locks, sizes, changes) is the reader's tests'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"

namespace reference {

struct flux {
    const uint8_t* o;
    std::size_t pos, n;
    int ligne;
};

constexpr int fin_de_flux = -1;

inline int regarde(flux& f) {
    if (f.pos == f.n || f.o[f.pos] == 0x1A) return fin_de_flux;  // Ctrl-Z ends the data
    return f.o[f.pos];
}
inline void avance(flux& f) {
    if (f.o[f.pos++] == '\n') ++f.ligne;
}
inline bool espace(int o) { return o == ' ' || o == '\t' || o == '\n' || o == '\r' || o == '\v' || o == '\f'; }
inline bool chiffre(int o) { return o >= '0' && o <= '9'; }
inline void saute_espaces(flux& f) {
    while (espace(regarde(f))) avance(f);
}

inline code_fichier lit_nombre(flux& f, int& valeur, int& ligne) {
    saute_espaces(f);
    ligne = f.ligne;
    int o = regarde(f);
    if (o == fin_de_flux) return fichier_incomplet;
    const bool negatif = o == '-';
    if (o == '-' || o == '+') {
        avance(f);
        o = regarde(f);
    }
    if (!chiffre(o)) return fichier_nombre_attendu;
    long v = 0;
    for (; chiffre(o); avance(f), o = regarde(f))
        if (v <= 32768) v = v * 10 + (o - '0');
    if (o != fin_de_flux && !espace(o)) return fichier_nombre_attendu;
    if (negatif) v = -v;
    if (v < -32768 || v > 32767) return fichier_hors_limites;
    valeur = static_cast<int>(v);
    return fichier_ok;
}

struct table {
    int16_t t[lignes_tableau][colonnes_tableau];
    int x, y, diametre;
};

// Whether the bytes are the other edition's file whole.
inline bool de_l_autre_edition(const uint8_t* o, std::size_t n) {
    flux f{o, 0, n, 1};
    int x = 0, y = 0, v = 0, ligne = 0;
#if defined(VORANDE_CERCLES)
    if (lit_nombre(f, x, ligne) != fichier_ok || x < 0 || x > 100) return false;
    if (lit_nombre(f, y, ligne) != fichier_ok || y < 0 || y > 200) return false;
#else
    int d = 0;
    if (lit_nombre(f, d, ligne) != fichier_ok || (d != 25 && d != 50)) return false;
    if (lit_nombre(f, x, ligne) != fichier_ok || lit_nombre(f, y, ligne) != fichier_ok) return false;
    if (d == 25 ? x != 9 || y != 11 : x != 5 || y != 5) return false;
#endif
    for (long i = 0; i < static_cast<long>(x) * y; ++i)
        if (lit_nombre(f, v, ligne) != fichier_ok) return false;
    saute_espaces(f);
    return regarde(f) == fin_de_flux;
}

inline resultat_fichier analyse_seule(const uint8_t* o, std::size_t n, table& t);

// The file's bytes as the reader must judge them; t gets the table read.
// A file refused for its content that is the other edition's whole is
// named as such.
inline resultat_fichier analyse(const uint8_t* o, std::size_t n, table& t) {
    const resultat_fichier r = analyse_seule(o, n, t);
    switch (r.code) {
        case fichier_incomplet:
        case fichier_nombre_attendu:
        case fichier_hors_limites:
        case fichier_dimensions:
        case fichier_diametre:
        case fichier_en_trop:
            if (de_l_autre_edition(o, n)) return {fichier_autre_edition, 0};
            return r;
        default: return r;
    }
}

inline resultat_fichier analyse_seule(const uint8_t* o, std::size_t n, table& t) {
    flux f{o, 0, n, 1};
    int v = 0, ligne = 0;
    code_fichier c;
    t.diametre = 0;
#if defined(VORANDE_CERCLES)
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (v != 25 && v != 50) return {fichier_diametre, ligne};
    t.diametre = v;
#endif
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (v < 0 || v > colonnes_max) return {fichier_dimensions, ligne};
    t.x = v;
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (v < 0 || v > lignes_max) return {fichier_dimensions, ligne};
    t.y = v;
#if defined(VORANDE_CERCLES)
    if (t.diametre == 25 ? t.x != 9 || t.y != 11 : t.x != 5 || t.y != 5) return {fichier_dimensions, ligne};
#endif
    std::memset(t.t, 0, sizeof t.t);
    for (int l = 1; l <= t.y; ++l)
        for (int col = 1; col <= t.x; ++col) {
            if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
            t.t[l][col] = static_cast<int16_t>(v);
        }
    saute_espaces(f);
    if (regarde(f) != fin_de_flux) return {fichier_en_trop, f.ligne};
    return {fichier_ok, 0};
}

}  // namespace reference
