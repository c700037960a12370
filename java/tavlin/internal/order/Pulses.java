// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: the one order of the pulses, and of the plain writes among them, on each port, for
 * one class loader's {@code tavlin.Port}; named for the pulses, since they are why an order is
 * needed. A pulse's code stands for at least its hold, then its 0 is written; a pulse that finds
 * another on its port waits its turn, in call order, and starts no earlier than
 * a hold after the other's 0, so that the 0 between them stands as long as the code before it.
 * A plain write to a port waits while a pulse of this order stands there.
 *
 * <p>Who writes: the caller writes its own code when it finds the port free; the thread this
 * class starts, {@link #THREAD_NAME}, writes every 0 and every code that had to wait. That
 * thread is a daemon platform thread, one for all ports, started from the first caller's thread
 * so that it has that thread's capabilities (Linux keeps them per thread and a new thread
 * inherits its creator's). Nothing here holds a monitor ({@code synchronized}) across a hold:
 * on JDK 21 to 23 that would pin a virtual thread to its carrier.
 *
 * <p>A plain write takes no lock where no pulse owns its port: see {@link Claims}.
 */
public final class Pulses {
    /** The name of the thread that writes every 0 and every code that waited. */
    public static final String THREAD_NAME = "tavlin-pulses";

    private static final class Holder {
        static final Pulses SHARED = new Pulses(new Out.Native(), THREAD_NAME);

        static {
            created = true;
        }
    }

    private static volatile boolean created;


    // Package-private where Ending, which ends this order, and Admission, which admits its
    // pulses, share them under the lock.
    final Out out;
    private final String threadName;
    final Claims claims = new Claims();
    final QuietLock lock = new QuietLock();
    /** A 0 was written, a pulse dropped, or a port went idle. */
    final Condition moved = lock.newCondition();
    /** By port, and last for {@link DryCycle#PORT}: an array, since a map's boxed key would allocate per call. */
    final PortLine[] lines = new PortLine[0x10001];
    final List<PortLine> active = new ArrayList<>();
    Thread thread;
    final Ending ending = new Ending(this);
    private final Admission admission = new Admission(this);
    private boolean rehearsed;
    /** Tells the thread to look again: it reads this while it parks and spins without the lock. */
    private volatile boolean changed;
    private final BooleanSupplier wake = () -> changed;
    /** The order's thread's waits, with the lead it measures. */
    private final Holds.Waits waits = new Holds.Waits();

    Pulses(Out out, String threadName) {
        this.out = out;
        this.threadName = threadName;
    }

    /**
     * This class loader's order, made on first use.
     *
     * @return the order every {@code tavlin.Port} call of this class loader goes through
     */
    public static Pulses shared() {
        return Holder.SHARED;
    }

    /** The shared order if anything has made it, else null: the shutdown hook must not make one. */
    public static Pulses sharedIfMade() {
        return created ? Holder.SHARED : null;
    }

    /**
     * A plain write: at once where no pulse owns the port, else in its place in the port's line,
     * after every pulse called before it and before every one called after it.
     *
     * @param port the port, already checked
     * @param value the value; its low 8 bits are written
     * @param asked when it was called, for the journal: {@link Writes#askedNow()}
     */
    public void write(int port, int value, long asked) {
        int outcome;
        while ((outcome = claims.write(out, port, value, asked)) == Claims.CONTENDED) {
            // The other plain write ends within one native call.
            Thread.yield();
        }
        if (outcome == Claims.WRITTEN) return;
        PortLine line;
        PortLine.Pulse w;
        lock.lockQuietly();
        try {
            line = lines[Claims.slot(port)];
            if (line.standing == null && line.waiting.isEmpty()) {
                out.plain(port, value, asked);
                return;
            }
            // Its place is taken here, under the lock, and kept however late this thread wakes:
            // the order's thread starts nothing behind it until it has written.
            w = line.take(value, 0, true, Thread.currentThread(), asked);
            w.onset = line.nextOnset(System.nanoTime());
            line.waiting.add(w);
            // Parked, not on a Condition, whose wait would allocate its node: the order's thread
            // unparks the writer whose turn it is, and the loop looks again after any wake.
            while (line.waiting.peekFirst() != w || line.standing != null) {
                lock.unlock();
                try {
                    LockSupport.park(w);
                } finally {
                    lock.lockQuietly();
                }
            }
        } finally {
            lock.unlock();
        }
        try {
            out.plain(port, value, asked);
        } finally {
            lock.lockQuietly();
            try {
                line.waiting.remove(w);
                w.caller = null;
                w.done = true;
                w.free = true;
                moved.signalAll();
                wake();
            } finally {
                lock.unlock();
            }
        }
    }

    /**
     * Starts a pulse in the port's order: writes the code at once on this thread where the port
     * is free, else queues it for this order's thread.
     *
     * <p>Everything that can fail is done before the code's write, and nothing after it on this
     * thread can throw: a caller whose code was written learns its onset. The one exception is an
     * Error other than a {@link LinkageError} from the write call itself, such as a
     * StackOverflowError at the stack's limit: whether the code went out is then unknown, so it is
     * taken as written, its 0 follows after the hold, and the Error is thrown.
     *
     * @param port the port, already checked
     * @param code the code, already checked
     * @param hold the hold in nanoseconds, at least 0
     * @param await whether to return only once the pulse's 0 is written
     * @return the onset: System.nanoTime() after the code's write, or where the pulse waits, the
     *     earliest it can start
     * @throws IllegalStateException if the JVM is shutting down, or shut down before the pulse's
     *     turn came; its code was not written
     */
    public long pulse(int port, int code, long hold, boolean await) {
        return pulse(port, code, hold, await, System.nanoTime());
    }

    /**
     * Starts a pulse at a moment: its code goes out as soon after {@code at} as the port's order
     * allows, on this thread where the moment has come and the port is free, else on this order's
     * thread, which parks until just before the moment and spins for the rest. Never waits.
     *
     * @param port the port, already checked
     * @param code the code, already checked
     * @param hold the hold in nanoseconds, at least 0
     * @param at the moment by System.nanoTime()
     * @return the onset: System.nanoTime() after the code's write, or where it waits, the earliest
     *     it can start, {@code at} or later
     * @throws IllegalStateException as for {@link #pulse(int, int, long, boolean)}
     */
    public long pulseAt(int port, int code, long hold, long at) {
        return pulse(port, code, hold, false, at);
    }

    private long pulse(int port, int code, long hold, boolean await, long asked) {
        Thread caller = Thread.currentThread();
        String refused;
        PortLine.Pulse p = null;
        long onset = 0;
        lock.lockQuietly();
        try {
            startThread();
            refused = admission.refusal();
            if (refused == null) {
                p = admission.admit(port, code, hold, await ? caller : null, asked);
                // Read under the lock: once free, the pulse may be handed out again.
                onset = p.onset;
                if (!await) p.free = true;
            }
        } finally {
            lock.unlock();
        }
        if (refused != null) throw Refusals.refuse(new PortLine.Pulse(code, hold, false, caller, asked), port, refused);
        if (await) {
            p.awaitDone();
            boolean dropped = p.dropped;
            onset = p.onset;
            p.free = true;
            if (dropped) throw Refusals.dropped(port, code);
        }
        return onset;
    }

    /**
     * Starts this order's thread, from the calling thread, if it has not started yet, and runs
     * once everything a pulse runs, on this thread and on the order's: see {@link DryCycle}.
     */
    public void prepare() {
        lock.lock();
        try {
            startThread();
            if (rehearsed || ending.closing || Shutdown.unhooked()) return;
            rehearsed = true;
        } finally {
            lock.unlock();
        }
        DryCycle.run(this);
    }

    /** Waits, up to {@code nanos}, until this order's thread has nothing to do and waits without the lock. */
    void awaitIdle(long nanos) {
        for (long end = System.nanoTime() + nanos; System.nanoTime() - end < 0; LockSupport.parkNanos(50_000)) {
            boolean idle;
            lock.lockQuietly();
            try {
                idle = active.isEmpty() && !changed;
            } finally {
                lock.unlock();
            }
            if (idle && thread.getState() == Thread.State.WAITING && !lock.isLocked()) return;
        }
    }

    /** How many calls on the port found every pulse it made in advance in use, and allocated their own. */
    long beyondPool(int port) {
        lock.lock();
        try {
            PortLine line = lines[Claims.slot(port)];
            return line == null ? 0 : line.beyond;
        } finally {
            lock.unlock();
        }
    }

    /**
     * Waits until no pulse of this order stands or waits, or the order is closed, for at most
     * {@code limit} nanoseconds: the journal's stop waits here for the 0s of what it recorded.
     *
     * @param limit the longest wait, in nanoseconds
     */
    public void awaitPulsesEnded(long limit) {
        long end = System.nanoTime() + limit;
        lock.lock();
        try {
            for (long left; !ending.closed && !active.isEmpty() && (left = end - System.nanoTime()) > 0; ) {
                moved.awaitNanos(left);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } finally {
            lock.unlock();
        }
    }

    /**
     * Puts in the journal, through {@link Writes}' sink, each pulse that still stands or waits:
     * the journal's stop calls it last, since what comes of them comes after the journal.
     */
    public void notePending() {
        lock.lock();
        try {
            for (PortLine line : active) {
                PortLine.Pulse s = line.standing;
                if (s != null) Writes.note(JournalFormat.pending(s.describe(line.port), true, s.zeroAt));
                for (PortLine.Pulse p : line.waiting) {
                    if (!p.plain) Writes.note(JournalFormat.pending(p.describe(line.port), false, p.asked));
                }
            }
        } finally {
            lock.unlock();
        }
    }

    /**
     * For the shutdown hook: see {@link Ending#close(long)}.
     *
     * @param limit how long the pulses may still run, in nanoseconds
     */
    void close(long limit) {
        ending.close(limit);
    }

    /** The close's first step, without waiting: see {@link Ending#beginClose(long)}. */
    void beginClose(long limit) {
        ending.beginClose(limit);
    }

    /** For the toolbox's unload: see {@link Ending#settle(long)}. */
    void settle(long limit) {
        ending.settle(limit);
    }

    private void startThread() {
        if (thread != null) return;
        Thread t = new Thread(this::run, threadName);
        t.setDaemon(true);
        // Its timing matters more than any other thread's; where the JVM maps Java priorities to
        // the system's (ThreadPriorityPolicy=1, as root) this asks for it.
        t.setPriority(Thread.MAX_PRIORITY);
        t.setContextClassLoader(null);
        t.start();
        thread = t;
        Shutdown.hook();
    }

    void wake() {
        changed = true;
        LockSupport.unpark(thread);
    }

    private void run() {
        while (true) {
            long deadline = 0;
            boolean timed = false, closing;
            lock.lockQuietly();
            try {
                changed = false;
                closing = ending.closing;
                long closeAt = ending.closeAt;
                long now = System.nanoTime();
                if (closing && !ending.closed && now - closeAt >= 0) ending.finish();
                boolean moves = false;
                // By index, and the wait's test made once: this loop allocates nothing, so that an
                // allocation stall (ZGC's, when the heap runs short) never holds up a 0.
                for (int i = active.size() - 1; i >= 0; i--) {
                    PortLine line = active.get(i);
                    moves |= line.step(out, closing, closeAt);
                    if (line.standing == null && line.waiting.isEmpty()) {
                        line.release(claims);
                        active.remove(i);
                        moves = true;
                        continue;
                    }
                    // A plain write's own thread has the turn; it wakes this one when it is done.
                    if (line.writersTurn()) {
                        LockSupport.unpark(line.waiting.peekFirst().caller);
                        continue;
                    }
                    long due = line.due();
                    if (!timed || due - deadline < 0) deadline = due;
                    timed = true;
                }
                if (closing && !ending.closed) {
                    if (active.isEmpty()) {
                        ending.closed = true;
                        moves = true;
                    } else if (!timed || closeAt - deadline < 0) {
                        deadline = closeAt;
                        timed = true;
                    }
                }
                if (moves) moved.signalAll();
            } finally {
                lock.unlock();
            }
            // Drops and cuts come only while closing; said outside the lock, since a full pipe on
            // standard error would block.
            if (closing) Refusals.tell();
            waits.until(timed, deadline, wake);
        }
    }
}
