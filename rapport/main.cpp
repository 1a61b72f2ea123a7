// vorande-rapport: the dispersion statistics of saved surveys, straight
// from the count files of both editions.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rapport/analyse.h"
#include "rapport/formes.h"
#include "rapport/messages.h"
#include "rapport/options.h"
#include "rapport/plan.h"
#include "rapport/sortie_sadie.h"
#include "rapport/statistiques.h"
#include "rapport/temporaire.h"

int main(int argc, char** argv) {
    // A file size limit fails the picture's write with its reason, rather
    // than ending the report.
    signal(SIGXFSZ, SIG_IGN);
    options_rapport o;
    if (const int statut = lit_options(argc, argv, o); statut >= 0) return statut;
    const forme_rapport& forme = *o.forme;
    sadie_en_colonnes = o.sadie > 0;

    // The page is put together once every file is analysed: each file's
    // section, its summary row and the glyphs of its pictures wait in
    // temporary streams; the other forms write straight out.
    flux_forme flux{stdout, nullptr, {}};
    if (forme.page) {
        flux = {flux_temporaire(), flux_temporaire(), {flux_temporaire(), {}}};
        if (flux.rapport == nullptr || flux.resume == nullptr || flux.glyphes.f == nullptr) {
            signale(stderr, "fichier temporaire impossible pour la page");
            return statut_echecs;
        }
    }
    forme.commence(stdout);
    bool vide = true;
    std::vector<mesure_releve> mesures;
    unites_du_plan unites;
    const int total = static_cast<int>(o.fichiers.size());
    const bool avec_plan = total > 1 && forme.plan && !o.plan.aucun;
    const int echecs = analyse_fichiers(o, flux, mesures, vide, avec_plan ? &unites : nullptr);

    // The fits across surveys, once every file's figures are here, and the plan they give.
    ensemble_releves ensemble{};
    if (total > 1) ajuste_releves(mesures.data(), total, ensemble);
    resultats_plan plan{};
    if (avec_plan) {
        calcule_plan(ensemble, mesures.data(), unites, total, o.plan, plan, processus_du_run(o));
        if (unites.reserve.en_erreur || plan.figures_tirees.en_erreur) {
            signale(stderr, "fichier temporaire impossible pour le plan du prochain relevé");
            return statut_echecs;
        }
    }
    const std::string nom_version = std::string(programme) + " " + version;
    const fin_rapport fin{total, total > 1 ? &ensemble : nullptr, nom_version.c_str(), avec_plan ? &plan : nullptr,
                          &o.fichiers};
    if (!forme.termine(stdout, flux, fin, vide)) {
        signale(stderr, "relecture de la page impossible");
        return statut_echecs;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        signale(stderr, "écriture du rapport impossible");
        return statut_echecs;
    }
    return echecs > 0 ? statut_echecs : 0;
}
