// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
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
 * Widths from a journal: each is the interval its readings allow, at least the 0's before_ns
 * less the code's after_ns and at most the 0's after_ns less the code's before_ns, and only the
 * lower end counts as sure when a rate is judged. Then the journal beside the recording of the
 * same run (the hand-made fixtures run-journal.csv and run-recording.csv).
 */
class JournalTest {
    /** Rows: "kind value before_ns after_ns" per write; the level's width; what 500, 1000 and 2048 Hz make of the code. */
    static Stream<Arguments> widths() {
        return Stream.of(
            Arguments.of("a 5 ms pulse bracketed to a microsecond", "code 1 1000 2000, zero 0 5001000 5002000", "4.999 to 5.001", "logged logged logged"),
            Arguments.of("readings closer than a microsecond print one width", "code 1 0 100, zero 0 5000200 5000300", "5.000", "logged logged logged"),
            Arguments.of("a bracket that reaches across two periods: the lower end decides",
                "code 7 0 500000, zero 0 4200000 4400000", "3.700 to 4.400", "missed logged logged"),
            Arguments.of("brackets that overlap: at least 0", "code 9 0 3000, zero 0 2000 5000", "0.000 to 0.005", "missed missed missed"),
            Arguments.of("a code written again while it stands is no edge, however the journal names it",
                "code 3 0 1000, write 3 2000000 2001000, zero 0 5000000 5001000", "4.999 to 5.001", "logged logged logged"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("widths")
    void intervals(String name, String writes, String stood, String fates) {
        List<Recording.Sample> samples = Stream.of(writes.split(", ")).map(w -> w.split(" "))
                .map(f -> new Recording.Sample(Long.parseLong(f[2]), Long.parseLong(f[3]), 0x378, Integer.parseInt(f[1]), f[0])).toList();
        Trace trace = new Recording(Recording.Source.JOURNAL, List.of(0x378), samples, -1, null).trace(0x378);
        Trace.Run pulse = trace.runs().get(0);
        assertEquals(stood, pulse.stood());
        assertEquals(fates, Stream.of(500.0, 1000.0, 2048.0).map(hz -> trace.at(hz).markers().get(0).fate().name().toLowerCase())
                .collect(Collectors.joining(" ")));
    }

    private static Compare.Pairing fixtures() {
        Path dir = Path.of(System.getProperty("recorder.fixtures"));
        return Compare.pair(Recording.read(List.of(dir.resolve("run-recording.csv"))), Recording.read(List.of(dir.resolve("run-journal.csv"))));
    }

    /** Each pulse of Port.pulse by both clocks: the plain write is not one, and where the recorder lies outside the journal it says by how much. */
    @Test
    void pulsesMeasuredTwice() {
        List<Compare.Row> rows = Compare.rows(fixtures(), 0x378);
        assertEquals("1 5.080-5.082 5.090 +0.008; 2 5.075-5.077 7.300 +2.223; 3 14.200-14.202 14.250 +0.048; 255 5.070-5.072 4.827 -0.243",
                rows.stream().map(r -> r.value() + " " + Trace.ms(r.journal().width()) + "-" + Trace.ms(r.journal().widthMax()) + " "
                        + Trace.ms(r.recorded()) + " " + (r.off() > 0 ? "+" : "") + Trace.ms(r.off())).collect(Collectors.joining("; ")));
    }

    /** The text says which clock is which, counts the agreements within the stated error, and names the cause of each disagreement. */
    @Test
    void comparisonSaysWhichIsWhich() {
        String text = Compare.text(fixtures(), 5_000_000, false);
        assertTrue(text.startsWith("port 0x378, measured twice (hold asked: 5 ms): 10 bytes recorded, 10 writes journalled, the same\n"
                + "  bytes in the same order\n  journal:  the guest's own System.nanoTime"), text);
        // The error as Recording states it, the one place it is set.
        String error = Trace.ms(Recording.RECORDER_ERROR_P99_NS);
        assertTrue(text.contains("  4 pulses: 3 agree within the recorder's error of " + error + " ms; 1 differs by more: the recorder's\n"
                + "    stamping, not the pulse"), text);
        assertTrue(text.contains("  1 stood long by the guest's own clock too, up to 14.200 ms: the emulated PC stalled the guest\n"
                + "    during the hold"), text);
        // Both ends of the readings' bracket: the lower alone would read as exact.
        assertTrue(text.contains("  by the guest's clock the pulses stood 0.078 to 0.080 ms beyond the hold at the median: the wait\n"), text);
        assertTrue(text.lines().allMatch(l -> l.length() <= Report.WIDTH), text);
        // Against a hold of 1 ms the same pulses overran by 4 ms, which no write's cost explains.
        String longer = Compare.text(fixtures(), 1_000_000, false).replaceAll("\n +", " ");
        assertTrue(longer.contains("stood 4.078 to 4.080 ms beyond the hold at the median: more than the wait for the 0 and its write explain"
                + " (tens of microseconds there, about 30 µs a write): the thread writing the 0 ran late"), longer);
        assertFalse(longer.contains("the wait for the 0 and its write, slow in the emulated PC"), longer);
    }

    /**
     * A journal with a certain obstacle, or one that does not say, is no evidence: the report's
     * status says so, the text and the picture name the obstacle, and nowhere do they say a
     * marker is logged, only that it would be if the writes took effect.
     */
    @Test
    void noEvidenceIsNeverLogged(@TempDir Path dir) throws Exception {
        Path refused = Path.of(System.getProperty("recorder.fixtures"), "refused-journal.csv");
        Path silent = dir.resolve("silent.csv");
        Files.write(silent, Files.readAllLines(refused).stream().filter(l -> !l.startsWith("# certain-obstacle")
                && !l.startsWith("# obstacle")).toList());
        for (Path journal : List.of(refused, silent)) {
            Recording r = Recording.read(List.of(journal));
            for (Report.Settings settings : List.of(new Report.Settings(List.of(1000.0), 10_000_000, true),
                    new Report.Settings(List.of(500.0, 8000.0), -1, false))) {
                Verdict v = Verdict.of(r, settings);
                assertEquals(Verdict.NO_EVIDENCE, v.status, journal.toString());
                String why = journal == refused ? "the kernel was built without ioperm support" : "the journal does not say whether tavlin.Port could write";
                String text = Report.of(r, settings, v), svg = Plot.svg(r, settings, v);
                assertTrue(text.replaceAll("\n +", " ").contains("verdict: NO EVIDENCE that any marker reached a port: " + (journal == refused
                        ? "when the journal began, tavlin.Port found a certain obstacle: " : "") + why), text);
                assertTrue(svg.contains(">NO EVIDENCE THAT ANY BYTE REACHED A PORT</text>") && svg.replaceAll("</text>\n<text[^>]*>", " ")
                        .toLowerCase(Locale.ROOT).contains(why.toLowerCase(Locale.ROOT)), svg);
                for (String shown : List.of(text, svg)) {
                    String rest = shown.replaceAll("<[^>]*>", " ").replaceAll("\\s+", " ")
                            .replace("would be logged for sure if the writes took effect", "").replace("would be logged if the writes took effect", "");
                    assertFalse(rest.contains("logged"), rest);
                }
            }
        }
    }

    /** A journalled write the recorder never saw did not reach the port; a recorded byte the journal lacks was not written through tavlin.Port. */
    @Test
    void unpairedBytesAreNamed(@TempDir Path dir) throws Exception {
        Path fixtures = Path.of(System.getProperty("recorder.fixtures"));
        List<String> lines = Files.readAllLines(fixtures.resolve("run-recording.csv"));
        Path lost = dir.resolve("lost.csv"), extra = dir.resolve("extra.csv");
        Files.write(lost, lines.subList(0, lines.size() - 2));
        Files.write(extra, Stream.concat(lines.stream(), Stream.of("4000.000,888,99", "4005.000,888,0")).toList());
        Recording journal = Recording.read(List.of(fixtures.resolve("run-journal.csv")));
        assertTrue(Compare.text(Compare.pair(Recording.read(List.of(lost)), journal), -1, false).replaceAll("\\s+", " ")
                .contains("10 writes journalled, 2 JOURNALLED WRITES NEVER RECORDED: they did not reach the port"));
        assertTrue(Compare.text(Compare.pair(Recording.read(List.of(extra)), journal), -1, false).replaceAll("\\s+", " ")
                .contains("12 bytes recorded, 10 writes journalled, 2 recorded bytes not journalled (raw ParallelTavlin writes,"));
    }

    /** --events carries the journal's width beside each recorded level. */
    @Test
    void eventsCarryBothWidths() {
        Compare.Pairing p = fixtures();
        String csv = Events.csv(p.recording, List.of(500.0, 1000.0, 2048.0), p);
        assertTrue(csv.startsWith("onset_ms,port,value,hex,stood_min_ms,stood_max_ms,event,write,at_500_hz,at_1000_hz,at_2048_hz,journal_min_ms,journal_max_ms\n"), csv);
        assertTrue(csv.contains("\n1009.900,888,2,0x02,7.300,7.300,level,,logged,logged,logged,5.075,5.077\n"), csv);
        assertTrue(csv.contains("\n0.000,888,7,0x07,0.100,0.100,level,,missed,missed,missed,0.099,0.101\n"), csv);
    }

    /** A journal's own report: intervals, the hold by the writing machine's clock, and the pulses of Port.pulse only. */
    @Test
    void journalReport() {
        Recording j = Recording.read(List.of(Path.of(System.getProperty("recorder.fixtures"), "run-journal.csv")));
        String report = Report.of(j, new Report.Settings(List.of(500.0, 1000.0, 2048.0), 5_000_000, false));
        assertTrue(report.contains("\npulses: 5, codes 1 to 255; width at least min 0.099, median 5.075, max 14.200 ms\n"
                + "  each width at most 0.002 ms more: the widest bracket of the readings\n"
                + "  hold 5 ms, against the 4 pulses of tavlin.Port.pulse: every one stood at least that long by this\n"
                + "    clock\n"), report);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
        assertTrue(report.contains("the level before the first write is not journalled; taken as 0"), report);
    }

    /** docs/recording.md quotes the recorder's error where a reader meets it: each quote must be Recording's. */
    @Test
    void theDocsQuoteTheRecordersErrorAsRecordingStatesIt() throws Exception {
        String page = Files.readString(Path.of(System.getProperty("recorder.docs"), "recording.md")).replaceAll("\\s+", " ");
        Matcher m = Pattern.compile("(?:off by|error of|rounds that to|busy:) ([0-9.]+) ms").matcher(page);
        int quotes = 0;
        for (; m.find(); quotes++) {
            assertEquals(Recording.RECORDER_ERROR_P99_NS / 1e6, Double.parseDouble(m.group(1)), 1e-9, m.group());
        }
        assertTrue(quotes >= 4, "docs/recording.md quotes the error " + quotes + " times; the pattern no longer finds them");
    }
}
