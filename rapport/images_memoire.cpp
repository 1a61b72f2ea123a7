#include "rapport/images_memoire.h"

#include <cstring>
#include <string_view>
#include <vector>

cairo_status_t ajoute_a_chaine(void* chaine, const unsigned char* octets, unsigned int n) {
    static_cast<std::string*>(chaine)->append(reinterpret_cast<const char*>(octets), n);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t png_en_memoire(cairo_surface_t* surface, std::string& png) {
    return cairo_surface_write_to_png_stream(surface, ajoute_a_chaine, &png);
}

void ecrit_base64(std::FILE* f, const std::string& octets) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char bloc[4096];
    std::size_t k = 0;
    const auto* o = reinterpret_cast<const unsigned char*>(octets.data());
    const std::size_t n = octets.size();
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned a = o[i], b = i + 1 < n ? o[i + 1] : 0, c = i + 2 < n ? o[i + 2] : 0;
        bloc[k++] = alphabet[a >> 2];
        bloc[k++] = alphabet[((a & 3) << 4) | (b >> 4)];
        bloc[k++] = i + 1 < n ? alphabet[((b & 15) << 2) | (c >> 6)] : '=';
        bloc[k++] = i + 2 < n ? alphabet[c & 63] : '=';
        if (k + 4 > sizeof bloc) {
            std::fwrite(bloc, 1, k, f);
            k = 0;
        }
    }
    std::fwrite(bloc, 1, k, f);
}

void ecrit_svg_en_ligne(std::FILE* f, const std::string& svg, const char* prefixe, const char* attributs) {
    std::string_view reste = svg;
    if (reste.substr(0, 5) == "<?xml") {
        const std::size_t fin = reste.find("?>");
        reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 2);
        while (!reste.empty() && (reste.front() == '\n' || reste.front() == '\r')) reste.remove_prefix(1);
    }
    // Ids are declared by id="…" and used by href="#…" and url(#…). Each
    // is renumbered in its order of appearance: cairo numbers some from a
    // count kept by the process, which would make the page depend on the
    // process that drew it.
    static constexpr std::string_view marques[] = {" id=\"", "href=\"#", "url(#"};
    std::vector<std::string_view> ids;
    bool balise_svg = false;
    while (!reste.empty()) {
        std::size_t proche = reste.size(), longueur = 0;
        for (std::string_view m : marques) {
            const std::size_t p = reste.find(m);
            if (p < proche) proche = p, longueur = m.size();
        }
        if (!balise_svg) {
            const std::size_t p = reste.find("<svg ");
            if (p != std::string_view::npos && p <= proche) {
                std::fwrite(reste.data(), 1, p + 5, f);
                std::fprintf(f, "%s ", attributs);
                reste.remove_prefix(p + 5);
                balise_svg = true;
                continue;
            }
        }
        std::fwrite(reste.data(), 1, proche, f);
        if (proche == reste.size()) break;
        std::fwrite(reste.data() + proche, 1, longueur, f);
        reste.remove_prefix(proche + longueur);
        const std::size_t fin = reste.find_first_of("\")");
        const std::string_view id = reste.substr(0, fin);
        std::size_t k = 0;
        while (k < ids.size() && ids[k] != id) ++k;
        if (k == ids.size()) ids.push_back(id);
        std::fprintf(f, "%s%zu", prefixe, k);
        reste.remove_prefix(id.size());
    }
}
