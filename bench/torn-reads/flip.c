// SPDX-License-Identifier: Apache-2.0
// A library of many pages, each stamped with the library's VERSION and its own number, so that a
// reader can tell a page of one version from a page of the other.
#include <stddef.h>
#ifndef PAGES
#define PAGES 1024
#endif
#define WORDS (4096 / sizeof(unsigned long))
struct page {
    unsigned long w[WORDS];
};
#define P1(i) {{[0] = (VERSION << 32) | (i), [1] = VERSION, [WORDS - 1] = ~((VERSION << 32) | (i))}}
#define P4(i) P1(i), P1(i + 1), P1(i + 2), P1(i + 3)
#define P16(i) P4(i), P4(i + 4), P4(i + 8), P4(i + 12)
#define P64(i) P16(i), P16(i + 16), P16(i + 32), P16(i + 48)
#define P256(i) P64(i), P64(i + 64), P64(i + 128), P64(i + 192)
static const struct page pages[PAGES] = {P256(0), P256(256), P256(512), P256(768)
#if PAGES > 1024
                                         , P256(1024), P256(1280)
#endif
};
unsigned long flip_version(void) { return VERSION; }
size_t flip_count(void) { return PAGES; }
const unsigned long *flip_page(size_t k) { return pages[k].w; }
