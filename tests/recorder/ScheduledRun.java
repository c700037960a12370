// SPDX-License-Identifier: Apache-2.0
package recorder;

import java.util.Locale;
import java.util.Random;
import tavlin.journalformat.JournalFormat;

/**
 * Writes, as tavlin.Port writes its journal (the format of JournalFormat), a frame-locked run
 * that no machine ran: a 60 Hz frame loop whose every frame asks for a 5 ms pulse at the frame's
 * moment (startPulseAt), codes 1 to 8 at random. Each code lands as late as a 60 Hz loop of
 * startPulse measured on JDK 17: about 0.01 ms after its moment at the median, 0.05 to 0.1 ms
 * more 1 time in 100, and twice a stall, of 0.62 and 1.48 ms (the worst measured). Each 0 is
 * asked for when its hold ends, and lands 0.02 ms and more after it, as the pulses' widths
 * measured. The file says on its third line that it is made, not recorded.
 *
 * <pre>java -cp tavlin-recorder.jar:tavlin_trial_block.jar recorder.ScheduledRun [SEED [FRAMES]] &gt; docs/scheduled-60hz.csv</pre>
 */
public final class ScheduledRun {
    private static final long START = 2_000_000_000L, HOLD = 5_000_000;
    /** The frames that stall, and by how much (ns), where there are that many. */
    private static final int[] STALLED = {212, 451};
    private static final long[] STALL = {1_480_000, 620_000};

    private ScheduledRun() {}

    public static void main(String[] args) {
        long seed = args.length > 0 ? Long.parseLong(args[0]) : 60;
        int frames = args.length > 1 ? Integer.parseInt(args[1]) : 600;
        System.out.print(csv(seed, frames));
    }

    public static String csv(long seed, int frames) {
        Random random = new Random(seed);
        StringBuilder out = new StringBuilder(JournalFormat.MAGIC).append('\n');
        out.append(JournalFormat.anchor(1766534400000L, START)).append('\n');
        out.append(String.format(Locale.ROOT, "# made by tests/recorder/ScheduledRun.java (seed %d), not by a run: %d frames at 60 Hz,"
                + " a 5 ms pulse asked for at each frame, late as a 60 Hz loop measured on JDK 17%n", seed, frames));
        out.append(JournalFormat.certainObstacle(false)).append('\n').append(JournalFormat.header()).append('\n');
        long seq = 0;
        for (int k = 0; k < frames; k++) {
            long asked = START + 1_000_000 + Math.round(k * 1e9 / 60);
            long late = Math.round(4_000 - 3_000 * StrictMath.log(1 - random.nextDouble()));
            if (random.nextDouble() < 0.01) late += 50_000 + Math.round(random.nextDouble() * 50_000);
            for (int s = 0; s < STALLED.length; s++) if (k == STALLED[s]) late += STALL[s];
            long before = asked + late, after = before + 1_200 + random.nextInt(1_300);
            row(out, seq++, JournalFormat.CODE, 1 + random.nextInt(8), before, after, "main", asked);
            long due = after + HOLD;
            long zero = due + Math.round(20_000 - 30_000 * StrictMath.log(1 - random.nextDouble()));
            row(out, seq++, JournalFormat.ZERO, 0, zero, zero + 1_200 + random.nextInt(1_300), "tavlin-pulses", due);
        }
        return out.append(JournalFormat.closed(seq, seq - 1, false)).append('\n').toString();
    }

    private static void row(StringBuilder out, long seq, String kind, int value, long before, long after, String thread, long asked) {
        out.append(seq).append(',').append(kind).append(",0x378,").append(value).append(',').append(before).append(',').append(after)
                .append(',').append(thread).append(',').append(asked).append('\n');
    }
}
