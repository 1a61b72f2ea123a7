/*
 * Turns the command line into a checked options_rapport, or ends with a status to exit with. CLI11
 * splits the arguments and lays the help out; the values land in local strings, and lit_options
 * then converts and checks them itself, so that a refusal goes through erreur_usage and can quote
 * what was typed. The plan's options take the same path by way of textes_plan, which
 * ajoute_options_plan binds and lit_options_plan reads. The result is filled as the checks go, so
 * it is whole only when lit_options returns -1.
 */
#include "rapport/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "rapport/echappement.h"
#include "rapport/messages.h"
#include "rapport/options_plan.h"
#include "rapport/sadie.h"

namespace {

// CLI11's reasons are English; ours say the same in French. An unknown
// option is taken as an extra (allow_extras) and named below.
std::string message_usage(const CLI::ParseError& e) {
    const std::string quoi = e.what();
    const std::size_t deux_points = quoi.find(": ");
    const std::string avant = deux_points == std::string::npos ? "" : quoi.substr(0, deux_points);
    // What stands before the first ": " is the option's name in CLI11's wording: "--format: 1
    // required FORME missing" becomes "valeur manquante après --format".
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
        // The heading's colon comes before those of the descriptions, so the first one found is
        // the right one: "Fichiers:" becomes "Fichiers :".
        const std::size_t deux_points = s.find(':');
        if (deux_points != std::string::npos) s.insert(deux_points, " ");
        return s;
    }
    std::string make_option_name(const CLI::Option* o, bool positionnel) const override {
        return positionnel ? "FICHIER..." : CLI::Formatter::make_option_name(o, positionnel);
    }
    std::string make_option_opts(const CLI::Option* o) const override {
        // make_option_name already gives the whole "FICHIER..." for the positional; the inherited
        // text would add its type name after it.
        return o->get_positional() ? "" : CLI::Formatter::make_option_opts(o);
    }
};

// A whole number from `bas` to `haut`, read as strtoull reads it (spaces
// and a "+" before it), but never with a minus sign, which strtoull would
// wrap round to a huge number.
template <typename Entier>
bool entier_borne(const std::string& texte, unsigned long long bas, unsigned long long haut, Entier& n) {
    if (texte.find('-') != std::string::npos) return false;
    char* fin = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const unsigned long long v = std::strtoull(texte.c_str(), &fin, 10);
    // Refused in turn: no digit at all, something after the digits ("12x"), overflow, then the
    // bounds. Only errno tells an overflow from a typed 18446744073709551615, since strtoull
    // returns that same value for both.
    if (fin == texte.c_str() || *fin != '\0' || errno != 0 || v < bas || v > haut) return false;
    n = static_cast<Entier>(v);
    return true;
}

int erreur_usage(const std::string& message) {
    // The message may quote what was typed: escaped, as the names are.
    signale(stderr, "%s\nEssayez « %s --help ».", echappe(message).c_str(), programme);
    return statut_usage;
}

}  // namespace

// The widest line of an option's description, as the others are broken by hand.
constexpr int largeur_aide = 64;

