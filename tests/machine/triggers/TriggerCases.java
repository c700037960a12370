// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.locks.LockSupport;
import tavlin.Port;

/**
 * The machine.triggers cases, each run in its own JVM in the emulated PC by trigger-job; the host
 * checks what the recorder saw (TriggerVerdict). Every line a check reads starts with a word of
 * its own. Compiled for Java 17 and run on 21 and 25 too: virtual threads are reached by
 * reflection.
 */
public final class TriggerCases {
    private static final long MS = 1_000_000;

    public static void main(String[] args) throws Exception {
        int port = Integer.decode(args[1]);
        switch (args[0]) {
            case "order" -> order(port);
            case "start" -> start(port, Integer.decode(args[2]));
            case "exit" -> exit(port, Integer.decode(args[2]), Double.parseDouble(args[3]), args[4]);
            case "virtual" -> virtual(port);
            case "require" -> require(port);
            case "scheduled" -> scheduled(port);
            default -> throw new IllegalArgumentException("unknown case " + args[0]);
        }
    }

    /**
     * Two threads' pulses on one port, the second called 3 ms after the first. Which thread's call
     * comes first is up to the scheduler, under emulation more than anywhere; the check takes
     * either order.
     */
    private static void order(int port) throws InterruptedException {
        // Loaded first, as the docs advise: else the first call's class loading, which the
        // second waits for, would decide the order.
        Port.requireAccess(port);
        CountDownLatch first = new CountDownLatch(1);
        Thread a = new Thread(() -> {
            first.countDown();
            Port.pulse(port, 0x21, 10);
        });
        Thread b = new Thread(() -> {
            try {
                first.await();
            } catch (InterruptedException e) {
                throw new AssertionError(e);
            }
            sleepFor(3 * MS);
            Port.pulse(port, 0x42, 10);
        });
        b.start();
        a.start();
        a.join();
        b.join();
        System.out.println("TAVLIN-DONE order");
    }

    /**
     * startPulse never waits for its 0: the caller's next write, to another port, comes between
     * the code and the 0, whatever the scheduler does, since the hold is seconds long.
     */
    private static void start(int port, int marker) {
        Port.requireAccess(port);
        Port.requireAccess(marker);
        long called = System.nanoTime();
        long onset = Port.startPulse(port, 0x33, 3000);
        long back = System.nanoTime();
        Port.write(marker, 0x5a);
        System.out.printf("returned %.3f ms after the call, %.3f ms after the onset; hold 3000 ms%n", (back - called) / 1e6, (back - onset) / 1e6);
        // The 0 comes from Tavlin's thread while this one sleeps; the JVM then ends normally.
        sleepFor(3500 * MS);
        System.out.println("TAVLIN-DONE start");
    }

