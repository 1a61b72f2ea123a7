/*
 * Writes each message in three steps, so the format needs no final newline.
 */
#include "rapport/messages.h"

#include <cstdarg>

void signale(std::FILE* f, const char* format, ...) {
    std::fprintf(f, "%s : ", programme);
    va_list a;
    va_start(a, format);
    std::vfprintf(f, format, a);
    va_end(a);
    std::fputc('\n', f);
}
