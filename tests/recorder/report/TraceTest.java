// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.picture.Plot;

/**
 * The analysis as a table of synthetic byte streams: "ms value" pairs for one port, the end of the
 * recording (or - where a CSV does not say), the levels expected ("onset value width"), the bytes
 * that made no edge, and for each of 500, 1000 and 2048 Hz the markers logged and the flags.
 */
class TraceTest {
    static Stream<Arguments> table() {
        return Stream.of(
            row("a clean pulse is logged at every rate", "0 2a, 5 00", "20",
                "0.000 2a 5.000; 5.000 00 15.000", "",
                "2a@0.000 |", "2a@0.000 |", "2a@0.000 |"),
            row("a 3 ms pulse is shorter than two periods at 500 Hz only", "0 2a, 3 00", "10",
                "0.000 2a 3.000; 3.000 00 7.000", "",
                "| SHORT_PULSE 2a@0.000", "2a@0.000 |", "2a@0.000 |"),
            row("two periods exactly is enough, a microsecond less is not", "0 01, 2 00, 10 02, 11.999 00", "20",
                "0.000 01 2.000; 2.000 00 8.000; 10.000 02 1.999; 11.999 00 8.001", "",
                "| SHORT_PULSE 01@0.000 SHORT_PULSE 02@10.000", "01@0.000 | SHORT_PULSE 02@10.000", "01@0.000 02@10.000 |"),
            row("two codes inside one period may merge", "0 01, 0.3 02, 0.6 00", "10",
                "0.000 01 0.300; 0.300 02 0.300; 0.600 00 9.400", "",
                "| SHORT_PULSE 01@0.000 SHORT_PULSE 02@0.300", "| SHORT_PULSE 01@0.000 SHORT_PULSE 02@0.300",
                "| SHORT_PULSE 01@0.000 SHORT_PULSE 02@0.300"),
            row("a short reset between equal codes merges them", "0 2a, 5 00, 5.1 2a, 10.1 00", "20",
                "0.000 2a 5.000; 5.000 00 0.100; 5.100 2a 5.000; 10.100 00 9.900", "",
                "2a@0.000 | SHORT_GAP 00@5.000 MERGED 2a@5.100", "2a@0.000 | SHORT_GAP 00@5.000 MERGED 2a@5.100",
                "2a@0.000 | SHORT_GAP 00@5.000 MERGED 2a@5.100"),
            row("a short reset between different codes loses no marker", "0 01, 5 00, 5.1 02, 10.1 00", "20",
                "0.000 01 5.000; 5.000 00 0.100; 5.100 02 5.000; 10.100 00 9.900", "",
                "01@0.000 02@5.100 | SHORT_GAP 00@5.000", "01@0.000 02@5.100 | SHORT_GAP 00@5.000",
                "01@0.000 02@5.100 | SHORT_GAP 00@5.000"),
            row("a code repeated with no reset makes no edge", "0 2a, 5 2a, 10 00", "20",
                "0.000 2a 10.000; 10.000 00 10.000", "5.000 2a",
                "2a@0.000 | REPEAT 2a@5.000", "2a@0.000 | REPEAT 2a@5.000", "2a@0.000 | REPEAT 2a@5.000"),
            row("a code never reset stands to the end", "0 07", "8",
                "0.000 07 8.000", "",
                "07@0.000 | NEVER_RESET 07@0.000", "07@0.000 | NEVER_RESET 07@0.000", "07@0.000 | NEVER_RESET 07@0.000"),
            row("without an end the last level has no width, and counts as sampled", "0 07, 1 00, 2 09", "-",
                "0.000 07 1.000; 1.000 00 1.000; 2.000 09 -", "",
                "09@2.000 | SHORT_PULSE 07@0.000 SHORT_GAP 00@1.000 NEVER_RESET 09@2.000",
                "09@2.000 | SHORT_PULSE 07@0.000 SHORT_GAP 00@1.000 NEVER_RESET 09@2.000",
                "07@0.000 09@2.000 | NEVER_RESET 09@2.000"),
            row("the level the firmware left counts: writing it again is no edge", "-15000 aa, 0 aa, 5 00, 10 2a, 15 00", "30",
                "5.000 00 5.000; 10.000 2a 5.000; 15.000 00 15.000", "0.000 aa",
                "2a@10.000 | REPEAT aa@0.000", "2a@10.000 | REPEAT aa@0.000", "2a@10.000 | REPEAT aa@0.000"),
            row("with nothing before, 00 is assumed, and a first 00 is no edge and no fault", "0 00, 1 05, 6 00", "10",
                "1.000 05 5.000; 6.000 00 4.000", "0.000 00",
                "05@1.000 |", "05@1.000 |", "05@1.000 |"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("table")
    void analysis(String name, Trace trace, String runs, String repeats, List<String> atRates) {
        assertEquals(runs, trace.runs().stream().map(r -> Trace.ms(r.onset()) + " " + Report.hex(r.value()) + " "
                + (r.width() < 0 ? "-" : Trace.ms(r.width()))).collect(Collectors.joining("; ")), "levels");
        assertEquals(repeats, trace.repeats().stream().map(r -> Trace.ms(r.time()) + " " + Report.hex(r.value()))
                .collect(Collectors.joining("; ")), "bytes that made no edge");
        double[] rates = {500, 1000, 2048};
        for (int i = 0; i < rates.length; i++) {
            Trace.AtRate at = trace.at(rates[i]);
            String got = (at.logged().stream().map(r -> Report.hex(r.value()) + "@" + Trace.ms(r.onset())).collect(Collectors.joining(" "))
                    + " | " + at.flags().stream().map(f -> f.problem() + " " + Report.hex(f.value()) + "@" + Trace.ms(f.time()))
                    .collect(Collectors.joining(" "))).trim();
            assertEquals(atRates.get(i), got, "markers and flags at " + rates[i] + " Hz");
            // Every marker sent has one fate, and it agrees with the flags: a short pulse or a
            // repeat may be missed, a code after no sure reset may merge, the rest are logged.
            assertEquals(at.logged(), at.markers().stream().filter(m -> m.fate() == Trace.Fate.LOGGED).map(Trace.Marker::run).toList());
            assertEquals(at.flags().stream().filter(f -> f.problem() == Trace.Problem.SHORT_PULSE || f.problem() == Trace.Problem.REPEAT).count(),
                    at.count(Trace.Fate.MISSED), "missed at " + rates[i] + " Hz");
            assertEquals(at.flags().stream().filter(f -> f.problem() == Trace.Problem.MERGED).count(), at.count(Trace.Fate.MERGED));
        }
    }

    private static Arguments row(String name, String stream, String end, String runs, String repeats, String... atRates) {
        List<Long> times = new ArrayList<>();
        List<Integer> values = new ArrayList<>();
        for (String pair : stream.split(", ")) {
            String[] f = pair.split(" ");
            times.add(nanos(f[0]));
            values.add(Integer.parseInt(f[1], 16));
        }
        Trace trace = new Trace(0x378, times.stream().mapToLong(Long::longValue).toArray(),
                values.stream().mapToInt(Integer::intValue).toArray(), end.equals("-") ? -1 : nanos(end));
        return Arguments.of(name, trace, runs, repeats, Arrays.asList(atRates));
    }

    static long nanos(String ms) {
        return new BigDecimal(ms).movePointRight(6).longValueExact();
    }

    /** The summary: codes in decimal, one line per rate with its counts, the first problems, the rule. */
    @Test
    void reportSummarisesEachRateOnOneLine() {
        Recording r = recording(12, "0 1", "1 0", "2 2", "5 0", "6 3", "11 0");
        String report = Report.of(r, new Report.Settings(List.of(1000.0), -1, false));
        assertTrue(report.contains("pulses: 3, codes 1 to 3; width min 1.000, median 3.000, max 5.000 ms"), report);
        assertTrue(report.contains(Report.RULE), report);
        assertTrue(report.contains("    1000 Hz     2.000 ms        2          0              1\n"), report);
        assertTrue(report.contains("  pulse 1 (0x01) at 0.000 ms, 1.000 ms wide: shorter than two periods, may be missed or merged (at\n    1000 Hz)"), report);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
    }

    /** Without --all only the first few problems are printed, and every line fits a terminal. */
    @Test
    void reportListsTheFirstProblemsOnly() {
        List<String> bytes = new ArrayList<>();
        for (int i = 0; i < 300; i++) {
            bytes.add(i * 1000 + " " + (1 + i % 5));
            bytes.add(i * 1000 + 1 + " 0");
        }
        Recording r = recording(300_000, bytes.toArray(String[]::new));
        String brief = Report.of(r, new Report.Settings(List.of(500.0, 1000.0, 2048.0), 5_000_000, false));
        assertEquals(Report.FIRST_PROBLEMS, brief.lines().filter(l -> l.startsWith("  pulse ")).count(), brief);
        assertTrue(brief.contains("  and 295 more"), brief);
        assertTrue(brief.lines().count() < 40 && brief.lines().allMatch(l -> l.length() <= Report.WIDTH), brief);
        String all = Report.of(r, new Report.Settings(List.of(500.0, 1000.0, 2048.0), 5_000_000, true));
        assertEquals(300, all.lines().filter(l -> l.startsWith("  pulse ")).count());
        assertTrue(all.contains("    299000.000  5 (0x05)    1.000"), all);
    }

    @Test
    void csvRoundTrips(@TempDir Path dir) throws Exception {
        Recording r = new Recording(List.of(0x378, 0xe010), List.of(sample(-5000, 0x378, 170),
                sample(0, 0xe010, 255), sample(1_234_567_000, 0x378, 42)), -1);
        Path csv = dir.resolve("r.csv");
        Files.writeString(csv, r.csv());
        Recording back = Recording.read(List.of(csv));
        assertEquals(r.samples, back.samples);
        assertEquals(r.ports, back.ports);
        assertEquals(r.csv(), back.csv());
    }

    /** In a zoom, each pulse carries its code, decimal and hex, and its width. */
    @Test
    void zoomLabelsEveryPulse() {
        List<String> bytes = new ArrayList<>(List.of("0 42", "5.06 0"));
        for (int i = 0; i < 6; i++) bytes.add(new BigDecimal("20").add(new BigDecimal("0.02").multiply(BigDecimal.valueOf(i))) + " " + (0x41 + i));
        bytes.add("20.12 0");
        String svg = Plot.svg(recording(-1, bytes.toArray(String[]::new)), new Report.Settings(List.of(500.0), 5_000_000, false));
        assertTrue(svg.contains(">zoom 1, 19.950 to 20.170 ms: 6 pulses shorter than two periods at 500 Hz</text>"), svg);
        for (int i = 0; i < 6; i++) assertTrue(svg.contains(String.format(">%d 0x%02x</text>", 0x41 + i, 0x41 + i)), svg);
        assertTrue(svg.contains(">20 µs</text>"), svg);
        assertTrue(svg.contains(">42  0x2a</text>"), "the time line's row of code 42");
    }

    /** A recording of "ms value" bytes on 0x378, values in decimal; end in ms, or -1. */
    static Recording recording(double endMs, String... bytes) {
        List<Recording.Sample> s = new ArrayList<>();
        for (String b : bytes) {
            String[] f = b.split(" ");
            s.add(sample(nanos(f[0]), 0x378, Integer.parseInt(f[1])));
        }
        return new Recording(List.of(0x378), s, endMs < 0 ? -1 : Math.round(endMs * 1e6));
    }

    static Recording.Sample sample(long nanos, int port, int value) {
        return new Recording.Sample(nanos, nanos, port, value, null);
    }
}
