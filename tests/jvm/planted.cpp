// SPDX-License-Identifier: Apache-2.0
// Stands in for a library planted where a careless loader would look for its own: loading it
// leaves a mark, so a test can tell that it was never loaded.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leave_mark()
{
    if (const char* mark = std::getenv("TAVLIN_PLANTED_MARK")) {
        if (std::FILE* f = std::fopen(mark, "w")) std::fclose(f);
    }
}
