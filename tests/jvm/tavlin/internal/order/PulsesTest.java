// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The per-port order, which every marker's timing rests on: a code stands its whole hold, nothing
 * lands inside a pulse, a caller that must not wait for a 0 does not, and a failed write or a huge
 * hold still leaves the next pulse rightly placed, whatever threads call at once and however late
 * they run.
 */
class PulsesTest extends PulsesFixture {
    PulsesTest() {
        super("test-pulses-");
    }

    long start(String how, int port, int code, long hold) {
        return pulses.pulse(port, code, hold, how.equals("pulse"));
    }

    @ParameterizedTest(name = "{0} then, 3 ms later on another thread, {1}")
    @CsvSource({"pulse, pulse", "pulse, startPulse", "startPulse, pulse", "startPulse, startPulse"})
    void twoThreadsThreeMillisApartBothKeepTheirHolds(String first, String second) throws Exception {
        long[] onsets = new long[2];
        Thread a = new Thread(() -> onsets[0] = start(first, P, 0x21, 10 * MS));
        Thread b = new Thread(() -> onsets[1] = start(second, P, 0x42, 10 * MS));
        a.start();
        // From a's code, not from its start: a thread that has not run yet has not called.
        out.await(P, 1);
        LockSupport.parkNanos(3 * MS);
        b.start();
        a.join();
        b.join();
        List<Event> events = out.await(P, 4);
        assertEquals(List.of(0x21, 0, 0x42, 0), events.stream().map(Event::value).toList());
        assertOrdered(events, Map.of(0x21, 10 * MS, 0x42, 10 * MS));
        // The first found the port free: its onset is its code's write. The second's is that too
        // once its call has waited; a queued startPulse returns the earliest its code could start.
        assertEquals(events.get(0).at(), onsets[0]);
        if (second.equals("pulse")) assertEquals(events.get(2).at(), onsets[1]);
        else assertTrue(onsets[1] <= events.get(2).at() && onsets[1] >= events.get(0).at() + 20 * MS, "planned onset " + onsets[1]);
    }

    @ParameterizedTest(name = "pulse, then at once {0}")
    @CsvSource({"pulse", "startPulse"})
    void aPulseRightAfterAnothersZeroWaitsOutItsHoldAtZero(String second) {
        pulses.pulse(P, 1, 10 * MS, true);
        long onset = start(second, P, 2, 10 * MS);
        List<Event> events = out.await(P, 4);
        assertOrdered(events, Map.of(1, 10 * MS, 2, 10 * MS));
        assertTrue(onset - events.get(1).at() >= 10 * MS, "onset " + (onset - events.get(1).at()) + " ns after the 0");
    }

    @Test
    void pulsesFromManyThreadsAtOnceGoOneAfterAnotherInFull() throws Exception {
        int n = 8;
        CyclicBarrier together = new CyclicBarrier(n);
        Map<Integer, Long> holds = new HashMap<>();
        List<Thread> threads = new ArrayList<>();
        long[] onsets = new long[n];
        for (int i = 0; i < n; i++) {
            int code = i + 1;
            holds.put(code, (1 + i % 3) * MS);
            threads.add(new Thread(() -> {
                try {
                    together.await();
                } catch (Exception e) {
                    throw new AssertionError(e);
                }
                onsets[code - 1] = start(code % 2 == 0 ? "pulse" : "startPulse", P, code, holds.get(code));
            }));
        }
        threads.forEach(Thread::start);
        for (Thread t : threads) t.join();
        List<Event> events = out.await(P, 2 * n);
        assertOrdered(events, holds);
        for (int i = 0; i < events.size(); i += 2) {
            int code = events.get(i).value();
            if (code % 2 == 0) assertEquals(events.get(i).at(), onsets[code - 1], "onset returned by pulse of code " + code);
        }
        assertEquals(n, events.stream().filter(e -> e.kind() == Writes.Kind.CODE).map(Event::value).distinct().count());
    }

