// The distribution picture of the page: a small SVG written by hand,
// its words kept as text, so that the page stays light and its figures
// can be searched and read aloud.
#pragma once

#include <cstdio>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

// Its ids start with the file's rank (f3-), unique in the page.
void ecrit_figure_distribution(std::FILE* f, int rang, const releve& r, const statistiques& s);
