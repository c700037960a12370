// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.util.ArrayList;
import java.util.List;

/**
 * What an amplifier sampling at hz reads of the lines: the level each sample finds, as the steps
 * where it changes. Sample k is taken at startNs + k / hz; it reads the last byte written at or
 * before that moment, so a byte is first read by the sample at or after it, and one overtaken by
 * the next byte before any sample is never read at all: the sampling that the report's rule
 * (a level is sure to be logged once it stands two sample periods) judges.
 *
 * @param sample ascending sample indices where the level changes
 * @param value the level from each on
 * @param samples how many samples the file holds
 */
public record Steps(double hz, long[] sample, int[] value, long samples) {
    /**
     * The steps of bytes written at times ns (ascending) with values, sampled at hz from startNs
     * for samples samples.
     */
    public static Steps of(long[] ns, int[] values, double hz, long startNs, long samples) {
        List<long[]> steps = new ArrayList<>();
        for (int i = 0; i < ns.length; i++) {
            long k = (long) Math.ceil((ns[i] - startNs) * hz / 1e9 - 1e-9);
            if (k < 0) k = 0;
            if (k >= samples) break;
            // A later byte read first by the same sample overtakes the one before it.
            while (!steps.isEmpty() && steps.get(steps.size() - 1)[0] == k) steps.remove(steps.size() - 1);
            int before = steps.isEmpty() ? 0 : (int) steps.get(steps.size() - 1)[1];
            if (values[i] != before) steps.add(new long[] {k, values[i]});
        }
        return new Steps(hz, steps.stream().mapToLong(s -> s[0]).toArray(), steps.stream().mapToInt(s -> (int) s[1]).toArray(), samples);
    }

    /** The onsets of codes other than 0, as (sample, code) pairs, for markers in files that keep no levels. */
    List<long[]> onsets() {
        List<long[]> out = new ArrayList<>();
        for (int i = 0; i < sample.length; i++) if (value[i] != 0) out.add(new long[] {sample[i], value[i]});
        return out;
    }
}
