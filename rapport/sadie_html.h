// SADIE's section of the HTML page: its figures, the reason when it has
// none, and the map of ν inline.
#pragma once

#include <cstdio>

#include "rapport/images_memoire.h"
#include "rapport/releve.h"
#include "rapport/sadie.h"

// Nothing when --sadie was not given; ids prefixed from the file's rank.
void ecrit_sadie_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r,
                      const resultats_sadie& s);
