#include "rapport/images_memoire.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <queue>
#include <string_view>
#include <vector>

// `chaine` must point to a std::string. The length is passed on explicitly, so zero bytes inside a
// PNG are kept.
cairo_status_t ajoute_a_chaine(void* chaine, const unsigned char* octets, unsigned int n) {
    static_cast<std::string*>(chaine)->append(reinterpret_cast<const char*>(octets), n);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t png_en_memoire(cairo_surface_t* surface, std::string& png) {
    return cairo_surface_write_to_png_stream(surface, ajoute_a_chaine, &png);
}

namespace {

void ajoute_entier(std::string& t, uint32_t v) {
    // Most significant byte first, as PNG stores its integers: 800 is written 00 00 03 20.
    for (int decalage = 24; decalage >= 0; decalage -= 8) t += static_cast<char>((v >> decalage) & 0xFF);
}

// A chunk: length, type, data, and the CRC of type and data.
void ajoute_bloc(std::string& png, const char type[5], const unsigned char* donnees, std::size_t n) {
    // The length counts the data alone, while the CRC also covers the four type bytes, hence n + 4
    // below.
    ajoute_entier(png, static_cast<uint32_t>(n));
    const std::size_t debut = png.size();
    png.append(type, 4);
    png.append(reinterpret_cast<const char*>(donnees), n);
    // Taken only after the appends, since they may move the string's storage.
    const auto* crc_depuis = reinterpret_cast<const Bytef*>(png.data() + debut);
    ajoute_entier(png, static_cast<uint32_t>(crc32(0, crc_depuis, static_cast<uInt>(n + 4))));
}

// Huffman code lengths of at most `limite` bits for the frequencies
// `frequences[0..n)`, a complete code (Kraft sum 1, as inflaters
// require), a symbol of frequency 0 left without a code.
void longueurs_huffman(const uint32_t* frequences, int n, int limite, uint8_t* longueurs) {
    std::memset(longueurs, 0, static_cast<std::size_t>(n));
    // Nodes 0..n − 1 the symbols, then the merged ones; each its parent.
    std::vector<uint64_t> poids;
    std::vector<int> parent, feuilles;
    for (int s = 0; s < n; ++s)
        if (frequences[s] > 0) feuilles.push_back(s);
    if (feuilles.empty()) return;
    if (feuilles.size() == 1) {
        // One symbol still needs a complete code: a second one beside it.
        longueurs[feuilles[0]] = 1;
        longueurs[feuilles[0] == 0 ? 1 : 0] = 1;
        return;
    }
    using noeud = std::pair<uint64_t, int>;  // weight, node
    std::priority_queue<noeud, std::vector<noeud>, std::greater<>> tas;
    for (const int s : feuilles) {
        tas.emplace(frequences[s], static_cast<int>(poids.size()));
        poids.push_back(frequences[s]);
        parent.push_back(-1);
    }
    while (tas.size() > 1) {
        const noeud a = tas.top();
        tas.pop();
        const noeud b = tas.top();
        tas.pop();
        const int fusion = static_cast<int>(poids.size());
        poids.push_back(a.first + b.first);
        parent.push_back(-1);
        parent[static_cast<std::size_t>(a.second)] = parent[static_cast<std::size_t>(b.second)] = fusion;
        tas.emplace(a.first + b.first, fusion);
    }
    // Depths from the root down (a parent is always made after its children).
    std::vector<int> profondeur(poids.size(), 0);
    for (int k = static_cast<int>(poids.size()) - 2; k >= 0; --k)
        profondeur[static_cast<std::size_t>(k)] = profondeur[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])] + 1;
    // Past the limit: cut to it, then lengthen the rarest symbols' codes
    // still under it until the code fits (Kraft sum ≤ 1, counted in units
    // of 2^−limite), then shorten codes while the sum stays ≤ 1 to make it
    // complete.
    const uint32_t plein = 1u << limite;
    uint32_t somme = 0;
    for (std::size_t k = 0; k < feuilles.size(); ++k) {
        const int l = std::min(profondeur[k], limite);
        longueurs[feuilles[k]] = static_cast<uint8_t>(l);
        somme += plein >> l;
    }
    // Rarest first: their codes are the ones to lengthen.
    std::vector<int> ordre(feuilles);
    std::stable_sort(ordre.begin(), ordre.end(), [&](int a, int b) { return frequences[a] < frequences[b]; });
    while (somme > plein)
        for (const int s : ordre)
            if (longueurs[s] < limite && somme > plein) {
                somme -= plein >> (longueurs[s] + 1);
                ++longueurs[s];
            }
    // The longest code always fits what is missing, so each pass shortens one.
    while (somme < plein)
        for (auto it = ordre.rbegin(); it != ordre.rend(); ++it)
            if (longueurs[*it] > 1 && somme + (plein >> longueurs[*it]) <= plein) {
                somme += plein >> longueurs[*it];
                --longueurs[*it];
                break;
            }
}

