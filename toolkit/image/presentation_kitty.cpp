#include "toolkit/image/presentation_kitty.h"

#include <zlib.h>

#include <array>
#include <cstdio>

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

// The framebuffer's size at most (a picture is never enlarged), as RGB,
// and zlib's bound for it compressed.
constexpr std::size_t rgb_max = 3u * largeur_graphique * hauteur_graphique;
constexpr std::size_t comprime_max = rgb_max + (rgb_max >> 12) + (rgb_max >> 14) + (rgb_max >> 25) + 13;
std::array<unsigned char, rgb_max> rgb;
std::array<unsigned char, comprime_max> comprime;

}  // namespace

void encode_kitty(const uint8_t* pixels, int largeur, int hauteur, std::string& sortie) {
    const auto n = static_cast<std::size_t>(largeur) * static_cast<std::size_t>(hauteur);
    if (largeur <= 0 || hauteur <= 0 || 3 * n > rgb_max) return;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k) rgb[3 * i + k] = palette_rgb[pixels[i] & 0x0F][k];
    uLongf taille = static_cast<uLongf>(comprime.size());
    const bool z = compress2(comprime.data(), &taille, rgb.data(), static_cast<uLong>(3 * n), 6) == Z_OK;
    const unsigned char* donnees = z ? comprime.data() : rgb.data();
    const std::size_t longueur = z ? taille : 3 * n;

    // Each command carries 4096 base64 bytes, 3072 of the data, straight
    // into the output.
    constexpr std::size_t par_commande = morceau_max / 4 * 3;
    char entete[128];
    std::snprintf(entete, sizeof entete, "a=T,f=24,s=%d,v=%d,i=%d,%sq=2,C=1,", largeur, hauteur, image_kitty,
                  z ? "o=z," : "");
    for (std::size_t i = 0; i < longueur || i == 0; i += par_commande) {
        const std::size_t m = longueur - i < par_commande ? longueur - i : par_commande;
        sortie += "\x1b_G";
        if (i == 0) sortie += entete;
        sortie += i + m < longueur ? "m=1;" : "m=0;";
        ajoute_base64(donnees + i, m, sortie);
        sortie += "\x1b\\";
    }
}

void efface_kitty(std::string& sortie) {
    char s[64];
    std::snprintf(s, sizeof s, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", image_kitty);
    sortie += s;
}
