/*
 * Writes a survey's statistics as aligned text, a CSV row or a JSON object, and the results across
 * surveys as text or JSON. The figures arrive already computed in statistiques; a missing optional
 * becomes an empty CSV field or a JSON null. Text is measured with colonnes, because printf pads
 * by bytes while labels and numbers hold multibyte characters. The CSV header and row must keep
 * the same column order. JSON needs ouvre_json first, then objects with premier true for the first
 * one alone, then ferme_json. No state is kept here between calls.
 */
#include "rapport/sortie.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "rapport/chiffres.h"
#include "rapport/echappement.h"
#include "rapport/libelles.h"
#include "rapport/sortie_sadie.h"

// Counts the screen columns of a UTF-8 text by counting the bytes that start a visible character.
// It is what the padding and wrapping below rely on, as a byte length would be too large for
// accented text.
int colonnes(std::string_view t) {
    int n = 0;
    for (const char c : t) {
        const auto o = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, nor do the lead bytes CC and CD, under which
        // the combining accents are encoded. So "é" (C3 A9) counts 1, and a v followed by a
        // combining macron (76 CC 84) also counts 1.
        n += (o & 0xC0) != 0x80 && o != 0xCC && o != 0xCD;
    }
    return n;
}

// Wraps t at its spaces into lines of at most `largeur` columns, the indent included, each ended
// by a newline. A word too long for a line is not split but stands beyond the width; an empty text
// gives an empty result.
std::string replie(std::string_view t, int largeur, std::string_view retrait) {
    const int marge = colonnes(retrait);
    std::string plie, ligne;
    std::string_view avant;
    int n = 0;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = t.find(' ', i);
        if (j == std::string_view::npos) j = t.size();
        const std::string_view mot = t.substr(i, j - i);
        // A colon, semicolon or equals sign stays on the line of the word before it, and whatever
        // follows "=" stays with the sign, even if the line then passes the width.
        const bool colle = mot == ":" || mot == ";" || mot == "=" || avant == "=";
        // The 1 is the space to be added before the word. With a width of 20, an indent of 2 and
        // 10 columns already filled, a word of 7 fits exactly (2 + 10 + 1 + 7 = 20) and a word of
        // 8 starts a new line.
        if (!ligne.empty() && !colle && marge + n + 1 + colonnes(mot) > largeur) {
            plie.append(retrait).append(ligne) += '\n';
            ligne.clear();
            n = 0;
        }
        if (!ligne.empty()) ligne += ' ', ++n;
        ligne += mot;
        n += colonnes(mot);
        avant = mot;
        i = j + 1;
    }
    // The loop flushes a line only when the next word overflows it, so the last one is still
    // pending here.
    if (!ligne.empty()) plie.append(retrait).append(ligne) += '\n';
    return plie;
}

// A statistic's line, its value aligned; a detail of the line before is
// `niveau` steps further in.
void ligne_alignee(std::FILE* f, const char* libelle, const char* valeur, int niveau) {
    // The padding is worked out by hand and printed as an empty string of that width, since a
    // width on the label itself would count bytes. What the level adds on the left is taken off
    // the padding, so a value starts after 2 + 52 + 1 = 55 columns at any level, provided the
    // label fits in 52 - 2 × niveau columns.
    std::fprintf(f, "  %*s%s%*s %s\n", 2 * niveau, "", libelle, 52 - 2 * niveau - colonnes(libelle), "", valeur);
}

namespace {

void detail(std::FILE* f, const char* libelle, const char* valeur, int niveau = 1) {
    ligne_alignee(f, libelle, valeur, niveau);
}

void ligne(std::FILE* f, const char* libelle, const std::optional<double>& v) {
    ligne_alignee(f, libelle, fr(v).c_str());
}

// A figure right-aligned in `largeur` columns: its narrow spaces take
// three bytes and one column.
void a_droite(std::FILE* f, std::string_view t, int largeur) {
    const int n = colonnes(t);
    // The view need not end in a null, hence the explicit length in %.*s. A text wider than the
    // column is printed whole, without padding.
    std::fprintf(f, "%*s%.*s", largeur > n ? largeur - n : 0, "", static_cast<int>(t.size()), t.data());
}

// The value of an index as people read it: a negative moment k is no k.
chiffre valeur_indice(const ligne_indice& i, const statistiques& s) {
    const std::optional<double>& v = s.*i.valeur;
    // Only the text output passes through here: the CSV and JSON writers take their figures
    // straight from s and never put this word in their place.
    if (i.quoi == indice::k_moments && v && *v < 0) return mot(k_negatif);
    return fr(v);
}


}  // namespace

namespace {

void ecrit_negatifs_texte(std::FILE* f, const releve& r) {
    if (r.negatifs == 0) return;
    std::fputs("  ", f);
    ecrit_phrase_negatifs(f, r);
    std::fputc('\n', f);
}

}  // namespace

// ---------------------------------------------------------------- text

