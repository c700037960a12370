// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.function.Consumer;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: every write that {@code tavlin.Port} makes, plain or part of a pulse, goes through
 * here, so that the journal, when one is on, sees each one with the clock readings around the
 * native call. {@code ParallelTavlin}'s methods bypass it: they are the raw path.
 */
public final class Writes {
    /** What a write was, as the journal names it. */
    public enum Kind {
        /** A plain {@code Port.write}. */
        WRITE(JournalFormat.WRITE),
        /** A pulse's code. */
        CODE(JournalFormat.CODE),
        /** A pulse's 0. */
        ZERO(JournalFormat.ZERO),
        /** The 0 the shutdown hook writes where a pulse's code still stands. */
        RESET(JournalFormat.RESET);

        /** The name in the journal's kind column. */
        public final String label;

        Kind(String label) {
            this.label = label;
        }
    }

    /** Where the journal takes its records; installed while a journal is on. */
    public interface Sink {
        /**
         * Takes one record. Called on the writing thread, often under the pulses' lock or a
         * port's claim: it must not wait, allocate or do I/O. It takes the thread's name there,
         * as the name is at the write.
         *
         * @param kind what the write was
         * @param port the port written
         * @param value the value passed; its low 8 bits were written
         * @param beforeNanos System.nanoTime() just before the native call
         * @param afterNanos System.nanoTime() just after it returned
         * @param askedNanos the System.nanoTime() moment the write was asked for: the call's for a
         *     plain write and for a pulse's code, the scheduled moment for a code of
         *     {@code startPulseAt}; for a 0 or the hook's reset, the moment the 0 was due, its
         *     pulse's onset plus hold (a reset that cuts a pulse comes before it)
         */
        void record(Kind kind, int port, int value, long beforeNanos, long afterNanos, long askedNanos);

        /**
         * Waits, before a plain write takes any lock or claim, until the sink has room for its
         * record, so that a flood of plain writes waits for the file rather than the pulses.
         */
        default void awaitRoom() {}

        /**
         * Takes a comment line, such as a pulse dropped or refused at shutdown, to go in among
         * the records; rare, so it may allocate.
         *
         * @param line the whole line as {@code JournalFormat} makes it, on one line
         */
        default void note(String line) {}
    }

    private static volatile Sink sink;
    /**
     * Where a line goes once the JVM is ending: the journal's own, which reaches the file the
     * shutdown hook closed, where the sink is gone; installed with the first journal.
     */
    private static volatile Consumer<String> exitNotes;

    private Writes() {}

    /**
     * Installs the journal's sink, or removes it with null.
     *
     * @param s the sink, or null
     */
    public static void sink(Sink s) {
        sink = s;
    }

    /**
     * Where a journal is on, waits until it has room for a plain write's record; called before
     * the write takes its port's claim or the pulses' lock, so that only the writer waits.
     */
    public static void awaitRoom() {
        Sink s = sink;
        if (s != null) s.awaitRoom();
    }

    /**
     * Puts a comment line in the journal, where one is on.
     *
     * @param line the whole line, as {@code JournalFormat} makes it
     */
    public static void note(String line) {
        Sink s = sink;
        if (s != null) s.note(JournalFormat.oneLine(line));
    }

    /**
     * Installs where {@link #noteAtExit} puts its lines.
     *
     * @param notes takes a whole line and writes it out at once
     */
    public static void exitNotes(Consumer<String> notes) {
        exitNotes = notes;
    }

    /**
     * Puts a comment line in the journal once the JVM is ending and writes it out at once: into
     * the journal that is on, or at the end of the one Tavlin's shutdown hook closed.
     *
     * @param line the whole line, as {@code JournalFormat} makes it
     */
    public static void noteAtExit(String line) {
        Consumer<String> n = exitNotes;
        if (n != null) n.accept(JournalFormat.oneLine(line));
    }

    /**
     * The moment a plain write is called, for its record: System.nanoTime() where a journal is on,
     * else 0, so that a write without a journal reads no clock.
     *
     * @return the call's moment, or 0 without a journal
     */
    public static long askedNow() {
        return sink != null ? System.nanoTime() : 0;
    }

    /**
     * A plain write: no clock is read unless a journal is on, so that it costs what the native
     * call costs.
     *
     * @param port the port, already checked
     * @param value the value; its low 8 bits are written
     * @param asked when it was called ({@link #askedNow()}), for the journal
     */
    public static void plain(int port, int value, long asked) {
        // The dry cycle's negative port is never journalled.
        Sink s = port >= 0 ? sink : null;
        if (s == null) {
            NativePort.write(port, value);
        } else {
            long before = System.nanoTime();
            NativePort.write(port, value);
            // A journal started while this write was under way: its call came no later than this.
            s.record(Kind.WRITE, port, value, before, System.nanoTime(), asked != 0 ? asked : before);
        }
    }

    /**
     * A write whose time matters: a pulse's code or 0, or the shutdown hook's reset.
     *
     * @param kind what the write is
     * @param port the port, already checked
     * @param value the value; its low 8 bits are written
     * @param asked the moment it was asked for, as {@link Sink#record} takes it
     * @return System.nanoTime() just after the native call returned
     */
    public static long timed(Kind kind, int port, int value, long asked) {
        Sink s = port >= 0 ? sink : null;
        long before = s == null ? 0 : System.nanoTime();
        NativePort.write(port, value);
        long after = System.nanoTime();
        if (s != null) s.record(kind, port, value, before, after, asked);
        return after;
    }
}
