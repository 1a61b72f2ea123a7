// write() of the test program, over the system call: the count file's
// writers write through it. A test's child process arms it to slow every
// write to a file, or to end the process by SIGKILL at a chosen write,
// before or after it is made: a save cut at that point.
#pragma once

#include <cstddef>

namespace piege {

inline long delai_us = 0;          // each write to a file waits this long first
inline long arret = -1;            // the rank (from 0) of the write that ends the process
inline bool arret_apres = false;   // ... once it is made, rather than before
inline long ecritures = 0;         // writes to a file so far
inline int signale_fd = -1;        // gets a byte at the first write to a file
inline int erreur_fsync_repertoire = 0;  // errno of every fsync of a directory, 0: none

}  // namespace piege
