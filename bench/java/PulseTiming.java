// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;
import tavlin.Port;

/**
 * scripts/bench --timing, in a JVM whose ioperm is the stand-in that stamps each call and
 * refuses (bench/native/ioperm_stamp.cpp): a pulse's width is then the time from its code's
 * write call to its 0's, as the library makes them, whatever the calls themselves cost.
 *
 * <pre>
 *   PulseTiming run PLAN ROUNDS [--virtual] [--storm THREADS]
 *       ROUNDS of pulse and startPulse, interleaved, at each hold; the order of the pulses and
 *       the CPU time they took go to PLAN, the stamps to the stand-in's file
 *   PulseTiming analyse NAME PLAN STAMPS   one table row per call and hold
 *   PulseTiming first [--require]          microseconds of requireAccess, and of the first and tenth startPulse
 * </pre>
 */
public final class PulseTiming {
    private static final int PORT = 0x378;
    private static final double[] HOLDS = {1, 5, 10};
    private static final String[] CALLS = {"pulse", "startPulse"};
    /** Rest after a pulse's 0, beyond the hold at 0 that the order keeps, so the next finds the port free. */
    private static final long REST = 1_000_000;
    static volatile Object sink;

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "run" -> run(Path.of(args[1]), Integer.parseInt(args[2]), List.of(args).subList(3, args.length));
            case "analyse" -> analyse(args[1], Path.of(args[2]), Path.of(args[3]));
            case "first" -> first(args.length > 1 && args[1].equals("--require"));
            default -> throw new IllegalArgumentException("usage: PulseTiming run PLAN ROUNDS [--virtual] [--storm N] | analyse NAME PLAN STAMPS | first [--require]");
        }
    }

    private static void run(Path plan, int rounds, List<String> options) throws Exception {
        int storm = options.contains("--storm") ? Integer.parseInt(options.get(options.indexOf("--storm") + 1)) : 0;
        AtomicBoolean stop = new AtomicBoolean();
        List<Thread> storms = new ArrayList<>();
        for (int i = 0; i < storm; i++) {
            Thread t = new Thread(() -> allocate(stop), "storm-" + i);
            t.setDaemon(true);
            t.start();
            storms.add(t);
        }
        StringBuilder order = new StringBuilder();
        Runnable pulses = () -> {
            prepare();
            for (int r = 0; r < rounds; r++) {
                for (int h = 0; h < HOLDS.length; h++) {
                    for (int c = 0; c < CALLS.length; c++) {
                        String call = CALLS[(r + h + c) % 2];
                        double hold = HOLDS[(r + h) % HOLDS.length];
                        long onset = call.equals("pulse") ? Port.pulse(PORT, 1, hold) : Port.startPulse(PORT, 1, hold);
                        long hn = (long) (hold * 1e6);
                        long free = onset + 2 * hn + REST;
                        for (long left; (left = free - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
                        order.append(call).append(' ').append(hold).append('\n');
                    }
                }
            }
        };
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        boolean virtual = options.contains("--virtual");
        long[] before = cpu(threads, virtual);
        long allocatedBefore = allocated(threads, storms);
        long t0 = System.nanoTime();
        Thread caller = virtual ? startVirtual(pulses) : new Thread(pulses, "caller");
        if (!virtual) caller.start();
        caller.join();
        long elapsed = System.nanoTime() - t0;
        long[] after = cpu(threads, virtual);
        long allocated = allocated(threads, storms) - allocatedBefore;
        stop.set(true);
        String runtime = System.getProperty("java.vm.name") + " " + System.getProperty("java.runtime.version");
        long gc = 0;
        for (GarbageCollectorMXBean b : ManagementFactory.getGarbageCollectorMXBeans()) {
            // ZGC's cycles run beside the program; only its pauses stop it.
            if (!b.getName().equals("ZGC Cycles")) gc += Math.max(0, b.getCollectionTime());
        }
        String header = String.format(Locale.ROOT, "# cpu_ns %d%n# tavlin_cpu_ns %d%n# storm_bytes_per_s %.0f%n# gc_share %.4f%n# tavlin_tid %d%n# runtime %s%n",
                after[0] - before[0], after[1] - before[1], allocated / (elapsed / 1e9), gc / (elapsed / 1e6), tid("tavlin-pulses"), runtime);
        Files.writeString(plan, header + order);
    }

    /** The OS thread id of the thread that Linux knows by this name, as HotSpot names its threads; -1 if none. */
    private static long tid(String name) throws IOException {
        try (var tasks = Files.list(Path.of("/proc/self/task"))) {
            for (Path t : (Iterable<Path>) tasks::iterator) {
                if (Files.readString(t.resolve("comm")).trim().equals(name)) return Long.parseLong(t.getFileName().toString());
            }
        }
        return -1;
    }

    /**
     * An allocation storm: short-lived arrays of 64 B to 1 KiB, one in 64 kept a while in a ring,
     * so that collections have survivors to copy. Two of these keep G1 in its pauses about 9 % of
     * the time here, as in the measurements this benchmark was written to repeat.
     */
    private static void allocate(AtomicBoolean stop) {
        Object[] ring = new Object[1 << 12];
        int i = 0;
        long x = 1;
        while (!stop.get()) {
            x = x * 6364136223846793005L + 1442695040888963407L;
            byte[] b = new byte[64 + (int) ((x >>> 40) & 0x3FF)];
            if ((x & 63) == 0) ring[i++ & (ring.length - 1)] = b;
            else sink = b;
        }
    }

    private static Thread startVirtual(Runnable r) throws ReflectiveOperationException {
        // Through reflection: this class is compiled for Java 17, which has no virtual threads.
        Object builder = Thread.class.getMethod("ofVirtual").invoke(null);
        return (Thread) Class.forName("java.lang.Thread$Builder").getMethod("start", Runnable.class).invoke(builder, r);
    }

    /**
     * CPU time of the threads that make and wait for the pulses: Tavlin's and the caller's, or
     * for a virtual caller its carriers'. [all of them, Tavlin's alone].
     */
    private static long[] cpu(ThreadMXBean threads, boolean virtual) {
        long all = 0, tavlin = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            String n = t.getName();
            boolean mine = n.equals("tavlin-pulses");
            if (mine || (virtual ? n.startsWith("ForkJoinPool") : n.equals("caller"))) {
                long c = Math.max(0, threads.getThreadCpuTime(t.getId()));
                all += c;
                if (mine) tavlin += c;
            }
        }
        return new long[] {all, tavlin};
    }

    private static long allocated(ThreadMXBean threads, List<Thread> storms) {
        long sum = 0;
        for (Thread t : storms) sum += ((com.sun.management.ThreadMXBean) threads).getThreadAllocatedBytes(t.getId());
        return sum;
    }

    private static void analyse(String name, Path plan, Path stamps) throws IOException {
        List<String> header = new ArrayList<>(), order = new ArrayList<>();
        for (String line : Files.readAllLines(plan)) (line.startsWith("#") ? header : order).add(line);
        List<long[]> calls = new ArrayList<>(); // nanos, tid
        for (String line : Files.readAllLines(stamps)) {
            String[] f = line.split(" ");
            if (f[0].equals("overflow")) throw new IllegalStateException("the stand-in ran out of room for " + f[1] + " stamps");
            if (Integer.parseInt(f[1]) == PORT) calls.add(new long[] {Long.parseLong(f[0]), Long.parseLong(f[2])});
        }
        if (calls.size() != 2 * order.size()) {
            throw new IllegalStateException(name + ": " + calls.size() + " write calls for " + order.size() + " pulses; want two each");
        }
        long cpu = Long.parseLong(value(header, "cpu_ns")), tavlinCpu = Long.parseLong(value(header, "tavlin_cpu_ns"));
        double storm = Double.parseDouble(value(header, "storm_bytes_per_s"));
        long tavlinTid = Long.parseLong(value(header, "tavlin_tid"));
        double gcShare = Double.parseDouble(value(header, "gc_share"));
        for (String call : CALLS) {
            for (double hold : HOLDS) {
                List<Long> beyond = new ArrayList<>();
                int byCaller = 0, zeroByTavlin = 0;
                for (int i = 0; i < order.size(); i++) {
                    if (!order.get(i).equals(call + " " + hold)) continue;
                    long[] code = calls.get(2 * i), zero = calls.get(2 * i + 1);
                    beyond.add(zero[0] - code[0] - (long) (hold * 1e6));
                    if (code[1] != tavlinTid) byCaller++;
                    if (zero[1] == tavlinTid) zeroByTavlin++;
                }
                double[] s = stats(beyond);
                System.out.printf(Locale.ROOT, "%-34s %-10s %4.0f %6d %8.3f %8.3f %8.3f %8.3f %8.3f %7.3f   %d/%d %d/%d%n", name, call, hold, beyond.size(),
                        s[0] / 1e6, s[1] / 1e6, s[2] / 1e6, s[3] / 1e6, s[4] / 1e6, cpu / 1e6 / order.size(),
                        byCaller, beyond.size(), zeroByTavlin, beyond.size());
            }
        }
        System.out.printf(Locale.ROOT, "%-34s   %s; Tavlin's thread %.3f ms CPU per pulse; %.1f %% of the time in GC pauses%s%n", "",
                value(header, "runtime"), tavlinCpu / 1e6 / order.size(), 100 * gcShare,
                storm > 0 ? String.format(Locale.ROOT, "; storm allocating %.0f MB/s", storm / 1e6) : "");
    }

    private static String value(List<String> header, String key) {
        for (String line : header) {
            if (line.startsWith("# " + key + " ")) return line.substring(key.length() + 3);
        }
        throw new IllegalStateException("the plan has no " + key);
    }

    /** min, median, p99, p99.9 (nearest rank), max. */
    private static double[] stats(List<Long> values) {
        long[] v = values.stream().mapToLong(Long::longValue).toArray();
        Arrays.sort(v);
        int n = v.length;
        double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
        return new double[] {v[0], median, rank(v, 0.99), rank(v, 0.999), v[n - 1]};
    }

    private static long rank(long[] sorted, double q) {
        return sorted[Math.max(0, (int) Math.ceil(q * sorted.length) - 1)];
    }

    /** requireAccess, as a program calls it before its first trial; it throws here, where the stand-in refuses. */
    private static void prepare() {
        try {
            Port.requireAccess(PORT);
        } catch (IllegalStateException expected) {
            // Without CAP_SYS_RAWIO; what the first pulse needs is made ready all the same.
        }
    }

    /**
     * Microseconds: requireAccess (or nothing), then the return of the first and of the tenth
     * startPulse, each called once the port has rested from the one before, as trials would be.
     */
    private static void first(boolean require) {
        long t0 = System.nanoTime();
        if (require) prepare();
        long t1 = System.nanoTime();
        double[] back = new double[10];
        for (int i = 0; i < back.length; i++) {
            long called = System.nanoTime();
            long onset = Port.startPulse(PORT, 1, 1);
            back[i] = (System.nanoTime() - called) / 1e3;
            for (long free = onset + 2 * 1_000_000 + REST, left; (left = free - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
        }
        System.out.printf(Locale.ROOT, "%.1f %.1f %.1f%n", (t1 - t0) / 1e3, back[0], back[9]);
    }
}
