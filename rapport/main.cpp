// vorande-rapport: the dispersion statistics of saved surveys, straight
// from the count files of both editions.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rapport/graphique.h"
#include "rapport/releve.h"
#include "rapport/sortie.h"
#include "rapport/statistiques.h"

#ifndef VORANDE_VERSION
#define VORANDE_VERSION "1.0.0"
#endif

namespace {

constexpr const char programme[] = "vorande-rapport";
constexpr int statut_echecs = 1;
constexpr int statut_usage = 2;
// The progress bar appears from this many files, and only on a terminal.
constexpr int fichiers_pour_barre = 10;
constexpr int largeur_barre = 40;

enum class format_sortie { texte, csv, json };

// ---------------------------------------------------------------- progress

bool barre_active = false;
bool barre_affichee = false;
int barre_derniere = -1;

void dessine_barre(int faits, int total) {
    const int remplis = faits * largeur_barre / total;
    if (remplis == barre_derniere && faits != total) return;  // one write per step of the bar
    barre_derniere = remplis;
    char t[largeur_barre + 64];
    int k = std::snprintf(t, sizeof t, "\r[");
    for (int i = 0; i < largeur_barre; ++i) t[k++] = i < remplis ? '#' : '.';
    std::snprintf(t + k, sizeof t - static_cast<std::size_t>(k), "] %d/%d fichiers", faits, total);
    std::fputs(t, stderr);
    std::fflush(stderr);
    barre_affichee = true;
}

// Before anything else goes to the terminal, the bar's line is wiped.
void efface_barre() {
    if (!barre_affichee) return;
    std::fprintf(stderr, "\r%*s\r", largeur_barre + 32, "");
    barre_affichee = false;
    barre_derniere = -1;
}

// ---------------------------------------------------------------- usage

std::string message_usage(const CLI::ParseError& e) {
    const std::string quoi = e.what();
    const std::size_t deux_points = quoi.find(": ");
    const std::string detail = deux_points == std::string::npos ? quoi : quoi.substr(deux_points + 2);
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) return "aucun fichier de relevé donné";
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) return "argument inattendu : " + detail;
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr ||
        dynamic_cast<const CLI::ConversionError*>(&e) != nullptr)
        return "valeur refusée : " + detail;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) return "valeur manquante : " + detail;
    return quoi;
}

int erreur_usage(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nEssayez « %s --help ».\n", programme, message.c_str(), programme);
    return statut_usage;
}

releve lu;
statistiques stats;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Analyse la répartition des objets comptés dans des relevés de VORANDE TALVEN (fichiers des\n"
        "éditions grille et cercles) : aléatoire (Poisson), agrégée ou régulière.",
        programme};
    app.get_formatter()->label("Usage", "Utilisation");
    app.get_formatter()->label("OPTIONS", "OPTIONS");
    app.get_formatter()->label("Positionals", "Arguments");
    app.get_formatter()->label("REQUIRED", "obligatoire");
    app.get_formatter()->column_width(32);
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("-V,--version", std::string(programme) + " " + VORANDE_VERSION + " (VORANDE TALVEN)",
                         "Affiche la version et quitte");
    std::vector<std::string> fichiers;
    std::string format = "texte", graphique;
    app.add_option("-f,--format", format, "Forme du rapport : texte (par défaut), csv ou json")
        ->type_name("FORME")
        ->check(CLI::IsMember({"texte", "csv", "json"}));
    app.add_option("-g,--graphique", graphique,
                   "Dessine la distribution observée et l'attendue de Poisson dans IMAGE (.svg ou .png) ;\n"
                   "avec plusieurs fichiers, IMAGE-1.svg, IMAGE-2.svg, …")
        ->type_name("IMAGE");
    app.add_option("fichiers", fichiers, "Fichiers de relevé à analyser")->type_name("FICHIER...")->required();
    app.footer(
        "Statut de sortie : 0 tous les fichiers analysés, 1 un fichier au moins illisible\n"
        "(raison sur la sortie d'erreur), 2 erreur d'utilisation. Voir vorande-rapport(1).");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return erreur_usage(message_usage(e));
    }

    const format_sortie forme = format == "csv" ? format_sortie::csv : format == "json" ? format_sortie::json
                                                                                          : format_sortie::texte;
    const format_image image = graphique.empty() ? format_image::inconnu : format_de(graphique.c_str());
    if (!graphique.empty() && image == format_image::inconnu)
        return erreur_usage("image sans extension .svg ni .png : " + graphique);

    const int total = static_cast<int>(fichiers.size());
    barre_active = total >= fichiers_pour_barre && isatty(STDERR_FILENO);
    // Text on the same terminal would break the bar's line: it is wiped first.
    const bool sortie_au_terminal = isatty(STDOUT_FILENO);

    if (forme == format_sortie::csv) ecrit_entete_csv(stdout);
    if (forme == format_sortie::json) ouvre_json(stdout);
    int echecs = 0;
    for (int i = 0; i < total; ++i) {
        const char* nom = fichiers[static_cast<std::size_t>(i)].c_str();
        echec_lecture e{};
        if (!lit_releve(nom, lu, e)) {
            efface_barre();
            std::fprintf(stderr, "%s: %s: %s\n", programme, nom, e.message);
            ++echecs;
        } else {
            calcule_statistiques(lu.effectifs.data(), lu.plus_grand, stats);
            if (sortie_au_terminal) efface_barre();
            switch (forme) {
                case format_sortie::texte: ecrit_texte(stdout, nom, lu, stats); break;
                case format_sortie::csv: ecrit_ligne_csv(stdout, nom, lu, stats); break;
                case format_sortie::json: ecrit_objet_json(stdout, nom, lu, stats); break;
            }
            if (sortie_au_terminal) std::fflush(stdout);
            if (image != format_image::inconnu) {
                char nom_dessin[4096];
                const char* raison = "Nom d'image trop long";
                if (!nom_image(graphique.c_str(), i + 1, total, nom_dessin, sizeof nom_dessin) ||
                    !dessine_graphique(nom_dessin, image, nom, lu, stats, &raison)) {
                    efface_barre();
                    std::fprintf(stderr, "%s: %s: %s\n", programme, nom_dessin, raison);
                    ++echecs;
                }
            }
        }
        if (barre_active) dessine_barre(i + 1, total);
    }
    if (forme == format_sortie::json) ferme_json(stdout);
    if (barre_affichee) std::fputc('\n', stderr);  // the finished bar stays
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: écriture du rapport impossible\n", programme);
        return statut_echecs;
    }
    return echecs > 0 ? statut_echecs : 0;
}
