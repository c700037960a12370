// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.BitSet;
import java.util.List;
import java.util.function.Function;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import tavlin.Journal;
import tavlin.Port;
import tavlin.internal.FreshJvm;
import tavlin.internal.order.Shutdown;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;

/**
 * What a journal says at its end: the ports' state then, on the lines before its closing line,
 * and each pulse that still stood or waited, so that nothing the program asked for vanishes from
 * it, and the journals of the process's other class loaders, whose pulses share its ports.
 * JournalTest.rows checks the closing line of every journal the other tests make.
 */
class JournalEndTest {
    /** A port no other test writes. */
    private static final int SPARE = 0xE0F0;

    @TempDir
    Path dir;

    @AfterEach
    void stop() {
        Journal.stop();
    }

    private static List<JournalLine> lines(Path file) throws Exception {
        List<JournalLine> lines = new ArrayList<>();
        for (String l : Files.readAllLines(file, StandardCharsets.UTF_8)) lines.add(JournalLine.read(l));
        return lines;
    }

    /**
     * A pulse scheduled 10 s ahead, far beyond the 1 s that stop waits for pulses, is in the
     * journal as pending, with the moment asked for, before the closing line.
     */
    @Test
    void stopJournalsAPulseStillScheduled() throws Exception {
        Path file = dir.resolve("pending.csv");
        Journal.start(file.toString());
        Port.pulse(SPARE, 1, 0.5);
        long at = System.nanoTime() + 10_000_000_000L;
        Port.startPulseAt(SPARE, 77, 5, at);
        try {
            Journal.stop();
        } finally {
            // Dropped, so that it does not fire 10 s from now into another test's journal.
            Shutdown.settle();
        }
        assertEquals(List.of("code 1", "zero 0"), JournalTest.rows(file).stream().map(r -> r[1] + " " + r[3]).toList());
        List<String> pending = new ArrayList<>();
        for (JournalLine l : lines(file)) if (l.type() == JournalLine.Type.PENDING) pending.add(l.text());
        assertEquals(1, pending.size(), pending::toString);
        assertTrue(pending.get(0).startsWith("pending pulse port=0xe0f0 code=77 hold_ms=5.0 thread=" + Thread.currentThread().getName()
                + ": it had not begun when the journal stopped, its code asked for nano_ns=" + at), pending.get(0));
    }

    /**
     * The findings at the end come from the ports written, and a certain one makes the closing
     * line say so: data lines set as inputs during the session are what the start cannot see.
     */
    @Test
    void theClosingLinesSayThePortsStateAtTheEnd() throws Exception {
        Path file = dir.resolve("end.csv");
        List<BitSet> asked = new ArrayList<>();
        String inputs = "the data lines of parport0 are set as inputs; write 0x0c to 0x37a";
        String held = "parport0 is held by ppdev; close the program that holds it";
        Function<BitSet, List<String>> real = JournalBuffer.endState;
        JournalBuffer.endState = ports -> {
            asked.add((BitSet) ports.clone());
            return List.of(JournalFormat.endObstacle(true, inputs), JournalFormat.endObstacle(false, held));
        };
        try {
            Journal.start(file.toString());
            Port.write(0x378, 1);
            Port.write(0x278, 2);
            Journal.stop();
        } finally {
            JournalBuffer.endState = real;
        }
        BitSet written = new BitSet();
        written.set(0x278);
        written.set(0x378);
        assertEquals(List.of(written), asked, "asked once, of the ports written");
        assertEquals(2, JournalTest.rows(file).size());
        List<JournalLine> lines = lines(file);
        int n = lines.size();
        assertEquals(List.of(JournalLine.Type.END_OBSTACLE, JournalLine.Type.END_OBSTACLE, JournalLine.Type.CLOSED),
                lines.subList(n - 3, n).stream().map(JournalLine::type).toList());
        assertEquals(List.of(inputs, held), List.of(lines.get(n - 3).text(), lines.get(n - 2).text()));
        assertEquals(List.of(true, false, true), lines.subList(n - 3, n).stream().map(JournalLine::certain).toList(),
                "the closing line says a certain obstacle stood at the end");
    }

    /**
     * Two class loaders of one JVM, each with its journal, as MATLAB's clear java leaves them: the
     * one started second names the first in its header, and the first names the second in its
     * last lines, so that either read alone says the other exists. One begun once the other had
     * closed names none: no record of the two can overlap.
     */
    @Test
    void eachClassLoadersJournalNamesTheOthers() throws Exception {
        Path mine = dir.resolve("mine.csv"), theirs = dir.resolve("theirs.csv"), later = dir.resolve("later.csv");
        try (URLClassLoader other = new URLClassLoader(new URL[] {Path.of(FreshJvm.JAR).toUri().toURL()}, ClassLoader.getPlatformClassLoader())) {
            Class<?> journal = Class.forName("tavlin.Journal", true, other);
            Journal.start(mine.toString());
            journal.getMethod("start", String.class).invoke(null, theirs.toString());
            journal.getMethod("stop").invoke(null);
            Journal.stop();
            journal.getMethod("start", String.class).invoke(null, later.toString());
            journal.getMethod("stop").invoke(null);
        }
        List<JournalLine> first = lines(mine), second = lines(theirs);
        assertEquals(List.of(theirs.toString()), others(first), "the first names the second");
        assertEquals(List.of(mine.toString()), others(second), "the second names the first");
        assertTrue(indexOfOther(first) > header(first), "after its rows");
        assertTrue(indexOfOther(second) < header(second), "in its header");
        assertEquals(List.of(), others(lines(later)), "a journal closed before it began is not named");
    }

    private static List<String> others(List<JournalLine> lines) {
        List<String> others = new ArrayList<>();
        for (JournalLine l : lines) if (l.type() == JournalLine.Type.OTHER_JOURNAL) others.add(l.text());
        return others;
    }

    private static int indexOfOther(List<JournalLine> lines) {
        for (int i = 0; i < lines.size(); i++) if (lines.get(i).type() == JournalLine.Type.OTHER_JOURNAL) return i;
        return -1;
    }

    private static int header(List<JournalLine> lines) {
        for (int i = 0; i < lines.size(); i++) if (lines.get(i).fields().contains("seq")) return i;
        return -1;
    }
}
