// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.LongStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Columns;
import recorder.model.Bytes;
import recorder.model.Longs;
import recorder.model.Ranked;
import recorder.model.Recording;
import recorder.model.Trace;

/**
 * What a report that holds nothing per row could get wrong: a rank found by passes over bucketed
 * bits instead of a sort, doubts made again and merged across rates instead of listed, a column
 * that lives in a mapped file, and rows that come out of time order.
 */
class LongDayTest {
    static Stream<Arguments> values() {
        return Stream.of(
            Arguments.of("values on both sides of a bucket's edge", new long[] {65535, 65536, 65535, 65537, 0, 131071, 131072}),
            Arguments.of("a cluster a nanosecond wide and one far outlier, as a day of 5 ms pulses and one stall",
                LongStream.concat(LongStream.range(0, 3001).map(i -> 5_002_000 + i % 3), LongStream.of(9_000_000_000L)).toArray()),
            Arguments.of("negative, zero and the extremes", new long[] {Long.MIN_VALUE, -1, 0, 1, Long.MAX_VALUE, -65536, 65536, Long.MIN_VALUE + 1}),
            Arguments.of("every value alike", new long[] {7, 7, 7, 7}),
            Arguments.of("one value", new long[] {-42}),
            Arguments.of("values across the 32-bit edge", new long[] {(1L << 32) - 1, 1L << 32, (1L << 32) + 1, (1L << 48) - 1, 1L << 48, 3}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("values")
    void everyRankIsTheSortedValue(String name, long[] values) {
        long[] sorted = values.clone();
        Arrays.sort(sorted);
        Ranked r = new Ranked(() -> Arrays.stream(values));
        assertEquals(sorted.length, r.size());
        for (int k = 0; k < sorted.length; k++) assertEquals(sorted[k], r.at(k), "rank " + k);
        assertEquals(Report.median(sorted), r.median());
        int n = sorted.length;
        assertEquals(sorted[Math.max(0, (int) Math.ceil(0.99 * n) - 1)], r.nearest(0.99));
    }

    /**
     * Doubts: "ns value" pairs for one port. The problems, their count, their order and the rates
     * of each must be those of every rate's doubts listed whole, each text once.
     */
    static Stream<Arguments> doubts() {
        StringBuilder many = new StringBuilder("0 1");
        // 40 pulses of 1.5 ms, too short at 500 and 1000 Hz, and gaps of 0.5 ms, too short at every rate.
        for (int i = 0; i < 40; i++) many.append(String.format(", %d 0, %d %d", i * 2_000_000L + 1_500_000, (i + 1) * 2_000_000L, i % 3 + 1));
        return Stream.of(
            Arguments.of("more problems than the report shows", many.toString()),
            Arguments.of("bytes that share one stamp make doubts with one text, which are one problem", "0 1, 0 0, 0 1, 0 0, 0 1, 0 0, 900 1, 900 0"),
            Arguments.of("doubts 400 ns apart, whose texts round to one microsecond", "0 1, 100 0, 400 1, 500 0, 2000000 1"),
            Arguments.of("doubts 999 ns apart and 1000 ns apart", "0 5, 999 0, 1998 5, 2997 0, 3997 5, 4997 0, 5997 5"),
            Arguments.of("a code written again and never reset, at the last pulse's onset", "0 2, 10 2, 10 2, 1000000 0, 1000010 3, 1000010 3"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("doubts")
    void problemsAreTheWholeListsEachTextOnce(String name, String bytes) {
        String[] pairs = bytes.split(", ");
        long[] times = new long[pairs.length];
        int[] values = new int[pairs.length];
        for (int i = 0; i < pairs.length; i++) {
            times[i] = Long.parseLong(pairs[i].split(" ")[0]);
            values[i] = Integer.parseInt(pairs[i].split(" ")[1]);
        }
        Trace trace = new Trace(0x378, times, values, times[times.length - 1] + 50_000_000);
        List<Trace.AtRate> at = Stream.of(500.0, 1000.0, 2048.0).map(trace::at).toList();
        // The whole lists: first appearance of each text, rate by rate, then a stable sort by time.
        Map<String, List<Double>> rates = new LinkedHashMap<>();
        List<Trace.Flag> all = new ArrayList<>();
        for (Trace.AtRate a : at) {
            List<Trace.Flag> flags = new ArrayList<>(a.flags());
            assertEquals(a.flags().size(), flags.size(), "the count of " + a.hz() + " Hz's doubts");
            for (Trace.Flag f : flags) {
                if (rates.computeIfAbsent(f.text(), k -> new ArrayList<>()).isEmpty()) all.add(f);
                rates.get(f.text()).add(a.hz());
            }
        }
        all.sort((a, b) -> Long.compare(a.time(), b.time()));
        List<String> expected = all.stream().map(f -> f.text() + " " + rates.get(f.text())).toList();
        Problems problems = Report.problems(at);
        List<String> got = new ArrayList<>();
        for (Report.Problem p : problems) got.add(p.flag().text() + " " + p.rates());
        assertEquals(expected, got);
        assertEquals(expected.size(), problems.count());
        assertEquals(expected.isEmpty(), problems.isEmpty());
        assertEquals(expected.subList(0, Math.min(5, expected.size())), problems.first(5).stream().map(p -> p.flag().text() + " " + p.rates()).toList());
    }

    /** Beyond the few it prints, the report still counts every problem, and the verdict is still PROBLEMS. */
    @Test
    void problemsBeyondTheFirstFewStillCount() {
        List<Recording.Sample> samples = new ArrayList<>();
        for (int i = 0; i < 30; i++) {
            samples.add(new Recording.Sample(i * 10_000_000L, i * 10_000_000L, 0x378, 1 + i % 200, null));
            samples.add(new Recording.Sample(i * 10_000_000L + 1_000_000, i * 10_000_000L + 1_000_000, 0x378, 0, null));
        }
        Recording r = new Recording(List.of(0x378), samples, 400_000_000L);
        Report.Settings settings = new Report.Settings(List.of(1000.0), -1, false);
        Verdict v = Verdict.of(r, settings);
        assertEquals(Verdict.PROBLEMS, v.status, v.text);
        assertTrue(v.text.contains("30 problems at 1000 Hz"), v.text);
        String text = Report.of(r, settings, v);
        assertTrue(text.contains("problems: 30; the first 5") && text.contains("  and 25 more\n"), text);
    }

    /** A column that lives in a mapped file keeps each value apart from its neighbours, across the edge of its 2^27-element chunks. */
    @Test
    void aFileColumnKeepsEveryValueAcrossItsChunks() {
        int n = (1 << 27) + 3;
        Longs longs = Columns.longs(n);
        Bytes bytes = Columns.bytes(n);
        int[] at = {0, 1, (1 << 27) - 1, 1 << 27, (1 << 27) + 1, n - 1};
        for (int i : at) {
            longs.set(i, Long.MIN_VALUE + i);
            bytes.set(i, (byte) (i * 7));
        }
        for (int i : at) {
            assertEquals(Long.MIN_VALUE + i, longs.get(i));
            assertEquals((byte) (i * 7), bytes.get(i));
        }
        assertEquals(0, longs.get(2));
        assertTrue(Columns.spilledIn() != null, "a column of 1 GiB is a file, not the heap");
    }

    /** Where the columns' files cannot be made, the report says so in one line, status 1, with the remedy. */
    @Test
    void noFolderForTheColumnsIsOneLine(@TempDir Path dir) throws Exception {
        Path fixtures = Path.of(System.getProperty("recorder.fixtures"));
        ProcessBuilder pb = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Dtavlin.recorder.spill=0",
                "-cp", Path.of(recorder.Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString(), "recorder.Main",
                "report", fixtures.resolve("closed-journal.csv").toString()).redirectOutput(ProcessBuilder.Redirect.DISCARD);
        pb.environment().put("TMPDIR", dir.resolve("none").toString());
        Process p = pb.start();
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(1, p.waitFor(), err);
        assertEquals(1, err.lines().count(), err);
        assertTrue(err.contains("cannot keep a long journal's columns in " + dir.resolve("none")) && err.contains(Columns.ROOM), err);
    }

    /**
     * Rows come in seq order, and two threads' rows need not be in order of time: a 0 the pulse
     * thread wrote can begin before the code the main thread wrote after it in seq. The report
     * reads them in order of time, by before_ns, then after_ns, then seq.
     */
    @Test
    void rowsOutOfTimeOrderAreReadInTimeOrder(@TempDir Path dir) throws Exception {
        String head = "# tavlin journal 3\n# anchor wall_ms=1798188200000 nano_ns=1000000000\n# process 1@pc, Java 17, class loader 1\n"
                + "# started on thread main\n# certain-obstacle: no\nseq,kind,port,value,before_ns,after_ns,thread,asked_ns\n";
        // seq 2's code (at 20 ms) comes before seq 1's 0 (at 25 ms) in the file, seq 4 before seq 3.
        String rows = "0,code,0x378,1,1000000000,1000001000,main,999999000\n"
                + "1,zero,0x378,0,1025000000,1025001000,tavlin-pulses,1025000000\n"
                + "2,code,0x378,2,1020000000,1020001000,main,1019999000\n"
                + "3,zero,0x378,0,1045000000,1045001000,tavlin-pulses,1045000000\n"
                + "4,code,0x378,3,1040000000,1040000500,main,1039999000\n"
                + "5,zero,0x378,0,1040000000,1040000400,tavlin-pulses,1040000000\n"
                + "# closed records=6 last_seq=5 certain-obstacle: no\n";
        Path file = dir.resolve("j.csv");
        Files.writeString(file, head + rows, StandardCharsets.UTF_8);
        Recording r = Recording.read(List.of(file));
        List<String> order = r.samples.stream().map(s -> s.value() + "@" + s.lo()).toList();
        assertEquals(List.of("1@0", "2@20000000", "0@25000000", "0@40000000", "3@40000000", "0@45000000"), order,
                "by before_ns, then after_ns (the 0 of seq 5 ends first), then seq");
    }
}
