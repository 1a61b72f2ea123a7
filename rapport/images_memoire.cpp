#include "rapport/images_memoire.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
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

namespace {

void ajoute_entier(std::string& t, uint32_t v) {
    for (int decalage = 24; decalage >= 0; decalage -= 8) t += static_cast<char>((v >> decalage) & 0xFF);
}

// A chunk: length, type, data, and the CRC of type and data.
void ajoute_bloc(std::string& png, const char type[5], const unsigned char* donnees, std::size_t n) {
    ajoute_entier(png, static_cast<uint32_t>(n));
    const std::size_t debut = png.size();
    png.append(type, 4);
    png.append(reinterpret_cast<const char*>(donnees), n);
    const auto* crc_depuis = reinterpret_cast<const Bytef*>(png.data() + debut);
    ajoute_entier(png, static_cast<uint32_t>(crc32(0, crc_depuis, static_cast<uInt>(n + 4))));
}

}  // namespace

bool png_indexe(int largeur, int hauteur, const unsigned char* indices, const unsigned char (*palette)[3],
                int couleurs, std::string& png) {
    const std::size_t ligne = static_cast<std::size_t>(largeur);
    // Each row after its filter byte, 0: none.
    std::vector<unsigned char> brut((ligne + 1) * static_cast<std::size_t>(hauteur));
    for (int y = 0; y < hauteur; ++y)
        std::memcpy(&brut[static_cast<std::size_t>(y) * (ligne + 1) + 1], indices + static_cast<std::size_t>(y) * ligne,
                    ligne);
    // Run-length matching only: a map's rows are long runs of few
    // indices, which it packs smaller than level 9 does, ten times faster.
    // One stream for every map, reset between them (the same bytes as a
    // new one): its 400 KB of state are not made and unmade each time.
    static z_stream z{};
    static bool pret = false;
    if (!pret) {
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) return false;
        pret = true;
    } else if (deflateReset(&z) != Z_OK) {
        return false;
    }
    uLongf taille = deflateBound(&z, static_cast<uLong>(brut.size()));
    std::vector<unsigned char> serre(taille);
    z.next_in = brut.data();
    z.avail_in = static_cast<uInt>(brut.size());
    z.next_out = serre.data();
    z.avail_out = static_cast<uInt>(taille);
    const bool fini = deflate(&z, Z_FINISH) == Z_STREAM_END;
    taille = z.total_out;
    if (!fini) return false;
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string entete;
    ajoute_entier(entete, static_cast<uint32_t>(largeur));
    ajoute_entier(entete, static_cast<uint32_t>(hauteur));
    entete += '\x08';  // 8 bits an index
    entete += '\x03';  // indexed colour
    entete.append(3, '\0');  // deflate, adaptive filters, no interlace
    ajoute_bloc(png, "IHDR", reinterpret_cast<const unsigned char*>(entete.data()), entete.size());
    ajoute_bloc(png, "PLTE", palette[0], static_cast<std::size_t>(couleurs) * 3);
    ajoute_bloc(png, "IDAT", serre.data(), taille);
    ajoute_bloc(png, "IEND", nullptr, 0);
    return true;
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

namespace {

// FNV-1a, 64 bits: a glyph's name from its outline.
uint64_t empreinte(std::string_view t) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : t) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// SVG text with its decimals cut to two places: cairo writes six, a
// millionth of a pixel, and most of a picture's bytes are those figures.
// Nothing but coordinates holds a decimal point there.
void ecrit_compact(std::FILE* f, std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t point = t.find('.', i);
        if (point == std::string_view::npos) break;
        std::size_t fin = point + 1;
        while (fin < t.size() && t[fin] >= '0' && t[fin] <= '9') ++fin;
        if (point == i || t[point - 1] < '0' || t[point - 1] > '9' || fin - point <= 3) {
            std::fwrite(t.data() + i, 1, fin - i, f);
            i = fin;
            continue;
        }
        std::size_t debut = point;
        while (debut > i && t[debut - 1] >= '0' && t[debut - 1] <= '9') --debut;
        if (debut > i && t[debut - 1] == '-') --debut;
        std::fwrite(t.data() + i, 1, debut - i, f);
        const std::string nombre(t.substr(debut, fin - debut));
        char arrondi[48];
        int n = std::snprintf(arrondi, sizeof arrondi, "%.2f", std::strtod(nombre.c_str(), nullptr));
        while (n > 0 && arrondi[n - 1] == '0') --n;
        if (n > 0 && arrondi[n - 1] == '.') --n;
        if (n == 2 && arrondi[0] == '-' && arrondi[1] == '0') arrondi[0] = '0', n = 1;
        std::fwrite(arrondi, 1, static_cast<std::size_t>(n), f);
        i = fin;
    }
    std::fwrite(t.data() + i, 1, t.size() - i, f);
}

