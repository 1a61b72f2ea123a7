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

// The file's bytes as the reader must judge them; t gets the table read.
inline resultat_fichier analyse(const uint8_t* o, std::size_t n, table& t) {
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
