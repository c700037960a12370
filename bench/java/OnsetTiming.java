// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.locks.LockSupport;
import tavlin.Port;

/**
 * scripts/bench --onsets, in a JVM whose ioperm is the stand-in that stamps each call and
 * refuses (bench/native/ioperm_stamp.cpp): a 60 Hz frame loop whose frames alternate between
 * startPulseAt, asked half a frame ahead for the frame's flip, and startPulse, called at the
 * flip. A code's lateness is its write call's stamp minus the moment asked for: the flip for
 * startPulseAt, the call for startPulse. Then main returns with one more startPulseAt a frame
 * ahead, as a loop's last trial does: the shutdown hook writes it, and its row gives its lateness
 * and the next how long it stood, to its 0. Java 8 class files, so that the JVM root's
 * Java 8 runs it.
 *
 * <pre>
 *   OnsetTiming run PLAN FRAMES                  the loop; each frame's call and moment go to PLAN
 *   OnsetTiming analyse NAME PLAN STAMPS...      one row per call: median, p99, p99.9, max in ms
 * </pre>
 */
public final class OnsetTiming {
    private static final int PORT = 0x378;
    private static final long PERIOD = 16_666_667L;
    private static final double HOLD_MS = 5;

    private OnsetTiming() {}

    public static void main(String[] args) throws Exception {
        if (args.length >= 3 && args[0].equals("run")) {
            run(Paths.get(args[1]), Integer.parseInt(args[2]));
        } else if (args.length >= 4 && args[0].equals("analyse") && args.length % 2 == 0) {
            analyse(args[1], Arrays.asList(args).subList(2, args.length));
        } else {
            throw new IllegalArgumentException("usage: OnsetTiming run PLAN FRAMES | analyse NAME PLAN STAMPS [PLAN STAMPS...]");
        }
    }

    private static void run(Path plan, int frames) throws IOException {
        try {
            Port.requireAccess(PORT);
        } catch (IllegalStateException expected) {
            // Without CAP_SYS_RAWIO; the paths are made ready all the same.
        }
        StringBuilder out = new StringBuilder("# runtime " + System.getProperty("java.vm.name") + " " + System.getProperty("java.runtime.version") + "\n");
        long first = System.nanoTime() + 100_000_000L;
        for (int i = 0; i < frames; i++) {
            long flip = first + i * PERIOD;
            if (i % 2 == 0) {
                // The loop has drawn its frame and asks for the code at the flip to come.
                sleepUntil(flip - PERIOD / 2);
                Port.startPulseAt(PORT, 1, HOLD_MS, flip);
                out.append("at ").append(flip).append('\n');
            } else {
                sleepUntil(flip);
                long called = System.nanoTime();
                Port.startPulse(PORT, 1, HOLD_MS);
                out.append("start ").append(called).append('\n');
            }
        }
        sleepUntil(first + frames * PERIOD);
        // The last trial's marker, a frame ahead of main's return.
        long last = System.nanoTime() + PERIOD;
        out.append("exit ").append(last).append('\n');
        Files.write(plan, out.toString().getBytes(StandardCharsets.UTF_8));
        Port.startPulseAt(PORT, 1, HOLD_MS, last);
    }

    private static void sleepUntil(long t) {
        for (long left; (left = t - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
    }

    private static void analyse(String name, List<String> files) throws IOException {
        List<Long> at = new ArrayList<>(), start = new ArrayList<>(), exit = new ArrayList<>(), exitWidth = new ArrayList<>();
        String runtime = "";
        for (int f = 0; f < files.size(); f += 2) {
            List<String> plan = new ArrayList<>();
            for (String line : Files.readAllLines(Paths.get(files.get(f)), StandardCharsets.UTF_8)) {
                if (line.startsWith("# runtime ")) runtime = line.substring(10);
                else plan.add(line);
            }
            List<Long> codes = new ArrayList<>(), zeros = new ArrayList<>();
            int n = 0;
            for (String line : Files.readAllLines(Paths.get(files.get(f + 1)), StandardCharsets.UTF_8)) {
                String[] s = line.split(" ");
                if (s[0].equals("overflow")) throw new IllegalStateException("the stand-in ran out of room for " + s[1] + " stamps");
                // Every other write call to the port is a code; the ones between are the 0s.
                if (Integer.parseInt(s[1]) == PORT) (n++ % 2 == 0 ? codes : zeros).add(Long.parseLong(s[0]));
            }
            if (zeros.size() != codes.size()) throw new IllegalStateException(name + ": the last code has no 0 in " + files.get(f + 1));
            if (codes.size() != plan.size()) {
                throw new IllegalStateException(name + ": " + codes.size() + " codes stamped for " + plan.size() + " frames in " + files.get(f));
            }
            for (int i = 0; i < plan.size(); i++) {
                String[] p = plan.get(i).split(" ");
                (p[0].equals("at") ? at : p[0].equals("start") ? start : exit).add(codes.get(i) - Long.parseLong(p[1]));
                if (p[0].equals("exit")) exitWidth.add(zeros.get(i) - codes.get(i));
            }
        }
        row(name, "startPulseAt", at, runtime);
        row(name, "startPulse", start, runtime);
        row(name, "exit: late", exit, runtime);
        row(name, "exit: width", exitWidth, runtime);
    }

    private static void row(String name, String call, List<Long> late, String runtime) {
        long[] v = new long[late.size()];
        for (int i = 0; i < v.length; i++) v[i] = late.get(i);
        Arrays.sort(v);
        int n = v.length;
        double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
        System.out.printf(Locale.ROOT, "%-40s %-13s %6d %8.3f %8.3f %8.3f %8.3f %8.3f   %s%n", name, call, n, v[0] / 1e6, median / 1e6,
                rank(v, 0.99) / 1e6, rank(v, 0.999) / 1e6, v[n - 1] / 1e6, runtime);
    }

    private static long rank(long[] sorted, double q) {
        return sorted[Math.max(0, (int) Math.ceil(q * sorted.length) - 1)];
    }
}
