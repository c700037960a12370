// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.journalformat.JournalLine;

/**
 * The order's start and the JVM's end. Its thread must never keep a JVM alive or pin a class
 * loader; requireAccess's dry cycle must leave nothing on a real port or in the journal; and the
 * close at exit must let a hold end that can, reset a code that would outlast it, and say what it
 * dropped, so that no marker is cut or lost without a word.
 */
class PulsesLifecycleTest extends PulsesFixture {
    PulsesLifecycleTest() {
        super("test-pulses-");
    }

    /**
     * A limit of 1 s, as the hook's: the 50 ms hold and the 1 ms pulse queued behind it both end
     * within it, with 850 ms to spare on a busy machine; the 5 s hold on the other port is reset at
     * the limit, and the pulse behind it, which could never start in time, is dropped at once. Each
     * drop and cut is said on standard error, journal or not; the journal gets the drops too.
     */
    @ParameterizedTest(name = "journal {0}")
    @ValueSource(booleans = {true, false})
    void closingKeepsWhatFitsResetsWhatStandsAndDropsTheRest(boolean journal) throws Exception {
        List<String> notes = new ArrayList<>();
        if (journal) {
            Writes.sink(new Writes.Sink() {
                @Override
                public void record(Writes.Kind kind, int port, int value, long before, long after, long asked) {}

                @Override
                public synchronized void note(String text) {
                    notes.add(text);
                }
            });
        }
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        PrintStream was = System.err;
        System.setErr(new PrintStream(err, true, StandardCharsets.UTF_8));
        try {
            closesAndNotes(notes, journal);
        } finally {
            System.setErr(was);
            Writes.sink(null);
        }
        String thread = Thread.currentThread().getName();
        List<String> told = err.toString(StandardCharsets.UTF_8).lines().map(l -> l.substring(0, l.indexOf(':', "tavlin: ".length()))).toList();
        assertEquals(List.of("tavlin: dropped pulse port=0x278 code=3 hold_ms=1.0 thread=behind",
                "tavlin: cut pulse port=0x278 code=2 hold_ms=5000.0 thread=" + thread), told, err.toString(StandardCharsets.UTF_8));
    }

    void closesAndNotes(List<String> notes, boolean journal) throws Exception {
        long first = pulses.pulse(P, 1, 50 * MS, false);
        // Queued behind code 1: planned at 100 ms, it ends well within the limit.
        long planned = pulses.pulse(P, 8, MS, false);
        pulses.pulse(Q, 2, 5_000 * MS, false);
        Throwable[] queued = new Throwable[1];
        Thread behind = new Thread(() -> {
            try {
                pulses.pulse(Q, 3, MS, true);
            } catch (Throwable t) {
                queued[0] = t;
            }
        }, "behind");
        behind.start();
        awaitWaiting(behind, "code 3, queued behind code 2");
        long closing = System.nanoTime();
        pulses.close(1_000 * MS);
        long closed = System.nanoTime();
        behind.join();

        List<Event> p = out.on(P);
        assertEquals(List.of(Writes.Kind.CODE, Writes.Kind.ZERO, Writes.Kind.CODE, Writes.Kind.ZERO), p.stream().map(Event::kind).toList(),
                "two holds that end within the limit");
        assertEquals(first + 100 * MS, planned);
        assertTrue(p.get(2).at() - planned >= 0, "code 8 came before its planned onset");
        assertOrdered(p, Map.of(1, 50 * MS, 8, MS));
        List<Event> q = out.on(Q);
        assertEquals(List.of(Writes.Kind.CODE, Writes.Kind.RESET), q.stream().map(Event::kind).toList(), "a hold past the limit");
        assertTrue(q.get(1).at() - closing >= 1_000 * MS && q.get(1).at() <= closed, "reset at " + (q.get(1).at() - closing) + " ns");
        assertEquals(name, q.get(1).thread());
        assertTrue(queued[0] instanceof IllegalStateException, "the pulse that never began: " + queued[0]);

        IllegalStateException after = assertThrows(IllegalStateException.class, () -> pulses.pulse(P, 4, MS, false));
        assertTrue(after.getMessage().contains("shutting down"), after.getMessage());
        pulses.write(P, 6, System.nanoTime());
        assertEquals(6, out.on(P).get(4).value(), "a plain write after the close");
        String thread = Thread.currentThread().getName();
        assertEquals(journal ? List.of("dropped pulse port=0x278 code=3 hold_ms=1.0 thread=behind",
                "refused pulse port=0x378 code=4 hold_ms=1.0 thread=" + thread) : List.of(),
                notes.stream().map(n -> JournalLine.read(n).text()).map(n -> n.substring(0, n.indexOf(':'))).toList(), notes.toString());
    }

