// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

/**
 * Internal: {@code requireAccess}'s rehearsal of everything a pulse runs, on the caller's thread
 * and on {@link Pulses#THREAD_NAME}, so that the first real trial loads no class and runs no
 * code for the first time. It writes to {@link #PORT}, which ioperm refuses even for root, since
 * {@code from + 1} wraps to 0: the native call runs in full and nothing reaches a port. The
 * journal skips that port.
 */
final class DryCycle {
    /** The dry port. */
    static final int PORT = -1;
    /** Longer than the spin, so that the order's thread parks first as for a real hold. */
    private static final double HOLD_MS = 2 * Holds.SPIN_NANOS / 1e6;

    /** How long requireAccess waits at most for the order's thread to go idle after the cycle. */
    private static final long IDLE_NANOS = 100_000_000L;

    private DryCycle() {}

    /** Takes a few milliseconds: two holds, the rest after the first, and the scheduled pulse's hold ahead. */
    static void run(Pulses pulses) {
        try {
            // A plain write on a free port; a pulse whose code this thread writes and whose 0 the
            // order's thread writes after parking and spinning; one queued behind it, whose code
            // that thread writes; a plain write that waits its turn; a pulse that waits for its 0;
            // and a scheduled one, whose moment that thread parks and spins towards.
            // The hold as tavlin.Port converts it: its first use loads the JDK's maths classes,
            // which the first real pulse would otherwise wait for.
            long hold = Holds.toNanos(HOLD_MS);
            pulses.write(PORT, 0, System.nanoTime());
            pulses.pulse(PORT, 1, hold, false);
            pulses.pulse(PORT, 2, Holds.toNanos(0), false);
            pulses.write(PORT, 0, System.nanoTime());
            pulses.pulse(PORT, 3, 0, true);
            pulses.pulseAt(PORT, 4, 0, System.nanoTime() + hold);
            // The order's thread is still finishing the cycle, under the lock, as this thread
            // returns: a first trial called at once would wait for it, the longer on a busy machine.
            pulses.awaitIdle(IDLE_NANOS);
        } catch (LinkageError | RuntimeException e) {
            // The native call fails here as it will for the first real write, which reports it
            // with the port the caller named.
        }
    }
}
