// The floor for the idle menu's cost: a loop that waits 50 ms for a key
// with poll and writes a 3-byte spinner step, as bare as it gets.
#include <poll.h>
#include <unistd.h>

int main() {
    const char phases[] = "/-\\|";
    for (unsigned i = 0;; ++i) {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char c;
            if (read(STDIN_FILENO, &c, 1) <= 0) return 0;
        }
        const char pas[3] = {'\b', phases[i % 4], '\b'};
        if (write(STDOUT_FILENO, pas, 3) != 3) return 0;
    }
}
