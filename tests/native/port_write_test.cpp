// SPDX-License-Identifier: Apache-2.0
// Runs the shipped libtavlin.so, unprivileged, and watches what its machine code does.
// ioperm is replaced by interposition (this executable exports its own), and each port write
// is caught as the fault that an OUT without access raises, decoded and stepped over.

#include "ParallelTavlin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

struct Request {
    unsigned long from;
    unsigned long num;
    int turn_on;
    bool operator==(const Request& o) const
    {
        return from == o.from && num == o.num && turn_on == o.turn_on;
    }
};

struct Write {
    unsigned port;
    unsigned value;
    bool operator==(const Write& o) const { return port == o.port && value == o.value; }
};

void PrintTo(const Request& r, std::ostream* os)
{
    *os << "ioperm(0x" << std::hex << r.from << ", " << std::dec << r.num << ", " << r.turn_on << ")";
}
void PrintTo(const Write& w, std::ostream* os)
{
    *os << "out(0x" << std::hex << w.port << ", 0x" << w.value << ")";
}

// What the fake kernel answers and what it saw, per thread, so threads never share a log.
struct ThreadLog {
    std::vector<bool> grants;  // answer for the n-th request; past the end: refuse
    std::size_t next_grant = 0;
    std::vector<Request> requests;
    // Filled from the signal handler: a fixed array and a count, nothing that allocates.
    Write writes[64];
    std::atomic<std::size_t> write_count{0};
    std::atomic<int> unknown_faults{0};
};

thread_local ThreadLog* tlog = nullptr;

constexpr std::uint64_t kPoison = 0xDEADBEEFDEADBEEFull;

bool step_over_out(ucontext_t* uc)
{
#if defined(__x86_64__)
    greg_t& ip = uc->uc_mcontext.gregs[REG_RIP];
    const greg_t ax = uc->uc_mcontext.gregs[REG_RAX];
    const greg_t dx = uc->uc_mcontext.gregs[REG_RDX];
#else
    greg_t& ip = uc->uc_mcontext.gregs[REG_EIP];
    const greg_t ax = uc->uc_mcontext.gregs[REG_EAX];
    const greg_t dx = uc->uc_mcontext.gregs[REG_EDX];
#endif
    const auto* code = reinterpret_cast<const unsigned char*>(ip);
    Write w{};
    int length = 0;
    if (code[0] == 0xEE) {  // out dx, al
        w = {static_cast<unsigned>(dx & 0xFFFF), static_cast<unsigned>(ax & 0xFF)};
        length = 1;
    } else if (code[0] == 0xE6) {  // out imm8, al
        w = {code[1], static_cast<unsigned>(ax & 0xFF)};
        length = 2;
    } else {
        return false;
    }
    if (tlog == nullptr) return false;
    const std::size_t n = tlog->write_count.load(std::memory_order_relaxed);
    if (n >= sizeof tlog->writes / sizeof tlog->writes[0]) return false;
    tlog->writes[n] = w;
    tlog->write_count.store(n + 1, std::memory_order_relaxed);
    ip += length;
    return true;
}

void on_segv(int sig, siginfo_t*, void* context)
{
    if (step_over_out(static_cast<ucontext_t*>(context))) return;
    // Not a port write: a real crash must stay a crash.
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_handler()
{
    struct sigaction sa {};
    sa.sa_sigaction = on_segv;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGSEGV, &sa, nullptr) != 0) std::abort();
}

void call(jint port, jint value)
{
    Java_ParallelTavlin_WriteByte(reinterpret_cast<JNIEnv*>(kPoison), reinterpret_cast<jclass>(kPoison), port, value);
}

std::vector<Write> writes_of(const ThreadLog& log)
{
    return {log.writes, log.writes + log.write_count.load()};
}

}  // namespace

