// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Recording;
import recorder.picture.Plot;
import recorder.picture.Svg;

/**
 * A journal that does not hold every record is never reported fine: one whose spill failed (its
 * "# lost N records" line), one cut off in the middle of a line, and one handed over by the
 * program's own Journal.start, read without the other file. Each row is the files read (a fixture,
 * saved under a name, changed), the report's status, and words its verdict must hold, @T standing
 * for the folder the files are in. A pulse the program asked for and Tavlin dropped or refused at
 * the JVM's end is a marker the session lacks, and no better. Where the journal is not whole, the text and the picture name
 * what is missing, and the picture has no green.
 */
class WholenessTest {
    /** A fixture saved as name, its text changed on the way. */
    record File(String fixture, String name, UnaryOperator<String> change) {}

    private static File as(String fixture) {
        return new File(fixture, fixture, t -> t);
    }

    private static File as(String fixture, UnaryOperator<String> change) {
        return new File(fixture, fixture, change);
    }

    private static final String NOT_WHOLE = "the journal is not whole: ";

    static Stream<Arguments> journals() {
        UnaryOperator<String> noProcess = t -> t.replaceAll("# process [^\n]*\n", "");
        return Stream.of(
            Arguments.of("a journal whose spill failed on a full disk", List.of(as("failed-journal.csv")), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/failed-journal.csv lost 371 records: its spill failed (java.io.IOException: No space left"
                    + " on device), and 371 records were lost from then on; every one of the 3 markers read is logged at 500, 1000 and"
                    + " 2048 Hz, and those not read are not judged"),
            Arguments.of("a journal that lost every record", List.of(as("failed-journal.csv", t -> t.replaceAll("(?m)^\\d+,.*\n", ""))),
                Verdict.NO_EVIDENCE, "NO EVIDENCE: no marker (a code other than 0) was journalled on any port in the records read; "
                    + NOT_WHOLE + "@T/failed-journal.csv lost 371 records"),
            Arguments.of("a day that lost records at each of eight losses: the first five whole, the rest counted, still not whole",
                List.of(as("failed-journal.csv", t -> t.replaceFirst("(# lost 371 records[^\n]*\n)", "$1$1$1$1$1# lost 2 records: a\n# lost 0 records: b\n"
                    + "# lost 5 records: c\n"))), Verdict.PROBLEMS, "@T/failed-journal.csv says it lost records in 3 more lines, 7 records in all"),
            Arguments.of("a failed spill that lost nothing is a note, not a gap",
                List.of(as("failed-journal.csv", t -> t.replace("# lost 371 records", "# lost 0 records").replace("371 records were", "0 records were"))),
                Verdict.FINE, "fine: every one of the 3 markers is logged at 500, 1000 and 2048 Hz"),
            Arguments.of("a journal cut in the middle of a row, whose last field still reads as a number",
                List.of(as("run-journal.csv", t -> t.substring(0, t.length() - 9))), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/run-journal.csv ends in the middle of a line, '9,zero,0x378,0,1003015071000,1003015072',"
                    + " with no line break: it was cut off while it was written, that line is not read, and whatever came after it is"
                    + " lost; in the records read, port 0x378: 2 problems"),
            Arguments.of("a journal cut in its line counting what it lost", List.of(as("failed-journal.csv", t -> t.substring(0, t.length() - 70))),
                Verdict.PROBLEMS, NOT_WHOLE + "@T/failed-journal.csv ends in the middle of a line, '# lost 371 records: its spill failed"),
            Arguments.of("the journal a program's Journal.start took over from, alone", List.of(as("handed-journal.csv")), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/handed-journal.csv was handed over to /home/lab/session-7.csv (its program called"
                    + " Journal.start), which was not given: only the records before the hand-over are read; report both files; every"
                    + " one of the 2 markers read is logged"),
            Arguments.of("the program's own journal, alone", List.of(as("handed-own.csv")), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/handed-own.csv took over from /run/tavlin/journal.csv, which was not given: only the"
                    + " records after the hand-over are read; report both files"),
            Arguments.of("both, in either order", List.of(as("handed-own.csv"), as("handed-journal.csv")), Verdict.FINE,
                "fine: every one of the 4 markers is logged at 500, 1000 and 2048 Hz"),
            Arguments.of("both without process lines, under the names scripts/record keeps them by",
                List.of(new File("handed-journal.csv", "journal.csv", noProcess), new File("handed-own.csv", "continued-1.csv", noProcess)),
                Verdict.FINE, "fine: every one of the 4 markers"),
            Arguments.of("two files of two processes are no hand-over",
                List.of(as("handed-journal.csv"), as("handed-own.csv", t -> t.replace("4120@lab-pc", "4121@lab-pc"))), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/handed-journal.csv was handed over to /home/lab/session-7.csv (its program called"
                    + " Journal.start), which was not given: only the records before the hand-over are read; report both files;"
                    + " @T/handed-own.csv took over from /run/tavlin/journal.csv, which was not given"),
            Arguments.of("a pulse dropped at the JVM's end is a marker never sent",
                List.of(as("handed-own.csv", t -> t + "# dropped pulse port=0x378 code=2 hold_ms=400.0 thread=main: the JVM began to shut"
                    + " down before its turn came; its code was never written\n"), as("handed-journal.csv")), Verdict.PROBLEMS,
                "PROBLEMS: 1 pulse asked for was never sent: dropped pulse port=0x378 code=2 hold_ms=400.0 thread=main: the JVM began"
                    + " to shut down before its turn came; its code was never written"),
            Arguments.of("a refused journal that lost records too: both are named",
                List.of(as("refused-journal.csv", t -> t + "# lost 12 records: its spill failed (java.lang.OutOfMemoryError: Java heap"
                    + " space), and 12 records were lost from then on\n")), Verdict.NO_EVIDENCE,
                "NO EVIDENCE that any marker reached a port: when the journal began, tavlin.Port found a certain obstacle: the kernel"
                    + " was built without ioperm support (CONFIG_X86_IOPL_IOPERM is not set); boot a kernel built with"
                    + " CONFIG_X86_IOPL_IOPERM=y, such as Debian's linux-image-amd64; " + NOT_WHOLE + "@T/refused-journal.csv lost 12"
                    + " records: its spill failed (java.lang.OutOfMemoryError: Java heap space)"));
    }

    private static final String CLOSED = "# closed records=6 last_seq=5 certain-obstacle: no\n";
    private static final String INPUTS = "the data lines of parport0 are set as inputs (control register 0x37a reads 0x2c); write 0x0c"
            + " to 0x37a";

    /** closed-journal.csv as a second class loader's journal of its process: one 5 ms pulse of code 9 at {@code code}. */
    private static String otherLoader(String t, long code) {
        int header = t.indexOf("seq,");
        return t.substring(0, header).replace("class loader 30946e09", "class loader 1b6d3586") + t.substring(header, t.indexOf('\n', header) + 1)
                + "0,code,0x378,9," + code + "," + (code + 1000) + ",main," + (code - 1000) + "\n"
                + "1,zero,0x378,0," + (code + 5_002_000) + "," + (code + 5_003_000) + ",tavlin-pulses," + (code + 5_001_000) + "\n"
                + "# closed records=2 last_seq=1 certain-obstacle: no\n";
    }

    /** A fixture's text, for a file that holds two journals one after the other. */
    private static String fixture(String name) {
        try {
            return Files.readString(Path.of(System.getProperty("recorder.fixtures"), name), StandardCharsets.UTF_8);
        } catch (java.io.IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    /**
     * A journal of version 3 proves its end with its closing line, and each journal its records by
     * seq; each run of the journals given is its own evidence, at its start and at its end.
     */
    static Stream<Arguments> closings() {
        UnaryOperator<String> noCertainLine = t -> t.replace("# certain-obstacle: no\n", "");
        return Stream.of(
            Arguments.of("a closed journal of version 3", List.of(as("closed-journal.csv")), Verdict.FINE,
                "fine: every one of the 3 markers is logged"),
            Arguments.of("version 3 cut at a line boundary: kill -9, a crash, or a session that still runs",
                List.of(as("closed-journal.csv", t -> t.replace(CLOSED, ""))), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/closed-journal.csv has no closing line: the JVM was killed, or the session still runs"),
            Arguments.of("version 3 cut at a line boundary two rows before its end",
                List.of(as("closed-journal.csv", t -> t.replaceAll("(?m)^[45],.*\n", "").replace(CLOSED, ""))), Verdict.PROBLEMS,
                "@T/closed-journal.csv has no closing line: the JVM was killed, or the session still runs, and the records after its last"
                    + " line are not known; every one of the 2 markers"
                    + " read is logged"),
            Arguments.of("version 3 that goes on in NUL bytes after a row, as a crash leaves a file the machine had made longer",
                List.of(as("closed-journal.csv", t -> t.replace(CLOSED, "\0".repeat(70_000)))), Verdict.PROBLEMS,
                "PROBLEMS: " + NOT_WHOLE + "@T/closed-journal.csv holds NUL bytes from line 13 on, not text: the machine made the file"
                    + " longer than what was written to it (a crash, or a copy cut short), and what stood there is lost; @T/closed-journal.csv"
                    + " has no closing line"),
            Arguments.of("NUL bytes after the closing line: what stood there is lost as well",
                List.of(as("closed-journal.csv", t -> t + "\0".repeat(70_000))), Verdict.PROBLEMS, "@T/closed-journal.csv holds NUL bytes from line 14 on"),
            Arguments.of("version 3 whose NUL bytes begin in the middle of a row",
                List.of(as("closed-journal.csv", t -> t.replace("5,zero,0x378,0,2299905002000", "5,zero,0x378,0,229\0\0\0\0"))), Verdict.PROBLEMS,
                "@T/closed-journal.csv ends in the middle of a line, '5,zero,0x378,0,229', with no line break"),
            Arguments.of("version 2 without a closing line reads as before", List.of(as("closed-journal.csv",
                t -> t.replace("# tavlin journal 3", "# tavlin journal 2").replace(CLOSED, ""))), Verdict.FINE, "fine: every one of the 3"),
            Arguments.of("a pulse's two rows taken out", List.of(as("closed-journal.csv", t -> t.replaceAll("(?m)^[23],.*\n", ""))),
                Verdict.PROBLEMS, NOT_WHOLE + "@T/closed-journal.csv does not number its records from 0 without a gap or a repeat, as a"
                    + " journal does: records 2 to 3 are missing; @T/closed-journal.csv closes with 6 records, the last seq 5, but holds 4"),
            Arguments.of("a gap in seq, in version 1 too", List.of(as("failed-journal.csv", t -> t.replaceAll("(?m)^3,.*\n", ""))),
                Verdict.PROBLEMS, "@T/failed-journal.csv does not number its records from 0 without a gap or a repeat, as a journal does:"
                    + " record 3 is missing"),
            Arguments.of("a seq written twice", List.of(as("closed-journal.csv", t -> t.replace("\n3,zero", "\n2,zero"))), Verdict.PROBLEMS,
                "@T/closed-journal.csv does not number its records from 0 without a gap or a repeat, as a journal does: record 2 comes"
                    + " again after record 2, record 3 is missing"),
            Arguments.of("a closing line that counts other records", List.of(as("closed-journal.csv", t -> t.replace("records=6", "records=7"))),
                Verdict.PROBLEMS, "@T/closed-journal.csv closes with 7 records, the last seq 5, but holds 6, the last seq 5"),
            Arguments.of("a row after the closing line", List.of(as("closed-journal.csv", t -> t + "6,write,0x378,9,2300000000000,2300000001000,main,"
                + "2299999999000\n")), Verdict.PROBLEMS, "@T/closed-journal.csv goes on after its closing line, with '6,write,0x378,9,"),
            Arguments.of("a line added once the file was closed, and the closing line again", List.of(as("closed-journal.csv",
                t -> t + "# a line written after the shutdown hook closed the file\n" + CLOSED)), Verdict.FINE, "fine: every one of the 3"),
            Arguments.of("the data lines set as inputs before the end", List.of(as("closed-journal.csv", t -> t.replace(CLOSED,
                "# end obstacle certain: " + INPUTS + "\n" + CLOSED.replace("certain-obstacle: no", "certain-obstacle: yes")))),
                Verdict.NO_EVIDENCE, "NO EVIDENCE that any marker reached a port: when the journal ended, tavlin.Port found a certain"
                    + " obstacle, and which writes before it took effect no line says: " + INPUTS),
            Arguments.of("a closing line that says yes alone", List.of(as("closed-journal.csv", t -> t.replace(CLOSED,
                CLOSED.replace("certain-obstacle: no", "certain-obstacle: yes")))), Verdict.NO_EVIDENCE,
                "NO EVIDENCE that any marker reached a port: when the journal ended, tavlin.Port found a certain obstacle"),
            Arguments.of("a finding at the end that may apply is no obstacle", List.of(as("closed-journal.csv", t -> t.replace(CLOSED,
                "# end obstacle may: parport0 is held by ppdev, as a program holds it\n" + CLOSED))), Verdict.FINE, "fine: every one of the 3"),
            Arguments.of("a pulse still scheduled when the journal stopped", List.of(as("closed-journal.csv", t -> t.replace(CLOSED,
                "# pending pulse port=0x378 code=77 hold_ms=5.0 thread=main: it had not begun when the journal stopped, its code asked"
                    + " for nano_ns=2302821207943; what came of it is not journalled\n" + CLOSED))), Verdict.PROBLEMS,
                "PROBLEMS: 1 pulse not journalled to its end: pending pulse port=0x378 code=77"),
            Arguments.of("a refused run and a lab run in one file: the refused one's obstacle holds for its records",
                List.of(as("refused-journal.csv", t -> t + fixture("closed-journal.csv"))), Verdict.NO_EVIDENCE,
                "NO EVIDENCE that any marker reached a port: when @T/refused-journal.csv (its journal from line 1) began, tavlin.Port found"
                    + " a certain obstacle"),
            Arguments.of("a lab run and a refused run in one file, the other way round",
                List.of(as("closed-journal.csv", t -> t + fixture("refused-journal.csv"))), Verdict.NO_EVIDENCE,
                "when @T/closed-journal.csv (its journal from line 14) began, tavlin.Port found a certain obstacle"),
            Arguments.of("a class loader's journal alone, which names another's", List.of(as("closed-journal.csv", t -> t.replace(CLOSED,
                "# other journal /home/lab/b.csv\n" + CLOSED))), Verdict.PROBLEMS, NOT_WHOLE + "@T/closed-journal.csv names /home/lab/b.csv,"
                    + " the journal of another class loader of its process, which was not given"),
            Arguments.of("two class loaders' journals, one's code inside the other's pulse",
                List.of(as("closed-journal.csv", t -> t.replace(CLOSED, "# other journal /home/lab/b.csv\n" + CLOSED)),
                    new File("closed-journal.csv", "b.csv", t -> otherLoader(t, 2297902000000L))), Verdict.PROBLEMS,
                "; 1 pulse of one class loader cut by another's code: on port 0x378, @T/b.csv's code 9 landed 1.999 ms into"
                    + " @T/closed-journal.csv's pulse of code 1"),
            Arguments.of("two class loaders' journals whose pulses keep apart",
                List.of(as("closed-journal.csv", t -> t.replace(CLOSED, "# other journal /home/lab/b.csv\n" + CLOSED)),
                    new File("closed-journal.csv", "b.csv", t -> otherLoader(t, 2297950000000L))), Verdict.FINE, "fine: every one of the 4"),
            Arguments.of("a file silent on obstacles never borrows another file's no",
                List.of(as("closed-journal.csv"), new File("closed-journal.csv", "silent.csv", t -> noCertainLine.apply(t)
                    .replace("5120@lab-pc", "5121@lab-pc").replace("2297", "2296"))), Verdict.NO_EVIDENCE,
                "NO EVIDENCE that any marker reached a port: @T/silent.csv does not say whether tavlin.Port could write"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource({"journals", "closings"})
    void neverFineAboutRecordsNotRead(String name, List<File> files, int status, String verdict, @TempDir Path dir) throws Exception {
        Path fixtures = Path.of(System.getProperty("recorder.fixtures"));
        List<Path> paths = new ArrayList<>();
        for (File f : files) {
            Path path = dir.resolve(f.name());
            Files.writeString(path, f.change().apply(Files.readString(fixtures.resolve(f.fixture()), StandardCharsets.UTF_8)), StandardCharsets.UTF_8);
            paths.add(path);
        }
        Recording r = Recording.read(paths);
        Report.Settings settings = new Report.Settings(List.of(500.0, 1000.0, 2048.0), -1, false);
        Verdict v = Verdict.of(r, settings);
        String text = Report.of(r, settings, v), svg = Plot.svg(r, settings, v);
        assertEquals(status, v.status, v.text);
        assertTrue(v.text.contains(verdict.replace("@T", dir.toString())), v.text);
        assertTrue(text.replaceAll("\n +", " ").contains("verdict: " + v.text), text);
        assertTrue(text.lines().allMatch(l -> l.length() <= Report.WIDTH), text);
        boolean whole = r.journal.gaps().isEmpty();
        assertEquals(whole, v.gap == null, v.text);
        assertEquals(whole, !text.contains("THE JOURNAL IS NOT WHOLE"), text);
        assertEquals(whole, !svg.contains(">THE JOURNAL IS NOT WHOLE"), svg);
        if (!whole) {
            assertFalse(svg.contains(Svg.GOOD), "no green where records are not read");
            String words = svg.replaceAll("</text>\n<text[^>]*>", " ");
            for (String gap : r.journal.gaps()) {
                assertTrue(text.replaceAll("\n +", " ").contains(gap), gap + "\n" + text);
                assertTrue(words.contains(gap.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")), gap + "\n" + svg);
            }
        }
    }
}
