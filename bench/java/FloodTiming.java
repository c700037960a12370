// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;
import tavlin.Journal;
import tavlin.Port;

/**
 * scripts/bench --timing's flood: 1 ms pulses on one port while a thread floods another with
 * plain writes, journalled or not, in a JVM whose ioperm is the stand-in that stamps the pulse
 * port's calls and refuses (bench/native/ioperm_stamp.cpp, TAVLIN_STAMP_ONLY). A pulse's width is
 * the time from its code's write call to its 0's; the flood's rate is what its writer made.
 *
 * <pre>
 *   FloodTiming run JOURNAL|none PULSES   pulses at 0x378 beside the flood at 0x278; prints
 *                                         "flood WRITES SECONDS WAITED_NS" for the writer
 *   FloodTiming analyse NAME STAMPS RUN   one table row: widths beyond the hold, the flood's rate
 * </pre>
 */
public final class FloodTiming {
    private static final int PULSE_PORT = 0x378, FLOOD_PORT = 0x278;
    private static final long HOLD = 1_000_000;

    public static void main(String[] args) throws Exception {
        if (args[0].equals("run")) {
            run(args[1], Integer.parseInt(args[2]));
        } else if (args[0].equals("analyse")) {
            analyse(args[1], Path.of(args[2]), Path.of(args[3]));
        } else {
            throw new IllegalArgumentException("usage: FloodTiming run JOURNAL|none PULSES | analyse NAME STAMPS RUN");
        }
    }

    private static void run(String journal, int pulses) throws Exception {
        if (!journal.equals("none")) Journal.start(journal);
        for (int i = 0; i < 200; i++) Port.pulse(PULSE_PORT, 1, 0.0); // compiled before the flood
        AtomicBoolean stop = new AtomicBoolean();
        long[] flood = new long[2];
        Thread writer = new Thread(() -> {
            long n = 0, t0 = System.nanoTime();
            while (!stop.get()) {
                for (int k = 0; k < 1000; k++) Port.write(FLOOD_PORT, k);
                n += 1000;
            }
            flood[0] = n;
            flood[1] = System.nanoTime() - t0;
        }, "flood");
        writer.start();
        Thread.sleep(500); // the flood fills the journal's buffer first
        for (int i = 0; i < pulses; i++) {
            long onset = Port.pulse(PULSE_PORT, 1, 1.0);
            // A rest beyond the hold the order keeps after a 0, so that each pulse finds the port free.
            for (long free = onset + 3 * HOLD, left; (left = free - System.nanoTime()) > 0; ) LockSupport.parkNanos(left);
        }
        stop.set(true);
        writer.join();
        if (!journal.equals("none")) Journal.stop();
        System.out.printf(Locale.ROOT, "flood %d %.3f%n", flood[0], flood[1] / 1e9);
    }

    /** Width beyond the hold of each pulse: the stamps of the pulse port alternate code and 0. */
    private static void analyse(String name, Path stamps, Path run) throws IOException {
        List<Long> at = new ArrayList<>();
        for (String line : Files.readAllLines(stamps)) {
            if (line.startsWith("overflow")) throw new IllegalStateException(stamps + ": more stamps than the stand-in holds");
            String[] f = line.split(" ");
            if (Integer.parseInt(f[1]) == PULSE_PORT) at.add(Long.parseLong(f[0]));
        }
        // The 200 warm-up pulses of hold 0 come first.
        List<Long> beyond = new ArrayList<>();
        for (int i = 400; i + 1 < at.size(); i += 2) beyond.add(at.get(i + 1) - at.get(i) - HOLD);
        long[] b = beyond.stream().mapToLong(Long::longValue).sorted().toArray();
        String[] f = Files.readString(run).trim().split(" ");
        double rate = Long.parseLong(f[1]) / Double.parseDouble(f[2]);
        System.out.printf(Locale.ROOT, "%-26s %6d %9.3f %9.3f %9.3f %9.3f %12.2f%n", name, b.length, b[b.length / 2] / 1e6,
                b[(int) Math.min(b.length - 1, Math.ceil(b.length * 0.99) - 1)] / 1e6,
                b[(int) Math.min(b.length - 1, Math.ceil(b.length * 0.999) - 1)] / 1e6, b[b.length - 1] / 1e6, rate / 1e6);
    }
}