struct glyphe {
    std::string_view id;  // cairo's
    char nom[20];         // the page's
};

}  // namespace

void ecrit_svg_en_ligne(std::FILE* f, const std::string& svg, const char* prefixe, const char* attributs,
                        glyphes_page& glyphes) {
    std::string_view reste = svg;
    if (reste.substr(0, 5) == "<?xml") {
        const std::size_t fin = reste.find("?>");
        reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 2);
        while (!reste.empty() && (reste.front() == '\n' || reste.front() == '\r')) reste.remove_prefix(1);
    }
    // The glyphs first, each a <symbol overflow="visible" id="…">outline</symbol>,
    // taken out of the picture.
    std::vector<glyphe> noms;
    std::string sans_glyphes;
    static constexpr std::string_view debut_symbole = "<symbol ", fin_symbole = "</symbol>", marque_id = "id=\"";
    std::size_t s = reste.find(debut_symbole), copie = 0;
    for (; s != std::string_view::npos; s = reste.find(debut_symbole, s + 1)) {
        const std::size_t fin = reste.find(fin_symbole, s);
        const std::size_t id = reste.find(marque_id, s);
        const std::size_t ferme = reste.find('>', s);
        if (fin == std::string_view::npos || id == std::string_view::npos || id > ferme || reste[ferme - 1] == '/')
            continue;
        const std::size_t guillemet = reste.find('"', id + marque_id.size());
        const std::string_view contenu = reste.substr(ferme + 1, fin - ferme - 1);
        const uint64_t h = empreinte(contenu);
        glyphe g{reste.substr(id + marque_id.size(), guillemet - id - marque_id.size()), {}};
        std::snprintf(g.nom, sizeof g.nom, "g%016llx", static_cast<unsigned long long>(h));
        noms.push_back(g);
        if (glyphes.ecrits.insert(h).second) {
            std::fprintf(glyphes.f, "<symbol id=\"%s\" overflow=\"visible\">", g.nom);
            std::string une_ligne(contenu);
            std::erase(une_ligne, '\n');
            ecrit_compact(glyphes.f, une_ligne);
            std::fputs("</symbol>\n", glyphes.f);
        }
        sans_glyphes.append(reste.substr(copie, s - copie));
        copie = fin + fin_symbole.size();
        if (copie < reste.size() && reste[copie] == '\n') ++copie;
    }
    sans_glyphes.append(reste.substr(copie));
    reste = sans_glyphes;

    // Ids are declared by id="…" and used by href="#…" and url(#…). Each
    // other id is renumbered in its order of appearance: cairo numbers some
    // from a count kept by the process, which would make the page depend on
    // the process that drew it.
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
                ecrit_compact(f, reste.substr(0, p + 5));
                std::fprintf(f, "%s ", attributs);
                reste.remove_prefix(p + 5);
                balise_svg = true;
                continue;
            }
        }
        ecrit_compact(f, reste.substr(0, proche));
        if (proche == reste.size()) break;
        std::fwrite(reste.data() + proche, 1, longueur, f);
        reste.remove_prefix(proche + longueur);
        const std::size_t fin = reste.find_first_of("\")");
        const std::string_view id = reste.substr(0, fin);
        std::size_t g = 0;
        while (g < noms.size() && noms[g].id != id) ++g;
        if (g < noms.size()) {
            std::fputs(noms[g].nom, f);
        } else {
            std::size_t k = 0;
            while (k < ids.size() && ids[k] != id) ++k;
            if (k == ids.size()) ids.push_back(id);
            std::fprintf(f, "%s%zu", prefixe, k);
        }
        reste.remove_prefix(id.size());
    }
}

bool ecrit_glyphes(std::FILE* f, std::FILE* glyphes) {
    if (std::fflush(glyphes) != 0 || std::fseek(glyphes, 0, SEEK_SET) != 0) return false;
    std::set<std::string> lignes;
    std::string ligne;
    for (int c = std::fgetc(glyphes); c != EOF; c = std::fgetc(glyphes)) {
        ligne += static_cast<char>(c);
        if (c == '\n') lignes.insert(std::move(ligne)), ligne.clear();
    }
    if (std::ferror(glyphes) != 0) return false;
    if (lignes.empty()) return true;
    std::fputs("<svg class=\"glyphes\" aria-hidden=\"true\" xmlns=\"http://www.w3.org/2000/svg\"><defs>\n", f);
    for (const std::string& l : lignes) std::fputs(l.c_str(), f);
    std::fputs("</defs></svg>\n", f);
    return true;
}
