// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.JournalReader;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.picture.Plot;

/**
 * Each code's lateness after the moment it was asked for, from a journal of version 2: after_ns
 * counts, the codes are pulses' codes and plain writes of other than 0, and a code later than
 * --late, or than Onsets.DEFAULT_LATE_NS without it, is one of the report's problems, status 3. A
 * source with no asked moments is never given any, and the default never makes it no evidence.
 */
class OnsetTest {
    /**
     * Rows: "kind value before_ns after_ns asked_ns" per write (µs); --late in µs or -1; the
     * lateness (median, p99, worst, ms) and the status.
     */
    static Stream<Arguments> onsets() {
        return Stream.of(
            Arguments.of("a code just after its moment: lateness by after_ns, not before_ns", "code 1 10 12 0, zero 0 5020 5021 5012", -1,
                "1 codes: 0.012 0.012 0.012", Verdict.FINE),
            Arguments.of("plain writes of codes count, plain 0s and pulses' 0s never do",
                "write 5 100 102 100, write 0 6000 6001 5000, code 2 20000 20030 20000, zero 0 25100 25101 25030", -1,
                "2 codes: 0.016 0.030 0.030", Verdict.FINE),
            Arguments.of("a code later than --late is a problem", "code 1 1500 1502 0, zero 0 7000 7001 6502", 1000,
                "1 codes: 1.502 1.502 1.502", Verdict.PROBLEMS),
            Arguments.of("a code exactly at --late is not later than it", "code 1 998 1000 0, zero 0 7000 7001 6000", 1000,
                "1 codes: 1.000 1.000 1.000", Verdict.FINE),
            Arguments.of("a code 290 ms late, behind a pulse scheduled for later, is a problem without --late",
                "code 1 300000 300002 300000, zero 0 305003 305005 305002, code 2 310005 310007 20000, zero 0 315008 315010 315007", -1,
                "2 codes: 145.005 290.007 290.007", Verdict.PROBLEMS),
            Arguments.of("a code exactly at the default bound is not later than it", "code 1 9998 10000 0, zero 0 16000 16001 15000", -1,
                "1 codes: 10.000 10.000 10.000", Verdict.FINE),
            Arguments.of("--late above the default allows what the default would not", "code 1 29998 30000 0, zero 0 36000 36001 35000", 50000,
                "1 codes: 30.000 30.000 30.000", Verdict.FINE),
            Arguments.of("a code on the port before its moment is a problem with no bound at all", "code 1 100 102 200, zero 0 6000 6001 5102", -1,
                "1 codes: -0.098 -0.098 -0.098", Verdict.PROBLEMS));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("onsets")
    void lateness(String name, String writes, long lateMicros, String stats, int status) {
        Recording r = journal(writes);
        List<Onsets.Onset> onsets = Onsets.of(r, 0x378);
        Onsets.Stats s = Onsets.stats(onsets);
        assertEquals(stats, s.count() + " codes: " + Trace.ms(s.median()) + " " + Trace.ms(s.p99()) + " " + Trace.ms(s.worst()));
        Report.Settings settings = new Report.Settings(List.of(500.0), -1, false, lateMicros < 0 ? -1 : lateMicros * 1000);
        Verdict v = Verdict.of(r, settings);
        assertEquals(status, v.status, v.text);
        String report = Report.of(r, settings, v);
        assertTrue(report.contains("\nonsets: " + s.count() + " code"), report);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
        if (status == Verdict.PROBLEMS) assertTrue(report.contains("\nproblems: 1 code"), report);
    }

    /**
     * A stall of 58 ms in a 60 Hz loop of 5 ms holds: the first code is that late, and the order
     * holds each overdue code after it back a hold after the 0 before it, 10 ms apart, until the
     * loop has caught up. One event with one cause, named once; a later code late by itself, and
     * a code held back but within the bound, are not part of it.
     */
    @org.junit.jupiter.api.Test
    void aRunOfCodesHeldBackAfterOneStallIsOneEvent() {
        List<String> writes = new ArrayList<>();
        long free = 58_000;
        for (int k = 0; k < 9; k++) {
            long asked = k * 16_667L, lo = Math.max(free + 8, asked);
            writes.add("code 1 " + lo + " " + (lo + 2) + " " + asked);
            writes.add("zero 0 " + (lo + 5_010) + " " + (lo + 5_012) + " " + (lo + 5_002));
            free = lo + 5_012 + 5_000;
        }
        writes.add("code 2 215000 215002 200000");
        writes.add("zero 0 220010 220012 220002");
        Recording r = journal(String.join(", ", writes));
        List<Onsets.Onset> onsets = Onsets.of(r, 0x378);
        assertEquals(List.of(false, true, true, true, true, true, true, true, true, false), onsets.stream().map(Onsets.Onset::heldBack).toList());
        List<Onsets.Stall> stalls = Onsets.stalls(onsets, Onsets.DEFAULT_LATE_NS).toList();
        assertEquals(List.of(8L, 1L), stalls.stream().map(Onsets.Stall::codes).toList(), "the stall and the code late by itself");
        Report.Settings settings = new Report.Settings(List.of(500.0), -1, false, -1);
        Verdict v = Verdict.of(r, settings);
        assertEquals(Verdict.PROBLEMS, v.status, v.text);
        assertTrue(v.text.contains("9 codes landed later than 10 ms (the default; --late sets another) in 2 runs with one cause each"), v.text);
        String report = Report.of(r, settings, v);
        assertTrue(report.contains("one stall: 1 (0x01) at 58.008 ms came 58.010 ms late"), report);
        assertTrue(report.replace("\n    ", " ").contains("and the order held back the 7 codes after it a hold each (the rest after each 0), the last 11.481 ms late"), report);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
    }

    /** The median, the p99 by nearest rank and the worst: over 200 codes 2 to 400 µs late, 201, 396 and 400 µs. */
    @ParameterizedTest(name = "{0} codes")
    @MethodSource("counts")
    void ranks(int n, String stats) {
        List<String> writes = new ArrayList<>();
        for (int k = 0; k < n; k++) {
            long asked = k * 10_000L;
            writes.add("code 1 " + (asked + 2 * k) + " " + (asked + 2 * k + 2) + " " + asked);
            writes.add("zero 0 " + (asked + 6000) + " " + (asked + 6001) + " " + (asked + 5500));
        }
        Onsets.Stats s = Onsets.stats(Onsets.of(journal(String.join(", ", writes)), 0x378));
        assertEquals(stats, Trace.ms(s.median()) + " " + Trace.ms(s.p99()) + " " + Trace.ms(s.worst()));
    }

    static Stream<Arguments> counts() {
        return Stream.of(Arguments.of(200, "0.201 0.396 0.400"), Arguments.of(1, "0.002 0.002 0.002"), Arguments.of(2, "0.003 0.004 0.004"));
    }

    /** A journal of version 1 and a recording carry no asked moment: no lateness, and --late says it cannot judge. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("unjudged")
    void noAskedMomentNoLateness(String name, Recording r, String why) {
        assertEquals(List.of(), Onsets.of(r, 0x378));
        Report.Settings settings = new Report.Settings(List.of(500.0), -1, false, 1_000_000);
        Verdict v = Verdict.of(r, settings);
        assertEquals(Verdict.NO_EVIDENCE, v.status, v.text);
        assertTrue(v.text.startsWith("NO EVIDENCE that the codes landed within --late 1 ms: " + why), v.text);
        String svg = Plot.svg(r, settings, v).replaceAll("</text>\n<text[^>]*>", " ");
        assertTrue(svg.contains(why), svg);
        assertTrue(!Report.of(r, settings, v).contains("late by median"), "no lateness made up");
    }

    static Stream<Arguments> unjudged() {
        Path fixtures = Path.of(System.getProperty("recorder.fixtures"));
        return Stream.of(
            Arguments.of("a journal of version 1", Recording.read(List.of(fixtures.resolve("run-journal.csv"))), "the journal is of version 1"),
            Arguments.of("a recording", Recording.read(List.of(fixtures.resolve("run-recording.csv"))), "a recording's stamps say when each byte"));
    }

    /** A journal of version 2 of the writes, times in µs. */
    private static Recording journal(String writes) {
        return journal(writes, List.of());
    }

    /**
     * A journal of the writes ("kind value before_ns after_ns asked_ns", in µs), with the pulses
     * it says were never sent; "-" for asked_ns in every row makes it one of version 1.
     */
    static Recording journal(String writes, List<String> unsent) {
        List<String[]> rows = Stream.of(writes.split(", ")).map(w -> w.split(" ")).toList();
        boolean v1 = rows.stream().allMatch(f -> f[4].equals("-"));
        List<Recording.Sample> samples = rows.stream().map(f -> new Recording.Sample(Long.parseLong(f[2]) * 1000, Long.parseLong(f[3]) * 1000,
                0x378, Integer.parseInt(f[1]), f[0], f[4].equals("-") ? Recording.Sample.NOT_ASKED : Long.parseLong(f[4]) * 1000)).toList();
        JournalReader.Info info = new JournalReader.Info(List.of(Path.of("j.csv")), 0, 0, 0, List.of(), false, List.of("main"), List.of(), List.of(),
                unsent, v1 ? 1 : 2);
        return new Recording(Recording.Source.JOURNAL, List.of(0x378), samples, -1, info);
    }
}
