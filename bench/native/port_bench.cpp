// SPDX-License-Identifier: Apache-2.0
// The C-side paths of scripts/bench: the exported function called directly (the floor that the
// Java paths are compared with), the port write alone with the grant held, and ppdev's PPWDATA.
// The last two write to hardware, so they run only when --allow-hardware is given, which only
// the emulated PC's run does.

#include "ParallelTavlin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

jint g_port = 0x378;
const char* g_parport = "/dev/parport0";

void BM_WriteByte(benchmark::State& state)
{
    jint value = 0;
    for (auto _ : state) Java_ParallelTavlin_WriteByte(nullptr, nullptr, g_port, value++);
}

// What the hardware costs without the per-call request: one grant, then bare port writes.
void BM_OutbHeld(benchmark::State& state)
{
    if (ioperm(static_cast<unsigned long>(g_port), 1, 1) != 0) {
        state.SkipWithError("ioperm refused: needs CAP_SYS_RAWIO and a kernel with ioperm");
        return;
    }
    unsigned char value = 0;
    for (auto _ : state) outb(value++, static_cast<unsigned short>(g_port));
    ioperm(static_cast<unsigned long>(g_port), 1, 0);
}

// The kernel's parallel-port driver: one ioctl per byte on a claimed port.
void BM_Ppdev(benchmark::State& state)
{
    const int fd = open(g_parport, O_RDWR);
    if (fd < 0 || ioctl(fd, PPCLAIM) != 0) {
        state.SkipWithError((std::string("cannot claim ") + g_parport + ": " + std::strerror(errno)).c_str());
        if (fd >= 0) close(fd);
        return;
    }
    unsigned char value = 0;
    for (auto _ : state) {
        ++value;
        if (ioctl(fd, PPWDATA, &value) != 0) {
            state.SkipWithError("PPWDATA failed");
            break;
        }
    }
    ioctl(fd, PPRELEASE);
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool hardware = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--port=", 7) == 0) {
            g_port = static_cast<jint>(std::strtol(argv[i] + 7, nullptr, 0));
        } else if (std::strncmp(argv[i], "--parport=", 10) == 0) {
            g_parport = argv[i] + 10;
        } else if (std::strcmp(argv[i], "--allow-hardware") == 0) {
            hardware = true;
        } else {
            std::fprintf(stderr, "usage: %s [benchmark flags] [--port=N] [--allow-hardware [--parport=DEV]]\n", argv[0]);
            return 2;
        }
    }
    benchmark::RegisterBenchmark("c_floor_WriteByte", BM_WriteByte);
    if (hardware) {
        benchmark::RegisterBenchmark("hardware_floor_outb_held", BM_OutbHeld);
        benchmark::RegisterBenchmark("ppdev_PPWDATA", BM_Ppdev);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
