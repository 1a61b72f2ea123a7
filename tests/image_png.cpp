/*
 * Translates between arrays of colour numbers and PNG files through libpng, and judges a drawing
 * against a stored reference picture. image_comme loads the reference with lit_png, compares the
 * sizes, then the pixels, and on a failure saves the drawing with ecrit_png; on a match it deletes
 * a drawing left under the same name. Both directions go through palette_rgb, so a colour number
 * comes back from a file unchanged as long as no lower entry has the same colour.
 */
#include "image_png.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

#include "toolkit/image/graphique.h"

namespace {

// Closes the file on whichever return is taken. It is built before setjmp, so the return after a
// libpng error closes it too.
struct fichier {
    std::FILE* f;
    ~fichier() {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool ecrit_png(const std::string& chemin, const uint8_t* pixels, int largeur, int hauteur) {
    fichier f{std::fopen(chemin.c_str(), "wb")};
    if (!f.f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error by jumping back here with a nonzero value, so the calls below need
    // no checks of their own. They must stay after this point: without a jump target libpng's
    // default handler ends the program.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.f);
    // Eight bits per pixel although 16 colours would fit in four: a row of colour numbers, one
    // byte each, can then go to libpng unpacked.
    png_set_IHDR(png, info, static_cast<png_uint_32>(largeur), static_cast<png_uint_32>(hauteur), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {palette_rgb[static_cast<std::size_t>(i)][0], palette_rgb[static_cast<std::size_t>(i)][1],
                      palette_rgb[static_cast<std::size_t>(i)][2]};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < hauteur; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * largeur));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool lit_png(const std::string& chemin, std::vector<uint8_t>& pixels, int& largeur, int& hauteur) {
    fichier f{std::fopen(chemin.c_str(), "rb")};
    if (!f.f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_byte> ligne;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.f);
    png_read_info(png, info);
    // Whatever the file's form, read as 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Needed between the conversions and png_get_rowbytes, which then counts converted rows: a
    // palette row 320 pixels wide gives 960 bytes, not 320, and the 3 * x below relies on it.
    png_read_update_info(png, info);
    largeur = static_cast<int>(png_get_image_width(png, info));
    hauteur = static_cast<int>(png_get_image_height(png, info));
    ligne.resize(png_get_rowbytes(png, info));
    pixels.assign(static_cast<std::size_t>(largeur) * static_cast<std::size_t>(hauteur), 255);
    for (int y = 0; y < hauteur; ++y) {
        png_read_row(png, ligne.data(), nullptr);
        for (int x = 0; x < largeur; ++x) {
            const png_byte* p = &ligne[static_cast<std::size_t>(3 * x)];
            for (int c = 0; c < 16; ++c) {
                const auto& rgb = palette_rgb[static_cast<std::size_t>(c)];
                if (p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2]) {
                    pixels[static_cast<std::size_t>(y * largeur + x)] = static_cast<uint8_t>(c);
                    break;
                }
            }
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

::testing::AssertionResult image_comme(const std::string& nom, const uint8_t* pixels, int largeur, int hauteur,
                                       const std::string& vu) {
    const std::string attendue = std::string(VORANDE_IMAGES_TESTS) + "/" + nom + ".png";
    const std::filesystem::path vue = std::filesystem::path(VORANDE_SORTIE_TESTS) / ((vu.empty() ? nom : vu) + ".png");
    std::vector<uint8_t> ref;
    int l = 0, h = 0;
    std::string raison;
    long differences = 0;
    int px = -1, py = -1;
    // The sizes are settled before a pixel is read from ref, because the index y * largeur + x
    // fits it only if both pictures have the same width and height.
    if (!lit_png(attendue, ref, l, h)) {
        raison = "cannot read " + attendue;
    } else if (l != largeur || h != hauteur) {
        raison = "expected " + std::to_string(l) + "x" + std::to_string(h) + ", drawn " + std::to_string(largeur) +
                 "x" + std::to_string(hauteur);
    } else {
        for (int y = 0; y < hauteur; ++y)
            for (int x = 0; x < largeur; ++x)
                if (ref[static_cast<std::size_t>(y * largeur + x)] != pixels[static_cast<std::size_t>(y * largeur + x)]) {
                    if (differences++ == 0) {
                        px = x;
                        py = y;
                    }
                }
        if (differences == 0) {
            // A drawing left by an earlier failure would mislead now that the pictures agree; the
            // error code keeps a failed removal from throwing.
            std::error_code e;
            std::filesystem::remove(vue, e);
            return ::testing::AssertionSuccess();
        }
        raison = std::to_string(differences) + " pixels differ, the first at (" + std::to_string(px) + "," +
                 std::to_string(py) + "): expected colour " +
                 std::to_string(ref[static_cast<std::size_t>(py * largeur + px)]) + ", drawn " +
                 std::to_string(pixels[static_cast<std::size_t>(py * largeur + px)]);
    }
    std::error_code e;
    // The folder may not exist yet. An error here is not examined: if the folder is missing, the
    // writing fails too and the message says so.
    std::filesystem::create_directories(vue.parent_path(), e);
    const bool ecrite = ecrit_png(vue.string(), pixels, largeur, hauteur);
    return ::testing::AssertionFailure() << nom << ": " << raison << "; "
                                         << (ecrite ? "the drawing is in " + vue.string() : "could not write the drawing");
}
