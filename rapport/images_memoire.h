// Pictures drawn by cairo into memory rather than into a file, and put
// into a page: SVG inline, PNG as base64 data.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>

// A cairo write function appending to the std::string given as closure.
cairo_status_t ajoute_a_chaine(void* chaine, const unsigned char* octets, unsigned int n);

// The PNG bytes of an image surface, appended to `png`.
cairo_status_t png_en_memoire(cairo_surface_t* surface, std::string& png);

// Base64 (RFC 4648, with padding), one run without line breaks.
void ecrit_base64(std::FILE* f, const std::string& octets);

// A cairo SVG document as an element of an HTML page: no XML declaration,
// its ids (and what refers to them) renamed, since every inline picture
// shares the page's ids: each becomes `prefixe` followed by its rank of
// first appearance. `attributs` are added to the <svg> element.
void ecrit_svg_en_ligne(std::FILE* f, const std::string& svg, const char* prefixe, const char* attributs);
