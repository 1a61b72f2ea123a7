// The floor for the report's reading: each file named opened, read whole
// into one buffer and closed, nothing else. lecture_nue FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Larger than any count file the reader takes (4 MB).
char tampon[1 << 22];
}  // namespace

int main(int argc, char** argv) {
    long long octets = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        ssize_t n;
        while ((n = read(fd, tampon, sizeof tampon)) > 0) octets += n;
        close(fd);
    }
    std::printf("%lld\n", octets);
    return 0;
}
