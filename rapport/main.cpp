// vorande-rapport: the dispersion statistics of saved surveys, straight
// from the count files of both editions.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rapport/carte.h"
#include "rapport/echappement.h"
#include "rapport/graphique.h"
#include "rapport/releve.h"
#include "rapport/sortie.h"
#include "rapport/sortie_html.h"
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

enum class format_sortie { texte, csv, csv_fr, json, html };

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

// The finished bar stays on its line.
void termine_barre() {
    if (barre_affichee) std::fputc('\n', stderr);
    barre_affichee = false;
}

// ---------------------------------------------------------------- usage

// CLI11's reasons are English; ours say the same in French. An unknown
// option is taken as an extra (allow_extras) and named by main.
std::string message_usage(const CLI::ParseError& e) {
    const std::string quoi = e.what();
    const std::size_t deux_points = quoi.find(": ");
    const std::string avant = deux_points == std::string::npos ? "" : quoi.substr(0, deux_points);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) return "valeur manquante après " + avant;
    return quoi;
}

// CLI11's help, in French words and French typography ("Options :").
class aide_francaise : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string nom) const override {
        return "Utilisation : " + nom + " [OPTIONS] FICHIER...\n";
    }
    std::string make_group(std::string groupe, bool positionnels,
                           std::vector<const CLI::Option*> options) const override {
        std::string s = CLI::Formatter::make_group(groupe, positionnels, options);
        const std::size_t deux_points = s.find(':');
        if (deux_points != std::string::npos) s.insert(deux_points, " ");
        return s;
    }
    std::string make_option_name(const CLI::Option* o, bool positionnel) const override {
        return positionnel ? "FICHIER..." : CLI::Formatter::make_option_name(o, positionnel);
    }
    std::string make_option_opts(const CLI::Option* o) const override {
        return o->get_positional() ? "" : CLI::Formatter::make_option_opts(o);
    }
};

int erreur_usage(const std::string& message) {
    // The message may quote what was typed: escaped, as the names are.
    std::fprintf(stderr, "%s: %s\nEssayez « %s --help ».\n", programme, echappe(message).c_str(), programme);
    return statut_usage;
}

// ---------------------------------------------------------------- analysis

struct travail {
    const std::vector<std::string>* fichiers;
    format_sortie forme;
    format_image image;
    const char* graphique;
    int permutations;
    uint64_t graine;
    format_image format_carte;
    const char* carte;
};

releve lu;
statistiques stats;

// The page is put together once every file is analysed: each process
// writes its files' sections to its share of the output and their rows of
// the summary and the glyphs of its pictures here.
std::FILE* resume_html = nullptr;
glyphes_page glyphes_html{};
// Where the files' reports go: standard output, or the page's sections.
std::FILE* sortie_rapport = stdout;

// Each file's mean and variance, for the fits across surveys; a process
// of a parallel run sends its share to the parent through `mesures`.
std::vector<mesure_releve> mesures;

void garde_mesure(int i, std::FILE* vers) {
    mesure_releve m{true, stats.moyenne.value_or(0), stats.variance.value_or(0), stats.variance.has_value()};
    if (vers != nullptr) {
        (void)!std::fwrite(&i, sizeof i, 1, vers);
        (void)!std::fwrite(&m, sizeof m, 1, vers);
    } else {
        mesures[static_cast<std::size_t>(i)] = m;
    }
}

// The picture of file i drawn by `dessin` into the name from `modele`;
// false, with its reason in `erreurs`, when it could not be.
template <typename Dessin>
bool dessine_image(const char* modele, int i, int total, std::FILE* erreurs, Dessin dessin) {
    char nom_dessin[4096];
    const char* raison = "Nom d'image trop long";
    if (nom_image(modele, i + 1, total, nom_dessin, sizeof nom_dessin) && dessin(nom_dessin, &raison)) return true;
    std::fprintf(erreurs, "%s: %s: %s\n", programme, echappe(nom_dessin).c_str(), raison);
    return false;
}

