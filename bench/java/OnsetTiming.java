// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Locale;
import java.util.concurrent.locks.LockSupport;
import tavlin.Port;

/**
 * scripts/bench --onsets, in a JVM whose ioperm is the stand-in that stamps each call and
 * refuses (bench/native/ioperm_stamp.cpp): a 60 Hz frame loop that asks, right after each flip,
 * for a 5 ms pulse at the next flip, one method per JVM. A code's lateness is its write call's
 * stamp minus the moment asked for (OnsetStats reads them). With at, main then returns right
 * after one more startPulseAt a frame ahead, as a loop's last trial does: the shutdown hook
 * writes it, and OnsetStats gives its lateness and how long it stood, to its 0. Java 8 class
 * files, so that the JVM root's Java 8 runs it.
 *
 * <pre>
 *   OnsetTiming METHOD PLAN FRAMES [keep|none]
 *     at      Port.startPulseAt, called a frame ahead with the flip as its moment
 *     start   Port.startPulse, called at the flip (parked to it and spun)
 *     loop    the plain loop a lab programmer writes: parks until 1 ms before the flip, spins,
 *             ParallelTavlin.WriteByte(port, code), and the same for its own 0 after the hold
 *     storm   nothing but the storm, beside the C floor
 *   keep, none: a thread allocating 1 GB/s of 64 to 1024 B arrays, keeping 1 in 64 for about
 *   about 4.5 s (so that they reach the old generation and die there) or none
 * </pre>
 * PLAN gets one "at MOMENT" line per frame, "exit MOMENT" for the last trial's, "# cpu_ns N": the CPU time of the thread that waits
 * for the moments (tavlin-pulses for at and start, the loop's own for loop), the storm's rate
 * and each collector's count and time since the JVM began.
 */
public final class OnsetTiming {
    private static final int PORT = 0x378;
    private static final long PERIOD = 16_666_667L;
    private static final double HOLD_MS = 5;
    private static final long HOLD = 5_000_000L;
    private static final long LOOP_LEAD = 1_000_000L;
    private static final int WARM = 2_000;
    /** Another port, so that the warm-up's writes are not taken for the frames'. */
    private static final int WARM_PORT = 0x278;
    static volatile Object sink;
    private static volatile boolean stop;
    private static volatile long stormBytes, stormStart;

    private OnsetTiming() {}

    public static void main(String[] args) throws Exception {
        if (args.length < 3 || !args[0].matches("at|start|loop|storm")) {
            throw new IllegalArgumentException("usage: OnsetTiming at|start|loop|storm PLAN FRAMES [keep|none]");
        }
        String method = args[0];
        int frames = Integer.parseInt(args[2]);
        if (args.length > 3) {
            boolean keep = args[3].equals("keep");
            Thread t = new Thread(() -> storm(keep), "storm");
            t.setDaemon(true);
            t.start();
        }
        try {
            Port.requireAccess(PORT);
        } catch (IllegalStateException expected) {
            // Without CAP_SYS_RAWIO; the paths are made ready all the same.
        }
        warm(method);
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        long waiter = method.equals("loop") ? Thread.currentThread().getId() : pulsesThread();
        long cpu0 = waiter < 0 ? 0 : threads.getThreadCpuTime(waiter);
        StringBuilder out = new StringBuilder();
        long first = System.nanoTime() + 200_000_000L;
        for (int i = 0; i < frames; i++) {
            long flip = first + i * PERIOD;
            if (method.equals("at")) {
                sleepUntil(flip - PERIOD);
                Port.startPulseAt(PORT, 1, HOLD_MS, flip);
            } else if (method.equals("start")) {
                sleepUntil(flip);
                flip = System.nanoTime();
                Port.startPulse(PORT, 1, HOLD_MS);
            } else if (method.equals("loop")) {
                loopUntil(flip);
                ParallelTavlin.WriteByte(PORT, 1);
                loopUntil(flip + HOLD);
                ParallelTavlin.WriteByte(PORT, 0);
            } else {
                sleepUntil(flip);
            }
            out.append("at ").append(flip).append('\n');
        }
        sleepUntil(first + frames * PERIOD);
        long cpu = waiter < 0 ? 0 : threads.getThreadCpuTime(waiter) - cpu0;
        stop = true;
        if (method.equals("storm")) out.setLength(0);
        StringBuilder head = new StringBuilder(String.format(Locale.ROOT, "# cpu_ns %d%n# runtime %s %s%n# storm_mb_s %.0f%n", cpu,
                System.getProperty("java.vm.name"), System.getProperty("java.runtime.version"), stormBytes / 1e6 / ((System.nanoTime() - stormStart) / 1e9)));
        for (GarbageCollectorMXBean b : ManagementFactory.getGarbageCollectorMXBeans()) {
            head.append("# gc ").append(b.getName().replace(' ', '_')).append(' ').append(b.getCollectionCount()).append(' ')
                    .append(b.getCollectionTime()).append('\n');
        }
        out.insert(0, head);
        // The last trial's marker, a frame ahead of main's return.
        long last = System.nanoTime() + PERIOD;
        if (method.equals("at")) out.append("exit ").append(last).append('\n');
        Files.write(Paths.get(args[1]), out.toString().getBytes(StandardCharsets.UTF_8));
        if (method.equals("at")) Port.startPulseAt(PORT, 1, HOLD_MS, last);
    }

    /**
     * About a second of short pulses a tenth of a millisecond ahead, by the method's own means, so
     * that the frames measure compiled code, as in a program some seconds into its session; the
     * C floor needs none. On another port, whose writes the analysis leaves aside.
     */
    private static void warm(String method) {
        for (int i = 0; i < WARM; i++) {
            long at = System.nanoTime() + 100_000;
            if (method.equals("at")) {
                Port.startPulseAt(WARM_PORT, 1, 0.05, at);
            } else if (method.equals("start")) {
                Port.startPulse(WARM_PORT, 1, 0.05);
            } else if (method.equals("loop")) {
                loopUntil(at);
                ParallelTavlin.WriteByte(WARM_PORT, 1);
                loopUntil(at + 50_000);
                ParallelTavlin.WriteByte(WARM_PORT, 0);
            }
            sleepUntil(at + 300_000);
        }
    }

    private static long pulsesThread() {
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals("tavlin-pulses")) return t.getId();
        }
        return -1;
    }

    private static void sleepUntil(long t) {
        for (long left; (left = t - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
    }

    /** The plain loop's wait: parks until a millisecond before, then spins. */
    private static void loopUntil(long t) {
        for (long left; (left = t - System.nanoTime()) > LOOP_LEAD; ) LockSupport.parkNanos(left - LOOP_LEAD);
        while (System.nanoTime() - t < 0) {
            // spin
        }
    }

    /** 1 GB/s in steps of 1 MB, each step paced to the clock. */
    private static void storm(boolean keep) {
        Object[] ring = new Object[1 << 17];
        int kept = 0;
        long x = 1, start = System.nanoTime(), bytes = 0;
        stormStart = start;
        while (!stop) {
            for (long step = bytes + (1 << 20); bytes < step; ) {
                x = x * 6364136223846793005L + 1442695040888963407L;
                byte[] b = new byte[64 + (int) ((x >>> 40) % 961)];
                bytes += b.length;
                if (keep && (x >>> 58) == 0) ring[kept++ & (ring.length - 1)] = b;
                else sink = b;
            }
            stormBytes = bytes;
            long ahead = start + bytes - System.nanoTime(); // 1 byte a nanosecond
            if (ahead > 0) LockSupport.parkNanos(ahead);
        }
    }
}
