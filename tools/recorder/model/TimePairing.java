// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * Two lists of coded events of one session, each on its own clock, paired by time: the sender's
 * (a journal) and a receiver's (an amplifier's file, the host's recorder). The receiver's clock
 * is fitted as offset + (1 + drift) times the sender's, robustly, and each event is paired with
 * the nearest on the fitted clock. The fit starts from the pattern of intervals between events,
 * never from their order: an event lost, added or changed anywhere, the first included, costs
 * itself alone, where pairing in order would shift every pair after it.
 */
public final class TimePairing {
    /** The fit: b's time = offsetNs + (1 + drift) * a's time; pairs, how many same-code pairs it rests on. */
    public record Fit(double offsetNs, double drift, int pairs) {
        public double at(long aNs) {
            return offsetNs + (1 + drift) * aNs;
        }
    }

    /**
     * The answer: toB[i], the b event that a event i is paired with, or -1; toA the reverse. A pair
     * of different codes is one where no same code was near: a code changed on its way. Where the
     * events cannot be aligned, fit is null and ambiguous says why.
     */
    public record Result(Fit fit, int[] toB, int[] toA, String ambiguous) {}

    /** The largest drift a clock is allowed: crystals keep within 100 ppm; ten times that is a wrong fit. */
    static final double MAX_DRIFT = 1e-3;
    /** A b event that matches more a events than this by its intervals is no landmark: its pattern repeats. */
    private static final int DISTINCT = 4;
    /** An interval found more often than this in the other list is no landmark either. */
    private static final int CROWD = 1000;
    /** How far two clocks' intervals may disagree, as a fraction: two crystals of 100 ppm each, and room. */
    private static final double INTERVAL_DRIFT = 3e-4;

    private TimePairing() {}

    /**
     * Pairs a (times ascending, codes) with b. tolerance is how far apart in ns two events of one
     * pair may lie on the fitted clock: the receiver's resolution and jitter. wrongCodes: whether
     * a lone event near another of a different code pairs with it. inOrder: for the recorder
     * beside its own run: where b holds exactly a's codes in order, each pairs with its own,
     * however late a busy receiver stamped it; and where no pattern is found and the two lists
     * are of equal length, pair them in order instead of giving up.
     */
    public static Result pair(long[] ta, int[] ca, long[] tb, int[] cb, long tolerance, boolean wrongCodes, boolean inOrder) {
        return pair(ta, new long[ta.length], ca, tb, cb, tolerance, wrongCodes, inOrder);
    }

    /**
     * As above, where each a event is known only within ta ± spread ns (a journal's two readings
     * around a write): a b event within the interval is at distance 0 from it.
     */
    public static Result pair(long[] ta, long[] spread, int[] ca, long[] tb, int[] cb, long tolerance, boolean wrongCodes, boolean inOrder) {
        int[] toB = new int[ta.length], toA = new int[tb.length];
        Arrays.fill(toB, -1);
        Arrays.fill(toA, -1);
        if (ta.length == 0 || tb.length == 0) return new Result(null, toB, toA, ta.length == 0 ? "no event was sent" : "no event was received");
        if (inOrder && Arrays.equals(ca, cb)) {
            for (int i = 0; i < ta.length; i++) {
                toB[i] = i;
                toA[i] = i;
            }
            return new Result(new Fit(tb[0] - ta[0], 0, 0), toB, toA, null);
        }
        List<long[]> candidates = new ArrayList<>();
        boolean repeats = candidates(ta, spread, ca, tb, cb, tolerance, candidates);
        Fit fit;
        if (candidates.isEmpty()) {
            if (inOrder && ta.length == tb.length) {
                fit = new Fit(tb[0] - ta[0], 0, 0);
            } else {
                String why = repeats ? "the intervals between the markers repeat throughout (a periodic session of one code, or of codes too"
                        + " few to tell apart): they could be shifted by whole periods and fit as well, so which marker is which cannot be told"
                        : ta.length < 2 || tb.length < 2 ? "one marker alone cannot line the two clocks up: at least two, with an interval between them, are needed"
                        : "no interval between the journal's markers is found between the file's: is this the file of the session journalled?";
                return new Result(null, toB, toA, why);
            }
        } else {
            fit = ransac(ta, spread, tb, candidates, tolerance);
            if (fit == null) {
                return new Result(null, toB, toA, "the markers fit two alignments about as well (their pattern repeats): which marker is which cannot be told");
            }
        }
        // Twice: pair on the rough fit, fit the pairs by least squares, pair again on that fit.
        for (int round = 0; round < 3; round++) {
            assign(ta, spread, ca, tb, cb, fit, tolerance, wrongCodes, toB, toA);
            Fit better = leastSquares(ta, spread, ca, tb, cb, toB, fit, tolerance);
            if (better == null) break;
            fit = better;
        }
        assign(ta, spread, ca, tb, cb, fit, tolerance, wrongCodes, toB, toA);
        return new Result(fit, toB, toA, null);
    }