namespace {
// Declared ahead because ecrit_texte calls them while their definitions come after the JSON
// writers.
void ecrit_details_texte(std::FILE* f, indice quoi, const statistiques& s);
void ecrit_spatial_texte(std::FILE* f, const resultats_spatiaux& sp);

// A fit's pooled classes (observed / expected), its χ² and p.
void ecrit_ajustement_texte(std::FILE* f, const char* titre, const classe_poisson* classes, int n,
                            const std::optional<double>& khi2, int ddl, const std::optional<double>& p) {
    std::fprintf(f, "  %s\n", titre);
    // Without a χ² the classes are not read at all: the title is followed by a single line saying
    // so.
    if (!khi2) {
        detail(f, "khi²", non_calculable.data());
        return;
    }
    char t[256];
    std::fputs("    classes :", f);
    for (int i = 0; i < n; ++i) {
        // t holds one class label at a time here, and is reused after the loop for the χ² line;
        // each content is printed before the next overwrites it.
        classe(t, sizeof t, classes[i]);
        std::fprintf(f, "%s %s (%s / %s)", i > 0 ? "," : "", t,
                     fr(static_cast<double>(classes[i].observe), arrondi::entier).c_str(),
                     fr(classes[i].attendu, arrondi::attendu).c_str());
    }
    std::fputc('\n', f);
    std::snprintf(t, sizeof t, "%s à %d ddl, p %s", fr(*khi2, arrondi::khi2).c_str(), ddl, egalite_p(p).c_str());
    detail(f, libelle_khi2_poisson, t);
}
}  // namespace

void ecrit_texte(std::FILE* f, const char* nom, const releve& r, const statistiques& s) {
    std::fprintf(f, "Fichier : %s\n", echappe(nom).c_str());
    std::fprintf(f, "  %s : ", libelle_edition);
    ecrit_edition(f, r);
    std::fprintf(f, "\n  %s : ", libelle_dimensions);
    ecrit_dimensions(f, r);
    std::fputc('\n', f);
    if (r.table_ancienne) std::fprintf(f, "  %s\n", phrase_table_ancienne);
    ecrit_negatifs_texte(f, r);
    std::fprintf(f, "  %s : %s    %s : %s\n", libelle_n, fr(static_cast<double>(s.n), arrondi::entier).c_str(),
                 libelle_total, fr(static_cast<double>(s.total), arrondi::entier).c_str());
    std::fprintf(f, "  %s : %s    %s : %s\n", libelle_moyenne, fr(s.moyenne).c_str(), libelle_variance,
                 fr(s.variance).c_str());

    // The expected columns appear only for a positive mean, and the negative binomial's also needs
    // its maximum likelihood k. The same two flags steer the heading, the rows and the second fit
    // below, so that they stay in step.
    const bool poisson = s.moyenne && *s.moyenne > 0, binomiale = poisson && s.k_vraisemblance;
    std::fprintf(f, "\n  Distribution        objets   cercles   attendus (Poisson)%s\n",
                 binomiale ? "   attendus (binomiale négative)" : "");
    // One row for each count from 0 to the largest met, those that no unit has included; effectifs
    // and the expected arrays are therefore read up to index plus_grand.
    for (int v = 0; v <= r.plus_grand; ++v) {
        const auto i = static_cast<std::size_t>(v);
        // When expected values are shown, the last row is marked as open: with a largest count of
        // 4 the rows read 0, 1, 2, 3, 4+. The space printed in the other rows holds the place of
        // the sign.
        std::fprintf(f, "                    %7d%s %9d", v, v == r.plus_grand && v > 0 && poisson ? "+" : " ",
                     r.effectifs[i]);
        if (poisson) {
            std::fputs("   ", f);
            // 18 is the width of the heading "attendus (Poisson)", and 29 below that of "attendus
            // (binomiale négative)"; a change of heading needs a change of width.
            a_droite(f, fr(s.attendus[i], arrondi::attendu), 18);
        }
        if (binomiale) {
            std::fputs("   ", f);
            a_droite(f, fr(s.attendus_binomiale[i], arrondi::attendu), 29);
        }
        std::fputc('\n', f);
    }
    std::fputc('\n', f);

    // The table of indices sets the order of the lines; each index's details follow it at once, so
    // that they read as belonging to the line above.
    for (const ligne_indice& i : indices) {
        ligne_alignee(f, i.abrege != nullptr ? i.abrege : i.libelle, valeur_indice(i, s).c_str());
        ecrit_details_texte(f, i.quoi, s);
    }

    ecrit_ajustement_texte(f, titre_poisson, s.classes_poisson.data(), s.classes, s.khi2_poisson, s.ddl_poisson,
                           s.p_poisson);
    if (binomiale)
        ecrit_ajustement_texte(f, titre_binomiale, s.classes_binomiale_ajustees.data(), s.classes_binomiale,
                               s.khi2_binomiale, s.ddl_binomiale, s.p_binomiale);
    std::fprintf(f, "  %s : %s\n", libelle_verdict, texte_verdict(s.conclusion));
    // The fit is accepted from p = 0.05 upwards, the threshold itself included; without a p the
    // line is left out rather than answered with "non".
    if (s.p_binomiale)
        std::fprintf(f, "  %s : %s (p %s)\n", libelle_verdict_binomiale, *s.p_binomiale >= 0.05 ? "oui" : "non",
                     egalite_p(s.p_binomiale).c_str());
    pour_chaque_attention(s, [&](const char* t) { std::fprintf(f, "  Attention : %s.\n", t); });
    ecrit_spatial_texte(f, s.spatial);
    ecrit_sadie_texte(f, s.sadie);
    std::fputc('\n', f);
}

