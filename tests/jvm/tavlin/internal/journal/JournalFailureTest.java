// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.Journal;
import tavlin.Port;
import tavlin.internal.FreshJvm;
import tavlin.internal.cli.Commands;
import tavlin.internal.order.Shutdown;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;

/**
 * A journal whose spill fails, in a fresh JVM whose ioperm is the stand-in that stamps each call
 * and refuses: the program still ends by itself, the pulse that stood is reset at the hook's
 * limit, and the failure is said once and kept in the file's last line.
 */
class JournalFailureTest {
    private static final int PULSE_PORT = 0x378, FLOOD_PORT = 0x278;
    /** More records than the buffer holds (65,536) and than 256 KiB of file hold (about 4,000). */
    private static final int FLOOD = 300_000;

    @TempDir
    Path dir;

    /** The program: a pulse that stands, a flood on another port that outruns the journal, then exit. */
    public static void main(String[] args) {
        if (args[0].equals("error")) {
            JournalBuffer.spillChannel = FailingChannel.throwing(new OutOfMemoryError("a stand-in for the heap running out while the journal spills"));
        }
        Journal.start(args[1]);
        Port.startPulse(PULSE_PORT, 7, 600_000);
        for (int i = 0; i < FLOOD; i++) Port.write(FLOOD_PORT, i);
        System.out.println("exit " + System.nanoTime());
        System.exit(0);
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"full disk", "error"})
    void aFailedSpillNeitherHangsNorLeavesThePulseStanding(String kind) throws Exception {
        boolean disk = kind.equals("full disk");
        String problem = disk ? FreshJvm.mountNamespaceProblem("a full disk's tmpfs of its own") : null;
        assumeTrue(problem == null, problem);
        Path journalDir = Files.createDirectory(dir.resolve("journal"));
        Path stamps = dir.resolve("stamps");
        Path kept = dir.resolve("kept.csv");
        // The tmpfs is mounted in a mount namespace of its own, which ends with the program; the
        // journal is copied out first. Only java gets the stand-in, whose stamps its exit writes.
        String script = "{ LD_PRELOAD=\"$STAMP_LIB\" TAVLIN_STAMPS=\"$STAMPS\" \"$@\"; s=$?; cp \"$0/j.csv\" \"$KEPT\"; exit $s; }";
        List<String> wrap = wrap(disk ? "256k" : null, journalDir, script);
        Path out = dir.resolve("out");
        // 120 s: a flood of 300,000 writes and a JVM's start take seconds even on a busy two-processor
        // machine; a journal that hangs its writers never ends, and timeout's 124 says so.
        FreshJvm.Result r = FreshJvm.run(wrap, List.of("-Dtavlin.library=" + System.getProperty("tavlin.test.lib"),
                "-cp", FreshJvm.JAR + ":" + Path.of(JournalFailureTest.class.getProtectionDomain().getCodeSource().getLocation().toURI()),
                JournalFailureTest.class.getName(), kind.equals("error") ? "error" : "disk",
                journalDir.resolve("j.csv").toString()), Map.of("STAMP_LIB", System.getProperty("tavlin.test.stamp"),
                "STAMPS", stamps.toString(), "KEPT", kept.toString()), null, out, null);
        String printed = Files.readString(out);
        assertEquals(0, r.status(), () -> r + printed);

        // Said once, with the file and the cause.
        String said = "tavlin: the journal " + journalDir.resolve("j.csv") + " failed: ";
        assertEquals(1, r.err().split(java.util.regex.Pattern.quote(said), -1).length - 1, r::toString);
        assertTrue(r.err().contains(disk ? "No space left on device" : "OutOfMemoryError"), r::toString);

        // The pulse's port got its code and then the hook's reset, a limit after the exit began.
        long exit = Long.parseLong(printed.trim().split(" ")[1]);
        List<Long> pulsePort = new ArrayList<>();
        int flood = 0;
        for (String line : Files.readAllLines(stamps)) {
            String[] f = line.split(" ");
            assertTrue(!f[0].equals("overflow"), line);
            if (Integer.parseInt(f[1]) == PULSE_PORT) pulsePort.add(Long.parseLong(f[0]));
            if (Integer.parseInt(f[1]) == FLOOD_PORT) flood++;
        }
        assertEquals(FLOOD, flood, "every plain write was made, none held up for ever");
        assertEquals(2, pulsePort.size(), "the code, then the reset: " + pulsePort);
        long afterExit = pulsePort.get(1) - exit;
        // At least the hook's limit, never cut short; at most its grace of a tenth, plus 2 s for a
        // busy host to start the hook's thread and run it.
        assertTrue(afterExit >= Shutdown.LIMIT_NANOS && afterExit <= Shutdown.LIMIT_NANOS * 11 / 10 + 2_000_000_000L,
                "the reset came " + afterExit / 1e6 + " ms after the exit began");

        // The file ends with whole lines: a line that counts what was lost, then the closing line.
        byte[] bytes = Files.readAllBytes(kept);
        assertEquals('\n', bytes[bytes.length - 1], "the file ends with a whole line");
        List<String> lines = Files.readAllLines(kept, StandardCharsets.UTF_8);
        List<String> rows = rows(lines);
        for (String row : rows) assertEquals(JournalFormat.COLUMNS.size(), row.split(",", -1).length, row);
        // A full disk too: the last records are cut to make room for the lines that count them.
        String cause = disk ? "java.io.IOException: No space left on device" : "java.lang.OutOfMemoryError: ";
        String lostLine = lost(lines);
        assertTrue(lostLine.matches("# lost \\d+ records: its spill failed \\(" + java.util.regex.Pattern.quote(cause) + ".*"), lostLine);
        long lost = Long.parseLong(lostLine.split(" ")[2]);
        assertEquals(FLOOD + 2, lost + rows.size(), "each record either in the file or counted as lost");
    }

    /** The rows after the header, checked against the closing line, which must be the last. */
    private static List<String> rows(List<String> lines) {
        List<String> rows = new ArrayList<>();
        for (String line : lines.subList(lines.indexOf(JournalFormat.header()) + 1, lines.size())) {
            if (!line.startsWith("#")) rows.add(line);
        }
        JournalLine closed = JournalLine.read(lines.get(lines.size() - 1));
        assertEquals(JournalLine.Type.CLOSED, closed.type(), lines.get(lines.size() - 1));
        assertEquals(rows.size(), closed.count(), "the rows the closing line counts");
        return rows;
    }

    /** The one line that counts the records lost. */
    private static String lost(List<String> lines) {
        List<String> lost = new ArrayList<>();
        for (String line : lines) if (JournalLine.read(line).type() == JournalLine.Type.LOST) lost.add(line);
        assertEquals(1, lost.size(), "lines counting the lost: " + lost);
        return lost.get(0);
    }

    /**
     * The command line's --journal on a disk that fills within its first block: the bytes are all
     * written, the status says the journal failed, and the file still ends with the line that
     * counts what it lost, for which a few of its last records made room.
     */
    @org.junit.jupiter.api.Test
    void theCommandLineHasAStatusForAFailedJournal() throws Exception {
        String problem = FreshJvm.mountNamespaceProblem("a full disk's tmpfs of its own");
        assumeTrue(problem == null, problem);
        Path journalDir = Files.createDirectory(dir.resolve("journal"));
        Path kept = dir.resolve("kept.csv");
        List<String> bytes = new ArrayList<>(List.of("-jar", FreshJvm.JAR, "--any-port", "--journal", journalDir.resolve("j.csv").toString(), "0xe000"));
        for (int i = 1; i <= 150; i++) bytes.add(Integer.toString(i));
        FreshJvm.Result r = FreshJvm.run(wrap("4k", journalDir, "{ \"$@\"; s=$?; cp \"$0/j.csv\" \"$KEPT\"; exit $s; }"), bytes,
                Map.of("KEPT", kept.toString()), null, null, null);
        assertEquals(Commands.Status.JOURNAL.code, r.status(), r::toString);
        assertTrue(r.err().contains("tavlin: --journal " + journalDir.resolve("j.csv") + ": the journal " + journalDir.resolve("j.csv")
                + " is not whole: its spill failed (java.io.IOException: No space left on device)"), r::toString);
        List<String> lines = Files.readAllLines(kept, StandardCharsets.UTF_8);
        String lost = lost(lines);
        assertTrue(lost.matches("# lost \\d+ records: its spill failed \\(java.io.IOException: No space left on device\\).*"), lost);
        assertEquals(150, Long.parseLong(lost.split(" ")[2]) + rows(lines).size(), "each record either in the file or counted as lost");
    }

    /** timeout, then where {@code size} is given a tmpfs of that size on {@code folder} in a mount namespace of its own, then sh. */
    private static List<String> wrap(String size, Path folder, String script) {
        List<String> wrap = new ArrayList<>(List.of("timeout", "120"));
        if (size != null) wrap.addAll(List.of("unshare", "-m", "--propagation", "private"));
        wrap.addAll(List.of("sh", "-c", (size != null ? "mount -t tmpfs -o size=" + size + " tavlin-full \"$0\" && " : "") + script,
                folder.toString()));
        return wrap;
    }
}
