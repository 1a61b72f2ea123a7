// The report of one count file, in each of its three forms.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

// French text, for reading: decimal commas.
void ecrit_texte(std::FILE* f, const char* nom, const releve& r, const statistiques& s);

// One row per file for a spreadsheet; an undefined statistic is an empty
// field. Two forms: RFC 4180 (commas, decimal points), which R and Python
// read; and the one a French-locale spreadsheet opens in columns
// (semicolons, decimal commas, a UTF-8 byte order mark before the header),
// where a text field is never taken for a number or a formula: the
// distribution's counts are parted by " | " (a French spreadsheet reads
// "12 345" as twelve thousand..., quoted or not) and a name that starts
// with = + - or @ gets a leading apostrophe.
struct forme_csv {
    char separateur;
    char decimale;
    bool marque_utf8;
    bool pour_tableur;
};
inline constexpr forme_csv csv_rfc4180{',', '.', false, false};
inline constexpr forme_csv csv_francais{';', ',', true, true};
// With --sadie, its columns after the last earlier one.
void ecrit_entete_csv(std::FILE* f, const forme_csv& forme = csv_rfc4180, bool avec_sadie = false);
void ecrit_ligne_csv(std::FILE* f, const char* nom, const releve& r, const statistiques& s,
                     const forme_csv& forme = csv_rfc4180);

// A number field: the separator, then the figure ("%.10g", the form's
// decimal mark) or nothing when undefined.
void nombre_csv(std::FILE* f, const forme_csv& forme, const std::optional<double>& v);

// One JSON object per file, in one array: ouvre, then each object, then
// ferme. Each object starts with its own separator: "\n" for the array's
// first, ",\n" after; `vide` when no object was written.
void ouvre_json(std::FILE* f);
void ecrit_objet_json(std::FILE* f, const char* nom, const releve& r, const statistiques& s, bool premier);
void ferme_json(std::FILE* f, bool vide);

// A text form line: two blanks, the label, blanks to column 55, the value.
void ligne_alignee(std::FILE* f, const char* libelle, const char* valeur);

// "Attention : N comptes négatifs …", the first ones by line and column,
// without indent or end of line: the text form and the page share it.
void ecrit_phrase_negatifs(std::FILE* f, const releve& r);

// A figure as the text form writes it, "%.6g" with a decimal comma;
// "non calculable" when undefined. Each result lasts eight calls.
const char* fr(double v);
const char* fr(const std::optional<double>& v);
// A pooled Poisson class in words: "3", "2 à 4", "7 et +".
void classe(char* t, std::size_t place, const classe_poisson& c);

// The fits across surveys, once after the files: a text section, and a
// last element {"ensemble": …} of the JSON array.
void ecrit_ensemble_texte(std::FILE* f, const ensemble_releves& e);
void ecrit_ensemble_json(std::FILE* f, const ensemble_releves& e, bool premier);

// French words of the report, shared by its forms and the picture.
const char* texte_verdict(verdict v);
const char* texte_alerte(alerte a);
inline constexpr alerte toutes_alertes[] = {alerte_aucun_cercle,         alerte_un_cercle,
                                             alerte_moyenne_nulle,        alerte_moins_de_deux_objets,
                                             alerte_variance_egale_moyenne, alerte_poisson_classes};
