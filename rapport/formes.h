// The report's forms, one writer each: what goes before the files, what
// each file (or failure) writes, what goes after. A new form is a writer
// and a row of `formes`; the run knows no form by name.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "rapport/images_memoire.h"
#include "rapport/plan.h"
#include "rapport/releve.h"
#include "rapport/statistiques.h"

// Where one process writes the files' reports: the report itself (for
// the page, its sections), and for the page its summary rows and the
// glyphs of its pictures. A form that uses only the first has the others
// null.
struct flux_forme {
    std::FILE* rapport;
    std::FILE* resume;
    glyphes_page glyphes;
};

// Known once every file is read.
struct fin_rapport {
    int fichiers;
    const ensemble_releves* ensemble;  // the fits across surveys, with several files
    const char* programme;             // name and version
    const resultats_plan* plan;        // the plan of the next survey, where the form has one
    const std::vector<std::string>* noms;  // the files as named
};

struct forme_rapport {
    const char* nom;  // as --format takes it
    const char* glose;  // what --help says of it after its name; null: the name says it
    // The page: the files' reports go to temporary streams (flux_forme's
    // three), put together by `termine` once all are written.
    bool page;
    // With several files it writes the plan of the next survey: each
    // file's units are kept for it.
    bool plan;
    // Each process's first object starts with its own separator, which a
    // later process's share turns into `suite` ("," for JSON).
    char suite;
    // Before the files, to standard output.
    void (*commence)(std::FILE* f);
    // File `rang` (from 1); `premier`: nothing written yet by this process.
    void (*fichier)(flux_forme& flux, int rang, const char* nom, const releve& r, const statistiques& s,
                    bool premier);
    // A file that could not be read; null: the reason on standard error is all.
    void (*echec)(flux_forme& flux, int rang, const char* nom, const char* raison);
    // After the files, to standard output; `vide`: no file's report
    // written. False when a temporary stream could not be read back.
    bool (*termine)(std::FILE* f, flux_forme& flux, const fin_rapport& fin, bool vide);
    // Writes Moran's I and Geary's c and no more of the spatial figures
    // (no correlogram, no blocked quadrats): those are not computed.
    bool autocorrelations_seules = false;
};

// Every form, --format's default first.
extern const std::span<const forme_rapport> formes;
// The form named `nom`; null when none is.
const forme_rapport* forme_nommee(const char* nom);
// Their names for a message: "texte, csv, csv-fr, json ou html".
std::string noms_des_formes();
// The same for --help, the default marked and each name with its gloss, on
// lines of at most `largeur` characters.
std::string aide_des_formes(int largeur);

// The whole of the temporary stream `depuis`, read from its start, onto
// `vers`, with `avant` first when it holds anything ('\0': nothing).
// Returns the bytes copied, -1 when `depuis` could not be read back.
long recopie(std::FILE* depuis, std::FILE* vers, char avant = '\0');