    /**
     * The toolbox's unload: a pulse scheduled 20 s ahead and one queued behind a standing code are
     * dropped, so that it waits for neither; the standing code ends with its own 0; then pulses are
     * taken again, and a plain write finds the port free.
     */
    @Test
    void settlingDropsWhatHasNotStartedEndsWhatStandsAndReopens() {
        pulses.pulseAt(Q, 4, MS, System.nanoTime() + 20_000 * MS);
        pulses.pulse(P, 1, 30 * MS, false);
        pulses.pulse(P, 2, MS, false);
        PrintStream was = System.err;
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        System.setErr(new PrintStream(err, true, StandardCharsets.UTF_8));
        try {
            assertTimeoutPreemptively(Duration.ofNanos(STALL), () -> pulses.settle(1_000 * MS), "the settle waited for what it dropped");
        } finally {
            System.setErr(was);
        }
        assertEquals(List.of("code 1", "zero 0"), out.on(P).stream().map(e -> e.kind().label + " " + e.value()).toList());
        assertOrdered(out.on(P), Map.of(1, 30 * MS));
        assertTrue(out.on(Q).isEmpty(), "written: " + out.on(Q));
        String told = err.toString(StandardCharsets.UTF_8);
        for (String pulse : List.of("port=0x278 code=4", "port=0x378 code=2")) {
            assertTrue(told.contains("tavlin: dropped pulse " + pulse + " hold_ms=1.0"), told);
        }
        pulses.write(P, 0, System.nanoTime());
        pulses.pulse(Q, 5, 0, true);
        assertEquals(List.of("write 0"), out.on(P).subList(2, 3).stream().map(e -> e.kind().label + " " + e.value()).toList());
        assertEquals(List.of(5, 0), out.on(Q).stream().map(Event::value).toList(), "pulses are taken again after the settle");
    }

    /** requireAccess's dry cycle runs every path once on the dry port, and a real port then finds nothing of it. */
    @Test
    void theDryCycleRunsEveryPathOnTheDryPortOnce() {
        pulses.prepare();
        pulses.prepare();
        List<Event> dry = out.on(DryCycle.PORT);
        assertEquals(List.of("write 0", "code 1", "zero 0", "code 2", "zero 0", "write 0", "code 3", "zero 0", "code 4", "zero 0"),
                dry.stream().map(e -> e.kind().label + " " + e.value()).toList(), dry.toString());
        assertEquals(Thread.currentThread().getName(), dry.get(1).thread());
        assertEquals(name, dry.get(8).thread(), "the scheduled code, written by the order's thread at its moment");
        assertTrue(dry.get(8).at() - dry.get(8).asked() >= 0, "the scheduled code came before its moment");
        assertTrue(dry.stream().filter(e -> e.kind() == Writes.Kind.ZERO).allMatch(e -> e.thread().equals(name)), dry.toString());
        long onset = pulses.pulse(P, 5, MS, false);
        assertEquals(onset, out.on(P).get(0).at(), "a real port is free after the dry cycle");
    }

    /** The dry port's writes never reach the journal; a real port's do. */
    @Test
    void theDryPortIsNeverJournalled() {
        List<Integer> ports = new ArrayList<>();
        Writes.sink((kind, port, value, before, after, asked) -> ports.add(port));
        try {
            Writes.timed(Writes.Kind.CODE, DryCycle.PORT, 1, 0);
            Writes.plain(DryCycle.PORT, 0, 0);
            Writes.plain(P, 0, 0);
        } finally {
            Writes.sink(null);
        }
        assertEquals(List.of(P), ports);
    }

    /** Given an hour, it returns within STALL: it has nothing to wait for. */
    @Test
    void closingWithNothingStandingReturnsAtOnce() {
        assertTimeoutPreemptively(Duration.ofNanos(STALL), () -> pulses.close(3_600_000 * MS), "close waited for nothing");
        assertThrows(IllegalStateException.class, () -> pulses.pulse(P, 1, 0, false));
        assertTrue(out.on(P).isEmpty());
    }

    @Test
    void theThreadIsOnePlatformDaemonStartedByTheFirstCaller() {
        pulses.prepare();
        pulses.pulse(Q, 1, MS, true);
        List<Thread> found = Thread.getAllStackTraces().keySet().stream().filter(t -> t.getName().equals(name)).toList();
        assertEquals(1, found.size(), "threads named " + name + ": " + found);
        assertTrue(found.get(0).isDaemon());
        if (found.get(0).getContextClassLoader() != null) fail("the thread holds a class loader");
        assertFalse(out.on(Q).isEmpty());
    }
}
