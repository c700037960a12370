// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.atomic.AtomicIntegerArray;

/**
 * Internal: for each of the 65536 ports, whether a plain write is in flight there and whether a
 * pulse owns it, so that a plain write needs no lock. A plain write costs one compare-and-set,
 * which marks it in flight, and one read, which tells whether a pulse owns the port. A pulse
 * does the same the other way round: it marks the port as owned, then waits for the plain write
 * in flight to end before it writes its code. Of two that come at once, one always sees the
 * other, so no plain write lands in a pulse; a flag read before writing could not promise that.
 */
final class Claims {
    /** How {@link #write} ended: written, the port owned by a pulse, or another plain write in flight. */
    static final int WRITTEN = 0, OWNED = 1, CONTENDED = 2;

    /** Per port, and last for {@link DryCycle#PORT}: 1 while a plain write is in flight. */
    private final AtomicIntegerArray writing = new AtomicIntegerArray(0x10001);
    /** Per port, and last for {@link DryCycle#PORT}: 1 while a pulse stands or waits there; set and cleared under the pulses' lock. */
    private final AtomicIntegerArray owned = new AtomicIntegerArray(0x10001);

    /** The port's index in a table of every port and {@link DryCycle#PORT}. */
    static int slot(int port) {
        return port >= 0 ? port : 0x10000;
    }

    /** Writes where no pulse owns the port and no other plain write is in flight there. */
    int write(Out out, int port, int value, long asked) {
        int i = slot(port);
        if (!writing.compareAndSet(i, 0, 1)) return owned.get(i) != 0 ? OWNED : CONTENDED;
        if (owned.get(i) != 0) {
            writing.lazySet(i, 0);
            return OWNED;
        }
        try {
            out.plain(port, value, asked);
        } finally {
            writing.lazySet(i, 0);
        }
        return WRITTEN;
    }

    /** Takes the port for the pulses: no plain write starts on it from now on. */
    void own(int port) {
        owned.set(slot(port), 1);
    }

    /** Waits for the plain write in flight on the port, which ends within one native call. */
    void awaitWrite(int port) {
        while (writing.get(slot(port)) != 0) Thread.yield();
    }

    /** Gives the port back to plain writes. */
    void release(int port) {
        owned.set(slot(port), 0);
    }
}
