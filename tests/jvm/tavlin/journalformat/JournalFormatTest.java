// SPDX-License-Identifier: Apache-2.0
package tavlin.journalformat;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The grammar reads back every line it writes, as the type it was written as and with what it
 * was given: the writer and the reader are one module, and a change to either alone fails here.
 * Each row is a line as JournalFormat makes it, the type it must read as, and what it must say.
 */
class JournalFormatTest {
    private static final String PULSE = JournalFormat.pulse(0x378, 7, 5_000_000, "a, \"quoted\" thread");

    static Stream<Arguments> lines() {
        return Stream.of(
            Arguments.of(JournalFormat.MAGIC, JournalLine.Type.MAGIC, String.valueOf(JournalFormat.VERSION), false, JournalFormat.VERSION, 0),
            Arguments.of(JournalFormat.anchor(1766534400000L, -5), JournalLine.Type.ANCHOR, "", false, 1766534400000L, -5),
            Arguments.of(JournalFormat.process("41@lab", "17.0.15", "9.9.9", "30946e09"), JournalLine.Type.PROCESS,
                "41@lab, Java 17.0.15, Tavlin 9.9.9, class loader 30946e09", false, 0, 0),
            Arguments.of(JournalFormat.startedOn("main\nthread"), JournalLine.Type.STARTED, "main thread", false, 0, 0),
            Arguments.of(JournalFormat.continues("/run/tavlin/journal.csv"), JournalLine.Type.CONTINUES, "/run/tavlin/journal.csv", false, 0, 0),
            Arguments.of(JournalFormat.continuedIn("/home/lab/own.csv"), JournalLine.Type.CONTINUED, "/home/lab/own.csv", false, 0, 0),
            Arguments.of(JournalFormat.otherJournal("/home/lab/j-2.csv"), JournalLine.Type.OTHER_JOURNAL, "/home/lab/j-2.csv", false, 0, 0),
            Arguments.of(JournalFormat.obstacle(true, "no ioperm; boot another kernel"), JournalLine.Type.OBSTACLE,
                "certain: no ioperm; boot another kernel", true, 0, 0),
            Arguments.of(JournalFormat.obstacle(false, "a seccomp filter"), JournalLine.Type.OBSTACLE, "may: a seccomp filter", false, 0, 0),
            Arguments.of(JournalFormat.certainObstacle(true), JournalLine.Type.CERTAIN_OBSTACLE, "", true, 0, 0),
            Arguments.of(JournalFormat.certainObstacle(false), JournalLine.Type.CERTAIN_OBSTACLE, "", false, 0, 0),
            Arguments.of(JournalFormat.dropped(PULSE, "the JVM began to shut down"), JournalLine.Type.DROPPED,
                "dropped pulse port=0x378 code=7 hold_ms=5.0 thread=\"a, \"\"quoted\"\" thread\": the JVM began to shut down; its code was"
                    + " never written", false, 0, 0),
            Arguments.of(JournalFormat.refused(PULSE, "the hook has begun"), JournalLine.Type.REFUSED, "refused " + PULSE + ": the hook has begun",
                false, 0, 0),
            Arguments.of(JournalFormat.pending(PULSE, true, 42), JournalLine.Type.PENDING, "pending " + PULSE + ": its code stood when the"
                + " journal stopped, its 0 due at nano_ns=42; what came of it is not journalled", false, 0, 0),
            Arguments.of(JournalFormat.lost(371, "its spill failed\n(a full disk)"), JournalLine.Type.LOST, "its spill failed (a full disk)", false,
                371, 0),
            Arguments.of(JournalFormat.endObstacle(true, "data lines set as inputs"), JournalLine.Type.END_OBSTACLE, "data lines set as inputs",
                true, 0, 0),
            Arguments.of(JournalFormat.endObstacle(false, "held by ppdev"), JournalLine.Type.END_OBSTACLE, "held by ppdev", false, 0, 0),
            Arguments.of(JournalFormat.pool(0x378, 4, 64), JournalLine.Type.POOL, "0x378", false, 4, 0),
            Arguments.of(JournalFormat.closed(0, -1, false), JournalLine.Type.CLOSED, "", false, 0, -1),
            Arguments.of(JournalFormat.closed(196, 195, true), JournalLine.Type.CLOSED, "", true, 196, 195),
            Arguments.of("# a note no version wrote", JournalLine.Type.COMMENT, "a note no version wrote", false, 0, 0),
            Arguments.of(JournalFormat.header(), JournalLine.Type.CSV, JournalFormat.header(), false, 0, 0));
    }

