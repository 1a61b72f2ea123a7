// A count file as the report sees it, whichever edition wrote it. Each
// edition's reader fills it (lecture_edition.cpp, compiled once per
// edition); the rest of the report knows nothing of the editions' tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class edition { grille, cercles };

// Room for the larger edition's table and for every count a cell can hold.
inline constexpr int releve_lignes_max = 200;
inline constexpr int releve_colonnes_max = 100;
inline constexpr int releve_valeurs = 32768;
// Negative cells named one by one; past that, only their number.
inline constexpr int negatifs_nommes_max = 20;
inline constexpr int taille_message = 96;

struct cellule_negative {
    int16_t ligne, colonne, valeur;  // ligne and colonne from 1
};

struct releve {
    edition ed;
    int diametre;  // centimetres, circle edition; 0 in the grid edition
    int colonnes, lignes;
    // Cell [l][c] of the table is comptes[l - 1][c - 1].
    int16_t comptes[releve_lignes_max][releve_colonnes_max];
    // The edition's own tally: effectifs[v] cells hold v, v = 0..plus_grand.
    int plus_grand;
    std::array<int32_t, releve_valeurs> effectifs;
    int negatifs;  // cells below 0, left out of the tally
    bool table_ancienne;  // the last save of the file was cut: its older table, from the copy beside it
    std::array<cellule_negative, negatifs_nommes_max> premiers_negatifs;
};

// Failure of a read: the reader's French text, as UTF-8, with its line
// ("Ligne 3 : nombre attendu"), or the report's own for a file that is
// neither edition's.
struct echec_lecture {
    int ligne;  // 0 when the fault is not in the content
    char message[taille_message];
};

// Reads `nom` (a path as given on the command line) with the reader of
// the edition its first line shows and fills r: one open, the editions'
// lock and checks, one read of the whole file, and a parse that tallies
// as it goes. False on failure, with the reason in e.
bool lit_releve(const char* nom, releve& r, echec_lecture& e);

// The edition a file's first bytes show: a first line of one number is a
// circle-edition file (the diameter), of two numbers a grid-edition file.
enum class entete { grille, cercles, vide, inconnu };
entete reconnait_entete(const unsigned char* octets, std::size_t n);

// A file's bytes as the reader read them whole (lit_releve): [debut, fin),
// and at fin a byte that ends any number, sixteen more readable past it;
// panne is the reader's code for what reaching fin means, 0 for the end
// of the data.
struct octets_releve {
    const unsigned char* debut;
    const unsigned char* fin;
    int panne;
};
// One edition's parse: 0 when r holds the table and its tally, else the
// reader's code, with the line of a fault in the content.
struct issue_releve {
    int code;
    int ligne;
};
issue_releve analyse_releve_grille(const octets_releve& o, releve& r);
issue_releve analyse_releve_cercles(const octets_releve& o, releve& r);
// The report's own reason for bytes that are neither edition's file
// (entete::vide or entete::inconnu).
void refus_entete(entete quoi, const unsigned char* octets, std::size_t n, echec_lecture& e);
// The reader's text for a failure to open (errno).
void echec_ouverture(int erreur, echec_lecture& e);