// Reads and reports the i-th file; its failures go to `erreurs`. `premier`:
// no JSON object written yet to `sortie`. False when the file or its
// picture failed.
bool analyse(const travail& t, int i, std::FILE* sortie, std::FILE* erreurs, bool& premier,
             std::FILE* vers_mesures = nullptr) {
    const int total = static_cast<int>(t.fichiers->size());
    const char* nom = (*t.fichiers)[static_cast<std::size_t>(i)].c_str();
    echec_lecture e{};
    if (!lit_releve(nom, lu, e)) {
        std::fprintf(erreurs, "%s: %s: %s\n", programme, echappe(nom).c_str(), e.message);
        if (t.forme == format_sortie::html) {
            ecrit_echec_html(sortie, i + 1, nom, e.message);
            ecrit_echec_resume_html(resume_html, i + 1, nom, e.message);
        }
        return false;
    }
    // A file that the statistics or the outputs cannot handle is one failure, not the end of the run.
    try {
        calcule_statistiques(lu.effectifs.data(), lu.plus_grand, stats);
        // The CSV forms write no correlogram and no blocked quadrats.
        const bool csv = t.forme == format_sortie::csv || t.forme == format_sortie::csv_fr;
        calcule_spatial(lu, {t.permutations, graine_fichier(t.graine, i + 1), false, csv}, stats.spatial);
        garde_mesure(i, vers_mesures);
        switch (t.forme) {
            case format_sortie::texte: ecrit_texte(sortie, nom, lu, stats); break;
            case format_sortie::csv: ecrit_ligne_csv(sortie, nom, lu, stats, csv_rfc4180); break;
            case format_sortie::csv_fr: ecrit_ligne_csv(sortie, nom, lu, stats, csv_francais); break;
            case format_sortie::json: ecrit_objet_json(sortie, nom, lu, stats, premier); break;
            case format_sortie::html:
                ecrit_fichier_html(sortie, glyphes_html, i + 1, nom, lu, stats);
                ecrit_ligne_resume_html(resume_html, i + 1, nom, lu, stats);
                break;
        }
    } catch (const std::exception& x) {
        std::fprintf(erreurs, "%s: %s: calcul impossible (%s)\n", programme, echappe(nom).c_str(), x.what());
        return false;
    }
    premier = false;
    bool ok = true;
    if (t.image != format_image::inconnu)
        ok = dessine_image(t.graphique, i, total, erreurs, [&](const char* n, const char** raison) {
            return dessine_graphique(n, t.image, nom, lu, stats, raison);
        });
    if (t.format_carte != format_image::inconnu)
        ok = dessine_image(t.carte, i, total, erreurs, [&](const char* n, const char** raison) {
                 return dessine_carte(n, t.format_carte, nom, lu, raison);
             }) && ok;
    return ok;
}

// One process: files from `debut` on, in order, straight to the outputs.
// Returns the failures.
int analyse_en_ordre(const travail& t, int debut, bool& premier) {
    const int total = static_cast<int>(t.fichiers->size());
    // Text on the same terminal would break the bar's line: it is wiped first.
    const bool sortie_au_terminal = isatty(STDOUT_FILENO);
    int echecs = 0;
    for (int i = debut; i < total; ++i) {
        // The reasons of a failure are kept until the bar is wiped.
        static char raisons[8192];
        std::FILE* erreurs = fmemopen(raisons, sizeof raisons, "w");
        if (erreurs == nullptr) erreurs = stderr;
        if (sortie_au_terminal) efface_barre();
        const bool ok = analyse(t, i, sortie_rapport, erreurs, premier);
        if (erreurs != stderr) std::fclose(erreurs);
        if (!ok) {
            ++echecs;
            if (erreurs != stderr) {
                efface_barre();
                std::fflush(stdout);
                std::fputs(raisons, stderr);
            }
        }
        if (sortie_au_terminal) std::fflush(sortie_rapport);
        if (barre_active) dessine_barre(i + 1, total);
    }
    return echecs;
}

// Many files: shares of consecutive files analysed by as many processes
// (the editions' readers work on their global tables, one file at a
// time), each into its own temporary files, put out in the files' order
// once all are done. The bar counts the files through a pipe.
struct part {
    int debut, fin;
    pid_t pid;
    std::FILE* sortie;
    std::FILE* erreurs;
    std::FILE* resume;  // the page's summary rows
    std::FILE* glyphes;  // and the glyphs of its pictures
    std::FILE* mesures;
};
constexpr int parts_max = 64;
part parts[parts_max];

