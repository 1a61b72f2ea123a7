/*
 * Turns colour numbers into RGB bytes, compresses them, writes them as base64 and cuts that text
 * into terminal commands appended to the caller's string. A second function appends the command
 * that deletes the picture. Both use the same image number, which is how the deletion finds what
 * was shown.
 */
#include "presentation_kitty.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "graphique.h"

namespace {

constexpr std::size_t morceau_max = 4096;  // base64 bytes a command, as the protocol asks

constexpr char base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void ajoute_base64(const unsigned char* p, std::size_t n, std::string& s) {
    for (std::size_t i = 0; i < n; i += 3) {
        // Missing bytes count as zero and come out as '=': the lone byte 0x4D gives indices 19 and
        // 16, so "TQ==".
        const unsigned v = static_cast<unsigned>(p[i]) << 16 | (i + 1 < n ? static_cast<unsigned>(p[i + 1]) << 8 : 0) |
                           (i + 2 < n ? p[i + 2] : 0);
        s += base64[v >> 18 & 63];
        s += base64[v >> 12 & 63];
        s += i + 1 < n ? base64[v >> 6 & 63] : '=';
        s += i + 2 < n ? base64[v & 63] : '=';
    }
}

}  // namespace

void encode_kitty(const uint8_t* pixels, int largeur, int hauteur, std::string& sortie) {
    const auto n = static_cast<std::size_t>(largeur) * static_cast<std::size_t>(hauteur);
    std::vector<unsigned char> rgb(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k) rgb[3 * i + k] = palette_rgb[pixels[i] & 0x0F][k];
    uLongf taille = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<unsigned char> comprime(taille);
    // taille goes in as the room available and comes back as the compressed length; on failure the
    // raw pixels are sent, without o=z.
    const bool z = compress2(comprime.data(), &taille, rgb.data(), static_cast<uLong>(rgb.size()), 6) == Z_OK;
    const unsigned char* donnees = z ? comprime.data() : rgb.data();
    const std::size_t longueur = z ? taille : rgb.size();

    std::string b64;
    ajoute_base64(donnees, longueur, b64);
    char entete[128];
    std::snprintf(entete, sizeof entete, "a=T,f=24,s=%d,v=%d,i=%d,%sq=2,C=1,", largeur, hauteur, image_kitty,
                  z ? "o=z," : "");
    // Only the first command carries the header: 5000 characters go as 4096 with m=1, then 904
    // with m=0.
    for (std::size_t i = 0; i < b64.size() || i == 0; i += morceau_max) {
        const std::size_t m = b64.size() - i < morceau_max ? b64.size() - i : morceau_max;
        sortie += "\x1b_G";
        if (i == 0) sortie += entete;
        sortie += i + m < b64.size() ? "m=1;" : "m=0;";
        sortie.append(b64, i, m);
        sortie += "\x1b\\";
    }
}

void efface_kitty(std::string& sortie) {
    char s[64];
    std::snprintf(s, sizeof s, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", image_kitty);
    sortie += s;
}
