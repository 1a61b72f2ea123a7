// A snapshot of everything a read of the count file may change.
#pragma once

#include <cstring>

#include "donnees/donnees.h"

struct etat {
    int16_t t[lignes_tableau][colonnes_tableau];
    int16_t x, y, diametre;

    static etat actuel() {
        etat e{};
        std::memcpy(e.t, tableau, sizeof tableau);
        e.x = xfintab;
        e.y = yfintab;
#if defined(VORANDE_CERCLES)
        e.diametre = varcercle;
#endif
        return e;
    }
    bool operator==(const etat& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
