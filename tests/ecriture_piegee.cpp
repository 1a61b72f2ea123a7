// write() over the system call, for the tests that cut or slow a save
// (ecriture_piegee.h). The standard streams pass untouched. fsync too.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ecriture_piegee.h"

extern "C" ssize_t write(int fd, const void* tampon, size_t n) {
    if (fd <= STDERR_FILENO) return syscall(SYS_write, fd, tampon, n);
    if (piege::delai_us > 0) usleep(static_cast<useconds_t>(piege::delai_us));
    const long rang = piege::ecritures++;
    if (rang == 0 && piege::signale_fd >= 0) (void)!syscall(SYS_write, piege::signale_fd, "x", 1);
    if (rang == piege::arret && !piege::arret_apres) kill(getpid(), SIGKILL);
    const ssize_t k = syscall(SYS_write, fd, tampon, n);
    if (rang == piege::arret) kill(getpid(), SIGKILL);
    return k;
}

// fsync, failing on a directory when a test says so (a disk that fails
// the sync of a rename).
extern "C" int fsync(int fd) {
    struct stat st;
    if (piege::erreur_fsync_repertoire != 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = piege::erreur_fsync_repertoire;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}