    /**
     * The pairs (i, m, support) that the intervals to the next few events make likely: a event i
     * and b event m share a code, and so do i + j and m + l, an interval apart that agrees.
     * Returns whether some events were left out for matching too many (a pattern that repeats).
     */
    private static boolean candidates(long[] ta, long[] spread, int[] ca, long[] tb, int[] cb, long tolerance, List<long[]> out) {
        int reach = 3;
        // b's intervals, by the codes at their two ends, ascending within each pair of codes.
        Map<Long, List<long[]>> index = new HashMap<>();
        for (int m = 0; m < tb.length; m++) {
            for (int l = 1; l <= reach && m + l < tb.length; l++) {
                index.computeIfAbsent(key(cb[m], cb[m + l]), k -> new ArrayList<>()).add(new long[] {tb[m + l] - tb[m], m, m + l});
            }
        }
        for (List<long[]> list : index.values()) list.sort(Comparator.comparingLong(e -> e[0]));
        boolean repeats = false;
        Map<Integer, Integer> support = new HashMap<>();
        for (int i = 0; i < ta.length; i++) {
            support.clear();
            // The intervals from i to the next few and from the few before it to i: each b interval that agrees supports a pair for i.
            for (int j = -reach; j <= reach; j++) {
                if (j == 0 || i + j < 0 || i + j >= ta.length) continue;
                int first = Math.min(i, i + j), second = Math.max(i, i + j);
                List<long[]> list = index.get(key(ca[first], ca[second]));
                if (list == null) continue;
                long d = ta[second] - ta[first], slack = tolerance + (long) (INTERVAL_DRIFT * d) + spread[first] + spread[second];
                int from = lowerBound(list, d - slack), to = lowerBound(list, d + slack + 1);
                // An interval found all over the other list marks nothing: the session repeats it.
                if (to - from > CROWD) {
                    repeats = true;
                    continue;
                }
                for (int k = from; k < to; k++) support.merge((int) list.get(k)[j > 0 ? 1 : 2], 1, Integer::sum);
            }
            int most = support.values().stream().mapToInt(Integer::intValue).max().orElse(0);
            // An interval that agrees by chance supports a pair once; the pair that is one is supported by several.
            List<long[]> strong = new ArrayList<>();
            for (Map.Entry<Integer, Integer> e : support.entrySet()) {
                if (e.getValue() >= Math.max(2, most - 1)) strong.add(new long[] {i, e.getKey(), e.getValue()});
            }
            if (strong.size() > DISTINCT) {
                repeats = true;
                continue;
            }
            out.addAll(strong);
        }
        out.sort(Comparator.<long[]>comparingLong(c -> c[0]).thenComparingLong(c -> c[1]));
        return repeats;
    }

    private static long key(int first, int second) {
        return (long) first << 32 | (second & 0xFFFFFFFFL);
    }

