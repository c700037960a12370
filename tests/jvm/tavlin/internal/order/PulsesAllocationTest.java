// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.management.ManagementFactory;
import java.util.List;
import java.util.concurrent.locks.LockSupport;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * A collector's pause, or ZGC's stall when the heap runs short, must never fall on a marker's
 * write because the call itself allocated. Each call, once warm, allocates nothing on its
 * caller's thread or on the order's; counted in bytes by the JVM, never by time. The native
 * writes are the real ones, refused here, so that every path below the order runs as it ships.
 */
class PulsesAllocationTest {
    private static final int PORT = 0x378;
    private static final long HOLD = 50_000; // ns: short, so that warm-up is quick
    private static final int WARM = 4_000, COUNTED = 2_000;
    /** How long a call's pulse may take to end at most: generous, for a busy machine; it returns at the end. */
    private static final long IDLE_NANOS = 10_000_000_000L;
    private static final com.sun.management.ThreadMXBean MX =
            (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();

    /** One call as a program makes it, each after the last one's pulse has ended. */
    private static void call(Pulses pulses, String how, int i) {
        int code = 1 + i % 255;
        switch (how) {
            case "write" -> pulses.write(PORT, code, System.nanoTime());
            case "startPulse" -> pulses.pulse(PORT, code, HOLD, false);
            case "pulse" -> pulses.pulse(PORT, code, HOLD, true);
            case "startPulseAt" -> pulses.pulseAt(PORT, code, HOLD, System.nanoTime() + HOLD);
            // A plain write that finds a pulse standing waits its turn behind it.
            case "write behind a pulse" -> {
                pulses.pulse(PORT, code, HOLD, false);
                pulses.write(PORT, 0, System.nanoTime());
            }
            default -> throw new IllegalArgumentException(how);
        }
    }

    /**
     * Until the last call's pulse has ended, however long a busy machine keeps the order's thread
     * off its processor: paced by time, pulses would pile up past the pool there, and those beyond
     * it rightly allocate. Both waits park, which allocates nothing, unlike a wait on a Condition.
     */
    private static void pace(Pulses pulses, String how) {
        if (how.equals("write")) LockSupport.parkNanos(3 * HOLD);
        else pulses.awaitIdle(IDLE_NANOS);
    }

    private static long bytes(Thread t) {
        return MX.getThreadAllocatedBytes(t.getId());
    }

    /** The order's thread, or the caller's where a plain write on a free port never started it. */
    private static Thread thread(String name, Thread otherwise) {
        return Thread.getAllStackTraces().keySet().stream().filter(t -> t.getName().equals(name)).findFirst().orElse(otherwise);
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"write", "startPulse", "pulse", "startPulseAt", "write behind a pulse"})
    void aWarmCallAllocatesNothing(String how) {
        String name = "alloc-" + how.replace(' ', '-');
        Pulses pulses = new Pulses(new Out.Native(), name);
        Thread me = Thread.currentThread();
        for (int i = 0; i < WARM; i++) {
            call(pulses, how, i);
            pace(pulses, how);
        }
        Thread order = thread(name, me);
        long mine = bytes(me), its = bytes(order);
        for (int i = 0; i < COUNTED; i++) {
            call(pulses, how, i);
            pace(pulses, how);
        }
        long mineAfter = bytes(me), itsAfter = bytes(order);
        // One allocation a call would be 16 bytes or more each, 32,000 in all; the room left is
        // for the counting itself. The lock never queues (QuietLock), so a busy machine that
        // preempts its holder costs a waiter time, not a node.
        long room = COUNTED;
        assertTrue(mineAfter - mine < room, (mineAfter - mine) + " bytes allocated on the caller's thread by " + COUNTED + " calls of " + how);
        assertTrue(itsAfter - its < room, (itsAfter - its) + " bytes allocated on " + name + " by " + COUNTED + " calls of " + how);
    }

    /** How long a wait for the pulses to end may take: a bound on a stall, not a measure. */
    private static final long STALL_NANOS = 60_000_000_000L;

    /**
     * More pulses at once on one port than it made in advance: each beyond them allocates its own
     * and is counted; none waits for the pool or fails, and all go out in call order.
     */
    @Test
    void beyondThePoolACallAllocatesAndIsCounted() {
        PulsesFixture.Recorder out = new PulsesFixture.Recorder();
        Pulses pulses = new Pulses(out, "alloc-beyond");
        int n = PortLine.POOL + 36;
        // The first stands long enough for every other to be called behind it, on a busy machine too.
        pulses.pulse(PORT, 1, 2_000_000_000L, false);
        for (int code = 2; code <= n; code++) pulses.pulse(PORT, code, 0, false);
        long called = System.nanoTime();
        List<PulsesFixture.Event> events = out.await(PORT, 2 * n);
        assertTrue(events.get(1).at() - called > 0, "the first pulse's 0 came before every call was made: the count below would not hold");
        assertEquals(IntStream.rangeClosed(1, n).boxed().toList(),
                events.stream().filter(e -> e.kind() == Writes.Kind.CODE).map(PulsesFixture.Event::value).toList());
        // One stands and 63 wait from the pool; the other 36 were made for their calls.
        assertEquals(36, pulses.beyondPool(PORT));
        // Once done, the pool serves again: the next call allocates nothing more.
        pulses.awaitPulsesEnded(STALL_NANOS);
        LockSupport.parkNanos(1_000_000);
        pulses.pulse(PORT, 7, 0, true);
        assertEquals(36, pulses.beyondPool(PORT));
    }
}