// Canonical codes for the lengths (RFC 1951, 3.2.2), bit-reversed: deflate
// writes a code from its first bit, into the low bits of each byte.
void codes_canoniques(const uint8_t* longueurs, int n, uint16_t* codes) {
    int compte[16] = {};
    for (int s = 0; s < n; ++s) ++compte[longueurs[s]];
    compte[0] = 0;
    int prochain[16] = {};
    for (int l = 1, c = 0; l < 16; ++l) prochain[l] = c = (c + compte[l - 1]) << 1;
    for (int s = 0; s < n; ++s) {
        const int l = longueurs[s];
        if (l == 0) continue;
        const int c = prochain[l]++;
        int inverse = 0;
        for (int b = 0; b < l; ++b) inverse |= ((c >> b) & 1) << (l - 1 - b);
        codes[s] = static_cast<uint16_t>(inverse);
    }
}

// Bits from the low end of each byte, into a buffer sized for the worst
// case (15 bits a byte coded), four bytes at a time.
struct bits_sortie {
    unsigned char* o;
    uint64_t tampon = 0;
    int nombre = 0;
    void ecrit(uint32_t valeur, int n) {
        tampon |= static_cast<uint64_t>(valeur) << nombre;
        nombre += n;
        if (nombre >= 32) {
            for (int k = 0; k < 4; ++k) *o++ = static_cast<unsigned char>(tampon >> (8 * k));
            tampon >>= 32;
            nombre -= 32;
        }
    }
    void termine() {
        for (; nombre > 0; nombre -= 8, tampon >>= 8) *o++ = static_cast<unsigned char>(tampon & 0xFF);
        nombre = 0;
    }
};

}  // namespace

