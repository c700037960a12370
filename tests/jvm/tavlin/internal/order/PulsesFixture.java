// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.locks.LockSupport;

/**
 * What the order's tests share: a stand-in for the native writes, which notes each write with the
 * time it returned and the thread that made it, and for each test an order and thread of its own.
 * Durations are checked as "at least" only; what must not wait is shown by order, never by how
 * fast this machine ran.
 */
abstract class PulsesFixture {
    static final int P = 0x378, Q = 0x278;
    static final long MS = 1_000_000;

    record Event(Writes.Kind kind, int port, int value, long at, String thread, long asked) {}

    /**
     * How long a wait for writes that are due may take: a bound on a stall, not a measure. The
     * writes come within milliseconds; a minute holds on any machine, however busy.
     */
    static final long STALL = 60_000 * MS;

    /** The stand-in: each write is the moment it is noted, so the list is the order of writes. */
    static final class Recorder implements Out {
        private final List<Event> events = new ArrayList<>();
        /** Runs at the start of each plain write, on its thread, before it is noted. */
        volatile java.util.function.IntConsumer beforePlain = v -> { };
        /**
         * While 0 or more: a pulse's 0 is written only once a write to this port has been noted
         * (or after STALL), so that a write that must not wait for the 0 is shown by coming before
         * it. Should that write wait for the 0 after all, the two wait for each other until STALL
         * and the order shows the fault.
         */
        volatile int zeroAfterWriteTo = -1;

        @Override
        public void plain(int port, int value, long asked) {
            beforePlain.accept(value);
            timed(Writes.Kind.WRITE, port, value, asked);
        }

        @Override
        public long timed(Writes.Kind kind, int port, int value, long asked) {
            int after = zeroAfterWriteTo;
            if (kind == Writes.Kind.ZERO && after >= 0) awaitAny(after, Writes.Kind.WRITE, false);
            synchronized (this) {
                long t = System.nanoTime();
                events.add(new Event(kind, port, value, t, Thread.currentThread().getName(), asked));
                return t;
            }
        }

        synchronized List<Event> on(int port) {
            return events.stream().filter(e -> e.port == port).toList();
        }

        synchronized List<Event> all() {
            return List.copyOf(events);
        }

        /** The port's writes once there are {@code n}, waiting up to STALL for them. */
        List<Event> await(int port, int n) {
            long end = System.nanoTime() + STALL;
            while (on(port).size() < n && System.nanoTime() - end < 0) LockSupport.parkNanos(MS);
            List<Event> got = on(port);
            assertEquals(n, got.size(), () -> "writes to port " + port + ": " + got);
            return got;
        }

        /** Whether a write of this kind to the port was noted within STALL; asserted if {@code must}. */
        boolean awaitAny(int port, Writes.Kind kind, boolean must) {
            long end = System.nanoTime() + STALL;
            boolean seen;
            while (!(seen = on(port).stream().anyMatch(e -> e.kind == kind)) && System.nanoTime() - end < 0) LockSupport.parkNanos(MS);
            if (must) assertTrue(seen, () -> "no " + kind + " to port " + port + " within a minute: " + on(port));
            return seen;
        }
    }

    /**
     * Waits until {@code t}, a call that must wait for its turn, is parked for it, for at most
     * STALL. Where a fault lets the call through, the thread ends or runs on instead, and this
     * fails at once or after STALL, naming what it did, rather than waiting for ever.
     */
    static void awaitWaiting(Thread t, String what) {
        long end = System.nanoTime() + STALL;
        Thread.State s;
        while ((s = t.getState()) != Thread.State.WAITING && s != Thread.State.TERMINATED && System.nanoTime() - end < 0) {
            LockSupport.parkNanos(MS);
        }
        Thread.State last = t.getState();
        assertEquals(Thread.State.WAITING, last, () -> what + " did not wait for its turn: its thread is " + last
                + (last == Thread.State.TERMINATED ? ", so the call returned at once" : " after a minute"));
    }

    private static final AtomicInteger INSTANCES = new AtomicInteger();
    final Recorder out = new Recorder();
    /** Each test's own order and thread, which outlives the test as Tavlin's outlives its callers. */
    final String name;
    final Pulses pulses;

    PulsesFixture(String prefix) {
        name = prefix + INSTANCES.incrementAndGet();
        pulses = new Pulses(out, name);
    }

    /**
     * Every code is followed by its 0 (or the hook's reset) at least its hold later, no other write
     * comes between them, and the next code comes at least that hold after the 0.
     */
    static void assertOrdered(List<Event> events, Map<Integer, Long> holds) {
        for (int i = 0; i < events.size(); i++) {
            Event code = events.get(i);
            if (code.kind != Writes.Kind.CODE) continue;
            long hold = holds.get(code.value);
            assertTrue(i + 1 < events.size(), "code " + code.value + " has no 0 after it: " + events);
            Event zero = events.get(i + 1);
            assertTrue(zero.kind == Writes.Kind.ZERO || zero.kind == Writes.Kind.RESET, "after code " + code.value + " came " + zero);
            assertEquals(0, zero.value);
            assertTrue(zero.at - code.at >= hold, "code " + code.value + " stood " + (zero.at - code.at) + " ns, less than " + hold);
            for (int j = i + 2; j < events.size(); j++) {
                if (events.get(j).kind != Writes.Kind.CODE) continue;
                assertTrue(events.get(j).at - zero.at >= hold, "the 0 after code " + code.value + " stood "
                        + (events.get(j).at - zero.at) + " ns before the next code, less than its hold " + hold);
                break;
            }
        }
    }
}
