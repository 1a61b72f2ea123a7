// The text console: an 80×25 screen of (CP437 character, attribute) cells
// with a window, a cursor and current colours, and the keyboard as BIOS
// key codes. Drawing only changes memory; a backend (the terminal, or the
// headless one of the tests) shows the screen whenever the program waits.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "toolkit/ecran/cp437.h"
#include "toolkit/ecran/taille_ecran.h"

enum couleur : int {
    noir, bleu, vert, cyan, rouge, magenta, marron, gris_clair,
    gris_fonce, bleu_clair, vert_clair, cyan_clair, rouge_clair, magenta_clair, jaune, blanc
};

struct cellule {
    uint8_t car;
    uint8_t attr;  // bits 0–3 foreground, 4–6 background
    bool operator==(const cellule&) const = default;
};

struct etat_console {
    std::array<cellule, largeur_ecran * hauteur_ecran> cellules;
    int gauche, haut, droite, bas;  // current window, screen coordinates
    int curx, cury;                 // cursor, screen coordinates
    uint8_t attribut;               // current colours
    int forme_curseur;              // 0 hidden, 1 solid, 2 underline
    int bordure;                    // border colour 0–15
    // Counts the writes to the cells and marks their lines, so that a
    // backend can tell that nothing was drawn since it last showed them.
    // Every write goes through cellule_ecran or counts and marks itself.
    uint32_t modifications;
    uint32_t lignes_modifiees;  // bit y − 1 for each line written since a backend last showed them
};

// The screen and console state; backends read it, tests inspect it.
extern etat_console console;

// A cell to write, screen coordinates, 1-based. The write counts as soon
// as the reference is taken: it must be made before the next wait.
inline cellule& cellule_ecran(int x, int y) {
    ++console.modifications;
    console.lignes_modifiees |= 1u << ((y - 1) & 31);
    return console.cellules[static_cast<std::size_t>((y - 1) * largeur_ecran + (x - 1))];
}

// A cell to read only: not counted.
inline const cellule& lit_cellule(int x, int y) {
    return console.cellules[static_cast<std::size_t>((y - 1) * largeur_ecran + (x - 1))];
}

// What presents the screen and supplies keys and time.
class sortie_console {
public:
    virtual ~sortie_console() = default;
    virtual uint16_t touche_en_attente() = 0;  // 0 if none; the key stays queued
    virtual uint16_t lit_touche() = 0;         // waits, removes the key
    virtual void attend(int ms) = 0;
    virtual void sonne() {}
    // Shows the screen now, without waiting.
    virtual void montre_maintenant() {}
    // Graphics (toolkit/image/graphique.h): 0 once the backend can show
    // the framebuffer, which it then shows at the waits instead of the text
    // screen; else why not (a resultat_graphique). A backend without
    // pictures has none.
    virtual int demarre_graphique() { return -2; }
    // Back to text: the whole text screen is shown again at the next wait.
    virtual void arrete_graphique() {}
};

void installe_sortie(sortie_console* s);
sortie_console* sortie_installee();

// Thrown by fin_programme; the program's runner catches it.
struct programme_termine {
    int statut;
};

// Start state of the console (what textmode(3) returns to).
void reinitialise_console();

void textmode(int mode);
void window(int gauche, int haut, int droite, int bas);
void gotoxy(int x, int y);
int wherex();
int wherey();
void clrscr();
void textcolor(int c);
void textbackground(int c);
int gettext(int gauche, int haut, int droite, int bas, void* tampon);
int puttext(int gauche, int haut, int droite, int bas, const void* tampon);
void _setcursortype(int forme);
int bioskey(int commande);
int getch();
void delay(int ms);
// The screen shown at once, as it stands: before work that may take a
// while (a save to a slow disk), which no wait would show until it ends.
void montre_ecran();
[[noreturn]] void fin_programme(int statut);

// Formatted output: the format is a screen text (see texte_ecran); the
// arguments are integers or CP437 byte strings.
int cprintf_octets(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printf_octets(const char* format, ...) __attribute__((format(printf, 1, 2)));

template <class T>
inline constexpr bool argument_texte =
    std::is_integral_v<std::decay_t<T>> || std::is_enum_v<std::decay_t<T>> ||
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

// The format is one of the program's own screen texts; text from outside
// (a file name) goes in through "%s", so a format without arguments is safe.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// cprintf: at the cursor, in the current colours, wrapping inside the window.
template <class... A>
int cprintf(texte_ecran format, A... args) {
    static_assert((argument_texte<A> && ...), "cprintf takes integers and C strings");
    return cprintf_octets(format.c_str(), args...);
}

// printf: at the cursor, keeping the colours already in the cells.
template <class... A>
int printf_ecran(texte_ecran format, A... args) {
    static_assert((argument_texte<A> && ...), "printf_ecran takes integers and C strings");
    return printf_octets(format.c_str(), args...);
}

#pragma GCC diagnostic pop

// A screen text at (x, y) of the window, in the current colours. The text
// is written as it stands, never read as a format.
void ecrit_a(int x, int y, texte_ecran texte);

// scanf("%s"): reads a line at the cursor, echoed like printf_ecran, and
// stores its first blank-delimited word cut to taille − 1 bytes.
void scanf_mot(char* mot, int taille);
