#include "rapport/sortie_sadie.h"

#include <string>

using json = nlohmann::ordered_json;

const char* texte_raison_sadie(raison_sadie r) {
    switch (r) {
        case raison_sadie::une_unite: return "moins de deux unités, aucune distance entre elles";
        case raison_sadie::comptes_egaux: return "tous les comptes sont égaux, déjà réguliers";
        case raison_sadie::trop_de_paires:
            return "plus de 750 000 paires donneur-receveur, trop pour le problème de transport";
        case raison_sadie::aucune: break;
    }
    return "";
}

namespace {

// "0,123 (P = 0,045)"
std::string avec_p(const std::optional<double>& v, const std::optional<double>& p) {
    if (!v) return fr(v);
    std::string t = fr(v);
    t += " (P = ";
    t += fr(p);
    t += ")";
    return t;
}

}  // namespace

void ecrit_sadie_texte(std::FILE* f, const resultats_sadie& s) {
    if (!s.demande) return;
    std::fprintf(f, "\n  SADIE (Perry) : %d randomisations, graine du fichier %llu ; %d unités à leur centre\n",
                 s.randomisations, static_cast<unsigned long long>(s.graine), s.unites);
    if (s.raison != raison_sadie::aucune) {
        ligne_alignee(f, "Distance à la régularité D", "non calculable");
        std::fprintf(f, "  Attention : SADIE non calculable, %s.\n", texte_raison_sadie(s.raison));
        return;
    }
    ligne_alignee(f, "Distance à la régularité D", fr(s.d));
    ligne_alignee(f, "  moyenne sur les randomisations E_a", fr(s.e_a));
    ligne_alignee(f, "Indice d'agrégation I_a = D/E_a", fr(s.i_a));
    ligne_alignee(f, "  P_a (D au moins aussi grande)", fr(s.p_a));
    ligne_alignee(f, "Indice moyen des donneurs v̄_i", avec_p(s.v_i, s.p_v_i).c_str());
    ligne_alignee(f, "Indice moyen des receveurs v̄_j", avec_p(s.v_j, s.p_v_j).c_str());
    char t[96];
    std::snprintf(t, sizeof t, "%d tache%s (ν > 1,5), %d trouée%s (ν < −1,5)", s.taches, s.taches > 1 ? "s" : "",
                  s.trouees, s.trouees > 1 ? "s" : "");
    ligne_alignee(f, "Unités", t);
}

void ecrit_entete_sadie_csv(std::FILE* f, const forme_csv& forme) {
    for (const char* nom : {"sadie_d", "sadie_i_a", "sadie_p_a", "sadie_v_i", "sadie_p_v_i", "sadie_v_j", "sadie_p_v_j"})
        std::fprintf(f, "%c%s", forme.separateur, nom);
}

void ecrit_sadie_csv(std::FILE* f, const forme_csv& forme, const resultats_sadie& s) {
    for (const std::optional<double>* v : {&s.d, &s.i_a, &s.p_a, &s.v_i, &s.p_v_i, &s.v_j, &s.p_v_j})
        nombre_csv(f, forme, *v);
}

json sadie_json(const resultats_sadie& s) {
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
    if (s.raison == raison_sadie::aucune)
        for (int i = 0; i < s.unites; ++i) {
            const auto k = static_cast<std::size_t>(i);
            unites.push_back({{"ligne", s.ligne[k]}, {"colonne", s.colonne[k]}, {"nu", s.nu[k]}});
        }
    o["unites_nu"] = unites;
    return o;
}