void comprime_plages(const unsigned char* octets, std::size_t n, std::string& sortie) {
    // Runs of the byte before, at distance 1, as zlib's run-length
    // strategy finds them (a sparse or patchy map is mostly runs), the
    // rest literals. Each token a literal (< 256) or 256 + a run's length.
    constexpr int longueur_max = 258;
    std::vector<uint16_t> jetons(n);
    std::size_t nombre_jetons = 0;
    for (std::size_t k = 0; k < n;) {
        // Most bytes of a busy map differ from the one before: no run to measure.
        if (k == 0 || octets[k] != octets[k - 1]) {
            jetons[nombre_jetons++] = octets[k++];
            continue;
        }
        const std::size_t fin = std::min(n, k + longueur_max);
        std::size_t j = k + 1;
        while (j < fin && octets[j] == octets[k - 1]) ++j;
        if (j - k >= 3) {
            jetons[nombre_jetons++] = static_cast<uint16_t>(256 + (j - k));
            k = j;
        } else {
            jetons[nombre_jetons++] = octets[k++];
        }
    }
    jetons.resize(nombre_jetons);
    // A run's length code 257 + i covers base[i] .. base[i + 1] − 1 with
    // bits_extra[i] bits (RFC 1951, 3.2.5); 258 has its own code, 285.
    static constexpr uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t bits_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const auto code_de = [] {
        std::array<uint8_t, longueur_max + 1> c{};
        for (int l = 3, i = 0; l <= longueur_max; ++l) {
            while (i < 28 && base[i + 1] <= l) ++i;
            c[static_cast<std::size_t>(l)] = static_cast<uint8_t>(i);
        }
        return c;
    }();

    // The literals 0..255, the end of block 256, the run lengths 257..285;
    // the only distance, 1, and a second code of one bit beside it, never
    // used, so that the distance code is complete as inflaters want it.
    constexpr int litteraux = 286, distances = 2;
    uint32_t frequences[litteraux] = {};
    for (const uint16_t j : jetons) ++frequences[j < 256 ? j : 257 + code_de[j - 256u]];
    frequences[256] = 1;
    uint8_t longueurs[litteraux + distances];
    longueurs_huffman(frequences, litteraux, 15, longueurs);
    longueurs[litteraux] = longueurs[litteraux + 1] = 1;
    uint16_t codes[litteraux] = {};
    codes_canoniques(longueurs, litteraux, codes);

    // The lengths themselves, zero runs as 17 (3..10) and 18 (11..138):
    // {symbol, extra bits' value}.
    std::vector<std::pair<uint8_t, uint8_t>> suite;
    for (int k = 0; k < litteraux + distances;) {
        int fin = k;
        while (fin < litteraux + distances && longueurs[fin] == longueurs[k]) ++fin;
        int reste = fin - k;
        if (longueurs[k] == 0)
            while (reste >= 3) {
                const int m = std::min(reste, 138);
                suite.emplace_back(m >= 11 ? 18 : 17, static_cast<uint8_t>(m >= 11 ? m - 11 : m - 3));
                reste -= m;
            }
        for (; reste > 0; --reste) suite.emplace_back(longueurs[k], 0);
        k = fin;
    }
    uint32_t frequences_longueurs[19] = {};
    for (const auto& [symbole, extra] : suite) ++frequences_longueurs[symbole];
    uint8_t longueurs_longueurs[19];
    longueurs_huffman(frequences_longueurs, 19, 7, longueurs_longueurs);
    uint16_t codes_longueurs[19] = {};
    codes_canoniques(longueurs_longueurs, 19, codes_longueurs);
    static constexpr uint8_t ordre[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nombre_ordre = 19;
    while (nombre_ordre > 4 && longueurs_longueurs[ordre[nombre_ordre - 1]] == 0) --nombre_ordre;

    sortie += '\x78';  // zlib: deflate, 32 KiB window
    sortie += '\x01';  // no dictionary, a check making 0x7801 a multiple of 31
    // The header's lengths take at most 3 × 19 + 7 × 288 + 17 bits.
    const std::size_t debut = sortie.size();
    sortie.resize(debut + 2 * n + 400);
    bits_sortie b{reinterpret_cast<unsigned char*>(sortie.data()) + debut};
    b.ecrit(1, 1);  // the last block
    b.ecrit(2, 2);  // dynamic Huffman codes
    b.ecrit(litteraux - 257, 5);
    b.ecrit(distances - 1, 5);
    b.ecrit(static_cast<uint32_t>(nombre_ordre - 4), 4);
    for (int k = 0; k < nombre_ordre; ++k) b.ecrit(longueurs_longueurs[ordre[k]], 3);
    for (const auto& [symbole, extra] : suite) {
        b.ecrit(codes_longueurs[symbole], longueurs_longueurs[symbole]);
        if (symbole == 17) b.ecrit(extra, 3);
        if (symbole == 18) b.ecrit(extra, 7);
    }
    for (const uint16_t j : jetons)
        if (j < 256) {
            b.ecrit(codes[j], longueurs[j]);
        } else {
            const int i = code_de[j - 256u];
            b.ecrit(codes[257 + i], longueurs[257 + i]);
            if (bits_extra[i] > 0) b.ecrit(static_cast<uint32_t>(j - 256 - base[i]), bits_extra[i]);
            b.ecrit(0, 1);  // distance code 0: one byte back
        }
    b.ecrit(codes[256], longueurs[256]);
    b.termine();
    sortie.resize(static_cast<std::size_t>(reinterpret_cast<char*>(b.o) - sortie.data()));
    const auto adler = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), octets, static_cast<uInt>(n)));
    ajoute_entier(sortie, adler);
}

bool png_indexe(int largeur, int hauteur, const unsigned char* indices, const unsigned char (*palette)[3],
                int couleurs, std::string& png) {
    if (couleurs < 1 || couleurs > 256) return false;
    // As few bits an index as the palette needs, packed from the high
    // bits: a map of counts up to 14 takes half the bytes, so half the
    // time to pack and fewer bytes once packed.
    const int bits = couleurs <= 2 ? 1 : couleurs <= 4 ? 2 : couleurs <= 16 ? 4 : 8;
    const std::size_t ligne = (static_cast<std::size_t>(largeur) * static_cast<std::size_t>(bits) + 7) / 8;
    // Each row after its filter byte, 0: none.
    std::vector<unsigned char> brut((ligne + 1) * static_cast<std::size_t>(hauteur));
    for (int y = 0; y < hauteur; ++y) {
        const unsigned char* de = indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(largeur);
        unsigned char* vers = &brut[static_cast<std::size_t>(y) * (ligne + 1) + 1];
        if (bits == 8) {
            std::memcpy(vers, de, ligne);
            continue;
        }
        const int par_octet = 8 / bits;
        for (int x = 0; x < largeur; ++x)
            vers[x / par_octet] = static_cast<unsigned char>(
                vers[x / par_octet] | de[x] << (8 - bits * (x % par_octet + 1)));
    }
    std::string serre;
    comprime_plages(brut.data(), brut.size(), serre);
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string entete;
    ajoute_entier(entete, static_cast<uint32_t>(largeur));
    ajoute_entier(entete, static_cast<uint32_t>(hauteur));
    entete += static_cast<char>(bits);
    entete += '\x03';  // indexed colour
    entete.append(3, '\0');  // deflate, adaptive filters, no interlace
    ajoute_bloc(png, "IHDR", reinterpret_cast<const unsigned char*>(entete.data()), entete.size());
    ajoute_bloc(png, "PLTE", palette[0], static_cast<std::size_t>(couleurs) * 3);
    ajoute_bloc(png, "IDAT", reinterpret_cast<const unsigned char*>(serre.data()), serre.size());
    ajoute_bloc(png, "IEND", nullptr, 0);
    return true;
}

