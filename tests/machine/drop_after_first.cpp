// SPDX-License-Identifier: Apache-2.0
// Guest-only helper: writes the first value with CAP_SYS_RAWIO, then drops the capability from
// this thread's effective set and writes the rest. The first grant stays in the thread's I/O
// bitmap, so only a library that asks anew on every call writes nothing after the drop.
// As root on a real machine it would write to real ports: it is never run as a host test.

#include "ParallelTavlin.h"

#include <cstdio>
#include <cstdlib>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool drop_rawio_effective()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective &= ~CAP_TO_MASK(CAP_SYS_RAWIO);
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORT VALUE...\n", argv[0]);
        return 2;
    }
    const jint port = static_cast<jint>(std::strtol(argv[1], nullptr, 0));
    for (int i = 2; i < argc; ++i) {
        Java_ParallelTavlin_WriteByte(nullptr, nullptr, port, static_cast<jint>(std::strtol(argv[i], nullptr, 0)));
        if (i == 2 && !drop_rawio_effective()) {
            std::perror("capset");
            return 1;
        }
    }
    std::printf("TAVLIN-DONE %d calls\n", argc - 2);
    return 0;
}
