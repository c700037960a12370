// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import tavlin.internal.FreshJvm;
import tavlin.journalformat.JournalLine;

/**
 * Each way a JVM ends, with ExitProgram in a JVM of its own whose ioperm is the stand-in that
 * stamps each call (the port and the time, by the clock nanoTime reads) and refuses it; the
 * journal tells what each call was. Widths are judged on the stamps, "at least" only.
 */
class ExitPathsTest {
    static final String STAMP = System.getProperty("tavlin.test.stamp");
    static final long MS = 1_000_000;
    /** For a JVM to start and reach its first pulse, or end, on a busy two-processor machine. */
    static final long START_SECONDS = 120;

    record Run(int status, String out, List<long[]> stamps, List<String> journal) {
        List<Long> on(int port) {
            return stamps.stream().filter(s -> s[1] == port).map(s -> s[0]).toList();
        }

        @Override
        public String toString() {
            return "status " + status + "\n--- output\n" + out + "--- journal\n" + String.join("\n", journal);
        }
    }

    static String testJar() {
        try {
            return Path.of(ExitProgram.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
        } catch (java.net.URISyntaxException e) {
            throw new AssertionError(e);
        }
    }

    /** Where the journal comes from: the system property, the program's Journal.start, or none. */
    enum Journalled { PROPERTY, PROGRAM, NONE }

    static Run run(Path dir, String how, Journalled journalled) throws IOException, InterruptedException {
        Path stamps = dir.resolve("stamps"), journal = dir.resolve("journal.csv"), out = dir.resolve("out");
        List<String> command = new ArrayList<>(List.of(FreshJvm.JAVA, "-Dtavlin.library=" + System.getProperty("tavlin.test.lib")));
        if (journalled == Journalled.PROPERTY) command.add("-Dtavlin.journal=" + journal);
        command.addAll(List.of("-cp", FreshJvm.JAR + ":" + testJar(), ExitProgram.class.getName(), how));
        if (journalled == Journalled.PROGRAM) command.add(journal.toString());
        ProcessBuilder pb = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(out.toFile());
        pb.environment().put("LD_PRELOAD", STAMP);
        pb.environment().put("TAVLIN_STAMPS", stamps.toString());
        Process p = pb.start();
        if (how.equals("signal")) {
            long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(START_SECONDS);
            while (!Files.readString(out).contains("standing\n") && p.isAlive() && System.nanoTime() < end) Thread.sleep(20);
            p.destroy(); // SIGTERM
        }
        if (!p.waitFor(START_SECONDS, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError(how + ": the JVM did not end within " + START_SECONDS + " s: " + Files.readString(out));
        }
        List<long[]> calls = new ArrayList<>();
        for (String line : Files.readAllLines(stamps)) {
            String[] f = line.split(" ");
            calls.add(new long[] {Long.parseLong(f[0]), Long.parseLong(f[1])});
        }
        List<String> rows = Files.exists(journal) ? Files.readAllLines(journal, StandardCharsets.UTF_8) : List.of();
        return new Run(p.exitValue(), Files.readString(out), calls, rows);
    }

    /** The journal's rows for port 0x378 as "kind,value". */
    static List<String> rowsOnP(Run r) {
        return r.journal.stream().filter(l -> l.contains(",0x378,")).map(l -> String.join(",", List.of(l.split(",")).subList(1, 4))).toList();
    }

    /** Each code's write call and its 0's, in pairs, each code standing at least {@code hold}. */
    static void assertWhole(List<Long> calls, long hold, Run r) {
        assertEquals(0, calls.size() % 2, () -> "an odd number of write calls, a code without its 0: " + calls + "\n" + r);
        for (int i = 0; i < calls.size(); i += 2) {
            long stood = calls.get(i + 1) - calls.get(i);
            assertTrue(stood >= hold, () -> "a code stood " + stood / 1e6 + " ms of its " + hold / 1e6 + "\n" + r);
        }
    }

    /**
     * Code 1 stands 400 ms, codes 2 to 4 and a waiting Port.pulse are queued behind it, and a
     * thread pulses 7 ms on another port throughout; the JVM begins to end 100 ms in. The hook
     * lets code 1 run out its hold, well within its limit; code 2 would start at 800 ms and end at
     * 1200 ms, past the limit's 1100, so it and everything behind it is dropped, each drop said on
     * standard error, journal or not. The other port's pulses that fit are all whole.
     */
    @ParameterizedTest(name = "{0}, journal {2}")
    @CsvSource({"exit, 0, PROPERTY", "return, 0, PROPERTY", "throw, 1, PROPERTY", "signal, 143, PROPERTY", "exit, 0, NONE"})
    void theHookEndsWhatStandsAndDropsWhatWouldNotFit(String how, int status, Journalled journalled, @TempDir Path dir) throws Exception {
        Run r = run(dir, how, journalled);
        assertEquals(status, r.status, r::toString);
        List<Long> p = r.on(ExitProgram.P);
        assertEquals(2, p.size(), () -> "write calls on 0x378, want code 1 and its 0 only: " + p + "\n" + r);
        assertTrue(p.get(1) - p.get(0) >= 400 * MS, "code 1 stood " + (p.get(1) - p.get(0)) / 1e6 + " ms of its 400");
        assertTrue(r.out.contains("waiting threw: tavlin.Port.pulse: the JVM began to shut down before this pulse's turn came"), r::toString);
        for (int code = 2; code <= 5; code++) {
            String note = "dropped pulse port=0x378 code=" + code + " hold_ms=400.0";
            assertEquals(1, r.out.lines().filter(l -> l.startsWith("tavlin: " + note)).count(), () -> "no 'tavlin: " + note + "' line:\n" + r);
            if (journalled == Journalled.NONE) continue;
            assertEquals(1, r.journal.stream().filter(l -> l.startsWith("# " + note)).count(), () -> "no '# " + note + "' line:\n" + r);
        }
        if (journalled != Journalled.NONE) assertEquals(List.of("code,0x378,1", "zero,0x378,0"), rowsOnP(r), r::toString);
        assertWhole(r.on(ExitProgram.Q), 7 * MS, r);
    }

    /**
     * docs/frame-onsets.md's frame loop, whose main returns right after asking for its last marker a
     * frame ahead: the hook writes it, and its 0, well within its limit.
     */
    @Test
    void theFrameLoopKeepsItsLastMarker(@TempDir Path dir) throws Exception {
        Run r = run(dir, "frame-loop", Journalled.PROPERTY);
        assertEquals(0, r.status, r::toString);
        assertEquals(2 * ExitProgram.FRAMES, r.on(ExitProgram.P).size(), r::toString);
        assertWhole(r.on(ExitProgram.P), 5 * MS, r);
        List<String> expected = new ArrayList<>();
        for (int code = 1; code <= ExitProgram.FRAMES; code++) expected.addAll(List.of("code,0x378," + code, "zero,0x378,0"));
        assertEquals(expected, rowsOnP(r), r::toString);
        assertTrue(r.out.lines().noneMatch(l -> l.startsWith("tavlin: dropped")), r::toString);
    }

    /**
     * Port first used in the program's own hook. Without a journal of the program's, Tavlin's hook
     * cannot be registered any more: both pulses are refused, nothing is written, and the property's
     * journal says so. After the program's own Journal.start, Tavlin's hook runs beside the
     * program's: each pulse is refused, or written with its 0 after its hold; the journal holds
     * either the refusal or both rows, whichever hook came first.
     */
    @ParameterizedTest(name = "journal {0}")
    @CsvSource({"PROPERTY", "PROGRAM"})
    void pulsesFromTheProgramsOwnHookAreRefusedOrEndedAndJournalled(Journalled journalled, @TempDir Path dir) throws Exception {
        Run r = run(dir, "own-hook", journalled);
        assertEquals(0, r.status, r::toString);
        List<Long> p = r.on(ExitProgram.P);
        if (journalled == Journalled.PROPERTY) assertEquals(List.of(), p, "write calls on 0x378");
        int written = 0;
        List<String> rows = rowsOnP(r);
        for (String[] call : new String[][] {{"startPulse", "9"}, {"pulse", "10"}}) {
            boolean refused = r.out.contains(call[0] + " threw: tavlin.Port: the JVM is shutting down");
            assertTrue(refused || r.out.contains(call[0] + " returned"), r::toString);
            if (refused) {
                assertTrue(r.journal.stream().anyMatch(l -> l.startsWith("# refused pulse port=0x378 code=" + call[1] + " hold_ms=50.0")), r::toString);
                assertTrue(rows.stream().noneMatch(l -> l.equals("code,0x378," + call[1])), r::toString);
            } else {
                written++;
                int at = rows.indexOf("code,0x378," + call[1]);
                assertTrue(at >= 0 && at + 1 < rows.size() && rows.get(at + 1).equals("zero,0x378,0"), r::toString);
            }
        }
        assertEquals(2 * written, p.size(), r::toString);
        assertWhole(p, 50 * MS, r);
        if (journalled == Journalled.PROGRAM) {
            // However the hooks met, the file ends whole: a refusal noted after Tavlin's hook closed
            // it is followed by the closing line again, which still counts every row.
            JournalLine closed = JournalLine.read(r.journal.get(r.journal.size() - 1));
            assertEquals(JournalLine.Type.CLOSED, closed.type(), r::toString);
            assertEquals(r.journal.stream().filter(l -> !l.startsWith("#")).count() - 1, closed.count(), r::toString);
        }
    }

    /**
     * Pulses from the program's own hook once Tavlin's has closed the journal: refused, and each
     * refusal appended to the closed file, followed by its closing line again, so that the file
     * still reads as whole and still counts every row.
     */
    @Test
    void aRefusalAfterTheJournalClosedKeepsTheFileWhole(@TempDir Path dir) throws Exception {
        Run r = run(dir, "after-close", Journalled.PROGRAM);
        assertEquals(0, r.status, r::toString);
        assertEquals(List.of(), r.on(ExitProgram.P), "write calls on 0x378");
        assertTrue(r.out.contains("startPulse threw: tavlin.Port: the JVM is shutting down")
                && r.out.contains("pulse threw: tavlin.Port: the JVM is shutting down"), r::toString);
        List<JournalLine> lines = r.journal.stream().map(JournalLine::read).toList();
        assertTrue(lines.size() > 5, r::toString);
        List<JournalLine> tail = lines.subList(lines.size() - 5, lines.size());
        assertEquals(List.of(JournalLine.Type.CLOSED, JournalLine.Type.REFUSED, JournalLine.Type.CLOSED, JournalLine.Type.REFUSED,
                JournalLine.Type.CLOSED), tail.stream().map(JournalLine::type).toList(), r::toString);
        assertTrue(tail.get(1).text().startsWith("refused pulse port=0x378 code=9 ") && tail.get(3).text().startsWith("refused pulse port=0x378 code=10 "),
                r::toString);
        List<String> end = r.journal.subList(r.journal.size() - 5, r.journal.size());
        assertTrue(end.get(0).equals(end.get(2)) && end.get(0).equals(end.get(4)), "the same closing line each time: " + end);
        assertEquals(0, tail.get(4).count(), "no row: " + r);
    }
}
