// SPDX-License-Identifier: Apache-2.0
package recorder;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The recorder's command line, run as scripts/record runs it, in a JVM of its own: each failure
 * is its status and one line of its own words, never a stack trace, and an output it could not
 * write in the end is refused before anything is read or recorded; and report's status is its
 * verdict, on real cases. In the arguments, @F stands for the fixture recording, @J for the fixture
 * journal, @R for a journal of tavlin.jar on this project's host, whose kernel refuses ioperm (less
 * its line naming the process and the version), @L for a journal whose spill failed, @D for docs/,
 * @T for a fresh folder.
 */
class CommandTest {
    static Stream<Arguments> commands() {
        return Stream.of(
            Arguments.of("a file that is not there", "report @T/none.csv", 1, "tavlin-recorder: cannot read @T/none.csv: no such file"),
            Arguments.of("a rate of 0", "report --rate 0 @F", 2, "tavlin-recorder: --rate 0 is not a sampling rate in Hz from above 0 to 1000000, such as 1000"),
            Arguments.of("a rate that is no number", "record --rate fast --start 0xe0ff @T/s.sock", 2, "tavlin-recorder: --rate fast is not a sampling rate"),
            Arguments.of("a negative hold", "report --hold -1 @F", 2, "tavlin-recorder: --hold -1 is not a hold in milliseconds, such as 5"),
            Arguments.of("a bound on lateness that is no number", "report --late soon @F", 2,
                "tavlin-recorder: --late soon is not a bound on lateness in milliseconds, such as 5"),
            Arguments.of("the journal's format to a folder", "journal-format @T", 2, "tavlin-recorder: journal-format @T is a folder; name a file in it"),
            Arguments.of("a CSV file in a folder that is not there, before any recording",
                "record --csv /nonexistent/dir/x.csv --start 0xe0ff @T/s.sock", 2, "tavlin-recorder: --csv /nonexistent/dir/x.csv: no folder /nonexistent/dir; create it first"),
            Arguments.of("an SVG file that is a folder", "report --svg @T @F", 2, "tavlin-recorder: --svg @T is a folder; name a file in it"),
            Arguments.of("an events file in a folder that is not there", "report --events @T/no/e.csv @F", 2, "tavlin-recorder: --events @T/no/e.csv: no folder @T/no"),
            Arguments.of("a socket not named as machine/run names them", "record --start 0xe0ff @T/s.sock", 2,
                "tavlin-recorder: @T/s.sock is not named port-0xNNNN.sock, as machine/run names its sockets"),
            Arguments.of("a hold in Java's spelling, not a lab's", "report --hold 5d @F", 2, "tavlin-recorder: --hold 5d is not a hold in milliseconds"),
            Arguments.of("a start port beyond 0xffff", "record --start 0x10000 @T/s.sock", 2, "tavlin-recorder: --start 0x10000 is not a port from 0 to 0xffff"),
            Arguments.of("an unknown option", "report --colour @F", 2, "tavlin-recorder: unknown option --colour"),
            Arguments.of("a journal beside a journal", "report @J --journal @J", 1, "tavlin-recorder: --journal sets a journal beside a recording, and this is a journal itself"),
            Arguments.of("a journal as a recording to copy", "report --csv @T/r.csv @J", 1, "tavlin-recorder: --csv writes a recording; a journal is already its own CSV file"),
            Arguments.of("compare with no journal", "compare @F", 2, "tavlin-recorder: compare needs a recording and at least one journal"),
            Arguments.of("verify with no journal", "verify @F", 2, "tavlin-recorder: verify needs the amplifier's file and at least one journal"),
            Arguments.of("verify of a file in no amplifier's format", "verify @T/bom.csv @J", 1, "tavlin-recorder: @T/bom.csv is none of BDF"),
            Arguments.of("a mask of no bits", "verify --mask 0 @F @J", 2, "tavlin-recorder: --mask 0 is not a mask of trigger bits"),
            Arguments.of("an amplifier at the default rates", "report --amplifier @T/a.bdf @J", 2,
                "tavlin-recorder: --amplifier @T/a.bdf simulates one amplifier: give report exactly one --rate"),
            Arguments.of("an amplifier at two rates", "report --rate 1000 --rate 2048 --amplifier @T/a.bdf @J", 2,
                "tavlin-recorder: --amplifier @T/a.bdf simulates one amplifier"),
            Arguments.of("an amplifier's file of no format", "report --rate 1000 --amplifier @T/a.txt @J", 2,
                "tavlin-recorder: --amplifier @T/a.txt: name a .bdf, .edf or .vhdr file"),
            Arguments.of("a recording saved by a spreadsheet, with its byte-order mark", "report --quiet @T/bom.csv", 0, ""),
            Arguments.of("the help", "--help", 0, ""),
            Arguments.of("the help after other options, as a lab asks for it", "report --quiet --help", 0, ""));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("commands")
    void failsInOneLine(String name, String command, int status, String message, @TempDir Path dir) throws Exception {
        Files.writeString(dir.resolve("bom.csv"), "\uFEFFtime_ms,port,value\r\n0,888,42\r\n5,888,0\r\n", StandardCharsets.UTF_8);
        Process p = new ProcessBuilder(command(command, dir)).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(status, p.waitFor(), err);
        assertFalse(err.contains("\tat ") || err.contains("Exception"), "no stack trace: " + err);
        String want = message.replace("@T", dir.toString());
        if (status == 0) {
            assertEquals("", err);
        } else {
            assertTrue(err.startsWith(want), err);
            // A usage error is followed by the usage; any other failure is its one line.
            if (status == 1) assertEquals(1, err.lines().count(), err);
            else assertTrue(err.contains("\nusage: java -jar tavlin-recorder.jar record"), err);
        }
        try (Stream<Path> left = Files.list(dir)) {
            assertEquals(List.of("bom.csv"), left.map(f -> f.getFileName().toString()).toList(), "nothing written on a failure");
        }
    }

    /**
     * An Error, here the heap running out on a file of 64 MiB without a line break, is one line
     * and status 1, as any other failure, never a trace.
     */
    @Test
    void anErrorIsOneLine(@TempDir Path dir) throws Exception {
        Path big = dir.resolve("big.csv");
        try (RandomAccessFile f = new RandomAccessFile(big.toFile(), "rw")) {
            f.setLength(64L << 20);
        }
        List<String> args = command("report " + big, dir);
        args.add(1, "-Xmx32m");
        Process p = new ProcessBuilder(args).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(1, p.waitFor(), err);
        assertEquals(1, err.lines().count(), err);
        assertTrue(err.startsWith("tavlin-recorder: ") && !err.contains("\tat "), err);
    }

    /** report's status for a script: 0 fine, 3 problems, 4 no evidence; the text's last line says the same. */
    static Stream<Arguments> verdicts() {
        return Stream.of(
            Arguments.of("300 trials of 5 ms pulses at the default rates", "report --hold 5 @D/trials-300.csv", 0,
                "verdict: fine: every one of the 300 markers is logged at 500, 1000 and 2048 Hz"),
            Arguments.of("the same trials at 250 Hz too", "report --hold 5 --rate 250 @D/trials-300.csv", 3,
                "verdict: PROBLEMS: port 0x378: 298 problems at 250 Hz, where 298 of 300 markers may be missed"),
            Arguments.of("the demo's recording, whose message stands microseconds a byte", "report @D/demo-recording.csv", 3,
                "verdict: PROBLEMS: port 0x378: 16 problems at 500, 1000 and 2048 Hz, where 16 of 19 markers (18 pulses and 1 code"),
            Arguments.of("docs/real-hardware.md's check, journalled where ioperm is refused", "report --hold 10 --rate 1000 @R", 4,
                "verdict: NO EVIDENCE that any marker reached a port: when the journal began, tavlin.Port found a certain obstacle:"
                    + " the kernel was built without ioperm support"),
            Arguments.of("a journal that lost records on a full disk", "report --hold 5 @L", 3,
                "verdict: PROBLEMS: the journal is not whole: @L lost 371 records: its spill failed"),
            Arguments.of("a scheduled 60 Hz journal with no bound on lateness", "report --hold 5 @D/scheduled-60hz.csv", 0,
                "verdict: fine: every one of the 600 markers is logged at 500, 1000 and 2048 Hz"),
            Arguments.of("the same with --late 1: one code landed later", "report --hold 5 --late 1 @D/scheduled-60hz.csv", 3,
                "verdict: PROBLEMS: port 0x378: 1 code landed later than --late 1 ms, the latest 1.487 ms late"),
            Arguments.of("the same with --late 1.5: none later", "report --late 1.5 @D/scheduled-60hz.csv", 0,
                "verdict: fine: every one of the 600 markers is logged at 500, 1000 and 2048 Hz, and none landed later than --late 1.5 ms"),
            Arguments.of("a journal of version 1 with --late cannot judge it", "report --late 1 @J", 4,
                "verdict: NO EVIDENCE that the codes landed within --late 1 ms: the journal is of version 1, which records no moment"
                    + " asked for"),
            Arguments.of("a recording with --late cannot judge it either", "report --hold 5 --late 1 @D/trials-300.csv", 4,
                "verdict: NO EVIDENCE that the codes landed within --late 1 ms: a recording's stamps say when each byte arrived"),
            Arguments.of("compare exits 0 once it has compared: its status is no verdict", "compare --hold 5 @F @J", 0, ""));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("verdicts")
    void statusIsTheVerdict(String name, String command, int status, String verdict, @TempDir Path dir) throws Exception {
        for (boolean quiet : new boolean[] {false, true}) {
            List<String> args = command(command, dir);
            if (quiet) args.add(args.indexOf("recorder.Main") + 2, "--quiet");
            Process p = new ProcessBuilder(args).redirectError(ProcessBuilder.Redirect.DISCARD).start();
            String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            assertEquals(status, p.waitFor(), String.join(" ", args) + "\n" + out);
            if (quiet) assertEquals("", out);
            else if (!verdict.isEmpty()) assertTrue(out.replaceAll("\n +", " ").contains("\n" + verdict.replace("@L", args.get(args.size() - 1))), out);
        }
    }

    /**
     * Under no locale at all (an empty environment: a bare Debian leaves LANG unset) the text
     * stays readable: a character beyond ASCII is spelled in ASCII, never printed as "?".
     */
    @Test
    void readableUnderNoLocale(@TempDir Path dir) throws Exception {
        ProcessBuilder pb = new ProcessBuilder(command("compare --hold 1 @F @J", dir)).redirectErrorStream(true);
        pb.environment().clear();
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.ISO_8859_1);
        assertEquals(0, p.waitFor(), out);
        assertTrue(out.replaceAll("\n +", " ").contains("about 30 us a write"), out);
        assertFalse(out.contains("?"), out);
        assertTrue(out.chars().allMatch(c -> c < 128), out);
    }

    private static List<String> command(String command, Path dir) throws Exception {
        Path fixtures = Path.of(System.getProperty("recorder.fixtures")), docs = Path.of(System.getProperty("recorder.docs"));
        List<String> args = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-cp", Path.of(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString(),
                "recorder.Main"));
        for (String a : command.split(" ")) {
            args.add(a.replace("@T", dir.toString()).replace("@F", fixtures.resolve("run-recording.csv").toString())
                    .replace("@J", fixtures.resolve("run-journal.csv").toString())
                    .replace("@R", fixtures.resolve("refused-journal.csv").toString()).replace("@D", docs.toString())
                    .replace("@L", fixtures.resolve("failed-journal.csv").toString()));
        }
        return args;
    }
}
