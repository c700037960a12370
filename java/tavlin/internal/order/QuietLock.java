// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.locks.ReentrantLock;

/**
 * Internal: {@link Pulses}' lock, which a caller takes without allocating. It is held for
 * microseconds at a time, and a thread that queues on a ReentrantLock allocates its node in the
 * queue, so {@link #lockQuietly} first tries for up to {@link #SPIN_NANOS}.
 */
final class QuietLock extends ReentrantLock {
    private static final long serialVersionUID = 1L;
    /** Longer than the order's longest turn under the lock on a machine that does not preempt it. */
    static final long SPIN_NANOS = 50_000;

    /** Takes the lock, spinning on tryLock for up to SPIN_NANOS before it queues. */
    void lockQuietly() {
        if (tryLock()) return;
        for (long start = System.nanoTime(); System.nanoTime() - start < SPIN_NANOS; ) {
            if (tryLock()) return;
        }
        lock();
    }
}
