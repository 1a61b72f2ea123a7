#include "donnees/repertoire.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "toolkit/ecran/cp437.h"

void nom_affiche(const char* utf8, char (&nom)[15]) {
    const std::size_t n = std::strlen(utf8);
    int k = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t debut = i;
        const char32_t u = cp437::decode_utf8(utf8, n, i);
        // A byte that starts no valid sequence is one "?"; what follows it
        // is read again, so a name that is not UTF-8 loses no character.
        if (u == U'\uFFFD') i = debut + 1;
        int c = cp437::code_de(u);
        // Bytes 7, 8, 10 and 13 move the cursor when written; a control
        // character in a name shows as what it is not.
        if (c < 0 || u < 0x20 || u == 0x7F || c == 7 || c == 8 || c == 10 || c == 13) c = '?';
        if (k == longueur_nom_affiche) {
            nom[longueur_nom_affiche - 1] = '~';
            break;
        }
        nom[k++] = static_cast<char>(c);
    }
    nom[k] = '\0';
}

namespace {

int rang(const mastructure& e) {
    if (std::strcmp(e.nom, ".") == 0) return 0;
    if (std::strcmp(e.nom, "..") == 0) return 1;
    return 2;
}

unsigned char sans_casse(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// "." and ".." first, then letters of either case together, then bytes.
bool avant(const mastructure& a, const mastructure& b) {
    if (rang(a) != rang(b)) return rang(a) < rang(b);
    const auto* x = reinterpret_cast<const unsigned char*>(a.nom);
    const auto* y = reinterpret_cast<const unsigned char*>(b.nom);
    std::size_t i = 0;
    while (x[i] != 0 && sans_casse(x[i]) == sans_casse(y[i])) ++i;
    if (sans_casse(x[i]) != sans_casse(y[i])) return sans_casse(x[i]) < sans_casse(y[i]);
    const int d = std::strcmp(a.nom, b.nom);
    return d != 0 ? d < 0 : a.type < b.type;
}

// The attribute byte of an entry, or false for an entry the list leaves out.
bool attribut(int rep, const char* nom, uint8_t& type) {
    struct stat st;
    if (fstatat(rep, nom, &st, 0) != 0) return false;  // a dangling link
    if (S_ISDIR(st.st_mode))
        type = attribut_repertoire;
    else if (S_ISREG(st.st_mode))
        type = attribut_archive;
    else
        return false;
    if (faccessat(rep, nom, W_OK, AT_EACCESS) != 0) type |= attribut_lecture_seule;
    return true;
}

}  // namespace

int lit_repertoire(const char* repertoire, std::span<mastructure> entrees) {
    DIR* d = opendir(repertoire);
    if (d == nullptr) return 0;
    const int rep = dirfd(d);
    std::size_t n = 0;
    mastructure e;
    // Once the table is full it is a heap whose top is the last name in
    // order, which a smaller name takes the place of.
    while (const dirent* ent = readdir(d)) {
        const char* nom = ent->d_name;
        if (nom[0] == '.' && std::strcmp(nom, ".") != 0 && std::strcmp(nom, "..") != 0) continue;
        if (!attribut(rep, nom, e.type)) continue;
        nom_affiche(nom, e.nom);
        if (n < entrees.size()) {
            entrees[n++] = e;
            if (n == entrees.size()) std::make_heap(entrees.begin(), entrees.end(), avant);
        } else if (n > 0 && avant(e, entrees.front())) {
            std::pop_heap(entrees.begin(), entrees.end(), avant);
            entrees.back() = e;
            std::push_heap(entrees.begin(), entrees.end(), avant);
        }
    }
    closedir(d);
    std::sort(entrees.begin(), entrees.begin() + static_cast<std::ptrdiff_t>(n), avant);
    return static_cast<int>(n);
}
