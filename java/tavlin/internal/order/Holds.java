// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;

/** Internal: how long a pulse's code stands, and the wait for the next write that is due. */
public final class Holds {
    /** The longest sleep end that was measured late, plus room: see docs/timing.md. */
    static final long SPIN_NANOS = 1_000_000L;

    private Holds() {}

    /**
     * A hold in milliseconds as whole nanoseconds, rounded up so that the pulse is never shorter.
     *
     * @param hold the hold in milliseconds
     * @return the hold in nanoseconds
     * @throws IllegalArgumentException if the hold is negative, NaN, infinite or longer than 2^63 ns
     */
    public static long toNanos(double hold) {
        // Written so that NaN fails too; 2^63 ns is about 9.2e12 ms.
        if (!(hold >= 0 && hold < 0x1p63 / 1e6)) {
            throw new IllegalArgumentException("hold " + hold + " ms is "
                    + (Double.isNaN(hold) ? "not a number" : Double.isInfinite(hold) ? "infinite" : hold < 0 ? "negative" : "too long")
                    + "; pass how long the code stands, in milliseconds, such as 5");
        }
        return (long) Math.ceil(hold * 1e6);
    }

    /**
     * Waits until {@code deadline} by System.nanoTime, or without one ({@code timed} false) for
     * ever, and returns early once {@code wake} says so. It parks until SPIN_NANOS before the
     * deadline, since a park may end that much late, then spins. The interrupt flag is cleared:
     * it would end every park at once, and no one has a reason to interrupt the caller.
     *
     * @param timed whether there is a deadline
     * @param deadline the System.nanoTime() to wait for
     * @param wake read on every turn; true ends the wait
     */
    public static void waitUntil(boolean timed, long deadline, BooleanSupplier wake) {
        Thread.interrupted();
        while (!wake.getAsBoolean()) {
            if (!timed) {
                LockSupport.park();
                Thread.interrupted();
                continue;
            }
            long left = deadline - System.nanoTime();
            if (left <= 0) return;
            if (left > SPIN_NANOS) {
                LockSupport.parkNanos(left - SPIN_NANOS);
                Thread.interrupted();
            }
        }
    }
}
