// The report of one count file, in each of its three forms.
#pragma once

#include <cstddef>
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "rapport/chiffres.h"
#include "rapport/libelles.h"
#include "rapport/releve.h"
#include "rapport/statistiques.h"

// French text, for reading: decimal commas (fr).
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
// With --sadie (sadie_en_colonnes), its columns after the last earlier one.
void ecrit_entete_csv(std::FILE* f, const forme_csv& forme = csv_rfc4180);
void ecrit_ligne_csv(std::FILE* f, const char* nom, const releve& r, const statistiques& s,
                     const forme_csv& forme = csv_rfc4180);

// A number field: the separator, then the figure (chiffres_tableur
// digits, the form's decimal mark) or nothing when undefined.
void nombre_csv(std::FILE* f, const forme_csv& forme, const std::optional<double>& v);

// Width in columns of a UTF-8 text: its characters, all of one column
// here but the combining marks U+0300..U+036F (v̄), of none.
int colonnes(std::string_view t);
// `t` folded between words into lines of at most `largeur` columns, the
// margin `retrait` included, each line after `retrait` and ending in "\n";
// never before a lone ":", ";" or "=", nor after "=".
std::string replie(std::string_view t, int largeur, std::string_view retrait = "");

// A text form line: two blanks (and two more a level), the label, blanks
// to column 55, the value.
void ligne_alignee(std::FILE* f, const char* libelle, const char* valeur, int niveau = 0);

// One JSON object per file, in one array: ouvre, then each object, then
// ferme. Each object starts with its own separator: "\n" for the array's
// first, ",\n" after; `vide` when no object was written.
void ouvre_json(std::FILE* f);
void ecrit_objet_json(std::FILE* f, const char* nom, const releve& r, const statistiques& s, bool premier);
void ferme_json(std::FILE* f, bool vide);

// The fits across surveys, once after the files: a text section, and a
// last element {"ensemble": …} of the JSON array.
void ecrit_ensemble_texte(std::FILE* f, const ensemble_releves& e);
// With `plan`, the plan of the next survey inside it, beside the fits.
void ecrit_ensemble_json(std::FILE* f, const ensemble_releves& e, bool premier, const nlohmann::ordered_json* plan = nullptr);
