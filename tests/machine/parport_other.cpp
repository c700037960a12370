// SPDX-License-Identifier: Apache-2.0
// Guest-only helper: another program on the parallel port, through ppdev as such programs go.
// "hold DEVICE" claims the port exclusively (PPEXCL, PPCLAIM), prints "claimed" and keeps it until
// its standard input ends; "inputs DEVICE" claims it, sets its data lines as inputs (PPDATADIR 1)
// and releases it, which leaves the control register so for whoever writes next.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int fail(const char* what, const char* device)
{
    std::fprintf(stderr, "parport_other: %s %s: %s\n", what, device, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool hold = argc == 3 && std::strcmp(argv[1], "hold") == 0;
    bool inputs = argc == 3 && std::strcmp(argv[1], "inputs") == 0;
    if (!hold && !inputs) {
        std::fprintf(stderr, "usage: parport_other hold|inputs /dev/parportN\n");
        return 2;
    }
    const char* device = argv[2];
    int fd = open(device, O_RDWR);
    if (fd < 0) return fail("open", device);
    if (hold && ioctl(fd, PPEXCL) != 0) return fail("PPEXCL", device);
    if (ioctl(fd, PPCLAIM) != 0) return fail("PPCLAIM", device);
    if (hold) {
        std::printf("claimed\n");
        std::fflush(stdout);
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    } else {
        int reverse = 1;
        if (ioctl(fd, PPDATADIR, &reverse) != 0) return fail("PPDATADIR", device);
    }
    if (ioctl(fd, PPRELEASE) != 0) return fail("PPRELEASE", device);
    close(fd);
    std::printf("released\n");
    return 0;
}
