// Count file of a survey: ecriture_disc saves the table to the file named
// by nomfichier, lecture_disc replaces the table from it.
//
// Layout (every line ends with CR LF, as the DOS files do):
//   circle edition only: the diameter, "%3d"
//   xfintab and yfintab, "%5d %5d"
//   lines 1 to yfintab: columns 1 to xfintab, "%4d " each
#pragma once

#include <cstddef>

#include "donnees/dimensions.h"
#include "donnees/format_fichier.h"

inline namespace VORANDE_EDITION {

enum code_fichier {
    fichier_ok,
    fichier_nom_vide,        // nomfichier is ""
    fichier_introuvable,     // no file of that name (read)
    fichier_acces_refuse,    // the permissions forbid it
    fichier_repertoire,      // the name is a directory
    fichier_special,         // a device or a pipe: never read nor replaced
    fichier_ouverture,       // any other failure to open
    fichier_occupe,          // another program saves or reads it: still
                             // locked after attente_verrou_ms
    fichier_lecture,         // input error while reading
    fichier_trop_grand,      // past taille_fichier_max: no count file
    fichier_modifie,         // its size or its time changed while it was read
    fichier_interrompu,      // marked by a save in place that was cut, and
                             // no whole copy of the old table beside it
    fichier_incomplet,       // the file ends before the last count
    fichier_nombre_attendu,  // something that is not an integer
    fichier_hors_limites,    // a number outside signed 16 bits
    fichier_dimensions,      // dimensions the table cannot hold (circle
                             // edition: other than the grid of the diameter)
    fichier_diametre,        // circle edition: a diameter neither 25 nor 50
    fichier_en_trop,         // something after the last count
    fichier_autre_edition,   // refused, and laid out as the other edition's file
    fichier_creation,        // the new file could not be created
    fichier_disque_plein,
    fichier_ecriture,        // write, sync or close failed
    fichier_remplacement,    // the new file could not take the old one's place
};

struct resultat_fichier {
    code_fichier code;
    int ligne;  // line of the file (from 1) of a fault in its content, else 0
};

// Writes the table to the file named by nomfichier, or to the file a
// symbolic link names (created if the link dangles). Where it can, the
// table goes to a new file beside the old one, which takes its place only
// once complete on disk, with the old file's permission bits, owner and
// group: a failed save leaves the old file as it was. Where no file can
// be made there (a directory the user may not write), the old file has
// other hard links, or its owner cannot be given to a new file, the file
// is written in place instead, after the room for it is reserved, so that
// a full disk or a size limit still leaves the old file whole. A new file
// gets 0666 less the umask. A table the reader would refuse (dimensions,
// diameter) is not written.
//
// A save in place is made so that, cut at any moment, the file reads as
// the old table or the new one, or is refused as fichier_interrompu: the
// old content is first copied beside it, where the directory allows it,
// as the hidden ".NAME.vorande-ancien"; its first byte is then marked
// with marque_interrompue, the rest written, and the first byte last,
// each step synced before the next; the copy is removed at the end.
//
// Saves and reads of one file exclude each other across processes (an
// open file description lock on the file, which the system drops when
// the process ends): one that finds the file locked waits up to
// attente_verrou_ms, then fails with fichier_occupe, nothing changed.
// The temporary files of saves whose process has ended (killed in the
// middle) are removed by the next save into their directory.
resultat_fichier ecriture_disc();

// How long a save or a read waits for another program's save or read of
// the file to end. Only tests change it.
extern int attente_verrou_ms;

// The largest file the reader takes: a table of 100 x 200 counts of six
// characters is about 140 KB; anything past this is no count file, and a
// file that keeps growing must not keep the reader busy.
inline constexpr long taille_fichier_max = 4L << 20;

// Reads and checks the whole file before taking anything: on failure the
// table, its dimensions (and the diameter) are untouched. A file written
// to while it is read (its size or modification time differ at the end)
// is refused: what was read may mix two versions. One removed or replaced
// by another meanwhile is read whole, as it was when opened; but one
// replaced while its lock was awaited (another program's save by rename)
// is opened again under its name, the table it holds now. A file marked
// by a save in place that was cut reads as its old table, from the copy
// beside it, when that copy is whole; else it is refused as
// fichier_interrompu. On success the
// cells outside the new dimensions are 0. highval and effectifs are left
// for the next tally.
resultat_fichier lecture_disc();

// lecture_disc of a path as it is (UTF-8, any length the system takes),
// not of nomfichier: the report's command-line names.
resultat_fichier lecture_chemin(const char* chemin);

// True after a read that took the old table from the copy beside a file
// whose save in place was cut: the last save of it is lost.
extern bool lecture_copie_ancienne;

// The emergency copy of a program that ends on a hang-up or SIGTERM: the
// table, in the layout above, in a new file made in the current
// directory, or in the home directory ($HOME) when it cannot be made or
// written there. Its name is one that the edition's file menu reads back:
// the grid edition's browser takes 8.3 names, secours.txt, then
// secours1.txt up to secour99.txt; the circle edition's prompt any name,
// vorande10-secours-PID.txt, then -PID-2.txt up to -PID-9.txt. A name
// that exists (even as a symbolic link) is passed over: no file is ever
// written over. Writes the file's path to chemin (absolute, unless the
// current directory has none); on failure chemin is "", the result that
// of the last place tried, and no copy is left.
resultat_fichier ecriture_secours(char* chemin, std::size_t taille);

// At the program's end, on standard error: each file read this run from
// the copy of its older table (its last save was cut). Then, when
// table_modifiee, the emergency copy and a line that says where it is, or
// that it could not be made and why (every name taken too), and where the
// recovery copy is then; the recovery copy is removed once the emergency
// copy holds the table, or when nothing is unsaved.
void sauvegarde_urgence();

// The recovery copy, kept up to date while counts are typed, so that a
// kill -9, a crash or a power cut loses only the last changes: the table
// in the layout above, written to a temporary file in the folder of the
// emergency copy (the current one, else $HOME), synced, then given the
// copy's name, and the folder synced. The name is this process's own,
// taken at its first write among those free (grid edition: recup.txt,
// recup1.txt up to recup99.txt; circle edition:
// vorande10-recup-PID.txt, -PID-2 up to -PID-9): a copy found there, of
// another program or an earlier run, is never written over.
resultat_fichier ecriture_recuperation();
// True when the table has changes not saved that the recovery copy does
// not hold.
bool recuperation_en_retard();
// Removes this process's recovery copy, if it has one.
void retire_recuperation();
// Its path, "" while there is none.
const char* chemin_recuperation();

// Short French text of a result, CP437 bytes, at most 34 characters for
// any line a file within taille_fichier_max can have ("Ligne 3 : nombre
// attendu"). The text lives until the next call.
const char* message_fichier(resultat_fichier r);

// fsync of the file and of its directory before the save reports success.
// Only measurements turn it off.
extern bool synchro_disque;

}  // namespace VORANDE_EDITION
