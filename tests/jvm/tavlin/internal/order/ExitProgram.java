// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.util.concurrent.locks.LockSupport;
import tavlin.Journal;
import tavlin.Port;
import tavlin.internal.journal.JournalFile;

/**
 * ExitPathsTest's program, run in its own JVM under the stand-in ioperm that stamps each call:
 * pulses stand, wait and keep coming while the JVM ends by the way its argument names; or
 * docs/frame-onsets.md's frame loop returns from main with its last marker still ahead; or pulses
 * are called from the program's own shutdown hook, before any other use of Port or after a
 * journal that the program started (its file the second argument), or once Tavlin's hook has
 * closed that journal.
 */
public final class ExitProgram {
    static final int P = 0x378, Q = 0x278;
    /** The frame loop's trials and period: a 60 Hz display. */
    static final int FRAMES = 5;
    static final long PERIOD = 16_666_667;

    private ExitProgram() {}

    public static void main(String[] args) {
        switch (args[0]) {
            case "own-hook" -> {
                if (args.length > 1) Journal.start(args[1]);
                Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                    attempt("startPulse", () -> Port.startPulse(P, 9, 50));
                    attempt("pulse", () -> Port.pulse(P, 10, 50));
                }));
                if (args.length > 1) System.exit(0);
                return;
            }
            case "after-close" -> {
                Journal.start(args[1]);
                Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                    // The JVM runs its hooks at once, in no order: this one waits, 10 s at most,
                    // until Tavlin's has closed the journal.
                    long end = System.nanoTime() + 10_000_000_000L;
                    while (JournalFile.file() != null && System.nanoTime() - end < 0) LockSupport.parkNanos(1_000_000L);
                    attempt("startPulse", () -> Port.startPulse(P, 9, 50));
                    attempt("pulse", () -> Port.pulse(P, 10, 50));
                }));
                System.exit(0);
            }
            case "frame-loop" -> {
                // As docs/frame-onsets.md's loop: each code at the next flip, and main returns right
                // after the last call, that flip still ahead.
                long flip = System.nanoTime();
                for (int code = 1; code <= FRAMES; code++) {
                    Port.startPulseAt(P, code, 5.0, flip + PERIOD);
                    if (code == FRAMES) return;
                    flip += PERIOD;
                    LockSupport.parkNanos(flip - System.nanoTime());
                }
                return;
            }
            default -> { }
        }
        // A thread that keeps pulsing through the exit; daemon, so that main's return ends the JVM.
        Thread steady = daemon("steady", () -> {
            while (true) Port.pulse(Q, 7, 7);
        });
        for (int code = 1; code <= 4; code++) Port.startPulse(P, code, 400);
        Thread waiting = daemon("waiting", () -> Port.pulse(P, 5, 400));
        // A minute: pulse 5 waits behind code 1 within milliseconds. Where a fault lets it
        // through, its thread ends instead, and the test reads this line rather than a hang.
        long end = System.nanoTime() + 60_000_000_000L;
        while (waiting.getState() != Thread.State.WAITING || steady.getState() == Thread.State.NEW) {
            if (waiting.getState() == Thread.State.TERMINATED || System.nanoTime() - end > 0) {
                System.out.println("pulse 5 did not wait behind code 1: its thread is " + waiting.getState());
                System.exit(3);
            }
            Thread.yield();
        }
        System.out.println("standing");
        LockSupport.parkNanos(args[0].equals("signal") ? 60_000_000_000L : 100_000_000L);
        switch (args[0]) {
            case "exit" -> System.exit(0);
            case "throw" -> throw new IllegalStateException("main ends by an uncaught exception");
            default -> { }
        }
    }

    private static Thread daemon(String name, Runnable r) {
        Thread t = new Thread(() -> attempt(name, r), name);
        t.setDaemon(true);
        t.start();
        return t;
    }

    private static void attempt(String what, Runnable r) {
        try {
            r.run();
            System.out.println(what + " returned");
        } catch (IllegalStateException e) {
            System.out.println(what + " threw: " + e.getMessage());
        }
    }
}
