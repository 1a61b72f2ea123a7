#include "toolkit/image/presentation_kitty.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"

namespace {

constexpr std::size_t morceau_max = 4096;  // base64 bytes a command, as the protocol asks

constexpr char base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void ajoute_base64(const unsigned char* p, std::size_t n, std::string& s) {
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned v = static_cast<unsigned>(p[i]) << 16 | (i + 1 < n ? static_cast<unsigned>(p[i + 1]) << 8 : 0) |
                           (i + 2 < n ? p[i + 2] : 0);
        s += base64[v >> 18 & 63];
        s += base64[v >> 12 & 63];
        s += i + 1 < n ? base64[v >> 6 & 63] : '=';
        s += i + 2 < n ? base64[v & 63] : '=';
    }
}

// The data goes out in commands of 4096 base64 bytes, 3072 of the data:
// gathered here, and sent a command behind, so that the last one is known
// to be the last (m=0).
struct envoi_kitty {
    std::string& sortie;
    const char* entete;
    std::array<unsigned char, morceau_max / 4 * 3> bloc{};
    std::size_t n = 0;
    bool premier = true;

    void commande(bool suite) {
        sortie += "\x1b_G";
        if (premier) sortie += entete;
        premier = false;
        sortie += suite ? "m=1;" : "m=0;";
        ajoute_base64(bloc.data(), n, sortie);
        sortie += "\x1b\\";
        n = 0;
    }
    void ajoute(const unsigned char* p, std::size_t m) {
        while (m > 0) {
            if (n == bloc.size()) commande(true);
            const std::size_t k = std::min(m, bloc.size() - n);
            std::copy_n(p, k, bloc.data() + n);
            n += k;
            p += k;
            m -= k;
        }
    }
};

// One row of RGB at a time: the largest picture area's width.
std::array<unsigned char, 3 * largeur_zone_max> rangee_rgb;
std::array<unsigned char, 16384> comprime;

}  // namespace

void encode_kitty(const uint8_t* pixels, int largeur, int hauteur, std::string& sortie) {
    if (largeur <= 0 || hauteur <= 0 || largeur > largeur_zone_max) return;
    // Compressed row by row as the rows are made: no copy of the whole
    // picture in RGB. Without zlib's memory, sent as it is.
    z_stream z{};
    const bool zlib = deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    char entete[128];
    std::snprintf(entete, sizeof entete, "a=T,f=24,s=%d,v=%d,i=%d,%sq=2,C=1,", largeur, hauteur, image_kitty,
                  zlib ? "o=z," : "");
    envoi_kitty envoi{sortie, entete};
    const auto l = static_cast<std::size_t>(largeur);
    for (int y = 0; y < hauteur; ++y) {
        const uint8_t* r = pixels + static_cast<std::size_t>(y) * l;
        for (std::size_t x = 0; x < l; ++x)
            for (std::size_t k = 0; k < 3; ++k) rangee_rgb[3 * x + k] = palette_rgb[r[x] & 0x0F][k];
        if (!zlib) {
            envoi.ajoute(rangee_rgb.data(), 3 * l);
            continue;
        }
        z.next_in = rangee_rgb.data();
        z.avail_in = static_cast<uInt>(3 * l);
        const int flush = y + 1 == hauteur ? Z_FINISH : Z_NO_FLUSH;
        int r_z = Z_OK;
        do {
            z.next_out = comprime.data();
            z.avail_out = static_cast<uInt>(comprime.size());
            r_z = deflate(&z, flush);
            envoi.ajoute(comprime.data(), comprime.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r_z == Z_OK));
    }
    if (zlib) deflateEnd(&z);
    envoi.commande(false);
}

void efface_kitty(std::string& sortie) {
    char s[64];
    std::snprintf(s, sizeof s, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", image_kitty);
    sortie += s;
}