// ---------------------------------------------------------------- CSV

namespace {

// A field between quotes, quotes doubled; `avant` first, as it is.
void champ_csv(std::FILE* f, const char* t, const char* avant = "") {
    // The field is quoted whatever it holds, so separators inside it do no harm: a"b comes out as
    // "a""b". `avant` is not doubled and must hold no quote.
    std::fputc('"', f);
    std::fputs(avant, f);
    for (; *t != '\0'; ++t) {
        if (*t == '"') std::fputc('"', f);
        std::fputc(*t, f);
    }
    std::fputc('"', f);
}

// Writes the separator before the value, like nombre_csv, so neither can begin a row; the file
// name does that.
void entier_csv(std::FILE* f, const forme_csv& forme, long long v) {
    std::fprintf(f, "%c%lld", forme.separateur, v);
}

}  // namespace

// The field before each value is ended by the separator.
void nombre_csv(std::FILE* f, const forme_csv& forme, const std::optional<double>& v) {
    std::fputc(forme.separateur, f);
    // The separator is already out, so a missing value leaves an empty field and the columns after
    // it keep their places.
    if (!v) return;
    std::fputs(nombre(*v, chiffres_tableur, forme.decimale).c_str(), f);
}

void ecrit_entete_csv(std::FILE* f, const forme_csv& forme) {
    // The UTF-8 byte order mark has to be the very first bytes of the file, so nothing may be
    // written before this header.
    if (forme.marque_utf8) std::fputs("\xEF\xBB\xBF", f);
    const char* const noms =
        "fichier,edition,diametre,colonnes,lignes,n,total,moyenne,variance,distribution,"
        "indice_dispersion,khi2_dispersion,ddl,p_agregee,p_reguliere,taille_agregats,green,"
        "encombrement_lloyd,agregation_lloyd,morisita,khi2_morisita,p_morisita,morisita_uniforme,"
        "morisita_agrege,khi2_2_5,khi2_97_5,morisita_standardise,k_binomiale_negative,"
        "khi2_poisson,ddl_poisson,p_poisson,verdict,negatifs,cellules_negatives,alertes,"
        // Added after today's last column, so that today's scripts read theirs unchanged.
        "moran,p_moran,p_moran_permutations,geary,p_geary,p_geary_permutations,"
        "moran_reine,p_moran_reine,p_moran_reine_permutations,geary_reine,p_geary_reine,"
        "p_geary_reine_permutations,cellules_isolees,k_vraisemblance,k_vraisemblance_bas,"
        "k_vraisemblance_haut,khi2_binomiale,ddl_binomiale,p_binomiale";
    // The names are kept with commas and changed to the chosen separator on the way out, so no
    // name may contain a comma. Their order must match the order of writes in ecrit_ligne_csv.
    for (const char* c = noms; *c != '\0'; ++c) std::fputc(*c == ',' ? forme.separateur : *c, f);
    // The header adds SADIE's columns on sadie_en_colonnes, a row on its own s.sadie.demande: the
    // two must agree for rows and header to have as many fields.
    if (sadie_en_colonnes) ecrit_entete_sadie_csv(f, forme);
    std::fputs("\r\n", f);
}

