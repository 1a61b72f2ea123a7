// read() of the test program, over the system call: the count file reader
// reads through it. Armed, it cuts the next read short and then does to the
// file what the test asks, before the reader reads on.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "panne_disque.h"

extern "C" ssize_t read(int fd, void* tampon, size_t n) {
    if (panne::pendant_la_lecture == nullptr) return syscall(SYS_read, fd, tampon, n);
    void (*action)() = std::exchange(panne::pendant_la_lecture, nullptr);
    const ssize_t lus = syscall(SYS_read, fd, tampon, std::min(n, panne::premier_morceau));
    action();
    return lus;
}