    /**
     * Sleeps at least {@code nanos}. A bare park may return at once: on a permit that a wait
     * inside Tavlin's order left this thread, or for no reason at all, as LockSupport allows.
     */
    private static void sleepFor(long nanos) {
        for (long end = System.nanoTime() + nanos, left; (left = end - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
    }

    /** When main called System.exit or returned, by System.nanoTime; 0 until then. */
    private static volatile long ending;

    /**
     * How many pulses the exit case queues behind its standing one, codes code + 1 on, and their
     * hold: longer than the shutdown hook's limit, so that none fits however late the exit comes.
     */
    private static final int QUEUED = 3;
    private static final double QUEUED_HOLD_MS = 1500;

    /**
     * A pulse, with QUEUED more behind it, then the JVM ends in the middle of its hold:
     * System.exit, main's return, an uncaught exception, or a signal. The hook must let the first
     * stand and drop the rest at once. A hook of this program's notes, by the guest's clock, when main ended and when the
     * JVM began its hooks, beside Tavlin's, so that the check measures the shutdown hook's limit
     * from the JVM's end and not from the code. Nothing slow comes between the code and the end:
     * class loading under emulation takes seconds, which would move the end past the hold.
     */
    private static void exit(int port, int code, double hold, String how) {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            long hooks = System.nanoTime();
            // Printed without string concatenation, whose first use would load classes here, and
            // each line in one write: Tavlin's hook says its drops on standard error meanwhile,
            // into the same log.
            System.out.println(new StringBuilder("ending ").append(ending).toString());
            System.out.println(new StringBuilder("hooks ").append(hooks).toString());
        }));
        Port.startPulse(port, code, hold);
        for (int c = code + 1; c <= code + QUEUED; c++) Port.startPulse(port, c, QUEUED_HOLD_MS);
        System.out.println("standing");
        switch (how) {
            case "exit" -> {
                sleepFor(100 * MS);
                ending = System.nanoTime();
                System.exit(0);
            }
            case "return" -> {
                sleepFor(100 * MS);
                ending = System.nanoTime();
            }
            case "throw" -> {
                sleepFor(100 * MS);
                ending = System.nanoTime();
                throw new IllegalStateException("main ends by an uncaught exception");
            }
            case "signal" -> sleepFor(120_000 * MS);
            default -> throw new IllegalArgumentException("unknown ending " + how);
        }
    }

    /** 20 virtual threads, let go at once, each sending its own code with a 2 ms hold. */
    private static void virtual(int port) throws Exception {
        Object builder = Thread.class.getMethod("ofVirtual").invoke(null);
        var start = Class.forName("java.lang.Thread$Builder").getMethod("start", Runnable.class);
        CountDownLatch go = new CountDownLatch(1);
        List<Thread> threads = new ArrayList<>();
        for (int i = 1; i <= 20; i++) {
            int code = i;
            threads.add((Thread) start.invoke(builder, (Runnable) () -> {
                try {
                    go.await();
                } catch (InterruptedException e) {
                    throw new AssertionError(e);
                }
                Port.pulse(port, code, 2);
            }));
        }
        go.countDown();
        for (Thread t : threads) t.join();
        System.out.println("tavlin-pulses " + tid("tavlin-pulses"));
        System.out.println("TAVLIN-DONE virtual " + Runtime.version().feature());
    }

    /**
     * A frame loop's twenty scheduled pulses: moments 16.67 ms apart, each asked for about a frame
     * ahead of it, as a loop asks before its flip, with a 5 ms hold; then a blocking pulse of
     * code 21. Prints the moments, so that the check finds each in the journal and judges each
     * code's write against it.
     */
    private static void scheduled(int port) {
        Port.requireAccess(port);
        // A second ahead: the first call comes after class loading, slow under emulation.
        long step = 16_666_667, first = System.nanoTime() + 1000 * MS;
        System.out.println("moments " + first + " " + step);
        for (int i = 0; i < 20; i++) {
            long at = first + i * step;
            for (long left; (left = at - step - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
            Port.startPulseAt(port, i + 1, 5, at);
        }
        // In call order, this pulse goes after every one before it, and returns once its 0 is
        // written: the JVM ends with none queued.
        Port.pulse(port, 21, 5);
        System.out.println("TAVLIN-DONE scheduled");
    }

    /**
     * requireAccess, then ten 2 ms pulses, codes 1 to 10, one after another: the first is to stand
     * as close to its hold as the tenth, which the guest's journal shows.
     */
    private static void require(int port) {
        try {
            Port.requireAccess(port);
            System.out.printf("requireAccess(0x%x) returned%n", port);
        } catch (IllegalStateException e) {
            System.out.println("requireAccess threw: " + e.getMessage());
            System.exit(3);
        }
        for (int code = 1; code <= 10; code++) Port.pulse(port, code, 2);
        System.out.println("TAVLIN-DONE require");
    }

    /** The OS thread id of the thread Linux knows by this name (HotSpot names its threads so); -1 if none. */
    private static long tid(String name) {
        try (var tasks = Files.list(Path.of("/proc/self/task"))) {
            for (Path t : (Iterable<Path>) tasks::iterator) {
                if (Files.readString(t.resolve("comm")).trim().equals(name)) return Long.parseLong(t.getFileName().toString());
            }
        } catch (IOException e) {
            return -1;
        }
        return -1;
    }
}
