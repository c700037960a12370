// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;
import java.util.function.UnaryOperator;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import tavlin.Journal;
import tavlin.Port;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;

/**
 * A journal started and stopped on an interrupted thread, as an executor's {@code shutdownNow} or
 * a cancelled task leaves it: every record is in the file, the stop still waits for the standing
 * pulses' 0s, and the thread is still interrupted afterwards, for its own code to see.
 */
class JournalInterruptTest {
    // Ports of their own: a port stays taken for a hold after its last 0, and other classes of the suite pulse 0x378 and 0x379.
    private static final int P = 0xE020, Q = 0xE021, WRITE_PORT = 0xE022;
    private static final int PULSES = 10, WRITES = 200;
    /** Each pulse's hold, in ms: five on each port, so that the last 0s are due 100 ms after the stop began. */
    private static final double HOLD = 20;

    @TempDir
    Path dir;

    @AfterEach
    void restore() {
        JournalBuffer.spillChannel = UnaryOperator.identity();
        Journal.stop();
    }

    /** What the session's thread saw: whether stop threw and why, and whether its interrupt was still set. */
    record Session(String stopFailure, boolean interruptedAfterStart, boolean interruptedAfterStop) {}

    /** When the session's thread is interrupted. */
    enum When {
        BEFORE_THE_START, BEFORE_THE_STOP,
        /** By another thread every 0.2 ms, from before the start until the stop returned, as a shutdownNow may come at any moment. */
        THROUGHOUT;

        @Override
        public String toString() {
            return name().toLowerCase(java.util.Locale.ROOT).replace('_', ' ');
        }
    }

    /** On an executor's thread, a journal of writes and pulses, some still standing at its stop. */
    private Session session(Path file, When when) throws Exception {
        ExecutorService executor = Executors.newSingleThreadExecutor();
        AtomicBoolean over = new AtomicBoolean();
        Future<Session> task = executor.submit(() -> {
            Thread me = Thread.currentThread();
            Thread interrupter = new Thread(() -> {
                while (!over.get()) {
                    me.interrupt();
                    LockSupport.parkNanos(200_000);
                }
            }, "interrupter");
            interrupter.setDaemon(true);
            if (when != When.BEFORE_THE_STOP) me.interrupt();
            if (when == When.THROUGHOUT) interrupter.start();
            try {
                Journal.start(file.toString());
                boolean afterStart = me.isInterrupted();
                for (int i = 0; i < WRITES; i++) Port.write(WRITE_PORT, i);
                for (int i = 0; i < PULSES; i++) Port.startPulse(i % 2 == 0 ? P : Q, i + 1, HOLD);
                me.interrupt();
                String failure = null;
                try {
                    Journal.stop();
                } catch (IllegalStateException e) {
                    failure = e.getMessage();
                }
                return new Session(failure, afterStart, me.isInterrupted());
            } finally {
                // Not joined: the join would throw on this interrupted thread. It ends by itself,
                // and its last interrupts hit only this executor's idle thread.
                over.set(true);
            }
        });
        // Generous: the session itself takes about 100 ms; a stop that hangs fails here instead.
        Session s = task.get(60, TimeUnit.SECONDS);
        executor.shutdownNow();
        return s;
    }

    @ParameterizedTest(name = "interrupted {0}")
    @EnumSource(When.class)
    void keepsEveryRecordAndTheInterrupt(When when) throws Exception {
        Path file = dir.resolve("interrupted.csv");
        Session s = session(file, when);
        assertEquals(null, s.stopFailure(), "stop lost nothing");
        assertEquals(when != When.BEFORE_THE_STOP, s.interruptedAfterStart(), "the start keeps an interrupt and makes none");
        assertTrue(s.interruptedAfterStop(), "the stop kept the interrupt");

        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertTrue(lines.stream().noneMatch(l -> l.startsWith("# lost")), () -> String.join("\n", lines));
        List<String[]> rows = JournalTest.rows(file);
        assertEquals(WRITES + 2 * PULSES, rows.size(), "every write, code and 0");
        for (int i = 0; i < rows.size(); i++) assertEquals(i, Integer.parseInt(rows.get(i)[0]), "sequence numbers from 0 without a gap");
        // Each port's codes in turn, each followed by its 0: the stop waited for the last of them.
        List<String> expected = new ArrayList<>(), seen = new ArrayList<>();
        for (int port : new int[] {P, Q}) {
            for (int i = port == P ? 0 : 1; i < PULSES; i += 2) expected.addAll(List.of("code " + (i + 1), "zero 0"));
            for (String[] r : rows) if (r[2].equals("0x" + Integer.toHexString(port))) seen.add(r[1] + " " + r[3]);
        }
        assertEquals(expected, seen, "every code followed by its 0 on its port");
    }

    /**
     * The header of a journal started on an interrupted thread says what the diagnostics find on
     * any other thread: their reads of /proc and /sys are not cut short by the interrupt.
     */
    @ParameterizedTest(name = "interrupted {0}")
    @EnumSource(value = When.class, names = {"BEFORE_THE_START", "THROUGHOUT"})
    void startsWithTheSameFindings(When when) throws Exception {
        Path plain = dir.resolve("plain.csv");
        Journal.start(plain.toString());
        Journal.stop();
        Path file = dir.resolve("interrupted.csv");
        session(file, when);
        assertEquals(findings(plain), findings(file));
    }

    /**
     * A spill that fails, stopped on an interrupted thread: the stop waits for the spill thread
     * before it counts, so the count it throws and the file's last line agree with the records
     * the program made.
     */
    @ParameterizedTest(name = "interrupted {0}")
    @EnumSource(When.class)
    void countsTheLostRightly(When when) throws Exception {
        JournalBuffer.spillChannel = FailingChannel.throwing(new IOException("a stand-in for a full disk"));
        Path file = dir.resolve("failed.csv");
        Session s = session(file, when);
        int made = WRITES + 2 * PULSES;
        assertTrue(s.stopFailure() != null && s.stopFailure().contains("its spill failed (java.io.IOException: a stand-in for a full disk),"
                + " and " + made + " records were lost from then on"), "stop threw: " + s.stopFailure());
        assertTrue(s.interruptedAfterStop(), "the interrupt was kept");
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        // After the header: the count of the lost, then whatever the end found, then the closing line, and no row.
        int header = lines.indexOf(JournalFormat.header());
        assertTrue(header > 0, "the header: " + lines);
        List<JournalLine> after = lines.subList(header + 1, lines.size()).stream().map(JournalLine::read).toList();
        assertTrue(after.stream().noneMatch(l -> l.type() == JournalLine.Type.CSV), "no row, since none could be written: " + lines);
        assertTrue(lines.get(header + 1).startsWith("# lost " + made + " records: its spill failed"), lines.get(header + 1));
        assertEquals(JournalLine.Type.CLOSED, after.get(after.size() - 1).type(), lines.get(lines.size() - 1));
        assertEquals(0, after.get(after.size() - 1).count(), "the closing line counts no row: " + lines.get(lines.size() - 1));
    }

    /** The obstacle lines of a journal's header. */
    private static List<String> findings(Path file) throws IOException {
        List<String> found = new ArrayList<>();
        for (String l : Files.readAllLines(file, StandardCharsets.UTF_8)) if (l.startsWith("# obstacle") || l.startsWith("# certain")) found.add(l);
        return found;
    }
}
