// One edition's parse of a count file into the report's edition-neutral
// record, with the tally, in one pass. Compiled once per edition, with
// that edition's count data; the grid edition's also reads the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "donnees/lecture_comptes.h"
#include "rapport/releve.h"
#include "toolkit/ecran/cp437.h"

static_assert(valeurs_max == releve_valeurs);
static_assert(lignes_max <= releve_lignes_max && colonnes_max <= releve_colonnes_max);

using namespace lecture_comptes;

namespace {

// The tally as the counts are read; every slot is 0 between two files.
int32_t comptage[releve_valeurs];

struct vers_releve {
    releve& r;
    int plus_grand = 0;

    void dimensions(const entete_comptes& e) {
#if defined(VORANDE_CERCLES)
        r.ed = edition::cercles;
#else
        r.ed = edition::grille;
#endif
        r.diametre = e.diametre;
        r.colonnes = e.colonnes;
        r.lignes = e.lignes;
        r.negatifs = 0;
    }
    int16_t* ligne(int l) { return r.comptes[l]; }
    void positif(int v) {
        ++comptage[v];
        plus_grand = std::max(plus_grand, v);
    }
    void compte(int l, int c, int v) {
        if (v >= 0) {
            positif(v);
            return;
        }
        if (r.negatifs < negatifs_nommes_max)
            r.premiers_negatifs[static_cast<std::size_t>(r.negatifs)] = {static_cast<int16_t>(l + 1),
                                                                         static_cast<int16_t>(c + 1),
                                                                         static_cast<int16_t>(v)};
        ++r.negatifs;
    }
};

}  // namespace

#if defined(VORANDE_CERCLES)
issue_releve analyse_releve_cercles(const octets_releve& o, releve& r) {
#else
issue_releve analyse_releve_grille(const octets_releve& o, releve& r) {
#endif
    const texte_comptes t{o.debut, o.fin, static_cast<code_fichier>(o.panne)};
    vers_releve d{r};
    const resultat_fichier res = analyse_comptes(t, d);
    if (res.code == fichier_ok) {
        r.plus_grand = d.plus_grand;
        std::copy_n(comptage, d.plus_grand + 1, r.effectifs.begin());
    }
    std::fill_n(comptage, d.plus_grand + 1, 0);
    return {res.code, res.ligne};
}

#if !defined(VORANDE_CERCLES)
namespace {

// message_fichier gives CP437 bytes, for the screens; the report writes UTF-8.
void copie_message(resultat_fichier r, echec_lecture& e) {
    const char* texte = message_fichier(r);
    cp437::vers_utf8(texte, std::strlen(texte), e.message, sizeof e.message);
    e.ligne = r.ligne;
}

struct lecture_rapport {
    releve* r;
    echec_lecture* e;
    bool refuse;  // by the report itself: no edition's file
};

// The bytes go to the reader of the edition their first line shows. The
// copy of a cut save has no line to tell: the grid edition's reader, then
// the circle edition's, is given it.
resultat_fichier analyse_rapport(const texte_comptes& t, bool copie, void* contexte) {
    auto& l = *static_cast<lecture_rapport*>(contexte);
    const octets_releve o{t.debut, t.fin, t.panne};
    issue_releve i{};
    if (copie) {
        i = analyse_releve_grille(o, *l.r);
        if (i.code != fichier_ok) i = analyse_releve_cercles(o, *l.r);
        return {static_cast<code_fichier>(i.code), i.ligne};
    }
    const auto n = static_cast<std::size_t>(t.fin - t.debut);
    // A first line that misled (a grid file's dimensions on two lines):
    // a file refused for its content that the other edition's layout
    // fits whole is that edition's.
    auto autre = [&](issue_releve premiere, issue_releve (*analyse)(const octets_releve&, releve&)) {
        if (!refus_du_contenu(static_cast<code_fichier>(premiere.code))) return premiere;
        const issue_releve seconde = analyse(o, *l.r);
        return seconde.code == fichier_ok ? seconde : premiere;
    };
    switch (const entete quoi = reconnait_entete(t.debut, n)) {
        case entete::cercles: i = autre(analyse_releve_cercles(o, *l.r), analyse_releve_grille); break;
        case entete::grille: i = autre(analyse_releve_grille(o, *l.r), analyse_releve_cercles); break;
        case entete::vide:
        case entete::inconnu:
            if (quoi == entete::vide && t.panne != fichier_ok) return {t.panne, 0};  // nothing could be read
            refus_entete(quoi, t.debut, n, *l.e);
            l.refuse = true;
            break;
    }
    return {static_cast<code_fichier>(i.code), i.ligne};
}

}  // namespace

void echec_ouverture(int erreur, echec_lecture& e) {
    const code_fichier c = erreur == ENOENT || erreur == ENOTDIR ? fichier_introuvable
                           : erreur == EACCES || erreur == EPERM ? fichier_acces_refuse
                                                                 : fichier_ouverture;
    copie_message({c, 0}, e);
}

// The editions' readers take a CP437 name of at most 79 bytes and drop
// the blanks before a dot, as the grid browser pads its names. A
// command-line name is opened exactly as given, whatever its length.
bool lit_releve(const char* nom, releve& r, echec_lecture& e) {
    lecture_rapport l{&r, &e, false};
    const resultat_fichier res = lit_chemin(nom, analyse_rapport, &l);
    if (res.code != fichier_ok) {
        copie_message(res, e);
        return false;
    }
    r.table_ancienne = lecture_copie_ancienne;
    return !l.refuse;
}
#endif
