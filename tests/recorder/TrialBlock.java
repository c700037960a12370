// SPDX-License-Identifier: Apache-2.0
package recorder;

import java.util.Locale;
import java.util.Random;

/**
 * Writes, as scripts/record writes a recording, a block of trials as the emulated PC records them:
 * a 5 ms pulse per trial, code 1 to 5 at random, 1 s +- 0.2 s apart (uniform), after SeaBIOS's
 * 0xAA at boot. The widths follow what scripts/bench --timing measured there: about 75 us beyond
 * the hold at the median; 2 in 100 stalled by the emulation for 0.5 to 3.5 ms more; 1 in 100 stamped up to 1 ms
 * off either way by the recorder; and the first two stood 19.1 and 35.5 ms while the JIT compiled,
 * as on JDK 8. java.util.Random and StrictMath are the same on every JVM, so a seed gives one file.
 *
 * <pre>java -cp tavlin_recorder_tests.jar recorder.TrialBlock [SEED [TRIALS]] &gt; docs/trials-300.csv</pre>
 */
public final class TrialBlock {
    private TrialBlock() {}

    public static void main(String[] args) {
        long seed = args.length > 0 ? Long.parseLong(args[0]) : 21;
        int trials = args.length > 1 ? Integer.parseInt(args[1]) : 300;
        System.out.print(csv(seed, trials));
    }

    public static String csv(long seed, int trials) {
        Random random = new Random(seed);
        StringBuilder out = new StringBuilder("time_ms,port,value\n");
        line(out, -17_393_792, 0xAA);
        long t = 0;
        for (int i = 0; i < trials; i++) {
            if (i > 0) t += Math.round(1_000_000 + (random.nextDouble() * 2 - 1) * 200_000);
            int code = 1 + random.nextInt(5);
            double extra = 50 - 35 * StrictMath.log(1 - random.nextDouble());
            double u = random.nextDouble();
            if (u < 0.02) extra += 500 + random.nextDouble() * 3000;
            else if (u < 0.03) extra += (random.nextBoolean() ? 1 : -1) * (200 + random.nextDouble() * 800);
            long width = i == 0 ? 19_100 : i == 1 ? 35_500 : Math.round(5_000 + extra);
            line(out, t, code);
            line(out, t + width, 0);
            t += width;
        }
        return out.toString();
    }

    private static void line(StringBuilder out, long micros, int value) {
        out.append(String.format(Locale.ROOT, "%s%d.%03d,888,%d%n", micros < 0 ? "-" : "", Math.abs(micros) / 1000, Math.abs(micros) % 1000, value));
    }
}
