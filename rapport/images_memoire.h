// Pictures drawn by cairo into memory rather than into a file, and put
// into a page: SVG inline, PNG as base64 data.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

// A cairo write function appending to the std::string given as closure.
cairo_status_t ajoute_a_chaine(void* chaine, const unsigned char* octets, unsigned int n);

// The PNG bytes of an image surface, appended to `png`.
cairo_status_t png_en_memoire(cairo_surface_t* surface, std::string& png);

// A PNG of `largeur` × `hauteur` pixels, each an index (one byte) into
// `palette` (couleurs entries of red, green, blue, 1 to 256), appended to
// `png`: a third of the bytes of cairo's RGB for a map, or less. False
// for a palette it cannot hold.
bool png_indexe(int largeur, int hauteur, const unsigned char* indices, const unsigned char (*palette)[3],
                int couleurs, std::string& png);

// `n` bytes as a zlib stream (RFC 1950) of one deflate block, coded by
// its own frequencies: literals, and runs of the byte before. That is
// what zlib's run-length strategy makes of a map, a few times faster
// than zlib's loop over each byte.
void comprime_plages(const unsigned char* octets, std::size_t n, std::string& sortie);

// Base64 (RFC 4648, with padding), one run without line breaks.
void ecrit_base64(std::FILE* f, const std::string& octets);

// The glyphs of a page's pictures. cairo draws each letter as a <symbol>
// that the picture <use>s; the same letters recur in every picture, so a
// page holds each once, named from its outline ("g" and 16 hex digits,
// the same in any process), and the pictures refer to that. `ecrits`:
// the glyphs this process has written to f.
struct glyphes_page {
    std::FILE* f;
    std::set<uint64_t> ecrits;
};

// A cairo SVG document as an element of an HTML page: no XML declaration;
// its glyph symbols moved to `glyphes`; its other ids (and what refers to
// them) renamed, since every inline picture shares the page's ids: each
// becomes `prefixe` followed by its rank of first appearance. `attributs`
// are added to the <svg> element.
void ecrit_svg_en_ligne(std::FILE* f, const std::string& svg, const char* prefixe, const char* attributs,
                        glyphes_page& glyphes);

// The page's glyphs, once each, from the lines of `glyphes` (read from its
// start) in the order of their names: a hidden picture the others refer to.
// False when the file could not be read back.
bool ecrit_glyphes(std::FILE* f, std::FILE* glyphes);
