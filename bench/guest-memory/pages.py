#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# ref OUT FILE...: each FILE's 4 KiB pages' digests, read on the host.  check OUT: maps each file
# and prints every page whose mapped copy differs, with what the mapping and a read hold there.
import hashlib, json, mmap, os, sys

PAGE = 4096


def digest(data):
    return hashlib.sha256(data).hexdigest()


def ref(out, files):
    pages = {}
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        pages[name] = [digest(data[i:i + PAGE]) for i in range(0, len(data), PAGE)]
    with open(out, "w") as f:
        json.dump(pages, f)


def check(out):
    with open(out) as f:
        pages = json.load(f)
    bad = 0
    for name, digests in pages.items():
        fd = os.open(name, os.O_RDONLY)
        try:
            with mmap.mmap(fd, 0, prot=mmap.PROT_READ) as m:
                for i, want in enumerate(digests):
                    mapped = m[i * PAGE:(i + 1) * PAGE]
                    if digest(mapped) == want:
                        continue
                    bad += 1
                    read = os.pread(fd, PAGE, i * PAGE)
                    at = next((k for k in range(len(mapped)) if k >= len(read) or mapped[k] != read[k]), 0)
                    print(f"{name} page {i} (offset 0x{i * PAGE:x}) differs at +0x{at:x}: mapped "
                          f"{mapped[at:at + 8].hex()}, read {read[at:at + 8].hex()}"
                          f" (the read is {'the file' if digest(read) == want else 'not the file either'})")
        finally:
            os.close(fd)
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "ref":
        ref(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    else:
        print("usage: pages.py ref OUT FILE... | pages.py check OUT", file=sys.stderr)
        sys.exit(2)
