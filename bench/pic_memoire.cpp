// Runs a command, its output to /dev/null, and prints the peak resident
// memory in KiB of the largest of its processes (it and those it waited
// for): pic_memoire COMMAND [ARGS...]. A small program of its own, so that
// what the system counts before the exec is this one's few pages, not a
// Python interpreter's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pic_memoire COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int nul = open("/dev/null", O_WRONLY);
        dup2(nul, STDOUT_FILENO);
        dup2(nul, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int statut = 0;
    rusage usage{};
    if (wait4(pid, &statut, 0, &usage) != pid) return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 1;
}
