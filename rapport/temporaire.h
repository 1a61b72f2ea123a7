// The report's temporary streams: the page's parts, the plan's and
// SADIE's records.
#pragma once

#include <cstdio>

// An unnamed stream for reading and writing, gone when closed or when the
// process dies: in $TMPDIR when it is set and takes one, else where
// tmpfile() puts it (glibc's ignores TMPDIR). Null when neither can.
std::FILE* flux_temporaire();