    /** The caller's next write, to another port, comes before the 0, which waits for it. */
    @Test
    void startPulseReturnsBeforeItsZeroWhichTavlinsThreadWrites() {
        out.zeroAfterWriteTo = Q;
        long onset = pulses.pulse(P, 5, MS, false);
        pulses.write(Q, 0x5a, System.nanoTime());
        List<Event> events = out.await(P, 2);
        assertEquals(List.of("code " + P, "write " + Q, "zero " + P), out.all().stream()
                .map(e -> e.kind().label + " " + e.port()).toList(), "startPulse waited for its 0");
        assertEquals(onset, events.get(0).at());
        assertEquals(Thread.currentThread().getName(), events.get(0).thread(), "the code of a pulse on a free port");
        assertOrdered(events, Map.of(5, MS));
        assertEquals(name, events.get(1).thread());
    }

    @Test
    void aWriteWaitsForThePulsesCalledBeforeItButNotForOtherPorts() {
        out.zeroAfterWriteTo = Q;
        pulses.pulse(P, 1, 100 * MS, false);
        pulses.write(Q, 9, System.nanoTime());
        pulses.pulse(P, 2, 100 * MS, false);
        pulses.write(P, 7, System.nanoTime());
        List<Event> events = out.await(P, 5);
        assertEquals(List.of(1, 0, 2, 0, 7), events.stream().map(Event::value).toList());
        assertOrdered(events, Map.of(1, 100 * MS, 2, 100 * MS));
        List<Event> all = out.all();
        assertTrue(all.indexOf(out.on(Q).get(0)) < all.indexOf(events.get(1)), "the write to another port waited for this one's pulse: " + all);
    }

    /**
     * A write waits for code 1; a pulse is called after it while it waits; then the write's thread
     * is held in its write call until well past the time the later pulse was planned to start.
     * The later pulse still goes after the write: the waiting thread kept its place.
     */
    @Test
    void aWaitingWriteKeepsItsPlaceHoweverLateItsThreadWrites() throws Exception {
        CountDownLatch laterCalled = new CountDownLatch(1);
        long[] planned = new long[1];
        List<Event> atRelease = new ArrayList<>();
        out.beforePlain = v -> {
            try {
                assertTrue(laterCalled.await(10, TimeUnit.SECONDS), "the later pulse was never called");
            } catch (InterruptedException e) {
                throw new AssertionError(e);
            }
            // Three holds past the later pulse's planned onset: had it not waited, it stood by then.
            while (System.nanoTime() - (planned[0] + 3 * MS) < 0) LockSupport.parkNanos(MS);
            atRelease.addAll(out.on(P));
        };
        pulses.pulse(P, 1, 20 * MS, false);
        Thread writer = new Thread(() -> pulses.write(P, 0x80, System.nanoTime()));
        writer.start();
        awaitWaiting(writer, "the write called behind code 1");
        planned[0] = pulses.pulse(P, 2, MS, false);
        laterCalled.countDown();
        writer.join();
        List<Event> events = out.await(P, 5);
        assertEquals(List.of(1, 0), atRelease.stream().map(Event::value).toList(), "written before the held write was let go");
        assertEquals(List.of(1, 0, 0x80, 2, 0), events.stream().map(Event::value).toList());
        assertTrue(events.get(2).at() - planned[0] >= 3 * MS, "the write was let go " + (events.get(2).at() - planned[0]) + " ns after the planned onset");
    }

