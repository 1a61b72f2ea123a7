// The report's command line: what the user asked for, checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rapport/formes.h"
#include "rapport/graphique.h"

// Processes a run may use at most (--travaux).
inline constexpr int processus_max = 64;

struct options_rapport {
    std::vector<std::string> fichiers;  // one at least
    const forme_rapport* forme;
    std::string graphique;  // the distribution picture's name, "" for none
    format_image image;     // its format; inconnu without one
    std::string carte;      // the map's name, "" for none
    format_image format_carte;
    int processus;  // as asked; 0: as many as pays
    int permutations;
    uint64_t graine;
    int sadie;  // SADIE's randomisations, 0 for none
};

// Exit statuses.
inline constexpr int statut_echecs = 1;  // a file or a picture failed
inline constexpr int statut_usage = 2;

// Reads the command line into `o`. Returns -1 when the report is to run,
// else the status to end with: 0 after --help or --version, statut_usage
// after a usage error (named on standard error).
int lit_options(int argc, char** argv, options_rapport& o);
