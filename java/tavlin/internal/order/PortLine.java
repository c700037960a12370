// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.ArrayDeque;
import java.util.concurrent.locks.LockSupport;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: one port's place in {@link Pulses}' order, guarded by its lock. {@link #waiting}
 * holds, in call order, the pulses that have not started and the plain writes that wait for
 * them: each goes only when everything before it has, so that no later call overtakes it.
 *
 * <p>The writes due on this one port are made here too ({@link #step}), while {@link Pulses}
 * keeps what spans the ports: the lock, the thread that runs every line, and the JVM's end.
 */
final class PortLine {
    /**
     * A pulse, or a plain write that waits its turn. Guarded by the lock, except the volatile
     * fields. Each port makes {@link #POOL} in advance and hands them out again once done and
     * free ({@link #take}), so that a call allocates none.
     */
    static final class Pulse {
        int code; // a plain write's value
        long hold;
        /** A plain write: its own thread writes it once it heads the line and nothing stands. */
        boolean plain;
        Thread caller;
        /**
         * The moment it was asked for, by System.nanoTime(): the call's, or for a scheduled
         * pulse the moment named. No code starts before it; the journal's asked_ns.
         */
        long asked;
        long onset; // planned while it waits, then the real one
        long zeroAt;
        boolean dropped;
        /** Set once, after dropped: the 0 was written, or the pulse dropped, or the write made. */
        volatile boolean done;
        /** Set once its caller reads nothing more of it: with done, it may be handed out again. */
        volatile boolean free;
        /** Unparked once done is set: the caller of a pulse that waits for its 0. */
        Thread waiter;

        /** One made in advance: done and free until it is taken. */
        Pulse() {
            done = true;
            free = true;
        }

        Pulse(int code, long hold, boolean plain, Thread caller, long asked) {
            this.code = code;
            this.hold = hold;
            this.plain = plain;
            this.caller = caller;
            this.asked = asked;
        }

        /**
         * Waits for the pulse's 0 without the order's lock, on the flag the writing thread sets
         * and the park it ends: the shallowest wait there is, so that a caller near its stack's
         * limit is not told of an overflow after its pulse was sent. Where even the park
         * overflows, it spins on the flag. An interrupt does not end the wait; the flag is set
         * again afterwards.
         */
        void awaitDone() {
            boolean interrupted = false;
            while (!done) {
                try {
                    LockSupport.park(this);
                    interrupted |= Thread.interrupted();
                } catch (StackOverflowError e) {
                    while (!done) {
                        // No call here: nothing in this loop needs stack.
                    }
                }
            }
            if (interrupted) {
                try {
                    Thread.currentThread().interrupt();
                } catch (StackOverflowError e) {
                    // At the stack's limit the flag is lost, not the pulse's outcome.
                }
            }
        }

        /** Marks it done, its 0 written or it dropped, and lets its waiting caller go. */
        void settle(boolean dropped) {
            Thread w = waiter;
            // No thread is kept alive by a pulse that waits in the pool.
            waiter = null;
            caller = null;
            this.dropped = dropped;
            done = true;
            if (w != null) LockSupport.unpark(w);
        }

        /** The pulse as the journal's comment lines name it. */
        String describe(int port) {
            return JournalFormat.pulse(port, code, hold, caller.getName());
        }
    }

    /**
     * How many pulses and waiting plain writes each port makes in advance: as many as may stand
     * or wait on it at once, counting those whose callers still read them, before a call
     * allocates one. A frame loop has one or two; 64 is a queue of 64 pulses, a third of a
     * second of 5 ms holds.
     */
    static final int POOL = 64;

    final int port;
    Pulse standing;
    final ArrayDeque<Pulse> waiting = new ArrayDeque<>(POOL);
    boolean busy;
    boolean rested; // whether freeAt holds: a 0 of this order was written here
    long freeAt; // the next code may start at or after this
    private final Pulse[] made = new Pulse[POOL];
    private int next;
    /** How many calls found every one made in advance in use, and allocated their own. */
    long beyond;

    PortLine(int port) {
        this.port = port;
        for (int i = 0; i < POOL; i++) made[i] = new Pulse();
    }

    /**
     * A pulse or waiting write for this port, one made in advance where one is done and free,
     * else a new one, counted in {@link #beyond} and noted in the journal when the count reaches
     * a power of two. Never waits.
     */
    Pulse take(int code, long hold, boolean plain, Thread caller, long asked) {
        for (int n = 0; n < POOL; n++) {
            Pulse p = made[next];
            next = (next + 1) % POOL;
            if (p.done && p.free) {
                p.code = code;
                p.hold = hold;
                p.plain = plain;
                p.caller = caller;
                p.asked = asked;
                p.onset = 0;
                p.zeroAt = 0;
                p.dropped = false;
                p.waiter = null;
                p.free = false;
                p.done = false;
                return p;
            }
        }
        if ((++beyond & (beyond - 1)) == 0) {
            Writes.note(JournalFormat.pool(port, beyond, POOL));
        }
        return new Pulse(code, hold, plain, caller, asked);
    }

    /**
     * Where a pulse admitted now will start: a hold after the 0 of the last one in line, which
     * comes a hold after its onset. Saturates rather than wrap: behind a hold near 2^63 ns the
     * next is planned at the latest time nanoTime can name from now.
     */
    long nextOnset(long now) {
        Pulse last = waiting.isEmpty() ? standing : waiting.peekLast();
        long ahead = last != null ? plus(plus(last.onset - now, last.hold), last.hold) : freeAt - now;
        return ahead > 0 ? plus(now, ahead) : now;
    }

    /** a + b for b of at least 0, saturated at Long.MAX_VALUE rather than wrapped. */
    static long plus(long a, long b) {
        return a > Long.MAX_VALUE - b ? Long.MAX_VALUE : a + b;
    }

    /**
     * At the shutdown hook's start: keeps, in call order, the pulses in line whose code and 0 both
     * come within {@code limit} of {@code now}, each planned as the order would start it, and drops
     * the rest from the first that does not fit, since each of those would start after it. Plain
     * writes keep their turn. Distances from now, saturated: a hold near 2^63 ns cannot wrap.
     */
    void keepWhatFits(long now, long limit) {
        long next = standing != null ? plus(Math.max(standing.zeroAt - now, 0), standing.hold) : rested ? freeAt - now : 0;
        boolean dropping = false;
        for (java.util.Iterator<Pulse> it = waiting.iterator(); it.hasNext(); ) {
            Pulse p = it.next();
            if (p.plain) continue;
            long end = plus(Math.max(next, p.asked - now), p.hold);
            dropping |= end > limit;
            if (dropping) {
                it.remove();
                Refusals.dropOne(this, p, Refusals.WOULD_NOT_FIT);
            } else {
                next = plus(end, p.hold);
            }
        }
    }

    /**
     * When the next write of this order is due here: the standing code's 0, else the code that
     * heads the line, once the rest after the last 0 is over and its own moment has come. Only
     * a scheduled pulse's moment lies ahead; any other's was its call.
     */
    long due() {
        if (standing != null) return standing.zeroAt;
        Pulse head = waiting.peekFirst();
        if (head == null) return freeAt;
        return rested && freeAt - head.asked > 0 ? freeAt : head.asked;
    }

    /** Whether a plain write heads the line with nothing standing: its turn, on its own thread. */
    boolean writersTurn() {
        Pulse head = waiting.peekFirst();
        return standing == null && head != null && head.plain;
    }

    /** Takes the port from plain writes: no new one starts, and the ones in flight end first. */
    void own(Claims claims) {
        if (!busy) {
            claims.own(port);
            busy = true;
        }
        claims.awaitWrite(port);
    }

    /** Gives the port back to plain writes once no pulse stands or waits there. */
    void release(Claims claims) {
        if (busy && standing == null && waiting.isEmpty()) {
            claims.release(port);
            busy = false;
        }
    }

    /** Writes the pulse's code, which then stands here until its 0 is due. */
    void stand(Out out, Pulse p) {
        p.onset = out.timed(Writes.Kind.CODE, port, p.code, p.asked);
        p.zeroAt = p.onset + p.hold;
        standing = p;
    }

    /**
     * Writes what is due here: the standing pulse's 0, then the next code; while the order is
     * {@code closing}, only a code whose hold ends by {@code closeAt}, since the limit would cut
     * it, and a code that no longer does, late, is dropped with those behind it. Returns whether
     * anything moved.
     */
    boolean step(Out out, boolean closing, long closeAt) {
        boolean moves = false;
        Pulse p = standing;
        if (p != null && System.nanoTime() - p.zeroAt >= 0) {
            long at;
            try {
                // Asked for at the end of its hold: the journal shows how late the 0 came.
                at = out.timed(Writes.Kind.ZERO, port, 0, p.zeroAt);
            } catch (RuntimeException | Error e) {
                at = System.nanoTime();
            }
            standing = null;
            rested = true;
            freeAt = at + p.hold;
            p.settle(false);
            moves = true;
        }
        if (standing == null && !waiting.isEmpty() && !writersTurn() && System.nanoTime() - due() >= 0) {
            if (closing && closeAt - System.nanoTime() < waiting.peekFirst().hold) {
                Refusals.drop(this, Refusals.LATE);
                return true;
            }
            Pulse next = waiting.poll();
            try {
                stand(out, next);
            } catch (RuntimeException | Error e) {
                next.settle(true);
            }
            moves = true;
        }
        return moves;
    }

    /**
     * At the shutdown hook's limit: a reset 0 where a code still stands, which cuts its hold; where
     * the hold is over, as when this order's thread came late, it is the pulse's own 0.
     */
    void reset(Out out) {
        if (standing == null) return;
        boolean cut = System.nanoTime() - standing.zeroAt < 0;
        try {
            // Due, as any 0, at the end of the hold, which the reset cuts: it comes before that.
            out.timed(cut ? Writes.Kind.RESET : Writes.Kind.ZERO, port, 0, standing.zeroAt);
        } catch (RuntimeException | Error e) {
            // Nothing more can be done for this port as the JVM ends.
        }
        if (cut) Refusals.cut(this, standing);
        standing.settle(false);
        standing = null;
    }
}
