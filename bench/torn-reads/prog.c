// SPDX-License-Identifier: Apache-2.0
// Maps libflip as the loader does and reads some of its pages: each must be of the version that
// the library's own code reports. Exits 1 where one is not.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
const unsigned long *flip_page(size_t k);
unsigned long flip_version(void);
size_t flip_count(void);
int main(int argc, char **argv) {
    unsigned long v = flip_version();
    size_t n = flip_count(), bad = 0;
    unsigned seed = argc > 1 ? (unsigned)atoi(argv[1]) : 1;
    for (size_t k = 0; k < n; k += 1 + (seed + k) % 7) {
        const unsigned long *w = flip_page(k);
        if (w[0] != ((v << 32) | k) || w[1] != v) {
            if (bad++ < 3) printf("page %zu is of version %lu, and the code of version %lu\n", k, w[1], v);
        }
    }
    printf("version %lu\n", v);
    return bad ? 1 : 0;
}
