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

    static Run run(Path dir, String how) throws IOException, InterruptedException {
        Path stamps = dir.resolve("stamps"), journal = dir.resolve("journal.csv"), out = dir.resolve("out");
        ProcessBuilder pb = new ProcessBuilder(FreshJvm.JAVA, "-Dtavlin.library=" + System.getProperty("tavlin.test.lib"),
                "-Dtavlin.journal=" + journal, "-cp", FreshJvm.JAR + ":" + testJar(), ExitProgram.class.getName(), how)
                .redirectErrorStream(true).redirectOutput(out.toFile());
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

    /**
     * Code 1 stands 400 ms, codes 2 to 4 and a waiting Port.pulse are queued behind it, and a
     * thread pulses 7 ms on another port throughout; the JVM begins to end 100 ms in. The hook
     * lets code 1 run out its hold, well within its limit, and starts nothing after it.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"exit, 0", "return, 0", "throw, 1", "signal, 143"})
    void theHookEndsWhatStandsAndStartsNothing(String how, int status, @TempDir Path dir) throws Exception {
        Run r = run(dir, how);
        assertEquals(status, r.status, r::toString);
        List<Long> p = r.on(ExitProgram.P);
        assertEquals(2, p.size(), () -> "write calls on 0x378, want code 1 and its 0 only: " + p + "\n" + r);
        assertTrue(p.get(1) - p.get(0) >= 400 * MS, "code 1 stood " + (p.get(1) - p.get(0)) / 1e6 + " ms of its 400");
        assertTrue(r.out.contains("waiting threw: tavlin.Port.pulse: the JVM began to shut down before this pulse's turn came"), r::toString);
        for (int code = 2; code <= 5; code++) {
            String note = "# dropped pulse port=0x378 code=" + code + " hold_ms=400.0";
            assertEquals(1, r.journal.stream().filter(l -> l.startsWith(note)).count(), () -> "no '" + note + "' line:\n" + r);
        }
        assertEquals(List.of("code,0x378,1", "zero,0x378,0"), r.journal.stream().filter(l -> l.contains(",0x378,"))
                .map(l -> String.join(",", List.of(l.split(",")).subList(1, 4))).toList(), r::toString);
        // Every pulse on the other port whole: its calls come in pairs, each code standing its 7 ms.
        List<Long> q = r.on(ExitProgram.Q);
        assertEquals(0, q.size() % 2, () -> "an odd number of write calls on 0x278: " + q);
        for (int i = 0; i < q.size(); i += 2) assertTrue(q.get(i + 1) - q.get(i) >= 7 * MS, "a 0x278 pulse stood " + (q.get(i + 1) - q.get(i)) + " ns");
    }

    /** Port first used in the program's own hook, the journal on: both pulses refused, nothing written, both journalled. */
    @Test
    void pulsesFromTheProgramsOwnHookAreRefusedAndJournalled(@TempDir Path dir) throws Exception {
        Run r = run(dir, "own-hook");
        assertEquals(0, r.status, r::toString);
        assertEquals(List.of(), r.on(ExitProgram.P), "write calls on 0x378");
        for (String call : List.of("startPulse", "pulse")) {
            assertTrue(r.out.contains(call + " threw: tavlin.Port: the JVM is shutting down and Tavlin's shutdown hook could not be registered"), r::toString);
        }
        for (int code : new int[] {9, 10}) {
            assertTrue(r.journal.stream().anyMatch(l -> l.startsWith("# refused pulse port=0x378 code=" + code + " hold_ms=50.0")), r::toString);
        }
    }
}
