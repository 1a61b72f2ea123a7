// A snapshot of everything a read of the count file may change: the
// table's own whole state, comparable.
#pragma once

#include <cstring>

#include "donnees/donnees.h"

struct etat : table_entiere {
    static etat actuel() {
        etat e{};
        garde_table(e);
        return e;
    }
    // Only int16_t fields: no padding for memcmp to trip on.
    bool operator==(const etat& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
