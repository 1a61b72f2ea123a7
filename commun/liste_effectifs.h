// The distribution list of both editions: for every count from 0 to the
// largest, how many circles hold it, twelve rows at a time. The editions
// differ only in the frame's height and what stands under the lists.
#pragma once

struct decor_liste {
    int bas_cadre;      // last line of the blue frame from (18,2), column 56
    void (*aides)();    // the key caps or help lines inside the frame
    int x_echap, y_echap;  // top-left corner of the Escape cap
};

// Tallies the table afresh, then lists and scrolls until Escape; returns
// with the normal cursor shape.
void liste_effectifs(const decor_liste& decor);