    @Test
    void plainWritesFromOtherThreadsNeverLandInsideAPulse() throws Exception {
        AtomicBoolean stop = new AtomicBoolean();
        List<Thread> writers = new ArrayList<>();
        for (int w = 0; w < 3; w++) {
            Thread t = new Thread(() -> {
                while (!stop.get()) pulses.write(P, 0x80, System.nanoTime());
            });
            writers.add(t);
            t.start();
        }
        // The writers are running before the first pulse, so that they contend with every one.
        out.awaitAny(P, Writes.Kind.WRITE, true);
        Map<Integer, Long> holds = new HashMap<>();
        for (int i = 1; i <= 20; i++) {
            holds.put(i, MS / 2);
            pulses.pulse(P, i, MS / 2, i % 2 == 0);
            LockSupport.parkNanos(MS);
        }
        LockSupport.parkNanos(5 * MS);
        stop.set(true);
        for (Thread t : writers) t.join();
        List<Event> events = out.on(P);
        assertEquals(20, events.stream().filter(e -> e.kind() == Writes.Kind.CODE).count());
        List<Event> pulsesOnly = new ArrayList<>();
        for (int i = 0; i < events.size(); i++) {
            Event e = events.get(i);
            if (e.kind() == Writes.Kind.CODE) {
                Event next = events.get(i + 1);
                assertEquals(Writes.Kind.ZERO, next.kind(), "code " + e.value() + " was followed by " + next);
            }
            if (e.kind() != Writes.Kind.WRITE) pulsesOnly.add(e);
        }
        assertOrdered(pulsesOnly, holds);
    }

    @Test
    void anInterruptedPulseStillHoldsAndKeepsTheFlag() {
        Thread.currentThread().interrupt();
        pulses.pulse(P, 3, 20 * MS, true);
        boolean flag = Thread.interrupted();
        assertTrue(flag, "the interrupt flag was lost");
        assertOrdered(out.await(P, 2), Map.of(3, 20 * MS));
    }

    /** A hold near 2^63 ns: the pulse behind it is planned at the latest time a long names, not at once, nor wrapped. */
    @Test
    void thePlannedOnsetBehindAHugeHoldSaturates() {
        long huge = Holds.toNanos(9.2e12);
        long onset = pulses.pulse(P, 1, huge, false);
        long planned = pulses.pulse(P, 2, MS, false);
        // Twice the hold from the first onset is past what a long counts: never a wrapped, negative onset.
        assertEquals(Long.MAX_VALUE, planned, "planned " + (planned - onset) + " ns after the first onset");
        pulses.close(0);
        assertEquals(List.of(1, 0), out.await(P, 2).stream().map(Event::value).toList());
    }

    /**
     * An Error from the code's write call, other than a LinkageError, leaves it unknown whether the
     * code went out: the pulse is taken as written, its 0 follows after the hold, and the caller
     * gets the Error. A LinkageError (no library) means nothing was written: the port is free.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"StackOverflowError, true", "UnsatisfiedLinkError, false"})
    void anErrorFromTheCodesWrite(String error, boolean zeroFollows) {
        Recorder seen = new Recorder();
        Pulses failing = new Pulses(new Out() {
            @Override
            public void plain(int port, int value, long asked) {
                seen.plain(port, value, asked);
            }

            @Override
            public long timed(Writes.Kind kind, int port, int value, long asked) {
                // No library: thrown before any write. A stack overflow: thrown after this one.
                if (kind == Writes.Kind.CODE && error.equals("UnsatisfiedLinkError")) throw new UnsatisfiedLinkError("no library");
                long at = seen.timed(kind, port, value, asked);
                if (kind == Writes.Kind.CODE) throw new StackOverflowError();
                return at;
            }
        }, name + "-failing");
        Class<? extends Throwable> type = error.equals("StackOverflowError") ? StackOverflowError.class : UnsatisfiedLinkError.class;
        assertThrows(type, () -> failing.pulse(P, 1, 5 * MS, false));
        failing.write(P, 4, System.nanoTime());
        List<Event> events = seen.await(P, zeroFollows ? 3 : 1);
        assertEquals(zeroFollows ? List.of(1, 0, 4) : List.of(4), events.stream().map(Event::value).toList());
        if (zeroFollows) assertTrue(events.get(1).at() - events.get(0).at() >= 5 * MS, "the 0 came " + (events.get(1).at() - events.get(0).at()) + " ns after");
    }

    @Test
    void aHoldOfZeroWritesTheZeroRightAfter() {
        pulses.pulse(P, 9, 0, true);
        pulses.pulse(P, 10, 0, true);
        List<Event> events = out.await(P, 4);
        assertEquals(List.of(9, 0, 10, 0), events.stream().map(Event::value).toList());
    }
}
