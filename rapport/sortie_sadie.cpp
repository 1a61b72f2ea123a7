/*
 * Renders one SADIE result in three forms: aligned text, CSV columns and a JSON object. The text
 * form builds on the phrase helpers, which can also give HTML-escaped wording, while CSV and JSON
 * take the raw numbers. A reason other than `aucune` means there are no indices to show: the text
 * stops at a warning, and the JSON carries the reason and an empty unit list.
 */
#include "rapport/sortie_sadie.h"

#include <cstdio>
#include <string>

#include "rapport/chiffres.h"

using json = nlohmann::ordered_json;

// Each phrase is a clause without a final full stop, because the text form sets it inside its own
// sentence; `aucune` gives an empty string.
const char* texte_raison_sadie(raison_sadie r) {
    switch (r) {
        case raison_sadie::une_unite: return "moins de deux unités, aucune distance entre elles";
        case raison_sadie::comptes_egaux: return "tous les comptes sont égaux, déjà réguliers";
        case raison_sadie::trop_de_tirages:
            return "plus de 1 Gio de randomisations à garder (12 octets par unité et par randomisation)";
        case raison_sadie::trop_de_paires:
            return "plus de 750 000 paires donneur-receveur, trop pour le problème de transport";
        case raison_sadie::aucune: break;
    }
    return "";
}

bool sadie_en_colonnes = false;

// A p of exactly 0 means only that it lies below what the draws can resolve, so it is shown as a
// bound: with 1000 randomisations, "<" and 1/1000. Other values, an absent p or a zero count go to
// egalite_p.
std::string egalite_p_sadie(const std::optional<double>& p, int randomisations, bool page) {
    if (p && *p == 0 && randomisations > 0)
        return std::string(page ? "&lt; " : "< ") + fr(1.0 / randomisations, arrondi::p).c_str();
    return egalite_p(p, page).c_str();
}

// French plural: 0 and 1 stay singular, 2 takes the s. Output longer than `place` is cut.
void phrase_taches(char* t, std::size_t place, const resultats_sadie& s, bool page) {
    std::snprintf(t, place, "%d tache%s (ν %s %s), %d trouée%s (ν %s %s)", s.taches, s.taches > 1 ? "s" : "",
                  page ? "&gt;" : ">", fr(sadie_seuil_tache).c_str(), s.trouees, s.trouees > 1 ? "s" : "",
                  page ? "&lt;" : "<", (page ? fr_page(sadie_seuil_trouee) : fr(sadie_seuil_trouee)).c_str());
}

void phrase_randomisations(char* t, std::size_t place, const resultats_sadie& s) {
    std::snprintf(t, place, "%d randomisations, graine du fichier %llu ; %d unités à leur centre", s.randomisations,
                  static_cast<unsigned long long>(s.graine), s.unites);
}

void ecrit_sadie_texte(std::FILE* f, const resultats_sadie& s) {
    if (!s.demande) return;
    char t[160];
    phrase_randomisations(t, sizeof t, s);
    std::fprintf(f, "\n  %s\n    %s\n", titre_sadie, t);
    if (s.raison != raison_sadie::aucune) {
        std::fprintf(f, "  Attention : SADIE non calculable, %s.\n", texte_raison_sadie(s.raison));
        return;
    }
    for (const ligne_sadie& l : lignes_sadie) {
        // A row with no p member prints its value alone; l.valeur and l.p are member pointers,
        // applied to this result.
        if (l.p == nullptr) {
            ligne_alignee(f, l.libelle, fr(s.*l.valeur).c_str(), l.niveau);
            continue;
        }
        std::snprintf(t, sizeof t, "%s (%s %s)", fr(s.*l.valeur).c_str(), l.nom_p,
                      egalite_p_sadie(s.*l.p, s.randomisations, false).c_str());
        ligne_alignee(f, l.libelle, t, l.niveau);
    }
    phrase_taches(t, sizeof t, s, false);
    ligne_alignee(f, "Unités", t);
}

void ecrit_entete_sadie_csv(std::FILE* f, const forme_csv& forme) {
    for (const char* nom : {"sadie_d", "sadie_i_a", "sadie_p_a", "sadie_v_i", "sadie_p_v_i", "sadie_v_j", "sadie_p_v_j"})
        std::fprintf(f, "%c%s", forme.separateur, nom);
}

// Same order as the names in ecrit_entete_sadie_csv; change both together, or values land under
// the wrong heading.
void ecrit_sadie_csv(std::FILE* f, const forme_csv& forme, const resultats_sadie& s) {
    for (const std::optional<double>* v : {&s.d, &s.i_a, &s.p_a, &s.v_i, &s.p_v_i, &s.v_j, &s.p_v_j})
        nombre_csv(f, forme, *v);
}

json sadie_json(const resultats_sadie& s) {
    // An absent value becomes null, so its key stays in the object.
    auto valeur = [](const std::optional<double>& v) { return v ? json(*v) : json(nullptr); };
    json o;
    o["randomisations"] = s.randomisations;
    o["graine"] = s.graine;
    o["unites"] = s.unites;
    o["raison"] = s.raison == raison_sadie::aucune ? json(nullptr) : json(texte_raison_sadie(s.raison));
    o["d"] = valeur(s.d);
    o["e_a"] = valeur(s.e_a);
    o["i_a"] = valeur(s.i_a);
    o["p_a"] = valeur(s.p_a);
    o["v_i"] = valeur(s.v_i);
    o["p_v_i"] = valeur(s.p_v_i);
    o["v_j"] = valeur(s.v_j);
    o["p_v_j"] = valeur(s.p_v_j);
    o["seuil_tache"] = sadie_seuil_tache;
    o["seuil_trouee"] = sadie_seuil_trouee;
    o["taches"] = s.taches;
    o["trouees"] = s.trouees;
    json unites = json::array();
    // Reads ligne, colonne and nu in parallel, so each must hold at least `unites` entries.
    if (s.raison == raison_sadie::aucune)
        for (int i = 0; i < s.unites; ++i) {
            const auto k = static_cast<std::size_t>(i);
            unites.push_back({{"ligne", s.ligne[k]}, {"colonne", s.colonne[k]}, {"nu", s.nu[k]}});
        }
    o["unites_nu"] = unites;
    return o;
}
