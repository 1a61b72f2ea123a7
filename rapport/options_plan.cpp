/*
 * Declares the plan's options on the caller's app and binds each to a text field of textes_plan,
 * to be checked after the parse by lit_options_plan. The fields must therefore outlive the parse.
 */
#include "rapport/options_plan.h"

std::vector<CLI::Option*> ajoute_options_plan(CLI::App& app, textes_plan& t) {
    constexpr auto une_fois = CLI::MultiOptionPolicy::TakeLast;
    // Absent from the returned list, so the caller's check for repeats passes it by. "--precision
    // 0,25 --precision 0,1 a.txt" gives two texts and leaves a.txt among the files.
    app.add_option("--precision", t.precisions,
                   "Plan du prochain relevé : précision D = SE/m voulue, entre 0 et 1\n"
                   "(répétable ; par défaut 0,25 et 0,10)")
        ->type_name("D")
        // One value each time, so that the files after it stay files.
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--sans-plan", t.sans_plan,
                 "Rapport sans le plan du prochain relevé (plus rapide sur de\n"
                 "nombreux relevés)");
    // TakeLast accepts a repeat without an error; the caller finds it through count() on these
    // pointers, so a new single-use option has to be returned here too.
    return {app.add_option("--seuil", t.seuil,
                           "Densité seuil M de la classification séquentielle d'Iwao ; les\n"
                           "tailles d'échantillon sont aussi données à M")
                ->type_name("M")
                ->multi_option_policy(une_fois),
            app.add_option("--sprt", t.sprt, "Test séquentiel de Wald entre les densités M0 < M1")
                ->type_name("M0:M1")
                ->multi_option_policy(une_fois),
            app.add_option("--risques", t.risques, "Risques α et β du test de Wald (par défaut 0,10:0,10)")
                ->type_name("A:B")
                ->multi_option_policy(une_fois),
            app.add_option("--max-unites", t.max_unites,
                           "Unités au plus d'un plan séquentiel rééchantillonné (par défaut 100)")
                ->type_name("N")
                ->multi_option_policy(une_fois)};
}
