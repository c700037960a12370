// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Pulses at a moment, with the stand-in of PulsesFixture. A code never comes before its moment, and
 * what must not wait for it is shown by order: moments are seconds ahead, so that no scheduler
 * reverses a write made right after the call and the code.
 */
class ScheduledPulsesTest extends PulsesFixture {
    /** Far enough ahead that the caller's next write surely comes first, on any machine. */
    static final long AHEAD = 2_000 * MS;

    ScheduledPulsesTest() {
        super("test-scheduled-");
    }

    /**
     * Where the port stands when the pulse is asked for, and when: "free, ahead" is the frame
     * loop's case; "free, past" a moment already gone; "behind" a moment within another pulse's
     * hold, which the order cannot honour. The code is never before its moment, its record holds
     * the moment, its 0 the end of its hold, and the call returned before it could block: the
     * caller's marker on another port comes before a code that was still ahead.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"free ahead", "free past", "behind"})
    void theCodeComesAtItsMomentOrAsSoonAsTheOrderAllows(String where) {
        long before = 0;
        // Code 1's 0 waits for the marker: a call that waited for it would wait until the stall.
        if (where.equals("behind")) {
            out.zeroAfterWriteTo = Q;
            before = pulses.pulse(P, 1, 50 * MS, false);
        }
        long at = switch (where) {
            case "free ahead" -> System.nanoTime() + AHEAD;
            case "free past" -> System.nanoTime() - 5 * MS;
            default -> before + 10 * MS; // within code 1's hold
        };
        long onset = pulses.pulseAt(P, 7, 5 * MS, at);
        pulses.write(Q, 0x5a, System.nanoTime());
        List<Event> events = out.await(P, where.equals("behind") ? 4 : 2);
        Event code = events.get(events.size() - 2), zero = events.get(events.size() - 1);
        assertEquals(7, code.value());
        assertEquals(at, code.asked(), "the code's record holds the moment asked for");
        assertEquals(code.at() + 5 * MS, zero.asked(), "the 0's record holds the end of the hold");
        assertTrue(code.at() - at >= 0, "the code came " + (at - code.at()) + " ns before its moment");
        assertOrdered(events, Map.of(1, 50 * MS, 7, 5 * MS));
        List<Event> all = out.all();
        int marker = all.indexOf(out.on(Q).get(0));
        switch (where) {
            case "free ahead" -> {
                assertEquals(at, onset, "the promised onset of a free port is the moment");
                assertEquals(name, code.thread(), "the order's thread writes a code whose moment is ahead");
                assertTrue(marker < all.indexOf(code), "the call waited for its moment: " + all);
            }
            case "free past" -> {
                assertEquals(code.at(), onset, "a moment gone is written at once, and its onset is the write's");
                assertEquals(Thread.currentThread().getName(), code.thread());
                assertTrue(all.indexOf(code) < marker, all.toString());
            }
            default -> {
                // The order's rest: a hold at 0 after code 1's 0, then code 7, late, its moment on record.
                assertEquals(before + 100 * MS, onset, "promised a hold at 0 after code 1's 0, planned at its hold's end");
                assertTrue(code.at() - onset >= 0, "written " + (onset - code.at()) + " ns before the promised onset");
                assertTrue(marker < all.indexOf(events.get(1)), "the call waited for the pulse before it: " + all);
            }
        }
    }

    /**
     * Call order holds across a moment ahead: a write to the port called after the scheduled
     * pulse waits for its 0, and a pulse called after that write comes after it; a write to
     * another port waits for nothing.
     */
    @Test
    void callsAfterAScheduledPulseOnItsPortGoAfterIt() throws Exception {
        long at = System.nanoTime() + AHEAD;
        pulses.pulseAt(P, 1, MS, at);
        Thread writer = new Thread(() -> pulses.write(P, 0x80, System.nanoTime()));
        writer.start();
        awaitWaiting(writer, "the write called after the scheduled pulse");
        long later = pulses.pulse(P, 2, MS, false);
        pulses.write(Q, 9, System.nanoTime());
        writer.join();
        List<Event> events = out.await(P, 5);
        assertEquals(List.of(1, 0, 0x80, 2, 0), events.stream().map(Event::value).toList());
        assertTrue(events.get(0).at() - at >= 0, "code 1 came before its moment");
        assertTrue(later - at >= 2 * MS, "the pulse called after it was promised " + (later - at) + " ns after the moment");
        List<Event> all = out.all();
        assertTrue(all.indexOf(out.on(Q).get(0)) < all.indexOf(events.get(0)), "the other port's write waited: " + all);
    }

