// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Recording;
import recorder.picture.Plot;
import tavlin.journalformat.JournalFormat;

/**
 * What the recorder reads: a recording or a journal, told apart by the first line, and every bad
 * input refused with one line that names the file, the line and what is wrong with it. Each row is
 * a file's text and what reading it gives: the samples ("lo-hi port value kind @asked", times in
 * µs from the first byte) or the error's words.
 */
class InputTest {
    private static final String JOURNAL = "# tavlin journal 1\n# anchor wall_ms=1766534400000 nano_ns=5000\n";
    private static final String COLUMNS = "seq,kind,port,value,before_ns,after_ns,thread\n";
    /** Version 1 is written out above, as journals of it stand; the current version comes from the format's one source. */
    private static final String JOURNAL2 = JournalFormat.MAGIC + "\n# anchor wall_ms=1766534400000 nano_ns=5000\n",
            COLUMNS2 = JournalFormat.header() + "\n";

    static Stream<Arguments> files() {
        return Stream.of(
            Arguments.of("a recording", "time_ms,port,value\n0.000,888,42\n5.061,888,0\n",
                "RECORDER 0-0 888 42; 5061-5061 888 0"),
            Arguments.of("a recording as a spreadsheet saves it: byte-order mark, CRLF, hex port, a blank line",
                "\uFEFFtime_ms,port,value\r\n0,0x378,1\r\n\r\n1.5,888,0\r\n", "RECORDER 0-0 888 1; 1500-1500 888 0"),
            Arguments.of("a recording's line with two fields", "time_ms,port,value\n0,888\n",
                "error: x.csv line 2: '0,888' is not time_ms,port,value (2 fields, not 3)"),
            Arguments.of("a recording's value beyond a byte", "time_ms,port,value\n0,888,256\n", "error: (value 256 is not 0 to 255)"),
            Arguments.of("a recording's time that is no number", "time_ms,port,value\nnoon,888,1\n", "error: line 2: 'noon,888,1' is not time_ms,port,value (not a number)"),
            Arguments.of("an empty file", "", "error: x.csv is empty or begins with a blank line"),
            Arguments.of("a byte-order mark alone", "\uFEFF", "error: x.csv is empty"),
            Arguments.of("another CSV file", "a,b,c\n1,2,3\n", "error: x.csv is neither a recording (first line time_ms,port,value) nor a tavlin journal"),
            Arguments.of("a journal: times from the first write, each an interval",
                JOURNAL + "# obstacles: none\n# certain-obstacle: no\n" + COLUMNS + "1,code,0x378,42,1000000,1002000,main\n2,zero,0x378,0,6003000,6004000,tavlin-pulses\n",
                "JOURNAL 0-2 888 42 code; 5003-5004 888 0 zero"),
            Arguments.of("a journal with a byte-order mark, rows out of order, columns in another order",
                "\uFEFF" + JOURNAL + "kind,seq,port,value,thread,before_ns,after_ns\nzero,2,888,0,main,9000,9100\ncode,1,888,1,main,1000,1100\n",
                "JOURNAL 0-0 888 1 code; 8-8 888 0 zero"),
            Arguments.of("a journal of version 2: each write's asked moment on the same scale",
                JOURNAL2 + COLUMNS2 + "1,code,0x378,42,1000000,1002000,main,990000\n2,zero,0x378,0,6003000,6004000,tavlin-pulses,6002000\n",
                "JOURNAL 0-2 888 42 code @-10; 5003-5004 888 0 zero @5002"),
            Arguments.of("a journal of version 2 with a thread name that holds a comma, quoted",
                JOURNAL2 + COLUMNS2 + "1,write,0x378,9,1000000,1002000,\"pool-1,worker\",1000000\n", "JOURNAL 0-2 888 9 write @0"),
            Arguments.of("a journal of version 2 whose header lacks asked_ns", JOURNAL2 + COLUMNS, "error: x.csv line 3: the header has no column asked_ns"),
            Arguments.of("a row of version 2 short of its asked_ns", JOURNAL2 + COLUMNS2 + "1,write,0x378,1,1,2,main\n", "error: (7 fields, not 8)"),
            Arguments.of("a row of version 2 whose asked_ns is no number", JOURNAL2 + COLUMNS2 + "1,write,0x378,1,1,2,main,soon\n",
                "error: (not a number where one belongs)"),
            Arguments.of("a journal of a version to come", JournalFormat.WORDS + " " + (JournalFormat.VERSION + 1) + "\n" + COLUMNS2,
                "error: x.csv is a tavlin journal of version '" + (JournalFormat.VERSION + 1) + "'; this recorder reads versions 1 to " + JournalFormat.VERSION),
            Arguments.of("a journal whose version is no number", JournalFormat.WORDS + " two\n" + COLUMNS2, "error: x.csv is a tavlin journal of version 'two'"),
            Arguments.of("a journal with no anchor", "# tavlin journal 1\n" + COLUMNS + "1,write,0x378,1,1,2,main\n", "error: x.csv: no '# anchor wall_ms=... nano_ns=...' line before its rows"),
            Arguments.of("a journal with no header", JOURNAL + "1,write,0x378,1,1,2,main\n", "error: x.csv line 3: a row before the header"),
            Arguments.of("a journal cut off before its header", JOURNAL + "# certain-obst", "error: x.csv: no header line seq,kind,port,value,"
                + "before_ns,after_ns,thread; it was cut off before it, in the middle of the line '# certain-obst'"),
            Arguments.of("a journal header that lacks a column", JOURNAL + "seq,kind,port,value,before_ns,after_ns\n", "error: x.csv line 3: the header has no column thread"),
            Arguments.of("a journal row of an unknown kind", JOURNAL + COLUMNS + "1,pulse,0x378,1,1,2,main\n",
                "error: x.csv line 4: '1,pulse,0x378,1,1,2,main' is not a journal row (kind 'pulse' is none of write, code, zero, reset)"),
            Arguments.of("a journal row that ends before it begins", JOURNAL + COLUMNS + "1,write,0x378,1,5,2,main\n", "error: (after_ns is before before_ns)"),
            Arguments.of("a journal row whose value is no byte", JOURNAL + COLUMNS + "1,write,0x378,300,1,2,main\n", "error: (value 300 is not 0 to 255)"),
            Arguments.of("a journal row whose value is hex", JOURNAL + COLUMNS + "1,write,0x378,0x2a,1,2,main\n", "error: (not a number where one belongs)"),
            Arguments.of("a journal row short of fields", JOURNAL + COLUMNS + "1,write,0x378,1,1\n", "error: (5 fields, not 7)"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("files")
    void reads(String name, String text, String want, @TempDir Path dir) throws Exception {
        Path file = dir.resolve("x.csv");
        Files.writeString(file, text, StandardCharsets.UTF_8);
        if (want.startsWith("error: ")) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> Recording.read(List.of(file)));
            assertTrue(e.getMessage().contains(want.substring(7)), e.getMessage());
            assertTrue(e.getMessage().startsWith(file.toString()), "names the file: " + e.getMessage());
            assertTrue(!e.getMessage().contains("\n"), "one line: " + e.getMessage());
            return;
        }
        Recording r = Recording.read(List.of(file));
        assertEquals(want, r.source + " " + r.samples.stream().map(s -> s.lo() / 1000 + "-" + s.hi() / 1000 + " " + s.port() + " " + s.value()
                + (s.kind() == null ? "" : " " + s.kind()) + (s.asked() == Recording.Sample.NOT_ASKED ? "" : " @" + s.asked() / 1000))
                .collect(Collectors.joining("; ")));
    }

    /** Bytes that are not UTF-8, a folder, and a file that is not there are refused in one line too. */
    @Test
    void unreadableFilesAreOneLine(@TempDir Path dir) throws Exception {
        Path latin = dir.resolve("latin.csv");
        Files.write(latin, "time_ms,port,value\n0,888,1 \u00e9\n".getBytes(StandardCharsets.ISO_8859_1));
        assertEquals(latin + " is not UTF-8 text: save it as CSV (UTF-8)",
                assertThrows(IllegalArgumentException.class, () -> Recording.read(List.of(latin))).getMessage());
        assertEquals(dir + " is a folder, not a recording or a journal",
                assertThrows(IllegalArgumentException.class, () -> Recording.read(List.of(dir))).getMessage());
        Path gone = dir.resolve("gone.csv");
        assertEquals("cannot read " + gone + ": no such file",
                assertThrows(java.io.UncheckedIOException.class, () -> Recording.read(List.of(gone))).getMessage());
    }

    /** A thread's name may hold commas, quoted or not; the anchor gives the first write's wall-clock time. */
    @Test
    void journalThreadsAndAnchor(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("j.csv");
        Files.writeString(file, JOURNAL + COLUMNS + "1,write,0x378,1,1000005000,1000006000,pool-1,worker\n"
                + "2,write,0x378,0,1000007000,1000008000,\"say \"\"hi\"\", then\"\n");
        Recording r = Recording.read(List.of(file));
        assertEquals(List.of("pool-1,worker", "say \"hi\", then"), r.journal.threads());
        assertEquals(1766534400000L + 1000, r.journal.zeroWallMs());
        assertEquals(null, r.journal.certain());
    }

    /** A certain obstacle says plainly that nothing shows any byte reached the port, in the report and the picture. */
    @Test
    void certainObstacleMeansNoEvidence(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("j.csv");
        Files.writeString(file, JOURNAL + "# obstacle certain: the calling thread lacks CAP_SYS_RAWIO; run as root\n"
                + "# obstacle may: a second class loader\n# certain-obstacle: yes\n" + COLUMNS
                + "1,code,0x378,1,10000,11000,main\n2,zero,0x378,0,5011000,5012000,main\n");
        Recording r = Recording.read(List.of(file));
        String report = Report.of(r, new Report.Settings(List.of(1000.0), 5_000_000, false));
        assertTrue(report.startsWith("journal " + file + ": first write at"), report);
        assertTrue(report.replaceAll("\\s+", " ").contains(" NO EVIDENCE THAT ANY BYTE REACHED A PORT: when the journal began, tavlin.Port found a"
                + " certain obstacle: the calling thread lacks CAP_SYS_RAWIO; run as root. A refused write is silent"), report);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
        assertTrue(report.contains("\n  certain obstacle: the calling thread lacks CAP_SYS_RAWIO; run as root\n"
                + "  possible obstacle: a second class loader\n"), report);
        assertTrue(Plot.svg(r, new Report.Settings(List.of(1000.0), -1, false)).contains(">NO EVIDENCE THAT ANY BYTE REACHED A PORT"));
    }

    /** Journals of one boot merge on their shared clock; journals of two boots are refused, since their times do not line up. */
    @Test
    void journalsMergeOnlyWithinOneBoot(@TempDir Path dir) throws Exception {
        Path a = dir.resolve("a.csv"), b = dir.resolve("b.csv"), c = dir.resolve("c.csv");
        Files.writeString(a, JOURNAL + COLUMNS + "1,write,0x378,1,1000,2000,main\n");
        Files.writeString(b, "# tavlin journal 1\n# anchor wall_ms=1766534400500 nano_ns=500005000\n" + COLUMNS + "1,write,0x378,0,3000,4000,main\n");
        Files.writeString(c, "# tavlin journal 1\n# anchor wall_ms=1766534500000 nano_ns=5000\n" + COLUMNS + "1,write,0x378,0,3000,4000,main\n");
        assertEquals(List.of(1, 0), Recording.read(List.of(b, a)).samples.stream().map(Recording.Sample::value).toList());
        String why = assertThrows(IllegalArgumentException.class, () -> Recording.read(List.of(a, c))).getMessage();
        assertTrue(why.contains(" come from different boots or machines"), why);
        why = assertThrows(IllegalArgumentException.class, () -> Recording.read(List.of(a, Path.of(System.getProperty("recorder.fixtures"), "run-recording.csv"))))
                .getMessage();
        assertTrue(why.endsWith("is a recording: give one recording, or journals of one run; set a journal beside a recording with --journal"), why);
    }
}
