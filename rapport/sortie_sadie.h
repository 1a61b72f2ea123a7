// SADIE's figures in each form of the report: a text section, columns
// after the CSV's last earlier one, a "sadie" member of the file's JSON
// object, a section of the page. Written only when --sadie was given, so
// that the forms stay the same bytes without it. (The page's section is
// in sadie_html.cpp, beside the pictures.)
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>

#include "rapport/releve.h"
#include "rapport/sadie.h"
#include "rapport/sortie.h"

// Set once before the files: the CSV forms' header then has SADIE's
// columns (--sadie given).
extern bool sadie_en_colonnes;

// Why a file has no SADIE figures, in words.
const char* texte_raison_sadie(raison_sadie r);

// SADIE's figures as the forms for people list them (the text and the
// page): the label in text and in HTML, the figure and, for an index, its
// P and the P's name.
struct ligne_sadie {
    const char* libelle;
    const char* libelle_html;
    std::optional<double> resultats_sadie::* valeur;
    std::optional<double> resultats_sadie::* p;  // null: none
    const char* nom_p;
    const char* nom_p_html;
    int niveau;  // the text's indent: a detail of the line before
};
inline constexpr ligne_sadie lignes_sadie[] = {
    {"Distance à la régularité D", "Distance à la régularité D", &resultats_sadie::d, nullptr, nullptr, nullptr, 0},
    {"moyenne sur les randomisations E_a", "Moyenne sur les randomisations E<sub>a</sub>", &resultats_sadie::e_a,
     nullptr, nullptr, nullptr, 1},
    {"Indice d'agrégation I_a = D/E_a", "Indice d'agrégation I<sub>a</sub> = D/E<sub>a</sub>", &resultats_sadie::i_a,
     &resultats_sadie::p_a, "P_a", "P<sub>a</sub>", 0},
    {"Indice moyen des donneurs v̄_i", "Indice moyen des donneurs v̄<sub>i</sub>", &resultats_sadie::v_i,
     &resultats_sadie::p_v_i, "P", "P", 0},
    {"Indice moyen des receveurs v̄_j", "Indice moyen des receveurs v̄<sub>j</sub>", &resultats_sadie::v_j,
     &resultats_sadie::p_v_j, "P", "P", 0},
};
inline constexpr const char titre_sadie[] = "SADIE : distance à la régularité";
// A share of R randomisations after its name, for people: "= 0,22", or
// "< 0,005" (1/R) when none reached the observed figure, since that is
// all R randomisations can tell. `page`: HTML's &lt;.
std::string egalite_p_sadie(const std::optional<double>& p, int randomisations, bool page);
// "5 taches (ν > 1,5), 1 trouée (ν < -1,5)"; on the page with its minus
// sign and HTML's &lt; and &gt;.
void phrase_taches(char* t, std::size_t place, const resultats_sadie& s, bool page);
// "999 randomisations, graine du fichier 42 ; 100 unités à leur centre".
void phrase_randomisations(char* t, std::size_t place, const resultats_sadie& s);

void ecrit_sadie_texte(std::FILE* f, const resultats_sadie& s);
void ecrit_entete_sadie_csv(std::FILE* f, const forme_csv& forme);
void ecrit_sadie_csv(std::FILE* f, const forme_csv& forme, const resultats_sadie& s);
nlohmann::ordered_json sadie_json(const resultats_sadie& s);
