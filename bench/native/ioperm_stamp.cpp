// SPDX-License-Identifier: Apache-2.0
// A stand-in for glibc's ioperm, preloaded into scripts/bench --timing's JVM: it notes when each
// call came (CLOCK_MONOTONIC, System.nanoTime's clock), the port and the calling OS thread, and
// refuses, so that the library never writes to a port. At exit it writes the notes, one
// "nanos port tid" line each, to the file named by TAVLIN_STAMPS. Built with
// TAVLIN_STAMP_FORWARD, for machine.triggers in the emulated PC only, it passes each call on to
// glibc's ioperm instead of refusing it.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

#ifdef TAVLIN_STAMP_FORWARD
#include <dlfcn.h>
#endif

namespace {

struct Stamp {
    long long nanos;
    int port; // signed: Tavlin's dry cycle asks for port -1, which ioperm refuses
    int tid;
};

// Room for a run of scripts/bench --timing many times over; a static array, since the call must
// not allocate or take a lock between the code's write and the 0's.
constexpr std::size_t kCapacity = 1 << 20;
Stamp g_stamps[kCapacity];
std::atomic<std::size_t> g_count{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioperm(unsigned long from, unsigned long num, int turn_on)
{
    // TAVLIN_STAMP_ONLY=PORT stamps that port alone, so a flood on another fills no stamps.
    static const long only = [] {
        const char* p = std::getenv("TAVLIN_STAMP_ONLY");
        return p != nullptr ? std::strtol(p, nullptr, 0) : -1L;
    }();
    if (only < 0 || from == static_cast<unsigned long>(only)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::size_t i = g_count.fetch_add(1, std::memory_order_relaxed);
        if (i < kCapacity) {
            g_stamps[i] = {now.tv_sec * 1000000000LL + now.tv_nsec, static_cast<int>(from),
                           static_cast<int>(syscall(SYS_gettid))};
        }
    }
#ifdef TAVLIN_STAMP_FORWARD
    using Ioperm = int (*)(unsigned long, unsigned long, int);
    static const auto next = reinterpret_cast<Ioperm>(dlsym(RTLD_NEXT, "ioperm"));
    if (next != nullptr) return next(from, num, turn_on);
#else
    static_cast<void>(num);
    static_cast<void>(turn_on);
#endif
    errno = EPERM;
    return -1;
}

__attribute__((destructor)) static void tavlin_write_stamps()
{
    const char* path = std::getenv("TAVLIN_STAMPS");
    if (path == nullptr) return;
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return;
    std::size_t n = g_count.load();
    if (n > kCapacity) {
        std::fprintf(f, "overflow %zu\n", n);
        n = kCapacity;
    }
    for (std::size_t i = 0; i < n; ++i) std::fprintf(f, "%lld %d %d\n", g_stamps[i].nanos, g_stamps[i].port, g_stamps[i].tid);
    std::fclose(f);
}
