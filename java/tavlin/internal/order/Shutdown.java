// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Internal: Tavlin's one shutdown hook, for one class loader. It runs on {@code System.exit},
 * at the end of {@code main} and on SIGINT, SIGTERM or SIGHUP, and in two steps:
 * <ol>
 * <li>the pulses that still stand or wait run on, for at most {@link #LIMIT_NANOS} in all; then
 * Tavlin's pulse thread writes 0 to each port where one of Tavlin's own pulses still stands, and
 * drops the pulses that never began. A value left by a plain write is never reset: on another I/O
 * card's port a write at exit could do harm.</li>
 * <li>the tasks registered with {@link #afterResets(Runnable)} run, in the order registered: the
 * journal flushes there, so that it holds the resets. The JVM runs separate hooks in no fixed
 * order, which is why there is only this one.</li>
 * </ol>
 * No hook runs on SIGKILL, a JVM crash or power loss, nor where the host application ends its
 * JVM without a normal shutdown, as Octave 7.3 and 9.4 do (a hook that writes a file never ran
 * there; Octave's toolbox runs the same steps at Octave's exit through {@link #endPulses()} and
 * {@link #run()}); whether MATLAB runs them is untested (docs/matlab-octave.md says how to find out).
 */
public final class Shutdown {
    /** How long, in all, the hook lets the holds that remain run before it writes the 0s. */
    public static final long LIMIT_NANOS = 1_000_000_000L;

    private static final List<Runnable> TASKS = new CopyOnWriteArrayList<>();
    private static final AtomicBoolean HOOKED = new AtomicBoolean();
    /** The JVM was already shutting down when the hook was to be registered: nothing ends the pulses. */
    private static volatile boolean unhooked;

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
     * The hook's first step, for a host that ends its JVM without running shutdown hooks: Octave's
     * exit, where the toolbox calls it (lpt.impl.atExit), as the JVM would call the hook. The
     * pulses that have not started are dropped and new ones refused; those that stand run on for
     * at most {@link #LIMIT_NANOS}, then the 0s are written where a code still stands. Returns once
     * that is done; a second call returns at once.
     */
    public static void endPulses() {
        Pulses pulses = Pulses.sharedIfMade();
        if (pulses != null) pulses.close(LIMIT_NANOS);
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