void ecrit_ligne_csv(std::FILE* f, const char* nom, const releve& r, const statistiques& s, const forme_csv& forme) {
    const char sep = forme.separateur;
    // A spreadsheet would take a name starting with one of these signs as a formula, so an
    // apostrophe goes in front: =a becomes '=a, within the quotes. The test for an empty name is
    // needed because strchr also finds the terminating null, and would answer yes.
    const bool formule = forme.pour_tableur && nom[0] != '\0' && std::strchr("=+-@", nom[0]) != nullptr;
    champ_csv(f, echappe(nom).c_str(), formule ? "'" : "");
    // The second separator already opens the diameter's field, which stays empty for any edition
    // but circles. The same pattern, a bare separator and then a conditional print, serves the
    // degrees of freedom further down.
    std::fprintf(f, "%c%s%c", sep, nom_edition(r.ed), sep);
    if (r.ed == edition::cercles) std::fprintf(f, "%d", r.diametre);
    entier_csv(f, forme, r.colonnes);
    entier_csv(f, forme, r.lignes);
    entier_csv(f, forme, s.n);
    entier_csv(f, forme, s.total);
    nombre_csv(f, forme, s.moyenne);
    nombre_csv(f, forme, s.variance);
    std::fputc(sep, f);
    // The whole distribution shares one field, the number of units for each count from 0 up: 5
    // empty units, 3 with one object and 1 with two give "5 3 1", or "5 | 3 | 1" for a
    // spreadsheet.
    for (int v = 0; v <= r.plus_grand; ++v)
        std::fprintf(f, "%s%d", v == 0 ? "" : forme.pour_tableur ? " | " : " ", r.effectifs[static_cast<std::size_t>(v)]);
    nombre_csv(f, forme, s.indice_dispersion);
    nombre_csv(f, forme, s.khi2_dispersion);
    std::fputc(sep, f);
    if (s.n > 1) std::fprintf(f, "%d", s.ddl);
    nombre_csv(f, forme, s.p_agregee);
    nombre_csv(f, forme, s.p_reguliere);
    nombre_csv(f, forme, s.taille_agregats);
    nombre_csv(f, forme, s.green);
    nombre_csv(f, forme, s.encombrement);
    nombre_csv(f, forme, s.agregation);
    nombre_csv(f, forme, s.morisita);
    nombre_csv(f, forme, s.khi2_morisita);
    nombre_csv(f, forme, s.p_morisita);
    nombre_csv(f, forme, s.morisita_uniforme);
    nombre_csv(f, forme, s.morisita_agrege);
    nombre_csv(f, forme, s.khi2_bas);
    nombre_csv(f, forme, s.khi2_haut);
    nombre_csv(f, forme, s.morisita_standardise);
    nombre_csv(f, forme, s.k_binomiale);
    nombre_csv(f, forme, s.khi2_poisson);
    std::fputc(sep, f);
    if (s.khi2_poisson) std::fprintf(f, "%d", s.ddl_poisson);
    nombre_csv(f, forme, s.p_poisson);
    std::fprintf(f, "%c%s%c%d%c", sep, texte_verdict(s.conclusion), sep, r.negatifs, sep);
    // r.negatifs counts all the negative cells but only the first negatifs_nommes_max are named,
    // so the loop must stop at the smaller of the two. The count in the column before may thus
    // exceed the cells listed, each in the form L3C5=-2.
    const int nommes = r.negatifs < negatifs_nommes_max ? r.negatifs : negatifs_nommes_max;
    for (int i = 0; i < nommes; ++i) {
        const cellule_negative& c = r.premiers_negatifs[static_cast<std::size_t>(i)];
        std::fprintf(f, "%sL%dC%d=%d", i > 0 ? " " : "", c.ligne, c.colonne, c.valeur);
    }
    std::fputc(sep, f);
    char alertes[512] = "";
    for (alerte a : toutes_alertes)
        if (s.alertes & a) {
            // strncat adds its null beyond the length it is given, hence the - 1: the bound is the
            // room left in the buffer once that null is set aside.
            if (alertes[0] != '\0') std::strncat(alertes, " ; ", sizeof alertes - std::strlen(alertes) - 1);
            std::strncat(alertes, texte_alerte(a), sizeof alertes - std::strlen(alertes) - 1);
        }
    champ_csv(f, alertes);
    // The first weighting (tour, or the circles') then the queen's, empty for circles.
    for (int k = 0; k < 2; ++k) {
        // An absent weighting still goes through both tests and writes its six fields empty;
        // skipping them would shift every later column to the left.
        const bool la = k < s.spatial.sortes;
        const autocorrelation& a = s.spatial.autocorrelations[static_cast<std::size_t>(k)];
        for (const test_spatial* t : {&a.moran, &a.geary}) {
            nombre_csv(f, forme, la ? t->valeur : std::nullopt);
            nombre_csv(f, forme, la ? t->p : std::nullopt);
            nombre_csv(f, forme, la ? t->p_permutations : std::nullopt);
        }
    }
    entier_csv(f, forme, s.spatial.autocorrelations[0].isolees);
    nombre_csv(f, forme, s.k_vraisemblance);
    nombre_csv(f, forme, s.k_bas);
    // An infinite upper bound is a result, not a missing value, so it is written as inf and the
    // empty field is kept for an undefined bound.
    if (s.k_haut_infini)
        std::fprintf(f, "%cinf", sep);
    else
        nombre_csv(f, forme, s.k_haut);
    nombre_csv(f, forme, s.khi2_binomiale);
    std::fputc(sep, f);
    if (s.khi2_binomiale) std::fprintf(f, "%d", s.ddl_binomiale);
    nombre_csv(f, forme, s.p_binomiale);
    if (s.sadie.demande) ecrit_sadie_csv(f, forme, s.sadie);
    std::fputs("\r\n", f);
}

// ---------------------------------------------------------------- JSON

