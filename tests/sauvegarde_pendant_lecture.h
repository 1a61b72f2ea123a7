// Another program's save by rename, as a slow disk would have it: it holds
// the old file's lock while a reader opens that file and waits, then gives
// the name to the new file and ends (which drops the lock).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace sauvegarde_pendant_lecture {

// True once process p holds a descriptor of the file (dev, ino).
inline bool tient_ouvert(pid_t p, dev_t dev, ino_t ino) {
    const std::string rep = "/proc/" + std::to_string(p) + "/fd";
    DIR* d = opendir(rep.c_str());
    if (d == nullptr) return false;
    bool vu = false;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        if (e->d_name[0] != '.' && stat((rep + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == dev &&
            st.st_ino == ino)
            vu = true;
    }
    closedir(d);
    return vu;
}

// Starts the saver: `nouveau` (a file of the same directory) will replace
// `chemin` once this process has `chemin` open. Returns when the lock is
// held; the saver's pid, or -1.
inline pid_t demarre(const std::string& chemin, const std::string& nouveau) {
    const pid_t lecteur = getpid();
    int pret[2];
    if (pipe(pret) != 0) return -1;
    std::fflush(nullptr);
    const pid_t p = fork();
    if (p == 0) {
        close(pret[0]);
        const int fd = open(chemin.c_str(), O_RDWR);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        struct stat st;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &l) != 0 || fstat(fd, &st) != 0) _exit(1);
        (void)!write(pret[1], "x", 1);
        // A loaded machine may be slow to come to the read.
        for (int k = 0; k < 6000 && !tient_ouvert(lecteur, st.st_dev, st.st_ino); ++k) {
            const timespec t{0, 10000000L};
            nanosleep(&t, nullptr);
        }
        const timespec t{0, 50000000L};  // the reader is at its lock
        nanosleep(&t, nullptr);
        _exit(rename(nouveau.c_str(), chemin.c_str()) == 0 ? 0 : 2);
    }
    close(pret[1]);
    char o;
    const bool ok = p > 0 && read(pret[0], &o, 1) == 1;
    close(pret[0]);
    if (!ok && p > 0) waitpid(p, nullptr, 0);
    return ok ? p : -1;
}

// The saver's end: true when it replaced the file.
inline bool fin(pid_t p) {
    int statut = 0;
    return waitpid(p, &statut, 0) == p && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

}  // namespace sauvegarde_pendant_lecture
