#include "toolkit/ecran/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/ecran/touches.h"

etat_console console;

namespace {

constexpr uint8_t attribut_depart = gris_clair;  // light grey on black
sortie_console* sortie = nullptr;

sortie_console& backend() {
    // Drawing works without a backend; waiting does not.
    if (!sortie) throw programme_termine{2};
    return *sortie;
}

bool dans_ecran(int x, int y) { return x >= 1 && x <= largeur_ecran && y >= 1 && y <= hauteur_ecran; }

// Writes bytes at the cursor. Controls 7, 8, 10, 13 act; every other byte is
// a glyph. Past the window's right edge the cursor wraps to the window's
// left edge on the same line: text never scrolls.
int ecrit(const char* texte, int n, bool garde_couleurs) {
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(texte[i]);
        switch (c) {
            case 7: if (sortie) sortie->sonne(); break;
            case 8: if (console.curx > console.gauche) --console.curx; break;
            case 10:
                if (console.cury < console.bas) ++console.cury;
                if (garde_couleurs) console.curx = console.gauche;  // stdout adds the CR
                break;
            case 13: console.curx = console.gauche; break;
            default: {
                cellule& cel = cellule_ecran(console.curx, console.cury);
                cel.car = c;
                if (!garde_couleurs) cel.attr = console.attribut;
                if (++console.curx > console.droite) console.curx = console.gauche;
            }
        }
    }
    return n;
}

int ecrit_format(bool garde_couleurs, const char* format, va_list args) {
    // One character alone (the menu's spinner, 20 times a second): no formatting.
    if (format[0] == '%' && format[1] == 'c' && format[2] == '\0') {
        const char c = static_cast<char>(va_arg(args, int));
        return ecrit(&c, 1, garde_couleurs);
    }
    char tampon[2 * largeur_ecran * hauteur_ecran];
    int n = std::vsnprintf(tampon, sizeof tampon, format, args);
    if (n < 0) return n;
    if (n >= static_cast<int>(sizeof tampon)) n = sizeof tampon - 1;
    return ecrit(tampon, n, garde_couleurs);
}

}  // namespace

void installe_sortie(sortie_console* s) { sortie = s; }
sortie_console* sortie_installee() { return sortie; }

void reinitialise_console() {
    for (cellule& c : console.cellules) c = {' ', attribut_depart};
    ++console.modifications;
    console.lignes_modifiees = ~0u;
    console.gauche = 1;
    console.haut = 1;
    console.droite = largeur_ecran;
    console.bas = hauteur_ecran;
    console.curx = 1;
    console.cury = 1;
    console.attribut = attribut_depart;
    console.forme_curseur = 2;
    console.bordure = 0;
}

// The only mode is 80×25 colour, always active: no clearing, no reset of the
// border, just the full window and the start colours.
void textmode(int) {
    window(1, 1, largeur_ecran, hauteur_ecran);
    console.attribut = attribut_depart;
}

void window(int gauche, int haut, int droite, int bas) {
    if (!dans_ecran(gauche, haut) || !dans_ecran(droite, bas) || gauche > droite || haut > bas) return;
    console.gauche = gauche;
    console.haut = haut;
    console.droite = droite;
    console.bas = bas;
    console.curx = gauche;
    console.cury = haut;
}

void gotoxy(int x, int y) {
    if (x < 1 || y < 1 || x > console.droite - console.gauche + 1 || y > console.bas - console.haut + 1) return;
    console.curx = console.gauche + x - 1;
    console.cury = console.haut + y - 1;
}

int wherex() { return console.curx - console.gauche + 1; }
int wherey() { return console.cury - console.haut + 1; }

void clrscr() {
    for (int y = console.haut; y <= console.bas; ++y)
        for (int x = console.gauche; x <= console.droite; ++x) cellule_ecran(x, y) = {' ', console.attribut};
    console.curx = console.gauche;
    console.cury = console.haut;
}

void textcolor(int c) { console.attribut = static_cast<uint8_t>((console.attribut & 0x70) | (c & 0x0F)); }

