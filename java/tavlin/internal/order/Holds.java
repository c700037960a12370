// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;

/** Internal: how long a pulse's code stands, and the wait for the next write that is due. */
public final class Holds {
    /** The longest lead: the park's end that was measured late, plus room; see docs/thread-cost.md. */
    static final long SPIN_NANOS = 1_000_000L;
    /** The shortest lead, for a thread whose parks all end on time: one clock read and a write's worth of room. */
    static final long MIN_LEAD_NANOS = 50_000L;
    /** Room above the latest park end among the recent ones, for the next one to be later still. */
    static final long MARGIN_NANOS = 40_000L;
    /** How many of a thread's latest park ends its lead is taken from: about half a second at 60 pulses a second. */
    static final int RECENT = 64;
    /**
     * For benchmarks only, not a setting for programs: a fixed lead in nanoseconds, from the
     * system property {@code tavlin.internal.fixedLeadNanos}, or 0 for the measured one. The
     * benchmark sets it to 1000000 to compare with the lead that spun for the last millisecond.
     */
    static final long FIXED_LEAD_NANOS = fixedLead();

    private Holds() {}

    private static long fixedLead() {
        try {
            long v = Long.getLong("tavlin.internal.fixedLeadNanos", 0L);
            return v > 0 ? Math.min(v, 100 * SPIN_NANOS) : 0;
        } catch (SecurityException e) {
            return 0;
        }
    }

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
     * deadline, since a park may end that much late, then spins: for a caller's own gaps, where
     * the CPU of one spin a call does not matter. The interrupt flag is cleared: it would end
     * every park at once, and no one has a reason to interrupt the caller.
     *
     * @param timed whether there is a deadline
     * @param deadline the System.nanoTime() to wait for
     * @param wake read on every turn; true ends the wait
     */
    public static void waitUntil(boolean timed, long deadline, BooleanSupplier wake) {
        await(timed, deadline, wake, null);
    }

    /** The one wait: with {@code measured} null, by SPIN_NANOS; else by its lead, which each park's end then feeds. */
    private static void await(boolean timed, long deadline, BooleanSupplier wake, Waits measured) {
        Thread.interrupted();
        while (!wake.getAsBoolean()) {
            if (!timed) {
                LockSupport.park();
                Thread.interrupted();
                continue;
            }
            long now = System.nanoTime();
            long left = deadline - now;
            if (left <= 0) return;
            long lead = measured == null ? SPIN_NANOS : measured.lead();
            if (left > lead) {
                long asked = left - lead;
                LockSupport.parkNanos(asked);
                Thread.interrupted();
                // An unpark or an early return says nothing of how late a park's end comes.
                long late = System.nanoTime() - now - asked;
                if (measured != null && late >= 0 && !wake.getAsBoolean()) measured.measured(late);
            }
        }
    }

    /**
     * One thread's waits for its deadlines, with a lead that thread measures: it parks until the
     * lead before the deadline and spins for the rest, and the lead is the latest end among its
     * last {@link #RECENT} timed parks, plus {@link #MARGIN_NANOS}, within
     * [{@link #MIN_LEAD_NANOS}, {@link #SPIN_NANOS}]. A spin costs the processor what it lasts,
     * so on a machine whose parks end on time the thread spins a tenth of a millisecond, not the
     * millisecond a park can end late elsewhere; after one late end the lead covers the like for
     * the next {@link #RECENT} parks, which is how late ends come, in runs. It is SPIN_NANOS
     * until the first park is measured, and from then on taken from the parks measured so far:
     * counting the ones not yet made as SPIN_NANOS late would spin a millisecond before each of
     * the first {@link #RECENT} writes, about a second of pulses, for no end measured. Used by
     * one thread only; allocates nothing.
     */
    static final class Waits {
        /** The latest park ends, 0 where none was measured yet: none is ever shorter. */
        private final long[] recent = new long[RECENT];
        private int next;
        private long lead = SPIN_NANOS;

        /** The lead the next wait parks by, in nanoseconds. */
        long lead() {
            return FIXED_LEAD_NANOS > 0 ? FIXED_LEAD_NANOS : lead;
        }

        /** As {@link Holds#waitUntil}, with the measured lead. */
        void until(boolean timed, long deadline, BooleanSupplier wake) {
            await(timed, deadline, wake, this);
        }

        private void measured(long late) {
            recent[next] = Math.min(late, SPIN_NANOS);
            next = (next + 1) % RECENT;
            long most = 0;
            for (long v : recent) most = Math.max(most, v);
            lead = Math.max(MIN_LEAD_NANOS, Math.min(SPIN_NANOS, most + MARGIN_NANOS));
        }
    }
}