// The kernel's ioperm, as far as the library can tell: EINVAL for a range outside the 16-bit
// port space, otherwise the answer the test chose for this thread. Exported from the
// executable, it takes the place of glibc's for libtavlin.so.
extern "C" int ioperm(unsigned long from, unsigned long num, int turn_on)
{
    if (tlog == nullptr) {
        errno = EPERM;
        return -1;
    }
    tlog->requests.push_back({from, num, turn_on});
    if (from + num <= from || from + num > 0x10000) {
        errno = EINVAL;
        return -1;
    }
    const bool grant = tlog->next_grant < tlog->grants.size() && tlog->grants[tlog->next_grant];
    ++tlog->next_grant;
    if (!grant) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

namespace {

class PortWrite : public ::testing::Test {};

struct Call {
    jint port;
    jint value;
};

struct Case {
    const char* name;
    std::vector<bool> grants;
    std::vector<Call> calls;
    std::vector<Request> requests;
    std::vector<Write> writes;
    int errno_after;  // 0: errno must be as it was before the calls
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PortWriteTable : public PortWrite, public ::testing::WithParamInterface<Case> {};

TEST_P(PortWriteTable, RequestsAndWrites)
{
    const Case& c = GetParam();
    ThreadLog log;
    log.grants = c.grants;
    tlog = &log;
    errno = 12345;
    for (const Call& k : c.calls) call(k.port, k.value);
    const int errno_after = errno;
    tlog = nullptr;

    EXPECT_EQ(log.requests, c.requests);
    EXPECT_EQ(writes_of(log), c.writes);
    EXPECT_EQ(errno_after, c.errno_after == 0 ? 12345 : c.errno_after);
}

constexpr unsigned long kMinusOne = static_cast<unsigned long>(-1L);
constexpr unsigned long kMinusLpt = static_cast<unsigned long>(static_cast<long>(-0x378));
constexpr unsigned long kIntMin = static_cast<unsigned long>(static_cast<long>(INT32_MIN));

const Case kCases[] = {
    {"granted", {true}, {{0x378, 0x41}}, {{0x378, 1, 1}}, {{0x378, 0x41}}, 0},
    {"low_byte_of_0x1FF", {true}, {{0x378, 0x1FF}}, {{0x378, 1, 1}}, {{0x378, 0xFF}}, 0},
    {"low_byte_of_0x100", {true}, {{0x378, 0x100}}, {{0x378, 1, 1}}, {{0x378, 0x00}}, 0},
    {"low_byte_of_minus_1", {true}, {{0x378, -1}}, {{0x378, 1, 1}}, {{0x378, 0xFF}}, 0},
    {"low_byte_of_0x12345678", {true}, {{0x378, 0x12345678}}, {{0x378, 1, 1}}, {{0x378, 0x78}}, 0},
    {"port_0", {true}, {{0, 7}}, {{0, 1, 1}}, {{0, 7}}, 0},
    {"port_0xFFFF", {true}, {{0xFFFF, 7}}, {{0xFFFF, 1, 1}}, {{0xFFFF, 7}}, 0},
    {"pcie_card_0xD010", {true}, {{0xD010, 0x5A}}, {{0xD010, 1, 1}}, {{0xD010, 0x5A}}, 0},
    {"refused", {false}, {{0x378, 0x41}}, {{0x378, 1, 1}}, {}, EPERM},
    {"negative_port", {true}, {{-1, 0x41}}, {{kMinusOne, 1, 1}}, {}, EINVAL},
    {"negative_lpt_alias", {true}, {{-0x378, 0x41}}, {{kMinusLpt, 1, 1}}, {}, EINVAL},
    {"int_min_port", {true}, {{INT32_MIN, 0x41}}, {{kIntMin, 1, 1}}, {}, EINVAL},
    {"port_0x10000", {true}, {{0x10000, 0x41}}, {{0x10000, 1, 1}}, {}, EINVAL},
    {"port_0x10378_not_masked", {true}, {{0x10378, 0x41}}, {{0x10378, 1, 1}}, {}, EINVAL},
    {"two_calls_in_order", {true, true}, {{0x378, 1}, {0x378, 2}}, {{0x378, 1, 1}, {0x378, 1, 1}}, {{0x378, 1}, {0x378, 2}}, 0},
    {"granted_then_refused", {true, false}, {{0x378, 1}, {0x378, 2}}, {{0x378, 1, 1}, {0x378, 1, 1}}, {{0x378, 1}}, EPERM},
};

INSTANTIATE_TEST_SUITE_P(Cases, PortWriteTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Every thread makes its own request before its own write; no grant or write leaks across.
TEST_F(PortWrite, ManyThreadsEachRequestAndWrite)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 40;
    std::vector<ThreadLog> logs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logs, t] {
            ThreadLog& log = logs[t];
            log.grants.assign(kCalls, true);
            tlog = &log;
            for (int i = 0; i < kCalls; ++i) call(0xD000 + t, t * 16 + i);
            tlog = nullptr;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        std::vector<Request> want_requests(kCalls, Request{0xD000UL + t, 1, 1});
        std::vector<Write> want_writes;
        for (int i = 0; i < kCalls; ++i) want_writes.push_back({0xD000u + t, static_cast<unsigned>(t * 16 + i) & 0xFF});
        EXPECT_EQ(logs[t].requests, want_requests) << "thread " << t;
        EXPECT_EQ(writes_of(logs[t]), want_writes) << "thread " << t;
    }
}

}  // namespace

// Any port access this process inherited would turn the library's writes into real ones, so it
// is given up before any test runs (neither call needs privilege), and a probe must fault.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    syscall(SYS_ioperm, 0UL, 65536UL, 0);
    syscall(SYS_iopl, 0);
    install_handler();
    ThreadLog probe;
    tlog = &probe;
    // 0x80 is the POST-code port: harmless even if the probe got through.
    asm volatile("outb %%al, $0x80" : : "a"(static_cast<unsigned char>(0x5A)) : "memory");
    tlog = nullptr;
    if (!(writes_of(probe) == std::vector<Write>{{0x80, 0x5A}})) {
        std::fprintf(stderr, "an OUT did not fault: this process holds real port access; refusing to run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