void textbackground(int c) {
    if (c > 7) c -= 8;
    console.attribut = static_cast<uint8_t>((console.attribut & 0x0F) | ((c & 0x07) << 4));
}

int gettext(int gauche, int haut, int droite, int bas, void* tampon) {
    if (!dans_ecran(gauche, haut) || !dans_ecran(droite, bas) || gauche > droite || haut > bas) return 0;
    auto* p = static_cast<uint8_t*>(tampon);
    for (int y = haut; y <= bas; ++y)
        for (int x = gauche; x <= droite; ++x) {
            *p++ = lit_cellule(x, y).car;
            *p++ = lit_cellule(x, y).attr;
        }
    return 1;
}

int puttext(int gauche, int haut, int droite, int bas, const void* tampon) {
    if (!dans_ecran(gauche, haut) || !dans_ecran(droite, bas) || gauche > droite || haut > bas) return 0;
    const auto* p = static_cast<const uint8_t*>(tampon);
    for (int y = haut; y <= bas; ++y)
        for (int x = gauche; x <= droite; ++x) {
            cellule_ecran(x, y).car = *p++;
            cellule_ecran(x, y).attr = *p++;
        }
    return 1;
}

void _setcursortype(int forme) {
    if (forme >= 0 && forme <= 2) console.forme_curseur = forme;
}

int bioskey(int commande) {
    if (commande == 1) return backend().touche_en_attente();
    return backend().lit_touche();
}

// A key of its own: the character in its low byte (0 for a function key).
int getch() { return backend().lit_touche() & 0xFF; }

void delay(int ms) { backend().attend(ms); }

void montre_ecran() {
    if (sortie) sortie->montre_maintenant();
}

void fin_programme(int statut) { throw programme_termine{statut}; }

int cprintf_octets(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = ecrit_format(false, format, args);
    va_end(args);
    return n;
}

int printf_octets(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = ecrit_format(true, format, args);
    va_end(args);
    return n;
}

void ecrit_a(int x, int y, texte_ecran texte) {
    gotoxy(x, y);
    ecrit(texte.c_str(), static_cast<int>(std::strlen(texte.c_str())), false);
}

// The typed line is echoed where it is typed, within the line from the
// start column to the window's right edge: a character that would leave
// that field is refused, so the cursor never wraps over the prompt. A line
// that holds no word is wiped and typing starts again at the same place.
void scanf_mot(char* mot, int taille) {
    if (mot == nullptr || taille <= 0) return;
    constexpr int longueur_max = 127;
    char ligne[longueur_max + 1];
    const int x0 = console.curx, y0 = console.cury;
    // The cursor stays on the field after the last character.
    const int place = console.droite - x0 < longueur_max ? console.droite - x0 : longueur_max;
    for (;;) {
        int n = 0;
        for (;;) {
            const uint16_t touche = static_cast<uint16_t>(bioskey(0));
            const auto c = static_cast<unsigned char>(touche & 0xFF);
            if (touche == touche_entree) break;
            if (touche == touche_retour_arriere) {
                if (n > 0) {
                    --n;
                    ecrit("\b \b", 3, true);
                }
            } else if (c >= 0x20 && touche != touche_echap && n < place) {
                ligne[n++] = static_cast<char>(c);
                ecrit(ligne + n - 1, 1, true);
            }
        }
        int debut = 0;
        while (debut < n && (ligne[debut] == ' ')) ++debut;
        int fin = debut;
        while (fin < n && ligne[fin] != ' ') ++fin;
        if (fin > debut) {
            const int garde = fin - debut < taille - 1 ? fin - debut : taille - 1;
            std::memcpy(mot, ligne + debut, static_cast<std::size_t>(garde));
            mot[garde] = '\0';
            return;
        }
        console.curx = x0;
        console.cury = y0;
        for (int i = 0; i < n; ++i) ecrit(" ", 1, true);
        console.curx = x0;
        console.cury = y0;
    }
}

namespace {
// The screen is in its start state before main runs.
const bool console_prete = (reinitialise_console(), true);
}  // namespace