// Three bytes become four characters. The bytes "Ma" (77, 97) give the indices 19, 22 and 4, then
// padding: "TWE=".
void ecrit_base64(std::FILE* f, const std::string& octets) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char bloc[4096];
    std::size_t k = 0;
    const auto* o = reinterpret_cast<const unsigned char*>(octets.data());
    const std::size_t n = octets.size();
    for (std::size_t i = 0; i < n; i += 3) {
        // Bytes beyond the end count as 0 in the bit arithmetic; the tests below put "=" where a
        // whole character is missing.
        const unsigned a = o[i], b = i + 1 < n ? o[i + 1] : 0, c = i + 2 < n ? o[i + 2] : 0;
        bloc[k++] = alphabet[a >> 2];
        bloc[k++] = alphabet[((a & 3) << 4) | (b >> 4)];
        bloc[k++] = i + 1 < n ? alphabet[((b & 15) << 2) | (c >> 6)] : '=';
        bloc[k++] = i + 2 < n ? alphabet[c & 63] : '=';
        // Emptied as soon as another group of four would not fit, so the writes above need no
        // check of their own.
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
    // The cast stops bytes above 127 from being sign-extended, which would make the hash depend on
    // whether char is signed.
    for (const char c : t) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// SVG text with its decimals cut to two places: cairo writes six, a
// millionth of a pixel, and most of a picture's bytes are those figures.
// Nothing but coordinates holds a decimal point there.
void ecrit_compact(std::FILE* f, std::string_view t) {
    // Everything before i has been written; each turn writes up to the end of one number or stray
    // dot.
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t point = t.find('.', i);
        if (point == std::string_view::npos) break;
        std::size_t fin = point + 1;
        while (fin < t.size() && t[fin] >= '0' && t[fin] <= '9') ++fin;
        // Copied as it is when no digit comes before the dot, or when there are at most two
        // decimals (the dot and two digits make 3).
        if (point == i || t[point - 1] < '0' || t[point - 1] > '9' || fin - point <= 3) {
            std::fwrite(t.data() + i, 1, fin - i, f);
            i = fin;
            continue;
        }
        // The number is taken back to its first digit and its sign, because rounding may carry
        // into the whole part: "-9.996" becomes "-10".
        std::size_t debut = point;
        while (debut > i && t[debut - 1] >= '0' && t[debut - 1] <= '9') --debut;
        if (debut > i && t[debut - 1] == '-') --debut;
        std::fwrite(t.data() + i, 1, debut - i, f);
        const std::string nombre(t.substr(debut, fin - debut));
        char arrondi[48];
        // Both calls need a numeric locale whose decimal point is a dot. The trimming of zeros
        // that follows stops at that dot, so "100.00" ends as "100" and not "1".
        int n = std::snprintf(arrondi, sizeof arrondi, "%.2f", std::strtod(nombre.c_str(), nullptr));
        while (n > 0 && arrondi[n - 1] == '0') --n;
        if (n > 0 && arrondi[n - 1] == '.') --n;
        // A tiny negative such as -0.001 is rounded to "-0.00" and trimmed to "-0"; the sign is
        // dropped.
        if (n == 2 && arrondi[0] == '-' && arrondi[1] == '0') arrondi[0] = '0', n = 1;
        std::fwrite(arrondi, 1, static_cast<std::size_t>(n), f);
        i = fin;
    }
    std::fwrite(t.data() + i, 1, t.size() - i, f);
}

