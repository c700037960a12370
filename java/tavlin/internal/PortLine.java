// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import java.util.ArrayDeque;

/**
 * Internal: one port's place in {@link Pulses}' order, guarded by its lock. {@link #waiting}
 * holds, in call order, the pulses that have not started and the plain writes that wait for
 * them: each goes only when everything before it has, so that no later call overtakes it.
 */
final class PortLine {
    /** A pulse, or a plain write that waits its turn. Guarded by the lock, except the final and volatile fields. */
    static final class Pulse {
        final int code; // a plain write's value
        final long hold;
        /** A plain write: its own thread writes it once it heads the line and nothing stands. */
        final boolean plain;
        final Thread caller;
        long onset; // planned while it waits, then the real one
        long zeroAt;
        boolean dropped;
        /** Set once, after dropped: the 0 was written, or the pulse dropped, or the write made. */
        volatile boolean done;
        /** Unparked once done is set: the caller of a pulse that waits for its 0. */
        Thread waiter;

        Pulse(int code, long hold, boolean plain, Thread caller) {
            this.code = code;
            this.hold = hold;
            this.plain = plain;
            this.caller = caller;
        }
    }

    final int port;
    Pulse standing;
    final ArrayDeque<Pulse> waiting = new ArrayDeque<>();
    boolean busy;
    boolean rested; // whether freeAt holds: a 0 of this order was written here
    long freeAt; // the next code may start at or after this

    PortLine(int port) {
        this.port = port;
    }

    /** Whether a plain write heads the line with nothing standing: its turn, on its own thread. */
    boolean writersTurn() {
        Pulse head = waiting.peekFirst();
        return standing == null && head != null && head.plain;
    }
}
