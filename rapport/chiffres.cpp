#include "rapport/chiffres.h"

#include <algorithm>
#include <cstdio>

chiffre nombre(double v, int chiffres, char decimale) {
    chiffre c;
    std::snprintf(c.t_.data(), c.t_.size(), "%.*g", chiffres, v);
    for (char& o : c.t_)
        if (o == '.') o = decimale;
    return c;
}

chiffre mot(std::string_view m) {
    chiffre c;
    m.copy(c.t_.data(), std::min(m.size(), c.t_.size() - 1));
    return c;
}

chiffre fr(double v) { return nombre(v, chiffres_lecture, ','); }

chiffre fr(const std::optional<double>& v) { return v ? fr(*v) : mot(non_calculable); }