    private static int lowerBound(List<long[]> list, long value) {
        int lo = 0, hi = list.size();
        while (lo < hi) {
            int mid = (lo + hi) >>> 1;
            if (list.get(mid)[0] < value) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }

    /**
     * The line that most candidates agree on, by their support: tried through pairs of candidates
     * (a seeded draw, so that a run repeats) and through each with no drift. Null where a second
     * line, far from the best across the session, is supported about as well.
     */
    private static Fit ransac(long[] ta, long[] spread, long[] tb, List<long[]> c, long tolerance) {
        Random random = new Random(42);
        List<Fit> tried = new ArrayList<>();
        int n = c.size();
        for (int t = 0; t < Math.min(n, 150); t++) {
            long[] x = c.get(n <= 150 ? t : random.nextInt(n));
            tried.add(new Fit(tb[(int) x[1]] - ta[(int) x[0]], 0, 0));
        }
        for (int t = 0; t < 300 && n > 1; t++) {
            long[] x = c.get(random.nextInt(n)), y = c.get(random.nextInt(n));
            long da = ta[(int) y[0]] - ta[(int) x[0]];
            if (da <= 0) continue;
            double drift = (double) (tb[(int) y[1]] - tb[(int) x[1]]) / da - 1;
            if (Math.abs(drift) > MAX_DRIFT) continue;
            tried.add(new Fit(tb[(int) x[1]] - (1 + drift) * ta[(int) x[0]], drift, 0));
        }
        Fit best = null, rival = null;
        long bestScore = -1, rivalScore = -1;
        long middle = (ta[0] + ta[ta.length - 1]) / 2;
        long[] scores = new long[tried.size()];
        for (int t = 0; t < tried.size(); t++) {
            Fit f = tried.get(t);
            long score = 0;
            for (long[] x : c) if (distance(tb[(int) x[1]] - f.at(ta[(int) x[0]]), spread[(int) x[0]]) <= tolerance) score += x[2];
            scores[t] = score;
            if (score > bestScore) {
                bestScore = score;
                best = f;
            }
        }
        for (int t = 0; t < tried.size(); t++) {
            Fit f = tried.get(t);
            if (Math.abs(f.at(middle) - best.at(middle)) > 4 * tolerance && scores[t] > rivalScore) {
                rivalScore = scores[t];
                rival = f;
            }
        }
        return rival != null && rivalScore * 2 >= bestScore && rivalScore > 2 ? null : best;
    }

    /** One-to-one pairs within tolerance of the fit: nearest first, a same code before any other. */
    private static void assign(long[] ta, long[] spread, int[] ca, long[] tb, int[] cb, Fit fit, long tolerance, boolean wrongCodes, int[] toB, int[] toA) {
        Arrays.fill(toB, -1);
        Arrays.fill(toA, -1);
        List<long[]> near = new ArrayList<>();
        for (int i = 0; i < ta.length; i++) {
            double p = fit.at(ta[i]), reach = tolerance + spread[i];
            int from = Arrays.binarySearch(tb, (long) Math.floor(p - reach));
            if (from < 0) from = -from - 1;
            while (from > 0 && tb[from - 1] >= p - reach) from--;
            for (int m = from; m < tb.length && tb[m] <= p + reach; m++) {
                boolean same = ca[i] == cb[m];
                if ((!same && !wrongCodes) || distance(tb[m] - p, spread[i]) > tolerance) continue;
                near.add(new long[] {same ? 0 : 1, Math.round(distance(tb[m] - p, spread[i])), Math.round(Math.abs(tb[m] - p)), i, m});
            }
        }
        near.sort(Comparator.<long[]>comparingLong(x -> x[0]).thenComparingLong(x -> x[1]).thenComparingLong(x -> x[2]));
        for (long[] x : near) {
            int i = (int) x[3], m = (int) x[4];
            if (toB[i] >= 0 || toA[m] >= 0) continue;
            toB[i] = m;
            toA[m] = i;
        }
    }

    /**
     * The line through the same-code pairs by least squares (each within the tolerance of the last
     * fit already), those known only within more than the tolerance left out; null with none.
     */
    private static Fit leastSquares(long[] ta, long[] spread, int[] ca, long[] tb, int[] cb, int[] toB, Fit last, long tolerance) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int n = 0;
        double x0 = ta[0], y0 = last.at(ta[0]);
        for (int i = 0; i < ta.length; i++) {
            int m = toB[i];
            if (m < 0 || ca[i] != cb[m] || spread[i] > tolerance) continue;
            double x = ta[i] - x0, y = tb[m] - y0;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            n++;
        }
        if (n == 0) return null;
        double den = n * sxx - sx * sx;
        double slope = n < 2 || den <= 0 ? 1 + last.drift() : (n * sxy - sx * sy) / den;
        if (Math.abs(slope - 1) > MAX_DRIFT) slope = 1 + last.drift();
        double intercept = (sy - slope * sx) / n;
        // y - y0 = intercept + slope (x - x0): back to b = offset + slope a.
        return new Fit(y0 + intercept - slope * x0, slope - 1, n);
    }

    /** How far an offset lies beyond an interval of ± spread: 0 inside it. */
    private static double distance(double offset, long spread) {
        return Math.max(0, Math.abs(offset) - spread);
    }
}
