// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.HashMap;
import java.util.Map;
import java.util.function.LongConsumer;
import java.util.function.Supplier;
import java.util.stream.LongStream;

/**
 * Values as if sorted, without holding them: a long day's widths would need a sorted copy of
 * millions. A rank is found exactly, never estimated, by passes over the values that each count
 * them in 2^16 buckets by 16 more of their bits, and keep only the bucket holding the rank: at
 * most four passes, fewer where the values share their high bits (the bits of min and max that
 * agree are known before the first), and 2^16 counts per rank in memory whatever the count.
 */
public final class Ranked {
    private static final int DIGIT = 16, BUCKETS = 1 << DIGIT;
    private final Supplier<LongStream> values;
    private final long count, min, max;
    private final Map<Long, Long> found = new HashMap<>();

    /** The values of source, which gives them again, alike and in any order, each time it is asked. */
    public Ranked(Supplier<LongStream> source) {
        values = source;
        long[] c = {0, Long.MAX_VALUE, Long.MIN_VALUE};
        source.get().forEach(v -> {
            c[0]++;
            c[1] = Math.min(c[1], v);
            c[2] = Math.max(c[2], v);
        });
        count = c[0];
        min = c[1];
        max = c[2];
    }

    public long size() {
        return count;
    }

    /** The smallest; undefined where there is none. */
    public long min() {
        return min;
    }

    public long max() {
        return max;
    }

    /** Each value, in the source's order. */
    public void forEach(LongConsumer each) {
        values.get().forEach(each);
    }

    /** The value of rank k from 0, as sorted[k] of the values sorted ascending. */
    public long at(long k) {
        if (k < 0 || k >= count) throw new IndexOutOfBoundsException("rank " + k + " of " + count);
        if (k == 0) return min;
        if (k == count - 1) return max;
        return found.computeIfAbsent(k, this::select);
    }

    /** The median, as Report.median of the values sorted: the middle one, or the mean of the middle two. */
    public double median() {
        long n = count;
        return n % 2 == 1 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2.0;
    }

    /** The nearest rank's value: the one that a share q of the values are no larger than (0.99: the p99). */
    public long nearest(double q) {
        return at(Math.max(0, Math.min(count - 1, (long) Math.ceil(q * count) - 1)));
    }

    private long select(long k) {
        // Ordered as unsigned numbers, a long with its sign bit flipped sorts as the long itself.
        long lo = min ^ Long.MIN_VALUE, hi = max ^ Long.MIN_VALUE;
        int known = Long.numberOfLeadingZeros(lo ^ hi);
        long prefix = lo & (known == 0 ? 0 : -1L << (64 - known));
        long rank = k;
        while (known < 64) {
            int shift = Math.max(0, 64 - known - DIGIT), width = 64 - known - shift;
            long mask = known == 0 ? 0 : -1L << (64 - known), want = prefix;
            long[] counts = new long[BUCKETS];
            values.get().forEach(v -> {
                long u = v ^ Long.MIN_VALUE;
                if ((u & mask) == want) counts[(int) ((u >>> shift) & ((1L << width) - 1))]++;
            });
            int b = 0;
            while (rank >= counts[b]) rank -= counts[b++];
            prefix |= (long) b << shift;
            known += width;
        }
        return prefix ^ Long.MIN_VALUE;
    }
}
