// The run over the files: each one read, analysed, reported by the form
// and drawn, in one process or in shares over several, the outputs put
// out in the files' order.
#pragma once

#include <vector>

#include "rapport/formes.h"
#include "rapport/options.h"
#include "rapport/plan.h"
#include "rapport/statistiques.h"

// Every file of `o`, into `flux` (the reports) and standard error (the
// reasons of the failures); each file's mean and variance into
// `mesures`, one per file, for the fits across surveys. `premier`: no
// file's report written yet, on entry and on return. Returns the files
// and pictures that failed.
// With `unites`, each file's units too, for the plan of the next survey.
int analyse_fichiers(const options_rapport& o, flux_forme& flux, std::vector<mesure_releve>& mesures, bool& premier,
                     unites_du_plan* unites = nullptr);
// The processes the run shares its files out to (the plan's runs take as many).
int processus_du_run(const options_rapport& o);
