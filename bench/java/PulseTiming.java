// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;
import java.util.stream.Stream;
import tavlin.Port;

/**
 * scripts/bench --timing, in a JVM whose ioperm is the stand-in that stamps each call and
 * refuses (bench/native/ioperm_stamp.cpp): a pulse's width is then the time from its code's
 * write call to its 0's, as the library makes them, whatever the calls themselves cost. Java 8
 * class files, so that Java 8, MATLAB's runtime, runs it as every later one does.
 *
 * <pre>
 *   PulseTiming run PLAN ROUNDS [--virtual] [--storm THREADS] [--ports N] [--rate PER_S [--hold-us US]]
 *       ROUNDS of pulse and startPulse, interleaved, at each hold, on each of N ports from a
 *       thread of its own (one by default); or with --rate, ROUNDS startPulse calls of US
 *       microseconds (default 1000) at PER_S a second. The pulses' order, call times and CPU time go to PLAN, the stamps to
 *       the stand-in's file
 *   PulseTiming analyse NAME PLAN STAMPS   one table row per call and hold
 *   PulseTiming first [--require]          microseconds of requireAccess, and of the first and tenth startPulse
 * </pre>
 */
public final class PulseTiming {
    private static final int[] PORTS = {0x378, 0x278, 0x3BC, 0xE010};
    private static final double[] HOLDS = {1, 5, 10};
    private static final String[] CALLS = {"pulse", "startPulse"};
    /** Rest after a pulse's 0, beyond the hold at 0 that the order keeps, so the next finds the port free. */
    private static final long REST = 1_000_000;
    static volatile Object sink;

    public static void main(String[] args) throws Exception {
        if (args[0].equals("run")) {
            run(Paths.get(args[1]), Integer.parseInt(args[2]), Arrays.asList(args).subList(3, args.length));
        } else if (args[0].equals("analyse")) {
            analyse(args[1], Paths.get(args[2]), Paths.get(args[3]));
        } else if (args[0].equals("first")) {
            first(args.length > 1 && args[1].equals("--require"));
        } else {
            throw new IllegalArgumentException("usage: PulseTiming run PLAN ROUNDS [--virtual] [--storm N] [--ports N] [--rate PER_S]"
                    + " | analyse NAME PLAN STAMPS | first [--require]");
        }
    }

    private static int option(List<String> options, String name, int otherwise) {
        int at = options.indexOf(name);
        return at < 0 ? otherwise : Integer.parseInt(options.get(at + 1));
    }

    private static void run(Path plan, int rounds, List<String> options) throws Exception {
        int storm = option(options, "--storm", 0), ports = option(options, "--ports", 1), rate = option(options, "--rate", 0);
        int holdUs = option(options, "--hold-us", 1000);
        AtomicBoolean stop = new AtomicBoolean();
        List<Thread> storms = new ArrayList<>();
        for (int i = 0; i < storm; i++) {
            Thread t = new Thread(() -> allocate(stop), "storm-" + i);
            t.setDaemon(true);
            t.start();
            storms.add(t);
        }
        StringBuilder[] orders = new StringBuilder[ports];
        Runnable[] loops = new Runnable[ports];
        for (int p = 0; p < ports; p++) {
            StringBuilder order = orders[p] = new StringBuilder();
            int port = PORTS[p];
            loops[p] = rate > 0 ? () -> atRate(port, rounds, rate, holdUs / 1000.0, order) : () -> rounds(port, rounds, order);
        }
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        boolean virtual = options.contains("--virtual");
        long[] before = cpu(threads, virtual);
        long allocatedBefore = allocated(threads, storms);
        long t0 = System.nanoTime();
        Thread[] callers = new Thread[ports];
        for (int p = 0; p < ports; p++) {
            callers[p] = virtual ? startVirtual(loops[p]) : new Thread(loops[p], "caller-" + p);
            if (!virtual) callers[p].start();
        }
        for (Thread c : callers) c.join();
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
        StringBuilder out = new StringBuilder(String.format(Locale.ROOT,
                "# cpu_ns %d%n# tavlin_cpu_ns %d%n# elapsed_ns %d%n# storm_bytes_per_s %.0f%n# gc_share %.4f%n# tavlin_tid %d%n# runtime %s%n",
                after[0] - before[0], after[1] - before[1], elapsed, allocated / (elapsed / 1e9), gc / (elapsed / 1e6),
                tid("tavlin-pulses"), runtime));
        for (StringBuilder order : orders) out.append(order);
        Files.write(plan, out.toString().getBytes(StandardCharsets.UTF_8));
    }

