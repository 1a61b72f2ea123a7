#include "rapport/releve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "donnees/format_fichier.h"

namespace {

constexpr unsigned char ctrl_z = 0x1A;  // DOS end of data, as the reader takes it

bool blanc(unsigned char o) { return o == ' ' || o == '\t' || o == '\r' || o == '\v' || o == '\f'; }

void echec_propre(int ligne, const char* texte, echec_lecture& e) {
    e.ligne = ligne;
    if (ligne > 0)
        std::snprintf(e.message, sizeof e.message, "Ligne %d : %s", ligne, texte);
    else
        std::snprintf(e.message, sizeof e.message, "%s", texte);
}

// Line (from 1) of the first non-blank byte, 0 if there is none.
int ligne_entete(const unsigned char* o, std::size_t n) {
    int ligne = 1;
    for (std::size_t i = 0; i < n && o[i] != ctrl_z; ++i) {
        if (o[i] == '\n')
            ++ligne;
        else if (!blanc(o[i]))
            return ligne;
    }
    return 0;
}

}  // namespace

entete reconnait_entete(const unsigned char* o, std::size_t n) {
    std::size_t i = 0;
    // Blank lines before the header carry nothing, as for the reader.
    while (i < n && o[i] != ctrl_z && (o[i] == '\n' || blanc(o[i]))) ++i;
    if (i == n || o[i] == ctrl_z) return entete::vide;
    // Count the numbers of that line; anything else there is no header.
    int nombres = 0;
    while (i < n && o[i] != '\n' && o[i] != ctrl_z) {
        if (blanc(o[i])) {
            ++i;
            continue;
        }
        if (o[i] == '-' || o[i] == '+') ++i;
        const std::size_t chiffres = i;
        while (i < n && o[i] >= '0' && o[i] <= '9') ++i;
        if (i == chiffres || (i < n && o[i] != '\n' && o[i] != ctrl_z && !blanc(o[i]))) return entete::inconnu;
        ++nombres;
    }
    return nombres == 1 ? entete::cercles : nombres == 2 ? entete::grille : entete::inconnu;
}

bool lit_releve(const char* nom, releve& r, echec_lecture& e) {
    // O_NONBLOCK: a pipe must not hang the report; the reader refuses it.
    const int fd = open(nom, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        echec_ouverture(errno, e);
        return false;
    }

    static unsigned char debut[4096];
    struct stat st {};
    ssize_t k = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do k = read(fd, debut, sizeof debut);
        while (k < 0 && errno == EINTR);
    }
    bool lu = false;
    const std::size_t n = k > 0 ? static_cast<std::size_t>(k) : 0;
    if (k < 0) {
        // Directory, device, pipe, or a read that fails: the reader says which.
        lu = lit_releve_grille(nom, r, e);
    } else if (n > 0 && debut[0] == static_cast<unsigned char>(marque_interrompue)) {
        // Its old table is in the copy beside it, of one edition or the
        // other; else the reader says the save was cut. By the time the
        // reader has the file, a save still under way may have ended.
        // The readers open the name again, under their lock: a save by
        // rename that ends meanwhile gives them the new file.
        lu = lit_releve_grille(nom, r, e) || lit_releve_cercles(nom, r, e);
    } else {
        switch (reconnait_entete(debut, n)) {
            // A first line that misled (a grid file's dimensions on two
            // lines): the edition's reader knows the other's layout.
            case entete::cercles:
                lu = lit_releve_cercles(nom, r, e) || (e.autre_edition && lit_releve_grille(nom, r, e));
                break;
            case entete::grille:
                lu = lit_releve_grille(nom, r, e) || (e.autre_edition && lit_releve_cercles(nom, r, e));
                break;
            case entete::vide: echec_propre(0, "Fichier vide", e); break;
            case entete::inconnu: echec_propre(ligne_entete(debut, n), "ni grille ni cercles", e); break;
        }
    }
    close(fd);
    return lu;
}