namespace {

using json = nlohmann::ordered_json;

// Keeps the key with a null when there is no figure, so that readers find the same fields in every
// object.
json valeur(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json spatial_json(const resultats_spatiaux& sp);

}  // namespace

void ouvre_json(std::FILE* f) { std::fputc('[', f); }

// Builds the object in an ordered_json, which keeps the order of insertion: the order of the
// assignments below is the order of the fields in the output. It writes the comma between objects
// itself, from `premier`.
void ecrit_objet_json(std::FILE* f, const char* nom, const releve& r, const statistiques& s, bool premier) {
    json o;
    o["fichier"] = nom;
    o["edition"] = nom_edition(r.ed);
    o["diametre"] = r.ed == edition::cercles ? json(r.diametre) : json(nullptr);
    o["colonnes"] = r.colonnes;
    o["lignes"] = r.lignes;
    o["sauvegarde_interrompue"] = r.table_ancienne;
    o["n"] = s.n;
    o["total"] = s.total;
    o["moyenne"] = valeur(s.moyenne);
    o["variance"] = valeur(s.variance);
    // Made arrays explicitly, because a default json is null and would be written as null, not [],
    // if nothing were pushed. That happens to `attendus` when the mean is missing or 0.
    json distribution = json::array(), attendus = json::array();
    const bool poisson = s.moyenne && *s.moyenne > 0;
    for (int v = 0; v <= r.plus_grand; ++v) {
        distribution.push_back(r.effectifs[static_cast<std::size_t>(v)]);
        if (poisson) attendus.push_back(s.attendus[static_cast<std::size_t>(v)]);
    }
    o["distribution"] = distribution;
    o["indice_dispersion"] = valeur(s.indice_dispersion);
    o["khi2_dispersion"] = valeur(s.khi2_dispersion);
    o["ddl"] = s.n > 1 ? json(s.ddl) : json(nullptr);
    o["p_agregee"] = valeur(s.p_agregee);
    o["p_reguliere"] = valeur(s.p_reguliere);
    o["taille_agregats"] = valeur(s.taille_agregats);
    o["green"] = valeur(s.green);
    o["encombrement_lloyd"] = valeur(s.encombrement);
    o["agregation_lloyd"] = valeur(s.agregation);
    o["morisita"] = valeur(s.morisita);
    o["khi2_morisita"] = valeur(s.khi2_morisita);
    o["p_morisita"] = valeur(s.p_morisita);
    o["morisita_uniforme"] = valeur(s.morisita_uniforme);
    o["morisita_agrege"] = valeur(s.morisita_agrege);
    o["khi2_2_5"] = valeur(s.khi2_bas);
    o["khi2_97_5"] = valeur(s.khi2_haut);
    o["morisita_standardise"] = valeur(s.morisita_standardise);
    o["k_binomiale_negative"] = valeur(s.k_binomiale);
    o["k_vraisemblance"] = valeur(s.k_vraisemblance);
    o["k_vraisemblance_bas"] = valeur(s.k_bas);
    o["k_vraisemblance_haut"] = valeur(s.k_haut);
    o["k_vraisemblance_haut_infini"] = s.k_haut_infini;
    o["log_vraisemblance"] = valeur(s.log_vraisemblance);
    json classes = json::array();
    if (s.khi2_poisson)
        for (int i = 0; i < s.classes; ++i) {
            const classe_poisson& c = s.classes_poisson[static_cast<std::size_t>(i)];
            // A negative `fin` marks a class without an upper end, given as a null "a".
            classes.push_back({{"de", c.debut},
                               {"a", c.fin < 0 ? json(nullptr) : json(c.fin)},
                               {"observes", c.observe},
                               {"attendus", c.attendu}});
        }
    // The degrees of freedom mean nothing without a χ², so the number in s is hidden behind a null
    // in that case.
    o["poisson"] = {{"attendus", attendus},
                    {"classes", classes},
                    {"khi2", valeur(s.khi2_poisson)},
                    {"ddl", s.khi2_poisson ? json(s.ddl_poisson) : json(nullptr)},
                    {"p", valeur(s.p_poisson)}};
    o["verdict"] = texte_verdict(s.conclusion);
    json negatifs = json::array();
    // The same cap as in the CSV row: "negatifs" gives the full count, "cellules_negatives" at
    // most negatifs_nommes_max of them.
    const int nommes = r.negatifs < negatifs_nommes_max ? r.negatifs : negatifs_nommes_max;
    for (int i = 0; i < nommes; ++i) {
        const cellule_negative& c = r.premiers_negatifs[static_cast<std::size_t>(i)];
        negatifs.push_back({{"ligne", c.ligne}, {"colonne", c.colonne}, {"valeur", c.valeur}});
    }
    o["negatifs"] = r.negatifs;
    o["cellules_negatives"] = negatifs;
    json alertes = json::array();
    for (alerte a : toutes_alertes)
        if (s.alertes & a) alertes.push_back(texte_alerte(a));
    o["alertes"] = alertes;
    o["spatial"] = spatial_json(s.spatial);
    // The negative binomial of the ML k, where that k is given; after the
    // rest, so that the fields before keep their places.
    if (s.k_vraisemblance) {
        json attendus_bn = json::array(), classes_bn = json::array();
        for (int v = 0; v <= r.plus_grand; ++v) attendus_bn.push_back(s.attendus_binomiale[static_cast<std::size_t>(v)]);
        for (int i = 0; i < s.classes_binomiale; ++i) {
            const classe_poisson& c = s.classes_binomiale_ajustees[static_cast<std::size_t>(i)];
            classes_bn.push_back({{"de", c.debut},
                                  {"a", c.fin < 0 ? json(nullptr) : json(c.fin)},
                                  {"observes", c.observe},
                                  {"attendus", c.attendu}});
        }
        o["binomiale_negative"] = {{"k", *s.k_vraisemblance},
                                   {"attendus", attendus_bn},
                                   {"classes", classes_bn},
                                   {"khi2", valeur(s.khi2_binomiale)},
                                   {"ddl", s.khi2_binomiale ? json(s.ddl_binomiale) : json(nullptr)},
                                   {"p", valeur(s.p_binomiale)}};
    } else {
        o["binomiale_negative"] = nullptr;
    }
    // Unlike the fields above, this key is absent, not null, when SADIE was not asked for.
    if (s.sadie.demande) o["sadie"] = sadie_json(s.sadie);
    // A file name need not be UTF-8; JSON must be.
    // One object per line, so that thousands of files stay readable.
    const std::string texte = echappe_json(o.dump(-1, ' ', false, json::error_handler_t::replace));
    std::fputs(premier ? "\n" : ",\n", f);
    std::fputs(texte.c_str(), f);
}

// Together with ouvre_json, no object gives "[]" and two give "[", one object per line with a
// comma after the first, then "]" on its own line.
void ferme_json(std::FILE* f, bool vide) { std::fputs(vide ? "]\n" : "\n]\n", f); }

// ---------------------------------------------------------------- spatial figures

namespace {

// Prints the lines that belong under one index. An index without details, or whose figures are
// missing, adds nothing, so ecrit_texte can call this after every index without a test.
void ecrit_details_texte(std::FILE* f, indice quoi, const statistiques& s) {
    char t[256];
    switch (quoi) {
        case indice::dispersion:
            if (!s.khi2_dispersion) return;
            std::snprintf(t, sizeof t, "%s à %s ddl", fr(*s.khi2_dispersion, arrondi::khi2).c_str(),
                          fr(s.ddl, arrondi::entier).c_str());
            detail(f, libelle_khi2_dispersion, t);
            detail(f, libelle_p_agregee, fr(s.p_agregee, arrondi::p).c_str());
            detail(f, libelle_p_reguliere, fr(s.p_reguliere, arrondi::p).c_str());
            return;
        case indice::morisita:
            if (!s.khi2_morisita || !s.p_morisita) return;
            std::snprintf(t, sizeof t, "%s à %s ddl, p %s", fr(*s.khi2_morisita, arrondi::khi2).c_str(),
                          fr(s.ddl, arrondi::entier).c_str(), egalite_p(s.p_morisita).c_str());
            detail(f, libelle_khi2_morisita, t);
            return;
        case indice::morisita_standardise:
            // One bound of each pair is tested and all four are then dereferenced, so statistiques
            // must set morisita_uniforme with morisita_agrege, and khi2_bas with khi2_haut.
            if (!s.khi2_bas || !s.morisita_uniforme) return;
            std::snprintf(t, sizeof t, "%s et %s", fr(*s.morisita_uniforme).c_str(), fr(*s.morisita_agrege).c_str());
            detail(f, libelle_morisita_bornes, t);
            std::snprintf(t, sizeof t, "%s et %s", fr(*s.khi2_bas, arrondi::khi2).c_str(),
                          fr(*s.khi2_haut, arrondi::khi2).c_str());
            detail(f, libelle_khi2_bornes, t);
            return;
        case indice::k_vraisemblance:
            if (!s.k_vraisemblance) return;
            // The pointers from c_str() belong to temporaries that live until the end of this
            // statement, long enough for snprintf to copy them; they must not be kept in a
            // variable.
            std::snprintf(t, sizeof t, "%s à %s", fr(s.k_bas).c_str(),
                          s.k_haut_infini ? libelle_infini : fr(s.k_haut).c_str());
            detail(f, libelle_intervalle_k, t);
            detail(f, libelle_log_vraisemblance, fr(s.log_vraisemblance, arrondi::khi2).c_str());
            return;
        default: return;
    }
}

void ligne_test(std::FILE* f, const char* nom, const test_spatial& t, int permutations) {
    std::fprintf(f, "    %-12s", nom);
    // These widths repeat those of the heading's format in ecrit_spatial_texte; change them
    // together. Within this function the array's name hides the function colonnes, and a_droite
    // does the measuring.
    const std::pair<chiffre, int> colonnes[] = {{fr(t.valeur), 12},  {fr(t.esperance), 12}, {fr(t.variance), 12},
                                                {fr(t.z, arrondi::khi2), 10}, {fr(t.p, arrondi::p), 12}};
    for (const auto& [c, largeur] : colonnes) {
        std::fputc(' ', f);
        a_droite(f, c, largeur);
    }
    // The heading adds its permutation column on the same condition, so both calls pass
    // sp.permutations.
    if (permutations > 0) {
        std::fputc(' ', f);
        a_droite(f, fr(t.p_permutations, arrondi::p), 12);
    }
    std::fputc('\n', f);
}

void ecrit_spatial_texte(std::FILE* f, const resultats_spatiaux& sp) {
    // Without any weighting the correlogram and the block variances are left out of the text too.
    if (sp.sortes == 0) return;
    std::fprintf(f, "\n  %s (poids binaires, moments sous randomisation)\n", titre_spatial);
    for (int k = 0; k < sp.sortes; ++k) {
        const autocorrelation& a = sp.autocorrelations[static_cast<std::size_t>(k)];
        // The unit's noun follows the kind of neighbourhood: circles for the circles' own, grid
        // cells for the others, in the plural above 1.
        std::fprintf(f, "    Voisins : %s ; %s %s, %s liens\n", texte_voisinage(a.sorte),
                     fr(a.cellules, arrondi::entier).c_str(),
                     unite(a.sorte == voisinage::cercles ? edition::cercles : edition::grille, a.cellules > 1),
                     fr(static_cast<double>(a.liens), arrondi::entier).c_str());
        std::fprintf(f, "    %-12s %12s %12s %12s %10s %12s", "", "valeur", "espérance", "variance", "z", "p");
        if (sp.permutations > 0) std::fprintf(f, " %12s", "p permut.");
        std::fputc('\n', f);
        ligne_test(f, "I de Moran", a.moran, sp.permutations);
        ligne_test(f, "c de Geary", a.geary, sp.permutations);
    }
    if (sp.permutations > 0)
        std::fprintf(f, "    (%d permutations, graine du fichier %llu)\n", sp.permutations,
                     static_cast<unsigned long long>(sp.graine));
    ecrit_phrases_spatiales(f, sp, "  ", "\n");

    std::fprintf(f, "\n  %s (%s)\n", titre_correlogramme, nom_voisinage(sp.sorte_correlogramme));
    std::fprintf(f, "    %5s %10s %12s %12s\n", "ordre", "liens", "I", "p");
    for (int k = 0; k < ordres_correlogramme; ++k) {
        const ordre_spatial& o = sp.correlogramme[static_cast<std::size_t>(k)];
        std::fprintf(f, "    %5d ", k + 1);
        a_droite(f, fr(static_cast<double>(o.liens), arrondi::entier), 10);
        std::fputc(' ', f);
        a_droite(f, fr(o.moran.valeur), 12);
        std::fputc(' ', f);
        a_droite(f, fr(o.moran.p, arrondi::p), 12);
        std::fputc('\n', f);
    }
    // The block variances come last, so this return skips nothing else.
    if (sp.tailles_lignes == 0 && sp.tailles_colonnes == 0) return;
    std::fprintf(f, "\n  %s : taille, variance, paires, cellules laissées\n", titre_blocs);
    // The table runs to the longer of the two directions. With 4 sizes along the lines and 2 along
    // the columns there are 4 rows, the last two blank on the right.
    const int tailles = sp.tailles_lignes > sp.tailles_colonnes ? sp.tailles_lignes : sp.tailles_colonnes;
    std::fprintf(f, "    %6s   %-34s %s\n", "taille", "Le long des lignes", "Le long des colonnes");
    for (int k = 0; k < tailles; ++k) {
        char t[2][192] = {"", ""};
        int largeurs[2] = {34, 0};
        for (int sens = 0; sens < 2; ++sens) {
            const auto& b = (sens == 0 ? sp.blocs_lignes : sp.blocs_colonnes)[static_cast<std::size_t>(k)];
            // Only the first tailles_lignes or tailles_colonnes entries count; past them t[sens]
            // stays the empty string.
            if (k < (sens == 0 ? sp.tailles_lignes : sp.tailles_colonnes))
                std::snprintf(t[sens], sizeof t[sens], "%12s %8s %8s", fr(b.variance).c_str(),
                              fr(static_cast<double>(b.paires), arrondi::entier).c_str(),
                              fr(static_cast<double>(b.laissees), arrondi::entier).c_str());
            // The variance's narrow spaces are bytes that the width counts.
            for (const char* c = t[sens]; *c != '\0'; ++c)
                if ((static_cast<unsigned char>(*c) & 0xC0) == 0x80) ++largeurs[sens];
        }
        // The left text is padded by bytes, so its width grows by its continuation bytes: one
        // narrow space of three bytes makes it 36 bytes for 34 columns. The size is worked out
        // from the index, 1, 2, 4, 8 for k from 0 to 3, where the JSON reads `taille`; entry k
        // must therefore hold the blocks of 2^k units.
        std::fprintf(f, "    %6d   %-*s %s\n", 1 << k, largeurs[0], t[0], t[1]);
    }
}

}  // namespace

namespace {

json test_json(const test_spatial& t) {
    return {{"valeur", valeur(t.valeur)},   {"esperance", valeur(t.esperance)}, {"variance", valeur(t.variance)},
            {"z", valeur(t.z)},             {"p", valeur(t.p)},                 {"p_permutations", valeur(t.p_permutations)}};
}

// n is the number of entries filled in, which may be less than the array's fixed size; with 0 the
// result is an empty array.
json blocs_json(const std::array<variance_blocs, tailles_blocs_max>& b, int n) {
    json a = json::array();
    for (int k = 0; k < n; ++k) {
        const variance_blocs& v = b[static_cast<std::size_t>(k)];
        a.push_back({{"taille", v.taille}, {"variance", valeur(v.variance)}, {"paires", v.paires}, {"laissees", v.laissees}});
    }
    return a;
}

// Unlike the text, this does not stop when there is no weighting: "autocorrelation" is then an
// empty array and the correlogram is still given.
json spatial_json(const resultats_spatiaux& sp) {
    json autocorrelations = json::array();
    for (int k = 0; k < sp.sortes; ++k) {
        const autocorrelation& a = sp.autocorrelations[static_cast<std::size_t>(k)];
        autocorrelations.push_back({{"voisinage", nom_voisinage(a.sorte)},
                                    {"cellules", a.cellules},
                                    {"isolees", a.isolees},
                                    {"liens", a.liens},
                                    {"moran", test_json(a.moran)},
                                    {"geary", test_json(a.geary)}});
    }
    json ordres = json::array();
    for (int k = 0; k < ordres_correlogramme; ++k) {
        const ordre_spatial& o = sp.correlogramme[static_cast<std::size_t>(k)];
        ordres.push_back({{"ordre", k + 1}, {"liens", o.liens}, {"moran", test_json(o.moran)}});
    }
    json o;
    o["autocorrelation"] = autocorrelations;
    o["permutations"] = sp.permutations;
    // The seed has no bearing on the figures without permutations, so it is null then.
    o["graine"] = sp.permutations > 0 ? json(sp.graine) : json(nullptr);
    o["correlogramme"] = {{"voisinage", nom_voisinage(sp.sorte_correlogramme)}, {"ordres", ordres}};
    // One direction with sizes is enough for the object, the other then being []; null means that
    // neither has any.
    if (sp.tailles_lignes > 0 || sp.tailles_colonnes > 0)
        o["variance_blocs"] = {{"lignes", blocs_json(sp.blocs_lignes, sp.tailles_lignes)},
                               {"colonnes", blocs_json(sp.blocs_colonnes, sp.tailles_colonnes)}};
    else
        o["variance_blocs"] = nullptr;
    return o;
}

}  // namespace

// ---------------------------------------------------------------- across surveys

void ecrit_ensemble_texte(std::FILE* f, const ensemble_releves& e) {
    std::fprintf(f, "%s : %d fichier%s lu%s\n", titre_ensemble, e.fichiers, e.fichiers > 1 ? "s" : "",
                 e.fichiers > 1 ? "s" : "");
    char t[256];
    titre_taylor(t, sizeof t, e.taylor.fichiers);
    std::fprintf(f, "  %s\n", t);
    // The two spaces in these labels do the indenting, as `ligne` passes no level; colonnes counts
    // them, so the values stay aligned. The interval below goes in at level 2, one step deeper
    // than its b.
    ligne(f, "  b", e.taylor.b);
    if (e.taylor.b_bas && e.taylor.b_haut) {
        std::snprintf(t, sizeof t, "%s à %s", fr(*e.taylor.b_bas).c_str(), fr(*e.taylor.b_haut).c_str());
        detail(f, libelle_intervalle_b, t, 2);
    }
    ligne(f, "  a", e.taylor.a);
    ligne(f, "  log10 a", e.taylor.log10_a);
    ligne(f, "  r²", e.taylor.r2);
    titre_iwao(t, sizeof t, e.iwao.fichiers);
    std::fprintf(f, "  %s\n", t);
    ligne(f, "  α", e.iwao.alpha);
    ligne(f, "  β", e.iwao.beta);
    ligne(f, "  r²", e.iwao.r2);
    if (e.unites_melangees) std::fprintf(f, "  Attention : %s.\n", phrase_unites_melangees);
    std::fputc('\n', f);
}

// Follows the same rule for `premier` as ecrit_objet_json, so it can take its place as one more
// element of the array.
void ecrit_ensemble_json(std::FILE* f, const ensemble_releves& e, bool premier, const json* plan) {
    json o;
    o["ensemble"] = {{"fichiers", e.fichiers},
                     {"taylor",
                      {{"fichiers", e.taylor.fichiers},
                       {"a", valeur(e.taylor.a)},
                       {"log10_a", valeur(e.taylor.log10_a)},
                       {"b", valeur(e.taylor.b)},
                       {"b_bas", valeur(e.taylor.b_bas)},
                       {"b_haut", valeur(e.taylor.b_haut)},
                       {"r2", valeur(e.taylor.r2)}}},
                     {"iwao",
                      {{"fichiers", e.iwao.fichiers},
                       {"alpha", valeur(e.iwao.alpha)},
                       {"beta", valeur(e.iwao.beta)},
                       {"r2", valeur(e.iwao.r2)}}}};
    // Added afterwards because it is optional: without a plan the key is absent. The pointed
    // object is copied into o.
    if (plan != nullptr) o["ensemble"]["plan"] = *plan;
    std::fputs(premier ? "\n" : ",\n", f);
    std::fputs(o.dump(-1, ' ', false, json::error_handler_t::replace).c_str(), f);
}