    /** The rounds on one port: each call on a free port, so that its width is its own. */
    private static void rounds(int port, int rounds, StringBuilder order) {
        prepare();
        for (int r = 0; r < rounds; r++) {
            for (int h = 0; h < HOLDS.length; h++) {
                for (int c = 0; c < CALLS.length; c++) {
                    String call = CALLS[(r + h + c) % 2];
                    double hold = HOLDS[(r + h) % HOLDS.length];
                    long at = System.nanoTime();
                    long onset = call.equals("pulse") ? Port.pulse(port, 1, hold) : Port.startPulse(port, 1, hold);
                    long hn = (long) (hold * 1e6);
                    long free = onset + 2 * hn + REST;
                    for (long left; (left = free - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
                    order.append(port).append(' ').append(call).append(' ').append(hold).append(' ').append(at).append('\n');
                }
            }
        }
    }

    /** Pulses at a steady rate, as a fast paradigm sends them: what Tavlin's thread costs then. */
    private static void atRate(int port, int count, int perSecond, double hold, StringBuilder order) {
        prepare();
        long period = 1_000_000_000L / perSecond, next = System.nanoTime();
        for (int i = 0; i < count; i++) {
            for (long left; (left = next - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
            long at = System.nanoTime();
            Port.startPulse(port, 1, hold);
            order.append(port).append(" startPulse ").append(hold).append(' ').append(at).append('\n');
            next += period;
        }
        Port.pulse(port, 1, 0); // waits for the last one's 0, which the plan then has as a pulse of its own
        order.append(port).append(" pulse 0.0 ").append(System.nanoTime()).append('\n');
    }

    /** The OS thread id of the thread that Linux knows by this name, as HotSpot names its threads; -1 if none. */
    private static long tid(String name) throws IOException {
        try (Stream<Path> tasks = Files.list(Paths.get("/proc/self/task"))) {
            for (Iterator<Path> i = tasks.iterator(); i.hasNext(); ) {
                Path t = i.next();
                String comm;
                try {
                    comm = new String(Files.readAllBytes(t.resolve("comm")), StandardCharsets.UTF_8).trim();
                } catch (NoSuchFileException ended) {
                    continue; // a thread that has just ended, such as a storm's
                }
                if (comm.equals(name)) return Long.parseLong(t.getFileName().toString());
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
        // Through reflection: this class is compiled for Java 8, which has no virtual threads.
        Object builder = Thread.class.getMethod("ofVirtual").invoke(null);
        return (Thread) Class.forName("java.lang.Thread$Builder").getMethod("start", Runnable.class).invoke(builder, r);
    }

    /**
     * CPU time of the threads that make and wait for the pulses: Tavlin's and the callers', or
     * for virtual callers their carriers'. [all of them, Tavlin's alone].
     */
    private static long[] cpu(ThreadMXBean threads, boolean virtual) {
        long all = 0, tavlin = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            String n = t.getName();
            boolean mine = n.equals("tavlin-pulses");
            if (mine || (virtual ? n.startsWith("ForkJoinPool") : n.startsWith("caller-"))) {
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
        List<String> header = new ArrayList<>();
        List<String[]> order = new ArrayList<>(); // port, call, hold, call time
        for (String line : Files.readAllLines(plan)) {
            if (line.startsWith("#")) header.add(line);
            else order.add(line.split(" "));
        }
        long tavlinTid = Long.parseLong(value(header, "tavlin_tid"));
        // Each pulse's two write calls [code ns, code tid, zero ns, zero tid], port by port in call order.
        long[][] writes = new long[order.size()][];
        for (int port : PORTS) {
            List<long[]> calls = new ArrayList<>();
            for (String line : Files.readAllLines(stamps)) {
                String[] f = line.split(" ");
                if (f[0].equals("overflow")) throw new IllegalStateException("the stand-in ran out of room for " + f[1] + " stamps");
                if (Integer.parseInt(f[1]) == port) calls.add(new long[] {Long.parseLong(f[0]), Long.parseLong(f[2])});
            }
            int n = 0;
            for (int i = 0; i < order.size(); i++) {
                if (Integer.parseInt(order.get(i)[0]) != port) continue;
                if (2 * n + 1 >= calls.size()) throw new IllegalStateException(name + ": port " + port + " has too few write calls");
                long[] code = calls.get(2 * n), zero = calls.get(2 * n + 1);
                writes[i] = new long[] {code[0], code[1], zero[0], zero[1]};
                n++;
            }
            if (calls.size() != 2 * n) {
                throw new IllegalStateException(name + ": " + calls.size() + " write calls on port " + port + " for " + n + " pulses; want two each");
            }
        }
        long cpu = Long.parseLong(value(header, "cpu_ns")), tavlinCpu = Long.parseLong(value(header, "tavlin_cpu_ns"));
        double elapsed = Double.parseDouble(value(header, "elapsed_ns"));
        double storm = Double.parseDouble(value(header, "storm_bytes_per_s"));
        double gcShare = Double.parseDouble(value(header, "gc_share"));
        List<Long> queuedLate = new ArrayList<>(), all = new ArrayList<>();
        double[] holds = order.stream().mapToDouble(o -> Double.parseDouble(o[2])).filter(h -> h > 0).distinct().sorted().toArray();
        for (String call : CALLS) {
            for (double hold : holds) {
                List<Long> beyond = new ArrayList<>();
                int byCaller = 0, zeroByTavlin = 0;
                for (int i = 0; i < order.size(); i++) {
                    String[] o = order.get(i);
                    if (!o[1].equals(call) || Double.parseDouble(o[2]) != hold) continue;
                    long[] w = writes[i];
                    beyond.add(w[2] - w[0] - (long) (hold * 1e6));
                    if (w[1] != tavlinTid) byCaller++;
                    else queuedLate.add(w[0] - Long.parseLong(o[3]));
                    if (w[3] == tavlinTid) zeroByTavlin++;
                }
                if (beyond.isEmpty()) continue;
                all.addAll(beyond);
                row(name, call, String.format(Locale.ROOT, "%4s", hold == Math.rint(hold) ? String.valueOf((long) hold) : String.valueOf(hold)), beyond, cpu / 1e6 / order.size(), byCaller + "/" + beyond.size() + " "
                        + zeroByTavlin + "/" + beyond.size());
            }
        }
        // All of them pooled: the JVM's own figure, which scripts/bench's summary compares JVM by JVM.
        row(name, "all", "   -", all, cpu / 1e6 / order.size(), (all.size() - queuedLate.size()) + "/" + all.size());
        String queued = "";
        if (!queuedLate.isEmpty()) {
            double[] q = stats(queuedLate);
            queued = String.format(Locale.ROOT, "; %d queued behind a late 0, their codes late by median %.3f, max %.3f ms",
                    queuedLate.size(), q[1] / 1e6, q[4] / 1e6);
        }
        System.out.printf(Locale.ROOT, "%-34s   %s; Tavlin's thread %.3f ms CPU per pulse, %.1f %% of a core; %.1f %% of the time in GC pauses%s%s%n", "",
                value(header, "runtime"), tavlinCpu / 1e6 / order.size(), 100 * tavlinCpu / elapsed, 100 * gcShare,
                storm > 0 ? String.format(Locale.ROOT, "; storm allocating %.0f MB/s", storm / 1e6) : "", queued);
    }

    private static void row(String name, String call, String hold, List<Long> beyond, double cpuMs, String who) {
        double[] s = stats(beyond);
        System.out.printf(Locale.ROOT, "%-34s %-10s %s %6d %8.3f %8.3f %8.3f %8.3f %8.3f %7.3f   %s%n", name, call, hold, beyond.size(),
                s[0] / 1e6, s[1] / 1e6, s[2] / 1e6, s[3] / 1e6, s[4] / 1e6, cpuMs, who);
    }

    private static String value(List<String> header, String key) {
        for (String line : header) {
            if (line.startsWith("# " + key + " ")) return line.substring(key.length() + 3);
        }
        throw new IllegalStateException("the plan has no " + key);
    }

    /** min, median, p99, p99.9 (nearest rank), max. */
    private static double[] stats(List<Long> values) {
        long[] v = new long[values.size()];
        for (int i = 0; i < v.length; i++) v[i] = values.get(i);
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
            Port.requireAccess(PORTS[0]);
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
            long onset = Port.startPulse(PORTS[0], 1, 1);
            back[i] = (System.nanoTime() - called) / 1e3;
            for (long free = onset + 2 * 1_000_000 + REST, left; (left = free - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
        }
        System.out.printf(Locale.ROOT, "%.1f %.1f %.1f%n", (t1 - t0) / 1e3, back[0], back[9]);
    }
}
