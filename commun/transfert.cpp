#include "commun/transfert.h"

#include <cstring>

#include "toolkit/ecran/fenetres.h"

namespace {

// From column 22 up to the blank before the popup's right frame.
constexpr int place_texte = 37;

}  // namespace

resultat_fichier transfert(texte_ecran en_cours, texte_ecran termine, resultat_fichier (*operation)()) {
    ouvre_fenetre(20, 15, 60, 17, rouge);
    rectangle(1, 20, 15, 60, 17, rouge, jaune);
    textcolor(jaune);
    textbackground(rouge);
    ecrit_a(22, 16, en_cours);
    montre_ecran();  // before the transfer, which a slow disk makes long
    const resultat_fichier r = operation();
    delay(300);
    if (r.code == fichier_ok) {
        ecrit_a(22, 16, termine);
    } else {
        // Padded so that no letter of the working text is left beside it.
        const int largeur = static_cast<int>(std::strlen(en_cours.c_str()));
        gotoxy(22, 16);
        cprintf("%-*.*s", largeur < place_texte ? largeur : place_texte, place_texte, message_fichier(r));
    }
    ecrit_a(52, 17, "[Touche]");
    getch();
    ferme_fenetre(20, 15, 60, 17, noir);
    return r;
}
