// SPDX-License-Identifier: Apache-2.0
// scripts/bench --onsets' floor in user space: the same 60 Hz frames as OnsetTiming, each code at
// its flip and its 0 a 5 ms hold later, each written as a careful C program would: clock_nanosleep
// to 100 us before the moment, a spin on CLOCK_MONOTONIC, then ioperm and, where it returned 0,
// outb. Run with the stand-in ioperm preloaded, which stamps and refuses, so nothing reaches a
// port. Usage: tavlin_onset_floor PLAN FRAMES; PLAN gets "# cpu_ns N" and one "at MOMENT" a frame.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/io.h>

namespace {

constexpr long long kPeriod = 16666667;
constexpr long long kHold = 5000000;
constexpr long long kLead = 100000;
constexpr unsigned short kPort = 0x378;

long long now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void until(long long t)
{
    const long long wake = t - kLead;
    const timespec at{static_cast<time_t>(wake / 1000000000LL), static_cast<long>(wake % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    while (now(CLOCK_MONOTONIC) < t) {
    }
}

void write_byte(unsigned char v)
{
    if (ioperm(kPort, 1, 1) == 0) outb(v, kPort);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavlin_onset_floor PLAN FRAMES\n");
        return 2;
    }
    const long frames = std::strtol(argv[2], nullptr, 10);
    std::vector<long long> moments;
    moments.reserve(static_cast<std::size_t>(frames));
    const long long cpu0 = now(CLOCK_THREAD_CPUTIME_ID);
    const long long first = now(CLOCK_MONOTONIC) + 200000000LL;
    for (long i = 0; i < frames; ++i) {
        const long long flip = first + i * kPeriod;
        until(flip);
        write_byte(1);
        until(flip + kHold);
        write_byte(0);
        moments.push_back(flip);
    }
    const long long cpu = now(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    std::FILE* f = std::fopen(argv[1], "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "# cpu_ns %lld\n# runtime C\n", cpu);
    for (long long m : moments) std::fprintf(f, "at %lld\n", m);
    return std::fclose(f) == 0 ? 0 : 1;
}
