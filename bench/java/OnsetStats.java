// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * scripts/bench --onsets' table: one condition's rows, from each run's PLAN (OnsetTiming's or the
 * C floor's) and the stand-in's STAMPS. A code's lateness is its write call's stamp minus its
 * moment; every other write call to the port is a code, the ones between are the 0s.
 *
 * <pre>
 *   OnsetStats CONDITION LABEL=PLAN:STAMPS[,PLAN:STAMPS...]...
 * </pre>
 * The first label is Tavlin's startPulseAt, judged against the label "plain loop" (c) and
 * "C floor" (d): p99.9 at most 1.2 times the loop's plus 0.010 ms, the median within 0.005 ms.
 */
public final class OnsetStats {
    private static final int PORT = 0x378;
    /** The collections and storm rate of the runs last read, in words. */
    private static String collectors = "", about = "", runMaxima = "", lastTrials = "";
    /** Each run's last trial, its code a frame ahead of main's return, which the shutdown hook writes. */
    private static final StringBuilder exits = new StringBuilder();
    /** Each method's runs' latest codes, ms: whether a tail is one run's or every run's. */
    private static final Map<String, String> maxima = new LinkedHashMap<>();

    private OnsetStats() {}

    public static void main(String[] args) throws IOException {
        Map<String, double[]> rows = new LinkedHashMap<>();
        System.out.println("== " + args[0]);
        System.out.printf(Locale.ROOT, "  %-24s %5s %8s %8s %8s %8s %10s %s%n", "method", "codes", "median", "p99", "p99.9", "max",
                "cpu/pulse", "(ms)  x(c) median p99 p99.9 max | x(d) median p99 p99.9 max");
        for (int a = 1; a < args.length; a++) {
            int eq = args[a].indexOf('=');
            rows.put(args[a].substring(0, eq), figures(args[a].substring(eq + 1)));
            maxima.put(args[a].substring(0, eq), runMaxima);
            if (a == 1) {
                about = collectors;
                lastTrials = exits.toString();
            }
            exits.setLength(0);
        }
        double[] c = rows.get("(c) plain loop"), d = rows.get("(d) C floor");
        for (Map.Entry<String, double[]> e : rows.entrySet()) {
            double[] f = e.getValue();
            StringBuilder r = new StringBuilder(String.format(Locale.ROOT, "  %-24s %5.0f %8.4f %8.4f %8.4f %8.4f %10.3f ", e.getKey(), f[0],
                    f[1], f[2], f[3], f[4], f[5]));
            r.append("      ").append(ratios(f, c)).append(" | ").append(ratios(f, d)).append("   runs' max").append(maxima.get(e.getKey()));
            System.out.println(r);
        }
        if (!about.isEmpty()) System.out.println("  in (a)'s JVMs:" + about);
        if (!lastTrials.isEmpty()) System.out.println("  (a)'s last trial, written by the shutdown hook, ms:" + lastTrials);
        double[] t = rows.values().iterator().next();
        if (c != null) {
            boolean tail = t[3] <= 1.2 * c[3] + 0.010, median = t[1] <= c[1] + 0.005;
            System.out.printf(Locale.ROOT, "  goal against (c): p99.9 %.4f <= 1.2 x %.4f + 0.010 = %.4f: %s; median %.4f <= %.4f + 0.005: %s%n",
                    t[3], c[3], 1.2 * c[3] + 0.010, tail ? "met" : "NOT met", t[1], c[1], median ? "met" : "NOT met");
        }
    }

    private static String ratios(double[] f, double[] base) {
        if (base == null) return "  -     -     -     -  ";
        StringBuilder s = new StringBuilder();
        for (int i = 1; i <= 4; i++) s.append(String.format(Locale.ROOT, " %5.2f", f[i] / base[i]));
        return s.toString();
    }

    /** codes, median, p99, p99.9, max (ms), CPU per pulse (ms) over the runs. */
    private static double[] figures(String runs) throws IOException {
        List<Long> late = new ArrayList<>();
        long cpu = 0;
        Map<String, long[]> gc = new LinkedHashMap<>();
        StringBuilder each = new StringBuilder();
        double storm = 0;
        for (String run : runs.split(",")) {
            String[] f = run.split(":");
            List<Long> moments = new ArrayList<>();
            long exit = 0;
            for (String line : Files.readAllLines(Paths.get(f[0]), StandardCharsets.UTF_8)) {
                if (line.startsWith("# cpu_ns ")) cpu += Long.parseLong(line.substring(9));
                else if (line.startsWith("# storm_mb_s ")) storm = Math.max(storm, Double.parseDouble(line.substring(13)));
                else if (line.startsWith("# gc ")) {
                    String[] g = line.split(" ");
                    long[] sum = gc.computeIfAbsent(g[2], k -> new long[2]);
                    sum[0] += Long.parseLong(g[3]);
                    sum[1] += Long.parseLong(g[4]);
                }
                else if (line.startsWith("at ")) moments.add(Long.parseLong(line.substring(3)));
                else if (line.startsWith("exit ")) exit = Long.parseLong(line.substring(5));
            }
            List<Long> codes = new ArrayList<>(), zeros = new ArrayList<>();
            int n = 0;
            for (String line : Files.readAllLines(Paths.get(f[1]), StandardCharsets.UTF_8)) {
                String[] s = line.split(" ");
                if (s[0].equals("overflow")) throw new IllegalStateException("the stand-in ran out of room for " + s[1] + " stamps");
                if (Integer.parseInt(s[1]) == PORT) (n++ % 2 == 0 ? codes : zeros).add(Long.parseLong(s[0]));
            }
            if (zeros.size() != codes.size()) throw new IllegalStateException("the last code has no 0 in " + f[1]);
            if (exit != 0 && codes.size() == moments.size() + 1) {
                int last = codes.size() - 1;
                exits.append(String.format(Locale.ROOT, " %.3f late, %.3f wide;", (codes.get(last) - exit) / 1e6,
                        (zeros.get(last) - codes.get(last)) / 1e6));
                codes.remove(last);
            }
            if (codes.size() != moments.size()) {
                throw new IllegalStateException(codes.size() + " codes stamped for " + moments.size() + " frames in " + f[0]);
            }
            long most = Long.MIN_VALUE;
            for (int i = 0; i < codes.size(); i++) {
                late.add(codes.get(i) - moments.get(i));
                most = Math.max(most, codes.get(i) - moments.get(i));
            }
            each.append(String.format(Locale.ROOT, " %.3f", most / 1e6));
        }
        StringBuilder words = new StringBuilder();
        if (storm > 0) words.append(String.format(Locale.ROOT, " storm up to %.0f MB/s;", storm));
        for (Map.Entry<String, long[]> e : gc.entrySet()) {
            words.append(' ').append(e.getKey()).append(' ').append(e.getValue()[0]).append(" collections, ").append(e.getValue()[1]).append(" ms;");
        }
        collectors = words.toString();
        runMaxima = each.toString();
        long[] v = new long[late.size()];
        for (int i = 0; i < v.length; i++) v[i] = late.get(i);
        Arrays.sort(v);
        int n = v.length;
        double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
        return new double[] {n, median / 1e6, rank(v, 0.99) / 1e6, rank(v, 0.999) / 1e6, v[n - 1] / 1e6, cpu / 1e6 / n};
    }

    private static long rank(long[] sorted, double q) {
        return sorted[Math.max(0, (int) Math.ceil(q * sorted.length) - 1)];
    }
}