    /** first and second are the line's two numbers: version, wall and nano, count and last seq, as its type has them. */
    @ParameterizedTest(name = "{1}: {0}")
    @MethodSource("lines")
    void readsBackWhatItWrites(String line, JournalLine.Type type, String text, boolean certain, long first, long second) {
        assertTrue(line.indexOf('\n') < 0 && line.indexOf('\r') < 0, "one line: " + line);
        JournalLine l = JournalLine.read(line);
        assertEquals(type, l.type(), line);
        assertEquals(text, l.text(), line);
        assertEquals(certain, l.certain(), line);
        switch (type) {
            case MAGIC -> assertEquals(first, l.version());
            case ANCHOR -> assertEquals(List.of(first, second), List.of(l.wallMs(), l.nanoNs()));
            case LOST, POOL -> assertEquals(first, l.count());
            case CLOSED -> assertEquals(List.of(first, second), List.of(l.count(), l.lastSeq()));
            default -> { }
        }
    }

    /** A row as the journal writes it reads back by the header's names; a version 1 row has no asked moment. */
    @ParameterizedTest(name = "version {0}")
    @MethodSource("versions")
    void readsRowsByTheHeadersColumns(int version, String row, long asked) {
        Map<String, Integer> columns = JournalRow.columns(JournalLine.read(String.join(",", JournalFormat.columns(version))).fields(), version);
        JournalRow r = JournalRow.read(JournalLine.read(row).fields(), columns);
        assertEquals(List.of(3L, 0x378L, 7L, 10L, 11L, asked), List.of(r.seq(), (long) r.port(), (long) r.value(), r.beforeNanos(),
                r.afterNanos(), r.askedNanos()));
        assertEquals(List.of(JournalFormat.CODE, "a, \"quoted\" thread"), List.of(r.kind(), r.thread()));
    }

    static Stream<Arguments> versions() {
        String thread = JournalFormat.csvField("a, \"quoted\" thread");
        return Stream.of(Arguments.of(1, "3,code,0x378,7,10,11," + thread, JournalRow.NOT_ASKED),
            Arguments.of(2, "3,code,0x378,7,10,11," + thread + ",9", 9L),
            Arguments.of(JournalFormat.VERSION, "3,code,0x378,7,10,11," + thread + ",9", 9L));
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("badRows")
    void refusesARowThatIsNone(String row, String why) {
        Map<String, Integer> columns = JournalRow.columns(JournalFormat.COLUMNS, JournalFormat.VERSION);
        assertEquals(why, assertThrows(IllegalArgumentException.class, () -> JournalRow.read(JournalLine.split(row), columns)).getMessage());
    }

    static Stream<Arguments> badRows() {
        return Stream.of(Arguments.of("3,code,0x378,7,10", "5 fields, not 8"),
            Arguments.of("3,cod,0x378,7,10,11,main,9", "kind 'cod' is none of write, code, zero, reset"),
            Arguments.of("3,code,0x10000,7,10,11,main,9", "port 65536 is not 0 to 0xffff"),
            Arguments.of("3,code,0x378,256,10,11,main,9", "value 256 is not 0 to 255"),
            Arguments.of("3,code,0x378,7,12,11,main,9", "after_ns is before before_ns"),
            Arguments.of("3,code,0x378,7,ten,11,main,9", "not a number where one belongs"));
    }
}
