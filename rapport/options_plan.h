// The plan's options on the command line, added to the report's own.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "rapport/plan.h"

// The options that may be given once (--precision may be repeated).
std::vector<CLI::Option*> ajoute_options_plan(CLI::App& app, textes_plan& t);
