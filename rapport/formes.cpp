/*
 * Ties each report form to its writers through one table of function pointers, and looks forms up
 * or lists them from that table. Text, CSV and JSON write each file's report straight to the
 * report stream. The page spreads its output over the streams of flux_forme, and its last function
 * hands them over to be joined. The small adapters here give writers of differing parameters the
 * one signature the table needs.
 */
#include "rapport/formes.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "rapport/sortie.h"
#include "rapport/sortie_html.h"

namespace {

void rien(std::FILE*) {}

bool sans_suite(std::FILE*, flux_forme&, const fin_rapport&, bool) { return true; }

void texte(flux_forme& flux, int, const char* nom, const releve& r, const statistiques& s, bool) {
    ecrit_texte(flux.rapport, nom, r, s);
}

// The names are dereferenced whenever there is a plan, so a caller that sets `plan` must set
// `noms` too.
bool fin_texte(std::FILE* f, flux_forme&, const fin_rapport& fin, bool) {
    if (fin.ensemble != nullptr) ecrit_ensemble_texte(f, *fin.ensemble);
    if (fin.plan != nullptr) ecrit_plan_texte(f, *fin.plan, *fin.noms);
    return true;
}

// The CSV variant is a template argument because the table's pointers have no parameter to carry
// it: each instance is a plain function of the right type.
template <const forme_csv& forme>
void entete_csv(std::FILE* f) {
    ecrit_entete_csv(f, forme);
}

template <const forme_csv& forme>
void ligne_csv(flux_forme& flux, int, const char* nom, const releve& r, const statistiques& s, bool) {
    ecrit_ligne_csv(flux.rapport, nom, r, s, forme);
}

void objet_json(flux_forme& flux, int, const char* nom, const releve& r, const statistiques& s, bool premier) {
    ecrit_objet_json(flux.rapport, nom, r, s, premier);
}

bool fin_json(std::FILE* f, flux_forme&, const fin_rapport& fin, bool vide) {
    if (fin.ensemble != nullptr) {
        const nlohmann::ordered_json plan = fin.plan != nullptr ? plan_json(*fin.plan) : nlohmann::ordered_json();
        ecrit_ensemble_json(f, *fin.ensemble, vide, fin.plan != nullptr ? &plan : nullptr);
        // The fits across surveys have just been written, so the closing must not treat the output
        // as empty even if no file gave a report.
        vide = false;
    }
    ferme_json(f, vide);
    return true;
}

void section_html(flux_forme& flux, int rang, const char* nom, const releve& r, const statistiques& s, bool) {
    ecrit_fichier_html(flux.rapport, flux.glyphes, rang, nom, r, s);
    ecrit_ligne_resume_html(flux.resume, rang, nom, r, s);
}

// A failed file goes to both streams under its own rank, as a successful one does, so sections and
// summary rows stay matched.
void echec_html(flux_forme& flux, int rang, const char* nom, const char* raison) {
    ecrit_echec_html(flux.rapport, rang, nom, raison);
    ecrit_echec_resume_html(flux.resume, rang, nom, raison);
}

bool page_html(std::FILE* f, flux_forme& flux, const fin_rapport& fin, bool) {
    const entete_html e{date_du_rapport(), fin.programme, fin.fichiers, fin.ensemble, fin.plan, fin.noms};
    return ecrit_page_html(f, e, flux.glyphes.f, flux.resume, flux.rapport);
}

// The order matters: the first row is the one the help text marks as the default, and lists follow
// it.
const forme_rapport toutes[] = {
    {"texte", nullptr, false, true, '\0', rien, texte, nullptr, fin_texte},
    {"csv", nullptr, false, false, '\0', entete_csv<csv_rfc4180>, ligne_csv<csv_rfc4180>, nullptr, sans_suite, true},
    {"csv-fr", "tableur en français : point-virgule, virgule décimale", false, false, '\0',
     entete_csv<csv_francais>, ligne_csv<csv_francais>, nullptr, sans_suite, true},
    {"json", nullptr, false, true, ',', ouvre_json, objet_json, nullptr, fin_json},
    {"html", "une page autonome, images comprises", true, true, '\0', rien, section_html, echec_html, page_html},
};

}  // namespace

// Set at compile time, so static initialisers elsewhere can use the table whatever order they run
// in.
constinit const std::span<const forme_rapport> formes{toutes};

// The match is exact, case included; `nom` must not be null.
const forme_rapport* forme_nommee(const char* nom) {
    for (const forme_rapport& f : formes)
        if (std::strcmp(f.nom, nom) == 0) return &f;
    return nullptr;
}

namespace {

std::string liste_des_formes(bool gloses) {
    std::string noms;
    for (std::size_t k = 0; k < formes.size(); ++k) {
        // With five forms, k = 1 to 3 take a comma and k = 4 takes " ou ", since 4 + 1 < 5 is
        // false.
        noms += std::string(k == 0 ? "" : k + 1 < formes.size() ? ", " : " ou ") + formes[k].nom;
        if (gloses && k == 0) noms += " (par défaut)";
        if (gloses && formes[k].glose != nullptr) noms += std::string(" (") + formes[k].glose + ")";
    }
    return noms;
}

}  // namespace

std::string noms_des_formes() { return liste_des_formes(false); }

std::string aide_des_formes(int largeur) {
    std::string aide = replie("Forme du rapport : " + liste_des_formes(true), largeur);
    aide.pop_back();  // CLI11 ends the line itself
    return aide;
}

long recopie(std::FILE* depuis, std::FILE* vers, char avant) {
    // C requires a flush or a reposition between writing a stream and reading it; a failure here
    // returns before anything reaches `vers`.
    if (std::fflush(depuis) != 0 || std::fseek(depuis, 0, SEEK_SET) != 0) return -1;
    char bloc[65536];
    long copies = 0;
    std::size_t n;
    while ((n = std::fread(bloc, 1, sizeof bloc, depuis)) > 0) {
        // Inside the loop so that an empty stream adds no separator. It is not counted either: 10
        // bytes after a ',' return 10.
        if (copies == 0 && avant != '\0') std::fputc(avant, vers);
        std::fwrite(bloc, 1, n, vers);
        copies += static_cast<long>(n);
    }
    // fread gives 0 at the end and on an error alike; ferror tells them apart. After -1, `vers`
    // may already hold part of the stream.
    return std::ferror(depuis) == 0 ? copies : -1;
}
