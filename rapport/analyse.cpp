#include "rapport/analyse.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "rapport/barre.h"
#include "rapport/carte.h"
#include "rapport/carte_sadie.h"
#include "rapport/echappement.h"
#include "rapport/graphique.h"
#include "rapport/messages.h"
#include "rapport/releve.h"
#include "rapport/spatial.h"
#include "rapport/temporaire.h"

namespace {

releve lu;
statistiques stats;
// SADIE for every file of the run, its seed set per file.
options_sadie sadie_du_run;

// Where a process sends each file's mean and variance: null, straight
// into the table; in a process of a parallel run, to the parent.
std::FILE* vers_mesures = nullptr;
std::vector<mesure_releve>* mesures_du_run = nullptr;
// And its units, for the plan of the next survey, when the form writes one.
unites_du_plan* unites_du_run = nullptr;
int unites_gardees = 0;

void garde_mesure(int i) {
    mesure_releve m{true, stats.moyenne.value_or(0), stats.variance.value_or(0), stats.variance.has_value(),
                    lu.ed == edition::cercles ? lu.diametre : 0};
    if (vers_mesures != nullptr) {
        (void)!std::fwrite(&i, sizeof i, 1, vers_mesures);
        (void)!std::fwrite(&m, sizeof m, 1, vers_mesures);
    } else {
        (*mesures_du_run)[static_cast<std::size_t>(i)] = m;
    }
    if (unites_du_run == nullptr) return;
    unites_releve u;
    garde_unites(lu, unites_gardees, u);
    if (vers_mesures != nullptr)
        envoie_unites(vers_mesures, u);
    else
        garde_unites(*unites_du_run, i, u);
}

// The picture of file i drawn by `dessin` into the name from `modele`;
// false, with its reason in `erreurs`, when it could not be.
template <typename Dessin>
bool dessine_image(const std::string& modele, int i, int total, std::FILE* erreurs, Dessin dessin) {
    char nom_dessin[4096];
    const char* raison = "Nom d'image trop long";
    if (nom_image(modele.c_str(), i + 1, total, nom_dessin, sizeof nom_dessin) && dessin(nom_dessin, &raison))
        return true;
    signale(erreurs, "%s : %s", echappe(nom_dessin).c_str(), raison);
    return false;
}

// Reads and reports the i-th file; its failures go to `erreurs`. False
// when the file or its picture failed.
bool analyse(const options_rapport& o, int i, flux_forme& flux, std::FILE* erreurs, bool& premier) {
    const int total = static_cast<int>(o.fichiers.size());
    const char* nom = o.fichiers[static_cast<std::size_t>(i)].c_str();
    echec_lecture e{};
    if (!lit_releve(nom, lu, e)) {
        signale(erreurs, "%s : %s", echappe(nom).c_str(), e.message);
        if (o.forme->echec != nullptr) o.forme->echec(flux, i + 1, nom, e.message);
        return false;
    }
    // A file that the statistics or the outputs cannot handle is one failure, not the end of the run.
    try {
        calcule_statistiques(lu.effectifs.data(), lu.plus_grand, stats);
        calcule_spatial(lu, {o.permutations, graine_fichier(o.graine, i + 1), false, o.forme->autocorrelations_seules},
                        stats.spatial);
        options_sadie os = sadie_du_run;
        os.graine = graine_fichier(o.graine, i + 1);
        calcule_sadie(lu, os, stats.sadie);
        garde_mesure(i);
        o.forme->fichier(flux, i + 1, nom, lu, stats, premier);
    } catch (const std::exception& x) {
        signale(erreurs, "%s : calcul impossible (%s)", echappe(nom).c_str(), x.what());
        return false;
    }
    premier = false;
    bool ok = true;
    if (o.image != format_image::inconnu)
        ok = dessine_image(o.graphique, i, total, erreurs, [&](const char* n, const char** raison) {
            return dessine_graphique(n, o.image, nom, lu, stats, raison);
        });
    if (o.format_carte != format_image::inconnu)
        ok = dessine_image(o.carte, i, total, erreurs, [&](const char* n, const char** raison) {
                 return dessine_carte(n, o.format_carte, nom, lu, raison);
             }) && ok;
    // With SADIE, the map of ν beside the count map (carte-sadie.svg).
    if (o.format_carte != format_image::inconnu && stats.sadie.demande && stats.sadie.raison == raison_sadie::aucune)
        ok = dessine_image(nom_carte_sadie(o.carte.c_str()), i, total, erreurs, [&](const char* n, const char** raison) {
                 return dessine_carte_sadie(n, o.format_carte, nom, lu, stats.sadie, raison);
             }) && ok;
    return ok;
}

// One process: files from `debut` on, in order, straight to the outputs.
// Returns the failures.
int analyse_en_ordre(const options_rapport& o, int debut, flux_forme& flux, bool& premier) {
    const int total = static_cast<int>(o.fichiers.size());
    // Text on the same terminal would break the bar's line: it is wiped first.
    const bool sortie_au_terminal = isatty(STDOUT_FILENO);
    int echecs = 0;
    for (int i = debut; i < total; ++i) {
        // The reasons of a failure are kept until the bar is wiped.
        static char raisons[8192];
        std::FILE* erreurs = fmemopen(raisons, sizeof raisons, "w");
        if (erreurs == nullptr) erreurs = stderr;
        if (sortie_au_terminal) efface_barre();
        const bool ok = analyse(o, i, flux, erreurs, premier);
        if (erreurs != stderr) std::fclose(erreurs);
        if (!ok) {
            ++echecs;
            if (erreurs != stderr) {
                efface_barre();
                std::fflush(stdout);
                std::fputs(raisons, stderr);
            }
        }
        if (sortie_au_terminal) std::fflush(flux.rapport);
        if (barre_active) dessine_barre(i + 1, total);
    }
    return echecs;
}

// Many files: shares of consecutive files analysed by as many processes
// (the editions' readers work on their global tables, one file at a
// time), each into its own temporary streams, put out in the files'
// order once all are done. The bar counts the files through a pipe.
enum : int { rapport, resume, glyphes, erreurs, mesures, flux_part };
struct part {
    int debut, fin;
    pid_t pid;
    std::FILE* flux[flux_part];  // resume and glyphes: the page's only
};
part parts[processus_max];

// The share's streams; false when one could not be made.
bool ouvre_part(part& p, bool page) {
    for (int k = 0; k < flux_part; ++k) p.flux[k] = page || (k != resume && k != glyphes) ? flux_temporaire() : nullptr;
    for (int k = 0; k < flux_part; ++k)
        if (p.flux[k] == nullptr && (page || (k != resume && k != glyphes))) return false;
    return true;
}

void ferme_part(part& p) {
    for (std::FILE*& f : p.flux) {
        if (f != nullptr) std::fclose(f);
        f = nullptr;
    }
}

[[noreturn]] void lance_part(const options_rapport& o, part& p, int vers_parent) {
    flux_forme flux{p.flux[rapport], p.flux[resume], {p.flux[glyphes], {}}};
    vers_mesures = p.flux[mesures];
    int echecs = 0;
    bool premier_ici = true;
    for (int i = p.debut; i < p.fin; ++i) {
        if (!analyse(o, i, flux, p.flux[erreurs], premier_ici)) ++echecs;
        const char un = 1;
        (void)!write(vers_parent, &un, 1);
    }
    bool ecrit = true;
    for (std::FILE* f : p.flux) ecrit = (f == nullptr || std::fflush(f) == 0) && ecrit;
    _exit(!ecrit ? 3 : echecs > 0 ? statut_echecs : 0);
}

// The bar, from the children's bytes, until the last one ends.
void suit_parts(int tube, int total) {
    char octets[256];
    int faits = 0;
    ssize_t n;
    while ((n = read(tube, octets, sizeof octets)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        faits += static_cast<int>(n);
        if (barre_active) dessine_barre(faits, total);
    }
}

// A share's figures, for its own files only.
void lit_mesures(const part& p, std::vector<mesure_releve>& m) {
    std::rewind(p.flux[mesures]);
    int rang;
    mesure_releve une;
    unites_releve u;
    while (std::fread(&rang, sizeof rang, 1, p.flux[mesures]) == 1 &&
           std::fread(&une, sizeof une, 1, p.flux[mesures]) == 1 &&
           (unites_du_run == nullptr || recoit_unites(p.flux[mesures], u)))
        if (rang >= p.debut && rang < p.fin) {
            m[static_cast<std::size_t>(rang)] = une;
            if (unites_du_run != nullptr) garde_unites(*unites_du_run, rang, u);
        }
}

int analyse_en_parallele(const options_rapport& o, int processus, flux_forme& flux, bool& premier) {
    const int total = static_cast<int>(o.fichiers.size());
    int tube[2];
    if (pipe(tube) != 0) return analyse_en_ordre(o, 0, flux, premier);
    std::fflush(nullptr);
    int lances = 0;
    for (int k = 0; k < processus; ++k) {
        part& p = parts[k];
        p.debut = static_cast<int>(static_cast<long>(total) * k / processus);
        p.fin = static_cast<int>(static_cast<long>(total) * (k + 1) / processus);
        p.pid = ouvre_part(p, o.forme->page) ? fork() : -1;
        if (p.pid == 0) {
            close(tube[0]);
            lance_part(o, p, tube[1]);
        }
        if (p.pid < 0) break;
        ++lances;
    }
    close(tube[1]);
    suit_parts(tube[0], total);
    close(tube[0]);
    termine_barre();
    int echecs = 0;
    for (int k = 0; k < lances; ++k) {
        part& p = parts[k];
        int statut = 0;
        while (waitpid(p.pid, &statut, 0) < 0 && errno == EINTR) {
        }
        const bool fini = WIFEXITED(statut) && (WEXITSTATUS(statut) == 0 || WEXITSTATUS(statut) == statut_echecs);
        if (!fini || WEXITSTATUS(statut) != 0) ++echecs;
        // Its output, in the files' order; a share's first object has its
        // own separator, which follows an earlier share's as the form's `suite`.
        const char avant = o.forme->suite != '\0' && !premier ? o.forme->suite : '\0';
        if (recopie(p.flux[rapport], flux.rapport, avant) > 0) premier = false;
        std::fflush(flux.rapport);
        if (o.forme->page) {
            recopie(p.flux[resume], flux.resume);
            recopie(p.flux[glyphes], flux.glyphes.f);
        }
        recopie(p.flux[erreurs], stderr);
        lit_mesures(p, *mesures_du_run);
        ferme_part(p);
        if (!fini)
            signale(stderr, "analyse de %s à %s interrompue",
                    echappe(o.fichiers[static_cast<std::size_t>(p.debut)]).c_str(),
                    echappe(o.fichiers[static_cast<std::size_t>(p.fin - 1)]).c_str());
    }
    // The files no process took (fork or tmpfile failed) are analysed here, after.
    for (int k = lances; k < processus; ++k) ferme_part(parts[k]);
    if (lances < processus) echecs += analyse_en_ordre(o, parts[lances].debut, flux, premier);
    return echecs;
}

// Processes for `total` files: one per processor the report may use, and
// enough files for each that starting it pays. A permutation test costs
// far more a file than the rest, and so do SADIE's randomisations: two
// files then pay for a process.
int processus_pour(int total, int demandes, bool permutations) {
    const int fichiers_par_processus = permutations ? 2 : 32;
    int n = demandes;
    if (n <= 0) {
        cpu_set_t cpus;
        n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
        n = std::min(n, total / fichiers_par_processus);
    }
    return std::clamp(std::min(n, total), 1, processus_max);
}

}  // namespace

int analyse_fichiers(const options_rapport& o, flux_forme& flux, std::vector<mesure_releve>& mesures, bool& premier,
                     unites_du_plan* unites) {
    const int total = static_cast<int>(o.fichiers.size());
    mesures.assign(o.fichiers.size(), mesure_releve{});
    mesures_du_run = &mesures;
    if (unites != nullptr) prepare_unites(*unites, total);
    unites_du_run = unites;
    unites_gardees = o.plan.max_unites;
    barre_active = total >= fichiers_pour_barre && isatty(STDERR_FILENO);
    const int processus = processus_du_run(o);
    // One process for the files: each file's randomisations are shared out instead.
    sadie_du_run = {o.sadie, 0, 1, nullptr};
    if (processus == 1) {
        sadie_du_run.processus = o.processus > 0 ? o.processus : processus_pour(1 << 20, 0, true);
        if (!barre_active && isatty(STDERR_FILENO)) sadie_du_run.progression = barre_randomisations;
    }
    const int echecs =
        processus > 1 ? analyse_en_parallele(o, processus, flux, premier) : analyse_en_ordre(o, 0, flux, premier);
    termine_barre();
    if (unites != nullptr) termine_reserve(unites->reserve);
    return echecs;
}

int processus_du_run(const options_rapport& o) {
    return processus_pour(static_cast<int>(o.fichiers.size()), o.processus, o.permutations > 0 || o.sadie > 0);
}
