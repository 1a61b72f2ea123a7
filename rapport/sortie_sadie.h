// SADIE's figures in each form of the report: a text section, columns
// after the CSV's last earlier one, a "sadie" member of the file's JSON
// object, a section of the page. Written only when --sadie was given, so
// that the forms stay the same bytes without it. (The page's section is
// in sadie_html.cpp, beside the pictures.)
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>

#include "rapport/releve.h"
#include "rapport/sadie.h"
#include "rapport/sortie.h"

// Why a file has no SADIE figures, in words ("une seule unité", …).
const char* texte_raison_sadie(raison_sadie r);

void ecrit_sadie_texte(std::FILE* f, const resultats_sadie& s);
void ecrit_entete_sadie_csv(std::FILE* f, const forme_csv& forme);
void ecrit_sadie_csv(std::FILE* f, const forme_csv& forme, const resultats_sadie& s);
nlohmann::ordered_json sadie_json(const resultats_sadie& s);