    /** A frame loop's twenty: moments 16.67 ms apart, each code after its moment, in order, each followed by its 0. */
    @Test
    void aFrameLoopsMomentsComeInOrderEachAfterItsMoment() {
        long first = System.nanoTime() + 50 * MS, step = 16_666_667;
        Map<Integer, Long> holds = new HashMap<>();
        List<Long> promised = new ArrayList<>();
        for (int i = 1; i <= 20; i++) {
            holds.put(i, 5 * MS);
            promised.add(pulses.pulseAt(P, i, 5 * MS, first + (i - 1) * step));
        }
        List<Event> events = out.await(P, 40);
        assertOrdered(events, holds);
        for (int i = 0; i < 20; i++) {
            Event code = events.get(2 * i);
            assertEquals(i + 1, code.value());
            assertEquals(first + i * step, code.asked());
            assertTrue(code.at() - code.asked() >= 0 && code.at() - promised.get(i) >= 0, "code " + (i + 1) + " came before its moment");
        }
    }

    /**
     * The shutdown hook, with its limit of 1 s, and a scheduled pulse that has not begun: the
     * frame loop's last marker, a frame ahead, is written with its 0 (979 ms to spare on a busy
     * machine); one whose hold alone outlasts the limit, or whose moment is an hour ahead, is
     * dropped at once. A pulse asked for after the close is refused.
     */
    @ParameterizedTest(name = "{0} ms ahead, hold {1} ms")
    @CsvSource({"16, 5, true", "10, 1500, false", "3600000, 1, false"})
    void closingKeepsAScheduledPulseOnlyWhereItFits(long aheadMs, long holdMs, boolean written) {
        long at = System.nanoTime() + aheadMs * MS;
        pulses.pulseAt(P, 3, holdMs * MS, at);
        pulses.close(1_000 * MS);
        if (written) {
            List<Event> events = out.on(P);
            assertEquals(List.of(3, 0), events.stream().map(Event::value).toList());
            assertTrue(events.get(0).at() - at >= 0, "the code came before its moment");
            assertOrdered(events, Map.of(3, holdMs * MS));
        } else {
            assertTrue(out.on(P).isEmpty(), "written: " + out.on(P));
        }
        int before = out.on(P).size();
        try {
            pulses.pulseAt(P, 4, MS, System.nanoTime());
            throw new AssertionError("a pulse asked for after the close was taken");
        } catch (IllegalStateException expected) {
            assertEquals(before, out.on(P).size());
        }
    }

    /**
     * A moment long past is written at once, however far: the distance to Long.MIN_VALUE (what
     * Octave's int64 makes of lpt.startPulseAt's -1e300) wraps, the order of the two does not.
     * Through tavlin.Port, each on a port of its own that no pulse holds, where the library refuses
     * silently.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"Long.MIN_VALUE, 0xE5E0", "two hours past, 0xE5E1", "a millisecond past, 0xE5E2"})
    void aMomentLongPastIsWrittenAtOnce(String moment, String portText) {
        int port = Integer.decode(portText);
        long before = System.nanoTime();
        long at = switch (moment) {
            case "Long.MIN_VALUE" -> Long.MIN_VALUE;
            case "two hours past" -> before - 7_200_000 * MS;
            default -> before - MS;
        };
        long onset = tavlin.Port.startPulseAt(port, 1, 0, at);
        long after = System.nanoTime();
        assertTrue(onset - before >= 0 && after - onset >= 0, "onset " + (onset - before) + " ns after the call began, which took "
                + (after - before) + " ns: not written at once");
    }
}
