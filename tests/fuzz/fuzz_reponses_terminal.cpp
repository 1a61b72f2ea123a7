// libFuzzer target: the terminal's answers, any bytes. Nothing read past
// the input, sizes within bounds, and the end-of-answers test agreeing with
// the full reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "toolkit/terminal/reponses_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, std::size_t n) {
    const std::string_view r(reinterpret_cast<const char*>(p), n);
    const capacites_terminal c = analyse_reponses(r);
    for (int v : {c.zone_largeur, c.zone_hauteur, c.case_largeur, c.case_hauteur, c.couleurs})
        if (v < 0 || v > 100000) std::abort();
    if (attributs_recus(r) != c.attributs) std::abort();
    const std::size_t fin = apres_attributs(r);
    if ((fin != std::string_view::npos) != c.attributs || (fin != std::string_view::npos && fin > n)) std::abort();
    if (fin != std::string_view::npos && !analyse_reponses(r.substr(0, fin)).attributs) std::abort();
    if ((c.sixel || c.kitty) && n < 5) std::abort();
    return 0;
}
