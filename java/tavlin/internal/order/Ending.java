// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

/**
 * Internal: how one {@link Pulses} order ends, at the JVM's end or at the toolbox's unload: which
 * of its pulses that have not started it keeps and which it drops, the limit it holds the rest
 * to, and the 0s at that limit. Its state is guarded by the order's lock; the order's thread
 * reads it on every turn.
 */
final class Ending {
    private final Pulses pulses;
    /** New pulses are refused, for {@link #refusal}: the JVM is ending, or the toolbox unloads. */
    boolean closing;
    String refusal;
    long closeAt;
    boolean closed;
    /** The close is the toolbox's unload, not the JVM's end: the order takes pulses again after it. */
    private boolean reopens;

    Ending(Pulses pulses) {
        this.pulses = pulses;
    }

    /**
     * For the shutdown hook: refuses new pulses from now on, keeps the queued and scheduled pulses
     * whose code and 0 both fit within {@code limit} nanoseconds from now, and drops the rest, each
     * with a line on standard error and in the journal; the pulses that stand, and those kept, run
     * on until the limit at most, then this order's thread writes 0 where a code still stands.
     * Returns once that is done; a second call waits for the first.
     *
     * @param limit how long the pulses may still run, in nanoseconds
     */
    void close(long limit) {
        beginClose(limit);
        awaitClosed(limit / 10);
    }

    /** The close's first step, without waiting: so that the orders of several class loaders share one limit. */
    void beginClose(long limit) {
        begin(limit, false);
    }

    /**
     * For the toolbox's unload, after which the JVM goes on: drops every pulse that has not
     * started, a scheduled one whatever its moment, so that nothing waits for it, and lets the
     * pulses that stand end, for at most {@code limit} nanoseconds, then writes 0 where a code
     * still stands; then takes pulses again. Returns once that is done.
     *
     * @param limit how long the standing pulses may still run, in nanoseconds
     */
    void settle(long limit) {
        if (!begin(limit, true)) return;
        awaitClosed(limit / 10);
        pulses.lock.lock();
        try {
            if (reopens) {
                closing = false;
                closed = false;
                reopens = false;
            }
        } finally {
            pulses.lock.unlock();
        }
    }

    /** Starts a close, the unload's where {@code reopen}; false where one was under way already. */
    private boolean begin(long limit, boolean reopen) {
        pulses.lock.lock();
        try {
            if (closing) {
                // The JVM's end during an unload: the order stays closed.
                if (!reopen) reopens = false;
                return false;
            }
            closing = true;
            reopens = reopen;
            refusal = reopen ? Refusals.UNLOADING : Refusals.CLOSING;
            long now = System.nanoTime();
            closeAt = now + limit;
            for (PortLine line : pulses.active) {
                if (reopen) {
                    Refusals.drop(line, Refusals.UNLOADED);
                } else {
                    line.keepWhatFits(now, limit);
                }
            }
            pulses.moved.signalAll();
            if (pulses.thread == null || pulses.active.isEmpty()) {
                finish();
            } else {
                pulses.wake();
            }
            return true;
        } finally {
            pulses.lock.unlock();
            Refusals.tell();
        }
    }

    /**
     * Waits until the close is done. The thread writes the last 0s, as it writes every other;
     * should it not answer, this thread does, {@code grace} after the limit.
     */
    private void awaitClosed(long grace) {
        pulses.lock.lock();
        try {
            long end = closeAt + grace;
            for (long left; !closed && (left = end - System.nanoTime()) > 0; ) {
                try {
                    pulses.moved.awaitNanos(left);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    break;
                }
            }
            if (!closed) finish();
        } finally {
            pulses.lock.unlock();
            Refusals.tell();
        }
    }

    /** At the shutdown hook's limit: 0 where a code stands; a line stays only for a plain write still to come. */
    void finish() {
        for (int i = pulses.active.size() - 1; i >= 0; i--) {
            PortLine line = pulses.active.get(i);
            line.reset(pulses.out);
            Refusals.drop(line, Refusals.LIMIT_CAME);
            line.release(pulses.claims);
            if (line.waiting.isEmpty()) pulses.active.remove(i);
        }
        closed = true;
        pulses.moved.signalAll();
    }
}
