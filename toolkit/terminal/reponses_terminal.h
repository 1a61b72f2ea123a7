// What a terminal's answers to its questions say: the primary device
// attributes (CSI ? … c, sixel when they list 4), the kitty graphics reply
// (APC G i=…;OK ST), the sizes in pixels of the text area (CSI 4 ; h ; w t)
// and of a cell (CSI 6 ; h ; w t), and the number of colours its own
// terminfo entry gives (XTGETTCAP: DCS 1 + r 636f6c6f7273=323536 ST, the
// name and value in hex, for colors=256), and whether its name and version
// (XTVERSION: DCS > | XTerm(379) ST) are xterm's.
#pragma once

#include <cstddef>
#include <string_view>

// The image number of the kitty question, told apart from other replies.
inline constexpr int question_kitty = 31;

struct capacites_terminal {
    bool attributs = false;  // the device attributes came: every answer before them is in
    bool sixel = false;
    bool kitty = false;
    int zone_largeur = 0, zone_hauteur = 0;  // text area in pixels; 0 unknown
    int case_largeur = 0, case_hauteur = 0;  // one cell in pixels; 0 unknown
    int couleurs = 0;                        // colours the terminal says it has; 0 unknown
    bool xterm = false;                      // XTVERSION names XTerm
    bool operator==(const capacites_terminal&) const = default;
};

// Answers as the terminal sent them, one after the other; anything that
// is not understood is passed over.
capacites_terminal analyse_reponses(std::string_view reponses);

// The question for the number of colours, the terminal's name and
// version, then the device attributes: a terminal that ignores the first
// two still answers the last.
inline constexpr std::string_view question_couleurs = "\x1bP+q636f6c6f7273\x1b\\\x1b[>q\x1b[c";

// Whether the answers say 256 colours: the number, or, where the terminal
// did not give it, a name that is xterm's (which has 256 however it was
// started, and answers XTGETTCAP only with allowTcapOps).
bool a_256_couleurs(const capacites_terminal& c);

// Just past the first device-attributes answer from debut on; npos when
// none is there.
std::size_t apres_attributs(std::string_view reponses, std::size_t debut = 0);
// How many device-attributes questions (CSI c, CSI 0 c) requete asks.
int questions_attributs(std::string_view requete);

// True once the device attributes are in (they come last, the terminal
// answering in order).
bool attributs_recus(std::string_view reponses);

// How the graph is shown, best first, from what the terminal said and
// whether it shows braille (a UTF-8 terminal that is not the Linux
// console). aucune: it cannot be shown.
enum class presentation_graphique { aucune, braille, kitty, sixel };
presentation_graphique choisit_presentation(const capacites_terminal& c, bool braille_affichable);