int analyse_en_parallele(const travail& t, int processus, bool& premier) {
    const int total = static_cast<int>(t.fichiers->size());
    int tube[2];
    if (pipe(tube) != 0) return analyse_en_ordre(t, 0, premier);
    std::fflush(nullptr);
    int lances = 0;
    for (int k = 0; k < processus; ++k) {
        part& p = parts[k];
        p.debut = static_cast<int>(static_cast<long>(total) * k / processus);
        p.fin = static_cast<int>(static_cast<long>(total) * (k + 1) / processus);
        p.sortie = std::tmpfile();
        p.erreurs = std::tmpfile();
        const bool page = t.forme == format_sortie::html;
        p.mesures = std::tmpfile();
        p.resume = page ? std::tmpfile() : nullptr;
        p.glyphes = page ? std::tmpfile() : nullptr;
        const bool pret = p.sortie != nullptr && p.erreurs != nullptr && p.mesures != nullptr &&
                          (!page || (p.resume != nullptr && p.glyphes != nullptr));
        p.pid = pret ? fork() : -1;
        if (p.pid == 0) {
            close(tube[0]);
            resume_html = p.resume;
            glyphes_html = {p.glyphes, {}};
            int echecs = 0;
            bool premier_ici = true;
            for (int i = p.debut; i < p.fin; ++i) {
                if (!analyse(t, i, p.sortie, p.erreurs, premier_ici, p.mesures)) ++echecs;
                const char un = 1;
                (void)!write(tube[1], &un, 1);
            }
            const bool ecrit = std::fflush(p.sortie) == 0 && std::fflush(p.erreurs) == 0 &&
                               std::fflush(p.mesures) == 0 &&
                               (!page || (std::fflush(p.resume) == 0 && std::fflush(p.glyphes) == 0));
            _exit(!ecrit ? 3 : echecs > 0 ? statut_echecs : 0);
        }
        if (p.pid < 0) break;
        ++lances;
    }
    close(tube[1]);
    char octets[256];
    int faits = 0;
    ssize_t n;
    while ((n = read(tube[0], octets, sizeof octets)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        faits += static_cast<int>(n);
        if (barre_active) dessine_barre(faits, total);
    }
    close(tube[0]);
    termine_barre();
    int echecs = 0;
    for (int k = 0; k < lances; ++k) {
        int statut = 0;
        while (waitpid(parts[k].pid, &statut, 0) < 0 && errno == EINTR) {
        }
        const bool fini = WIFEXITED(statut) && (WEXITSTATUS(statut) == 0 || WEXITSTATUS(statut) == statut_echecs);
        if (!fini || WEXITSTATUS(statut) != 0) ++echecs;
        // Its output, in the files' order; a JSON share starts with its own
        // separator, made "," after an earlier share's objects.
        std::rewind(parts[k].sortie);
        int c = std::fgetc(parts[k].sortie);
        if (c != EOF && t.forme == format_sortie::json && !premier) std::fputc(',', sortie_rapport);
        if (c != EOF) premier = false;
        for (; c != EOF; c = std::fgetc(parts[k].sortie)) std::fputc(c, sortie_rapport);
        std::fclose(parts[k].sortie);
        std::fflush(sortie_rapport);
        for (auto [depuis, vers] : {std::pair{parts[k].resume, resume_html}, std::pair{parts[k].glyphes, glyphes_html.f}}) {
            if (depuis == nullptr) continue;
            std::rewind(depuis);
            for (c = std::fgetc(depuis); c != EOF; c = std::fgetc(depuis)) std::fputc(c, vers);
            std::fclose(depuis);
        }
        std::rewind(parts[k].erreurs);
        for (c = std::fgetc(parts[k].erreurs); c != EOF; c = std::fgetc(parts[k].erreurs)) std::fputc(c, stderr);
        std::fclose(parts[k].erreurs);
        std::rewind(parts[k].mesures);
        int rang;
        mesure_releve m;
        while (std::fread(&rang, sizeof rang, 1, parts[k].mesures) == 1 &&
               std::fread(&m, sizeof m, 1, parts[k].mesures) == 1)
            if (rang >= parts[k].debut && rang < parts[k].fin) mesures[static_cast<std::size_t>(rang)] = m;
        std::fclose(parts[k].mesures);
        if (!fini)
            std::fprintf(stderr, "%s: analyse de %s à %s interrompue\n", programme,
                         echappe((*t.fichiers)[static_cast<std::size_t>(parts[k].debut)]).c_str(),
                         echappe((*t.fichiers)[static_cast<std::size_t>(parts[k].fin - 1)]).c_str());
    }
    // The files no process took (fork or tmpfile failed) are analysed here, after.
    for (int k = lances; k < processus; ++k) {
        if (parts[k].sortie != nullptr) std::fclose(parts[k].sortie);
        if (parts[k].erreurs != nullptr) std::fclose(parts[k].erreurs);
        if (parts[k].resume != nullptr) std::fclose(parts[k].resume);
        if (parts[k].glyphes != nullptr) std::fclose(parts[k].glyphes);
        if (parts[k].mesures != nullptr) std::fclose(parts[k].mesures);
    }
    if (lances < processus) echecs += analyse_en_ordre(t, parts[lances].debut, premier);
    return echecs;
}

// Processes for `total` files: one per processor the report may use, and
// enough files for each that starting it pays. A permutation test costs
// far more a file than the rest: two files then pay for a process.
int processus_pour(int total, int demandes, bool permutations) {
    const int fichiers_par_processus = permutations ? 2 : 32;
    int n = demandes;
    if (n <= 0) {
        cpu_set_t cpus;
        n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
        n = std::min(n, total / fichiers_par_processus);
    }
    return std::clamp(std::min(n, total), 1, parts_max);
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit fails the picture's write with its reason, rather
    // than ending the report.
    signal(SIGXFSZ, SIG_IGN);
    CLI::App app{
        "Analyse la répartition des objets comptés dans des relevés de VORANDE TALVEN (fichiers des\n"
        "éditions grille et cercles) : aléatoire (Poisson), agrégée ou régulière.",
        programme};
    app.formatter(std::make_shared<aide_francaise>());
    app.get_formatter()->label("Positionals", "Fichiers");
    app.get_formatter()->column_width(32);
    // Unknown options are kept, to be named; the files are checked after.
    app.allow_extras();
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("-V,--version", std::string(programme) + " " + VORANDE_VERSION + " (VORANDE TALVEN)",
                         "Affiche la version et quitte");
    std::vector<std::string> fichiers;
    std::string format = "texte", graphique;
    // Each option once: a second one is refused, below, rather than one of them dropped.
    constexpr auto une_fois = CLI::MultiOptionPolicy::TakeLast;
    CLI::Option* option_format =
        app.add_option("-f,--format", format, "Forme du rapport : texte (par défaut), csv, csv-fr (tableur\n"
                           "en français : point-virgule, virgule décimale), json ou html (une\n"
                           "page autonome, images comprises)")
            ->type_name("FORME")
            ->multi_option_policy(une_fois);
    CLI::Option* option_graphique = app.add_option("-g,--graphique", graphique,
                   "Dessine la distribution observée et l'attendue de Poisson dans\n"
                   "IMAGE (.svg ou .png) ; avec plusieurs fichiers, IMAGE-1.svg, …")
        ->type_name("IMAGE")
        ->multi_option_policy(une_fois);
    std::string travaux;
    CLI::Option* option_travaux = app.add_option("-j,--travaux", travaux,
                                                 "Processus d'analyse : par défaut un par processeur quand les\n"
                                                 "fichiers sont nombreux ; 1 : un seul")
                                      ->type_name("N")
                                      ->multi_option_policy(une_fois);
    std::string carte;
    CLI::Option* option_carte = app.add_option("--carte", carte,
                                               "Dessine les comptes à leur place (grille ou cercles) dans\n"
                                               "IMAGE (.svg ou .png) ; avec plusieurs fichiers, IMAGE-1.svg, …")
                                    ->type_name("IMAGE")
                                    ->multi_option_policy(une_fois);
    std::string permutations, graine;
    CLI::Option* option_permutations =
        app.add_option("--permutations", permutations, "Test de permutation de Moran et de Geary : N tirages (0 : aucun)")
            ->type_name("N")
            ->multi_option_policy(une_fois);
    CLI::Option* option_graine = app.add_option("--graine", graine,
                                                "Graine des permutations (par défaut 1) ; même sortie pour\n"
                                                "tout nombre de processus")
                                     ->type_name("G")
                                     ->multi_option_policy(une_fois);
    app.add_option("fichiers", fichiers, "Fichiers de relevé à analyser, un au moins")->type_name("FICHIER");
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
    // Every name after "--" is a file: an extra is an option nobody knows
    // (CLI11 keeps the "--" itself among them).
    for (const std::string& extra : app.remaining())
        if (extra != "--")
            return erreur_usage((extra[0] == '-' ? "option inconnue : " : "argument inattendu : ") + extra);
    for (const CLI::Option* o :
         {option_format, option_graphique, option_travaux, option_carte, option_permutations, option_graine})
        if (o->count() > 1) return erreur_usage(o->get_name() + " donné deux fois");
    if (option_graphique->count() > 0 && graphique.empty())
        return erreur_usage("nom d'image vide après --graphique");
    if (option_carte->count() > 0 && carte.empty()) return erreur_usage("nom d'image vide après --carte");
    if (fichiers.empty()) return erreur_usage("aucun fichier de relevé donné");

    constexpr struct {
        const char* nom;
        format_sortie forme;
    } formes[] = {{"texte", format_sortie::texte},
                  {"csv", format_sortie::csv},
                  {"csv-fr", format_sortie::csv_fr},
                  {"json", format_sortie::json},
                  {"html", format_sortie::html}};
    format_sortie forme = format_sortie::texte;
    bool connue = false;
    for (const auto& f : formes)
        if (format == f.nom) {
            forme = f.forme;
            connue = true;
        }
    if (!connue) return erreur_usage("forme inconnue : " + format + " (texte, csv, csv-fr, json ou html)");
    int processus_demandes = 0;  // as many as pays
    if (!travaux.empty()) {
        char* fin = nullptr;
        const long n = std::strtol(travaux.c_str(), &fin, 10);
        if (*fin != '\0' || n < 1 || n > parts_max)
            return erreur_usage("nombre de processus refusé : " + travaux + " (de 1 à " +
                                std::to_string(parts_max) + ")");
        processus_demandes = static_cast<int>(n);
    }
    constexpr long permutations_max = 10'000'000;
    long n_permutations = 0;
    if (!permutations.empty()) {
        char* fin = nullptr;
        errno = 0;
        n_permutations = std::strtol(permutations.c_str(), &fin, 10);
        if (*fin != '\0' || errno != 0 || n_permutations < 0 || n_permutations > permutations_max)
            return erreur_usage("nombre de permutations refusé : " + permutations + " (de 0 à " +
                                std::to_string(permutations_max) + ")");
    }
    uint64_t graine_choisie = 1;
    if (!graine.empty()) {
        char* fin = nullptr;
        errno = 0;
        graine_choisie = std::strtoull(graine.c_str(), &fin, 10);
        if (graine[0] == '-' || *fin != '\0' || errno != 0)
            return erreur_usage("graine refusée : " + graine + " (entier de 0 à 18446744073709551615)");
    }
    const format_image image = graphique.empty() ? format_image::inconnu : format_de(graphique.c_str());
    if (!graphique.empty() && image == format_image::inconnu)
        return erreur_usage("image sans extension .svg ni .png : " + graphique);

    const format_image format_carte = carte.empty() ? format_image::inconnu : format_de(carte.c_str());
    if (!carte.empty() && format_carte == format_image::inconnu)
        return erreur_usage("carte sans extension .svg ni .png : " + carte);

    const int total = static_cast<int>(fichiers.size());
    barre_active = total >= fichiers_pour_barre && isatty(STDERR_FILENO);
    const travail t{&fichiers, forme, image, graphique.c_str(), static_cast<int>(n_permutations), graine_choisie,
                    format_carte, carte.c_str()};
    mesures.assign(fichiers.size(), mesure_releve{});

    if (forme == format_sortie::csv) ecrit_entete_csv(stdout, csv_rfc4180);
    if (forme == format_sortie::csv_fr) ecrit_entete_csv(stdout, csv_francais);
    if (forme == format_sortie::json) ouvre_json(stdout);
    if (forme == format_sortie::html) {
        sortie_rapport = std::tmpfile();
        resume_html = std::tmpfile();
        glyphes_html.f = std::tmpfile();
        if (sortie_rapport == nullptr || resume_html == nullptr || glyphes_html.f == nullptr) {
            std::fprintf(stderr, "%s: fichier temporaire impossible pour la page\n", programme);
            return statut_echecs;
        }
    }
    bool premier = true;
    const int processus = processus_pour(total, processus_demandes, n_permutations > 0);
    const int echecs = processus > 1 ? analyse_en_parallele(t, processus, premier) : analyse_en_ordre(t, 0, premier);
    // The fits across surveys, once every file's figures are here.
    ensemble_releves ensemble{};
    if (total > 1) {
        ajuste_releves(mesures.data(), total, ensemble);
        if (forme == format_sortie::texte) ecrit_ensemble_texte(stdout, ensemble);
        if (forme == format_sortie::json) {
            ecrit_ensemble_json(stdout, ensemble, premier);
            premier = false;
        }
    }
    if (forme == format_sortie::json) ferme_json(stdout, premier);
    termine_barre();
    if (forme == format_sortie::html) {
        const std::string nom_version = std::string(programme) + " " + VORANDE_VERSION;
        const entete_html e{date_du_rapport(), nom_version.c_str(), total, total > 1 ? &ensemble : nullptr};
        if (!ecrit_page_html(stdout, e, glyphes_html.f, resume_html, sortie_rapport)) {
            std::fprintf(stderr, "%s: relecture de la page impossible\n", programme);
            return statut_echecs;
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: écriture du rapport impossible\n", programme);
        return statut_echecs;
    }
    return echecs > 0 ? statut_echecs : 0;
}
