// Failing disks under the file menus: a child process for what must not
// outlive a case (a file size limit, a mount), a full or a read-only file
// system mounted there, a file that changes while the reader reads it, and
// the popups a whole run showed.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "etat_donnees.h"
#include "toolkit/ecran/console.h"
#include "toolkit/terminal/sans_terminal.h"

namespace panne {

// Set by a test: the next read() returns at most premier_morceau bytes and
// then calls pendant_la_lecture, once (lecture_piegee.cpp).
inline std::size_t premier_morceau = 0;
inline void (*pendant_la_lecture)() = nullptr;

// Where a save is made to fail.
enum class lieu {
    taille_limitee,  // RLIMIT_FSIZE of 32 bytes, in a directory of the test
    disque_plein,    // a small tmpfs filled to the last block
    lecture_seule,   // a tmpfs mounted read-only
};

inline const char* nom(lieu l) {
    switch (l) {
        case lieu::taille_limitee: return "file size limit";
        case lieu::disque_plein: return "full disk";
        case lieu::lecture_seule: return "read-only file system";
    }
    return "";
}

// In a child process: makes the place (a directory "lieu" that becomes the
// current one) with the file `ancien` named `fichier` in it, then runs
// corps. Returns "" when the checks made there passed, "saute: ..." when
// the place could not be made here, otherwise what failed.
inline std::string dans_le_lieu(lieu l, const char* fichier, const std::string& ancien,
                                const std::function<void()>& corps) {
    std::filesystem::create_directory("lieu");
    std::fflush(stdout);
    int tube[2];
    if (pipe(tube) != 0) return "pipe";
    const pid_t p = fork();
    if (p < 0) return "fork";
    if (p == 0) {
        close(tube[0]);
        auto saute = [&](const std::string& pourquoi) {
            const std::string m = "saute: " + pourquoi + ": " + std::strerror(errno);
            (void)!write(tube[1], m.data(), m.size());
            _exit(4);
        };
        if (l != lieu::taille_limitee) {
            if (unshare(CLONE_NEWNS) != 0) saute("unshare");
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) saute("mount private");
            if (mount("tmpfs", "lieu", "tmpfs", 0, "size=64k") != 0) saute("mount tmpfs");
        }
        if (chdir("lieu") != 0) saute("chdir");
        std::ofstream(fichier, std::ios::binary) << ancien;
        if (l == lieu::disque_plein) {
            std::ofstream bourre("bourre", std::ios::binary);
            const std::string bloc(512, 'x');
            while (bourre.write(bloc.data(), static_cast<std::streamsize>(bloc.size())) && bourre.flush()) {
            }
        }
        if (l == lieu::lecture_seule &&
            mount(nullptr, ".", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            saute("remount read-only");
        if (l == lieu::taille_limitee) {
            const rlimit limite{32, 32};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limite) != 0) saute("setrlimit");
        }
        corps();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(tube[1]);
    char message[512];
    const ssize_t n = read(tube[0], message, sizeof message);
    close(tube[0]);
    int statut = 0;
    if (waitpid(p, &statut, 0) != p || !WIFEXITED(statut)) return "the child did not end normally";
    if (WEXITSTATUS(statut) == 4) return std::string(message, n > 0 ? static_cast<std::size_t>(n) : 0);
    return WEXITSTATUS(statut) == 0 ? "" : "the checks made in the child failed";
}

// The texts of the progress popups of a run, in order, each as it stood
// when "[Touche]" came: a hook for joue_scenario.
inline std::vector<std::string> popups;
inline bool popup_ouvert = false;
inline void note_popup(const console_sans_terminal&) {
    std::string touche;
    for (int x = 52; x < 60; ++x) touche += static_cast<char>(cellule_ecran(x, 17).car);
    const bool ouvert = touche == "[Touche]";
    if (ouvert && !popup_ouvert) {
        std::string texte;
        for (int x = 22; x < 59; ++x) texte += static_cast<char>(cellule_ecran(x, 16).car);
        texte.erase(texte.find_last_not_of(' ') + 1);
        texte.erase(0, texte.find_first_not_of(' '));
        popups.push_back(texte);
    }
    popup_ouvert = ouvert;
}

// The table as it stood at each popup of the last run.
inline std::vector<etat> etats_aux_popups;

// Runs programme through a script, noting each popup's text and the table
// then.
inline void joue_en_notant(void (*programme)(), std::vector<touche_script> t, long arret_ms) {
    popups.clear();
    popup_ouvert = false;
    etats_aux_popups.clear();
    joue_scenario(programme, std::move(t), arret_ms, [](const console_sans_terminal& c) {
        const std::size_t avant = popups.size();
        note_popup(c);
        if (popups.size() != avant) etats_aux_popups.push_back(etat::actuel());
    });
}

// The names in the current directory, in order.
inline std::vector<std::string> noms_du_repertoire() {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(".")) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// An old modification time for a file, so that a write to it within the
// same clock tick as its making still shows.
inline bool vieillit(const char* nom) {
    const timespec temps[2] = {{1000000000, 0}, {1000000000, 0}};
    return utimensat(AT_FDCWD, nom, temps, 0) == 0;
}

}  // namespace panne
