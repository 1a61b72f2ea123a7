/*
 * Encodes a picture of palette indices as a sixel sequence through libsixel. The library hands
 * over its output piece by piece to a callback, which appends it to the caller's string. The
 * output and palette objects are made for one call and released before it returns.
 */
#include "toolkit/image/presentation_sixel.h"

#include <sixel.h>

#include "toolkit/image/graphique.h"

namespace {

extern "C" int ajoute_sixel(char* octets, int n, void* sortie) {
    static_cast<std::string*>(sortie)->append(octets, static_cast<std::size_t>(n));
    return n;
}

}  // namespace

int encode_sixel(uint8_t* pixels, int largeur, int hauteur, std::string& sortie) {
    sixel_output_t* flot = nullptr;
    sixel_dither_t* palette = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&flot, ajoute_sixel, &sortie, nullptr))) return graphique_sans_memoire;
    // The output object already exists here, so this way out has to release it.
    if (SIXEL_FAILED(sixel_dither_new(&palette, 16, nullptr))) {
        sixel_output_unref(flot);
        return graphique_sans_memoire;
    }
    unsigned char rgb[16 * 3];
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k)
            rgb[3 * c + k] = palette_rgb[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)];
    sixel_dither_set_palette(palette, rgb);
    // One byte a pixel, each an index into the palette set above.
    sixel_dither_set_pixelformat(palette, SIXEL_PIXELFORMAT_PAL8);
    // 7-bit introducer and terminator: C1 bytes would be UTF-8 garbage.
    sixel_output_set_8bit_availability(flot, 0);
    sixel_output_set_palette_type(flot, SIXEL_PALETTETYPE_RGB);
    const SIXELSTATUS r = sixel_encode(pixels, largeur, hauteur, 8, palette, flot);
    sixel_dither_unref(palette);
    sixel_output_unref(flot);
    return SIXEL_FAILED(r) ? graphique_sans_memoire : graphique_ok;
}
