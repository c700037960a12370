// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.Iterator;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: why {@link Pulses} refuses or drops a pulse once the JVM is shutting down, as the
 * caller's exception and as the journal's comment line.
 */
final class Refusals {
    /** Tavlin's hook has begun: it ends what stands and starts nothing. */
    static final String CLOSING = "the JVM is shutting down and Tavlin's shutdown hook has begun to end the pulses;"
            + " no pulse starts after that";
    /** The JVM was shutting down already when the hook was to be registered, as in a program's own hook. */
    static final String UNHOOKED = "the JVM is shutting down and Tavlin's shutdown hook could not be registered any"
            + " more, so nothing would end this pulse; call Port.requireAccess before the JVM shuts down, such as at the"
            + " start of main, or write the code and the 0 with Port.write";

    private Refusals() {}

    /** A pulse called once the JVM is shutting down: into the journal, and the caller's exception. */
    static IllegalStateException refuse(PortLine.Pulse p, int port, String why) {
        Writes.note(JournalFormat.refused(p.describe(port), why));
        // Without the hook, nothing but this writes the journal out before the JVM ends.
        if (why.equals(UNHOOKED)) Writes.flush();
        return new IllegalStateException("tavlin.Port: " + why + "; nothing was written (port 0x" + Integer.toHexString(port)
                + ", code " + p.code + ")");
    }

    /** Drops the line's pulses that have not started, into the journal; its plain writes keep their turn. */
    static void drop(PortLine line, String why) {
        for (Iterator<PortLine.Pulse> it = line.waiting.iterator(); it.hasNext(); ) {
            PortLine.Pulse p = it.next();
            if (p.plain) continue;
            it.remove();
            Writes.note(JournalFormat.dropped(p.describe(line.port), why));
            p.settle(true);
        }
    }

    /** For the caller of a pulse that waited and was dropped; its journal line is made where it is dropped. */
    static IllegalStateException dropped(int port, int code) {
        return new IllegalStateException("tavlin.Port.pulse: the JVM began to shut down before this pulse's turn came"
                + " (port 0x" + Integer.toHexString(port) + ", code " + code + "); its code was never written");
    }
}
