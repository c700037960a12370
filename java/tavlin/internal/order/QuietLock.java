// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.locks.LockSupport;
import java.util.concurrent.locks.ReentrantLock;

/**
 * Internal: {@link Pulses}' lock, which a caller takes without allocating. It is held for
 * microseconds at a time, and a thread that queues on a ReentrantLock allocates its node in the
 * queue, so {@link #lockQuietly} never queues: it tries for up to {@link #SPIN_NANOS}, and past
 * that, where a busy machine has preempted the holder, it sleeps {@link #POLL_NANOS} between tries.
 */
final class QuietLock extends ReentrantLock {
    private static final long serialVersionUID = 1L;
    /** Longer than the order's longest turn under the lock on a machine that does not preempt it. */
    static final long SPIN_NANOS = 50_000;
    /** The sleep between tries once the spin is spent: the holder is off its processor by then. */
    static final long POLL_NANOS = 20_000;

    /** Takes the lock without joining its queue, which would allocate. */
    void lockQuietly() {
        if (tryLock()) return;
        for (long start = System.nanoTime(); System.nanoTime() - start < SPIN_NANOS; ) {
            if (tryLock()) return;
        }
        // An interrupt would end every sleep at once: set aside while polling, and kept.
        boolean interrupted = false;
        while (!tryLock()) {
            LockSupport.parkNanos(this, POLL_NANOS);
            if (Thread.interrupted()) interrupted = true;
        }
        if (interrupted) Thread.currentThread().interrupt();
    }
}
