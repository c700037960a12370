// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Internal: Tavlin's one shutdown hook, for one class loader. It runs on {@code System.exit},
 * at the end of {@code main} and on SIGINT, SIGTERM or SIGHUP, and in two steps:
 * <ol>
 * <li>the pulses that stand run on, and the queued and scheduled ones whose code and 0 both fit
 * within {@link #LIMIT_NANOS} are written, for at most that limit in all; the rest are dropped at
 * once, each said on standard error and in the journal. At the limit Tavlin's pulse thread writes
 * 0 to each port where one of Tavlin's own pulses still stands. A value left by a plain write is
 * never reset: on another I/O card's port a write at exit could do harm.</li>
 * <li>the tasks registered with {@link #afterResets(Runnable)} run, in the order registered: the
 * journal flushes there, so that it holds the resets. The JVM runs separate hooks in no fixed
 * order, which is why there is only this one.</li>
 * </ol>
 * No hook runs on SIGKILL, a JVM crash or power loss, nor where the host application ends its
 * JVM without a normal shutdown, as Octave 7.3 and 9.4 do (a hook that writes a file never ran
 * there; Octave's toolbox runs the same steps at Octave's exit through {@link #endPulses()} and
 * {@link #run()}); whether MATLAB runs them is untested (docs/matlab-octave-sessions.md says how to find out).
 */
public final class Shutdown {
    /** How long, in all, the hook lets the holds that remain run before it writes the 0s. */
    public static final long LIMIT_NANOS = 1_000_000_000L;

    private static final List<Runnable> TASKS = new CopyOnWriteArrayList<>();
    private static final AtomicBoolean HOOKED = new AtomicBoolean();
    /** The JVM was already shutting down when the hook was to be registered: nothing ends the pulses. */
    private static volatile boolean unhooked;
    /** The hook's first step has begun, here or in the host's exit: no pulse is admitted after it. */
    private static volatile boolean began;

    private Shutdown() {}

    /**
     * Adds a task to run in the hook after the resets, such as the journal's flush, and
     * registers the hook if it is not yet. A task that throws does not stop the ones after it.
     *
     * @param task what to run; it must not start pulses, since the order is closed by then
     */
    public static void afterResets(Runnable task) {
        if (task == null) throw new NullPointerException("task");
        TASKS.add(task);
        hook();
    }

    /** Registers the hook once; called on the first pulse and by {@link #afterResets(Runnable)}. */
    static void hook() {
        if (!HOOKED.compareAndSet(false, true)) return;
        Thread t = new Thread(Shutdown::run, "tavlin-shutdown");
        t.setContextClassLoader(null);
        try {
            Runtime.getRuntime().addShutdownHook(t);
        } catch (IllegalStateException e) {
            // The JVM is already shutting down, as in a program's own hook: no hook of Tavlin's
            // will end a pulse or write the journal out, so pulses are refused from now on.
            unhooked = true;
        } catch (SecurityException e) {
            // A security manager refuses hooks; the pulses then end with the JVM, as before.
        }
    }

    /**
     * Whether the JVM was already shutting down when Tavlin's hook was to be registered, so that
     * no hook of Tavlin's runs: the order then refuses every pulse, since none would be ended.
     *
     * @return true once a registration was refused for that reason
     */
    static boolean unhooked() {
        return unhooked;
    }

    /**
     * Whether the hook's first step has begun: a pulse admitted after it could outlast the hook.
     *
     * @return true from the first call of {@link #endPulses()} or {@link #startEnding()} on
     */
    static boolean began() {
        return began;
    }

    /**
     * The hook's first step, for a host that ends its JVM without running shutdown hooks: Octave's
     * exit, where the toolbox calls it (lpt.impl.atExit), as the JVM would call the hook. New
     * pulses are refused; the queued and scheduled ones whose code and 0 fit within
     * {@link #LIMIT_NANOS} are kept, the others dropped, each with a line on standard error; what
     * stands and what was kept runs on for at most that limit, then the 0s are written where a
     * code still stands. Returns once that is done; a second call waits for the first.
     */
    public static void endPulses() {
        began = true;
        // Read after began is set, as the order reads began after it was made: see Admission.refusal.
        Pulses pulses = Pulses.sharedIfMade();
        if (pulses != null) pulses.close(LIMIT_NANOS);
    }

    /**
     * {@link #endPulses()} begun without waiting, for a host with several class loaders of these
     * classes, each with its order: starting each first and then waiting for each keeps their
     * exit within the one limit, rather than one limit after another.
     */
    public static void startEnding() {
        began = true;
        Pulses pulses = Pulses.sharedIfMade();
        if (pulses != null) pulses.beginClose(LIMIT_NANOS);
    }

    /**
     * For the toolbox's unload (pkg unload, rmpath), after which the host goes on without the exit
     * handler that would end the pulses: every pulse that has not started is dropped, a scheduled
     * one whatever its moment, each with a line on standard error, so that the unload waits for
     * none of them; the pulses that stand end with their 0s, for at most {@link #LIMIT_NANOS},
     * then 0 is written where a code still stands. Then pulses are taken again. Returns once the
     * 0s are written.
     */
    public static void settle() {
        Pulses pulses = Pulses.sharedIfMade();
        if (pulses != null) pulses.settle(LIMIT_NANOS);
    }

    /**
     * Everything the hook runs, in its order, for a host without hooks: {@link #endPulses()}, where
     * not yet done, then the tasks, the journal's stop among them. Between the two calls the host
     * may still make plain writes, such as its own resets, and they are journalled.
     */
    public static void run() {
        endPulses();
        for (Runnable task : TASKS) {
            try {
                task.run();
            } catch (RuntimeException | Error e) {
                // The JVM is ending; one task's failure must not keep the next from running.
            }
        }
    }
}
