// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.Iterator;
import java.util.Queue;
import java.util.concurrent.ConcurrentLinkedQueue;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: why {@link Pulses} refuses, drops or cuts a pulse once the JVM is shutting down, or
 * the toolbox unloads, as the caller's exception, the journal's comment line and, for each drop
 * and cut, a line on standard error, journal or not: a marker lost at the end of a session is
 * never lost without a word.
 */
final class Refusals {
    private static final String LIMIT = "the shutdown hook's limit of " + Shutdown.LIMIT_NANOS / 1_000_000_000L + " s";
    /** Tavlin's hook has begun: it ends what stands and starts only what it can end. */
    static final String CLOSING = "the JVM is shutting down and Tavlin's shutdown hook has begun to end the pulses;"
            + " no pulse starts after that";
    /** The JVM was shutting down already when the hook was to be registered, as in a program's own hook. */
    static final String UNHOOKED = "the JVM is shutting down and Tavlin's shutdown hook could not be registered any"
            + " more, so nothing would end this pulse; call Port.requireAccess before the JVM shuts down, such as at the"
            + " start of main, or write the code and the 0 with Port.write";
    /** The toolbox's unload ends the pulses, since nothing ends them at Octave's exit once it is gone. */
    static final String UNLOADING = "the lpt toolbox is being unloaded (pkg unload or rmpath), which ends Tavlin's pulses;"
            + " no pulse starts until that is done";
    /** Why a pulse is dropped: the hook's first moment found it would end after the limit. */
    static final String WOULD_NOT_FIT = "the JVM began to shut down, and its code and 0 would not both have come within " + LIMIT;
    /** Its turn came so late that the limit would have cut its hold. */
    static final String LATE = "the JVM is shutting down, and its turn came too late for its hold to end within " + LIMIT;
    static final String LIMIT_CAME = LIMIT + " came before its turn";
    static final String UNLOADED = "the lpt toolbox was unloaded before its turn came, and nothing would end it after that";

    /** Lines for standard error, taken under the order's lock and printed outside it. */
    private static final Queue<String> TOLD = new ConcurrentLinkedQueue<>();

    private Refusals() {}

    /** A pulse called once the JVM is shutting down: into the journal, and the caller's exception. */
    static IllegalStateException refuse(PortLine.Pulse p, int port, String why) {
        String line = JournalFormat.refused(p.describe(port), why);
        // Once the JVM is ending, no later flush of Tavlin's may come: the line goes out now,
        // into the file the hook closed if it has, as for a pulse from the program's own hook.
        if (why.equals(UNHOOKED) || Shutdown.began()) {
            Writes.noteAtExit(line);
        } else {
            Writes.note(line);
        }
        return new IllegalStateException("tavlin.Port: " + why + "; nothing was written (port 0x" + Integer.toHexString(port)
                + ", code " + p.code + ")");
    }

    /** Drops the line's pulses that have not started, into the journal; its plain writes keep their turn. */
    static void drop(PortLine line, String why) {
        for (Iterator<PortLine.Pulse> it = line.waiting.iterator(); it.hasNext(); ) {
            PortLine.Pulse p = it.next();
            if (p.plain) continue;
            it.remove();
            dropOne(line, p, why);
        }
    }

    /** One pulse taken out of its line: said, and its waiting caller let go. */
    static void dropOne(PortLine line, PortLine.Pulse p, String why) {
        String text = JournalFormat.dropped(p.describe(line.port), why);
        Writes.note(text);
        TOLD.add("tavlin: " + text.substring(2));
        p.settle(true);
    }

    /** A code that the limit cut short: the journal's reset row shows it; standard error says it. */
    static void cut(PortLine line, PortLine.Pulse p) {
        TOLD.add("tavlin: cut " + p.describe(line.port) + ": " + LIMIT + " came before its hold ended, and 0 was written then");
    }

    /**
     * Prints the lines taken since the last call; never under the order's lock. One at a time, so
     * that a close that returns has seen its lines printed, whichever thread took them.
     */
    static synchronized void tell() {
        for (String s; (s = TOLD.poll()) != null; ) System.err.println(s);
    }

    /** For the caller of a pulse that waited and was dropped; its journal line is made where it is dropped. */
    static IllegalStateException dropped(int port, int code) {
        return new IllegalStateException("tavlin.Port.pulse: the JVM began to shut down before this pulse's turn came"
                + " (port 0x" + Integer.toHexString(port) + ", code " + code + "); its code was never written");
    }
}