struct glyphe {
    // A view into the caller's `svg`, which stays unchanged during the call.
    std::string_view id;  // cairo's
    // "g", 16 digits and the final zero take 18 bytes.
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
    // The picture without its symbols. `copie` below marks where the text not yet copied into it
    // begins.
    std::string sans_glyphes;
    static constexpr std::string_view debut_symbole = "<symbol ", fin_symbole = "</symbol>", marque_id = "id=\"";
    std::size_t s = reste.find(debut_symbole), copie = 0;
    for (; s != std::string_view::npos; s = reste.find(debut_symbole, s + 1)) {
        const std::size_t fin = reste.find(fin_symbole, s);
        const std::size_t id = reste.find(marque_id, s);
        const std::size_t ferme = reste.find('>', s);
        // A symbol without an end, without an id in its own tag, or closed on itself is passed
        // over; as `copie` does not move, it stays in the picture.
        if (fin == std::string_view::npos || id == std::string_view::npos || id > ferme || reste[ferme - 1] == '/')
            continue;
        const std::size_t guillemet = reste.find('"', id + marque_id.size());
        const std::string_view contenu = reste.substr(ferme + 1, fin - ferme - 1);
        // Hashed before the outline is shortened, so the name depends only on what cairo wrote.
        const uint64_t h = empreinte(contenu);
        glyphe g{reste.substr(id + marque_id.size(), guillemet - id - marque_id.size()), {}};
        std::snprintf(g.nom, sizeof g.nom, "g%016llx", static_cast<unsigned long long>(h));
        // Recorded even when the outline was already written for an earlier picture, since this
        // picture's references still have to be renamed.
        noms.push_back(g);
        if (glyphes.ecrits.insert(h).second) {
            std::fprintf(glyphes.f, "<symbol id=\"%s\" overflow=\"visible\">", g.nom);
            std::string une_ligne(contenu);
            // ecrit_glyphes takes each line as one glyph, so an outline must not hold a line break
            // of its own.
            std::erase(une_ligne, '\n');
            ecrit_compact(glyphes.f, une_ligne);
            std::fputs("</symbol>\n", glyphes.f);
        }
        sans_glyphes.append(reste.substr(copie, s - copie));
        copie = fin + fin_symbole.size();
        if (copie < reste.size() && reste[copie] == '\n') ++copie;
    }
    sans_glyphes.append(reste.substr(copie));
    // From here `reste` and the views in `ids` point into sans_glyphes, which must not change any
    // more; `noms` still points into `svg`.
    reste = sans_glyphes;

    // Ids are declared by id="…" and used by href="#…" and url(#…). Each
    // other id is renumbered in its order of appearance: cairo numbers some
    // from a count kept by the process, which would make the page depend on
    // the process that drew it.
    static constexpr std::string_view marques[] = {" id=\"", "href=\"#", "url(#"};
    // An id's position here is its new number. With the prefix "p1-", the first id met becomes
    // "p1-0", and a later url(#…) to it finds the same position.
    std::vector<std::string_view> ids;
    bool balise_svg = false;
    while (!reste.empty()) {
        std::size_t proche = reste.size(), longueur = 0;
        for (std::string_view m : marques) {
            const std::size_t p = reste.find(m);
            // An absent mark gives npos, greater than any position, so it never wins. If none is
            // found, `proche` stays at the end and the rest is written out.
            if (p < proche) proche = p, longueur = m.size();
        }
        // Done once, before any mark inside or after the tag is handled, so that the attributes
        // land right after "<svg ". They are written as given, without escaping.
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
        // The quote ends an id in an attribute, the parenthesis one in url(#…). The delimiter
        // stays in `reste` and is written on the next turn.
        const std::size_t fin = reste.find_first_of("\")");
        const std::string_view id = reste.substr(0, fin);
        std::size_t g = 0;
        while (g < noms.size() && noms[g].id != id) ++g;
        // Glyph ids take their shared name without the prefix, so that pictures with different
        // prefixes refer to the same outline.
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
    // `glyphes` must be open for reading as well as writing; the flush and the seek are also what
    // lets a stream pass from one to the other.
    if (std::fflush(glyphes) != 0 || std::fseek(glyphes, 0, SEEK_SET) != 0) return false;
    // Drops identical lines. Each starts with the same text and then a name of fixed length, so
    // sorting the lines sorts the names, and the page does not depend on the order of writing.
    std::set<std::string> lignes;
    std::string ligne;
    // An int, so that EOF stays distinct from the byte 0xFF.
    for (int c = std::fgetc(glyphes); c != EOF; c = std::fgetc(glyphes)) {
        ligne += static_cast<char>(c);
        // Only a line with its newline is kept. The clear is needed because a moved-from string
        // has no guaranteed content.
        if (c == '\n') lignes.insert(std::move(ligne)), ligne.clear();
    }
    if (std::ferror(glyphes) != 0) return false;
    if (lignes.empty()) return true;
    std::fputs("<svg class=\"glyphes\" aria-hidden=\"true\" xmlns=\"http://www.w3.org/2000/svg\"><defs>\n", f);
    for (const std::string& l : lignes) std::fputs(l.c_str(), f);
    std::fputs("</defs></svg>\n", f);
    return true;
}
