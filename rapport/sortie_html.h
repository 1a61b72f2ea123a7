// The report as one HTML page to send or print: its own styles and
// pictures inside it, nothing fetched, no script. Each file's section and
// its row of the summary are written as the file is analysed (by
// whichever process analyses it); the page is put together at the end,
// in the files' order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

#include "rapport/images_memoire.h"
#include "rapport/releve.h"
#include "rapport/statistiques.h"

// The report's date: SOURCE_DATE_EPOCH when it holds a number of seconds,
// else now.
std::time_t date_du_rapport();

// The section of the rang-th file (from 1), and its row of the summary.
// The glyphs of its pictures go to `glyphes`.
void ecrit_fichier_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r, const statistiques& s);
void ecrit_ligne_resume_html(std::FILE* f, int rang, const char* nom, const releve& r, const statistiques& s);
// The same for a file that could not be analysed, with the reason.
void ecrit_echec_html(std::FILE* f, int rang, const char* nom, const char* raison);
void ecrit_echec_resume_html(std::FILE* f, int rang, const char* nom, const char* raison);

// The whole page: its head, the glyphs in `glyphes`, then with several
// files the summary from the rows in `resume` and the fits across
// surveys, then the sections in
// `sections` (all read from their start). False when one could not be
// read back.
struct entete_html {
    std::time_t date;
    const char* programme;  // name and version
    int fichiers;
    const ensemble_releves* ensemble;  // the fits across surveys, with several files
};
bool ecrit_page_html(std::FILE* f, const entete_html& e, std::FILE* glyphes, std::FILE* resume, std::FILE* sections);

// Text from a file (a name, a reader's message) as HTML text: escaped as
// the other forms escape it (echappe), then as HTML; a name's blanks as
// &#32;, which the French spacing below leaves as they are.
void ecrit_texte_html(std::FILE* f, const char* t, bool nom = false);

// French spacing of the page's text, outside its tags: the blank before
// ; : ! ? and % becomes a narrow no-break space, so that no line starts
// with them. Fed the body's bytes in pieces; fin() after the last.
struct espaces_francais {
    bool balise = false;  // inside <…>
    bool espace = false;  // a blank held until the next byte tells
    void ecrit(const char* o, std::size_t n, std::FILE* vers);
    void fin(std::FILE* vers);
};
