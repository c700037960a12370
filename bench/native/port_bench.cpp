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
#include <fstream>
#include <sstream>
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

// IRQ 7's count over all processors in /proc/interrupts, or -1 where the line is missing.
double Irq7Count()
{
    std::ifstream in("/proc/interrupts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name != "7:") continue;
        double sum = 0;
        unsigned long long n = 0;
        while (words >> n) sum += static_cast<double>(n);
        return sum;
    }
    return -1;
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
    // PPCLAIM turns the port's interrupts on (control 0x1c). QEMU's isa-parallel then raises
    // IRQ 7 on every data write until the status register is read, where a real port interrupts
    // only on ACK: one status read here keeps the emulation's interrupts out of every write timed
    // after it, in this loop and in the routes that run later in the same boot.
    unsigned char status = 0;
    if (ioctl(fd, PPRSTATUS, &status) != 0) {
        state.SkipWithError("PPRSTATUS failed");
        ioctl(fd, PPRELEASE);
        close(fd);
        return;
    }
    const double irq_before = Irq7Count();
    unsigned char value = 0;
    for (auto _ : state) {
        ++value;
        if (ioctl(fd, PPWDATA, &value) != 0) {
            state.SkipWithError("PPWDATA failed");
            break;
        }
    }
    // scripts/bench fails the run where this is not 0: the timed writes then paid for interrupts,
    // or (-1) there was no IRQ 7 to count.
    const double irq_after = Irq7Count();
    state.counters["irq7"] = (irq_before < 0 || irq_after < 0) ? -1 : irq_after - irq_before;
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