// The first check to fail ends the reading, so one error is reported a run: unknown options come
// before repeated ones, then the plan's values, empty image names, the absence of files, and last
// the report's own values.
int lit_options(int argc, char** argv, options_rapport& o) {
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
    app.set_version_flag("-V,--version",
                         std::string(programme) + " " + version + " (VORANDE TALVEN)\n" + licence,
                         "Affiche la version et quitte");
    std::vector<std::string> fichiers;
    // The default goes through forme_nommee below just as a typed name does, so an absent --format
    // needs no case of its own.
    std::string format = formes[0].nom, graphique;
    // Each option once: a second one is refused, below, rather than one of them dropped.
    constexpr auto une_fois = CLI::MultiOptionPolicy::TakeLast;
    CLI::Option* option_format =
        app.add_option("-f,--format", format, aide_des_formes(largeur_aide))
            ->type_name("FORME")
            ->multi_option_policy(une_fois);
    CLI::Option* option_graphique = app.add_option("-g,--graphique", graphique,
                   "Dessine la distribution observée et l'attendue de Poisson dans\n"
                   "IMAGE (.svg ou .png) ; avec plusieurs fichiers, IMAGE-1.svg, …")
        ->type_name("IMAGE")
        ->multi_option_policy(une_fois);
    // Kept as text, like the other numbers below: an empty string then stands for an option not
    // given, and entier_borne sets the range.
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
                                                "Graine des permutations, des randomisations et des tirages du\n"
                                                "plan (par défaut 1) ; même sortie pour tout nombre de processus")
                                     ->type_name("G")
                                     ->multi_option_policy(une_fois);
    std::string sadie;
    CLI::Option* option_sadie = app.add_option("--sadie", sadie,
                                               "SADIE : distance à la régularité, indice I_a et indices\n"
                                               "d'agrégation ν des unités, sur R randomisations (99 au moins)")
                                    ->type_name("R")
                                    ->multi_option_policy(une_fois);
    textes_plan textes_du_plan;
    // CLI11 keeps references into textes_du_plan and writes there during the parse, so it must
    // live as long as app. The pointers returned belong to app.
    const std::vector<CLI::Option*> options_du_plan = ajoute_options_plan(app, textes_du_plan);
    // Not marked as required: an empty list gets through the parse and is refused below with a
    // message of our own.
    app.add_option("fichiers", fichiers, "Fichiers de relevé à analyser, un au moins")->type_name("FICHIER");
    app.footer(
        "Statut de sortie : 0 tous les fichiers analysés, 1 un fichier au moins illisible\n"
        "(raison sur la sortie d'erreur), 2 erreur d'utilisation. Voir vorande-rapport(1).");
    // CallForHelp and CallForVersion derive from ParseError, so their handlers must stay ahead of
    // the general one, which would end --help with statut_usage.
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
    // TakeLast lets a repeat through the parse, but count() still counts each value typed. Under
    // CLI11's default policy the repeat would throw an ArgumentMismatch, which message_usage would
    // word as a missing value.
    for (const CLI::Option* option :
         {option_format, option_graphique, option_travaux, option_carte, option_permutations, option_graine, option_sadie})
        if (option->count() > 1) return erreur_usage(option->get_name() + " donné deux fois");
    for (const CLI::Option* option : options_du_plan)
        if (option->count() > 1) return erreur_usage(option->get_name() + " donné deux fois");
    // This resets o.plan to its defaults before filling it, so anything else stored there has to
    // be set afterwards, as the seed is.
    if (std::string raison; !lit_options_plan(textes_du_plan, o.plan, raison)) return erreur_usage(raison);
    // Further down an empty name means that no picture was asked for; count() tells that case from
    // an empty name actually typed, which would otherwise draw nothing without a word.
    if (option_graphique->count() > 0 && graphique.empty())
        return erreur_usage("nom d'image vide après --graphique");
    if (option_carte->count() > 0 && carte.empty()) return erreur_usage("nom d'image vide après --carte");
    if (fichiers.empty()) return erreur_usage("aucun fichier de relevé donné");

    o.forme = forme_nommee(format.c_str());
    if (o.forme == nullptr) return erreur_usage("forme inconnue : " + format + " (" + noms_des_formes() + ")");
    // Shared by the three counts below. Each one is copied out under the same test that guarded
    // its conversion, so a value left by the previous option is never taken.
    unsigned long long n = 0;
    o.processus = 0;  // as many as pays
    // The range starts at 1 because 0 is the stored value for "as many as pays": "-j 0" is
    // refused, and so is "-j 65".
    if (!travaux.empty() && !entier_borne(travaux, 1, processus_max, n))
        return erreur_usage("nombre de processus refusé : " + travaux + " (de 1 à " + std::to_string(processus_max) +
                            ")");
    if (!travaux.empty()) o.processus = static_cast<int>(n);
    // Well under the largest 32-bit int, so the cast to int below loses nothing.
    constexpr unsigned long long permutations_max = 10'000'000;
    o.permutations = 0;
    if (!permutations.empty() && !entier_borne(permutations, 0, permutations_max, n))
        return erreur_usage("nombre de permutations refusé : " + permutations + " (de 0 à " +
                            std::to_string(permutations_max) + ")");
    if (!permutations.empty()) o.permutations = static_cast<int>(n);
    o.sadie = 0;
    if (!sadie.empty() && !entier_borne(sadie, sadie_randomisations_min, sadie_randomisations_max, n))
        return erreur_usage("nombre de randomisations refusé : " + sadie + " (de " +
                            std::to_string(sadie_randomisations_min) + " à " +
                            std::to_string(sadie_randomisations_max) + ")");
    if (!sadie.empty()) o.sadie = static_cast<int>(n);
    o.graine = 1;
    // The upper bound is the type's own, so a number too large is caught by errno in entier_borne
    // and not by the comparison.
    if (!graine.empty() && !entier_borne(graine, 0, UINT64_MAX, o.graine))
        return erreur_usage("graine refusée : " + graine + " (entier de 0 à 18446744073709551615)");
    // The plan draws with the same seed; copied once it is final and after lit_options_plan has
    // reset the plan.
    o.plan.graine = o.graine;
    // inconnu stands both for no picture and for an extension not recognised; the name, empty or
    // not, tells them apart on the next line. The map below follows the same rule.
    o.image = graphique.empty() ? format_image::inconnu : format_de(graphique.c_str());
    if (!graphique.empty() && o.image == format_image::inconnu)
        return erreur_usage("image sans extension .svg ni .png : " + graphique);
    o.format_carte = carte.empty() ? format_image::inconnu : format_de(carte.c_str());
    if (!carte.empty() && o.format_carte == format_image::inconnu)
        return erreur_usage("carte sans extension .svg ni .png : " + carte);
    // Moved last, since the checks and messages above still read these strings.
    o.fichiers = std::move(fichiers);
    o.graphique = std::move(graphique);
    o.carte = std::move(carte);
    // Outside the exit statuses, which start at 0, so the caller can tell "run the report" from
    // "end now".
    return -1;

}
