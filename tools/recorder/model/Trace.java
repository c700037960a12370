// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * The bytes one port received while the command ran, as levels: what the port's 8 lines held and
 * for how long. Times are nanoseconds from the first byte; a byte before 0 was written before the
 * command started (SeaBIOS probes LPT1 with 0xAA), and the last of those is the level the command
 * found. Each byte's time is an interval [lo, hi]: a journal's readings around the write, or a
 * recorder's one stamp (lo == hi). The analysis is the one place that says what a recorder would log.
 */
public final class Trace {
    /**
     * One level of the lines, set by the byte numbered index at onset (as early as the byte could
     * have been written): it stood at least width and at most widthMax nanoseconds, both -1 where
     * the recording ended first.
     */
    public record Run(long onset, int value, long width, long widthMax, int index) {
        public boolean pulse() {
            return value != 0;
        }

        /** The width as text: "5.061", or "5.059 to 5.063" where the readings allow an interval. */
        public String stood() {
            return width < 0 ? "-" : width == widthMax || ms(width).equals(ms(widthMax)) ? ms(width) : ms(width) + " to " + ms(widthMax);
        }
    }

    /** A byte, numbered index, that changed nothing, since the lines already held it. */
    public record Repeat(long time, int value, int index) {}

    public enum Problem { SHORT_PULSE, SHORT_GAP, MERGED, REPEAT, NEVER_RESET }

    /** Something a recorder could get wrong. width is that of the pulse or gap, or -1. */
    public record Flag(Problem problem, long time, int value, long width, String text) {}

    /** What became of a marker the program sent, at one rate: logged for sure, or at risk. */
    public enum Fate { LOGGED, MERGED, MISSED }

    /** A marker sent by the byte numbered index: a pulse's code (run) or a code written again while it stood (run null). */
    public record Marker(int index, long time, int value, Fate fate, Run run) {}

    /** What a recorder sampling at hz would log: the markers it logs for sure, every marker's fate, and the doubts. */
    public record AtRate(double hz, List<Run> logged, List<Flag> flags, List<Marker> markers) {
        /** Two sample periods in nanoseconds: the shortest level that two samples in a row are sure to read (the two-sample rule). */
        public double twoPeriods() {
            return 2e9 / hz;
        }

        public long count(Fate fate) {
            return markers.stream().filter(m -> m.fate() == fate).count();
        }
    }

    public final int port;
    /** The level before the first byte: the last byte before the command, else 0 (assumed). */
    public final int initial;
    public final boolean initialRecorded;
    private final long[] lo, hi;
    private final int[] values;
    private final String[] writeKinds;
    /** When the recording ended, in nanoseconds, or -1 where it is not known. */
    final long end;

    public Trace(int port, long[] times, int[] values, long end) {
        this(port, times, times, values, null, end);
    }

    /**
     * @param lo ascending nanoseconds, each byte's earliest time; negative ones are bytes written before the command
     * @param hi each byte's latest time, at or after its lo
     * @param writeKinds the journal's kind of each write, or null
     * @param end when the recording ended, at or after the last byte, or -1 if unknown
     */
    Trace(int port, long[] lo, long[] hi, int[] values, String[] writeKinds, long end) {
        if (lo.length != values.length || hi.length != values.length) throw new IllegalArgumentException("times and values differ in length");
        int first = 0;
        while (first < lo.length && lo[first] < 0) first++;
        this.port = port;
        this.initialRecorded = first > 0;
        this.initial = first > 0 ? values[first - 1] : 0;
        this.lo = Arrays.copyOfRange(lo, first, lo.length);
        this.hi = Arrays.copyOfRange(hi, first, hi.length);
        this.values = Arrays.copyOfRange(values, first, values.length);
        this.writeKinds = writeKinds == null ? null : Arrays.copyOfRange(writeKinds, first, writeKinds.length);
        for (int i = 0; i < this.lo.length; i++) {
            if (i > 0 && this.lo[i] < this.lo[i - 1]) throw new IllegalArgumentException("times go backwards at byte " + i);
            if (this.hi[i] < this.lo[i]) throw new IllegalArgumentException("byte " + i + " ends before it begins");
        }
        this.end = end;
    }

    public int bytes() {
        return lo.length;
    }

    /** The earliest time of the byte numbered index. */
    public long time(int index) {
        return lo[index];
    }

    /** The latest time of the byte numbered index: its lo where the source stamps once. */
    public long latest(int index) {
        return hi[index];
    }

    /** The journal's kind of the byte numbered index, or null for a recording. */
    public String kind(int index) {
        return writeKinds == null ? null : writeKinds[index];
    }

    public int value(int index) {
        return values[index];
    }

    /** The levels in order: a byte starts a new one only if it differs from the level it finds. */
    public List<Run> runs() {
        List<Run> runs = new ArrayList<>();
        int level = initial;
        int index = -1; // while the initial level stands, which no byte of the command set
        for (int i = 0; i < lo.length; i++) {
            if (values[i] == level) continue;
            if (index >= 0) runs.add(new Run(lo[index], level, Math.max(0, lo[i] - hi[index]), hi[i] - lo[index], index));
            level = values[i];
            index = i;
        }
        if (index >= 0) {
            boolean known = end >= hi[index];
            runs.add(new Run(lo[index], level, known ? end - hi[index] : -1, known ? end - lo[index] : -1, index));
        }
        return runs;
    }

    /** Bytes that found their value already on the lines, so made no edge. */
    public List<Repeat> repeats() {
        List<Repeat> repeats = new ArrayList<>();
        int level = initial;
        for (int i = 0; i < lo.length; i++) {
            if (values[i] == level) repeats.add(new Repeat(lo[i], values[i], i));
            level = values[i];
        }
        return repeats;
    }

    /** The pulses' widths (at least) in nanoseconds, ascending; a pulse still standing when the recording ended has none. */
    public long[] widths() {
        return runs().stream().filter(r -> r.pulse() && r.width() >= 0).mapToLong(Run::width).sorted().toArray();
    }

    /** The 0s that stood between two pulses, the gaps, in nanoseconds (at least), in order. */
    public long[] gaps() {
        List<Run> runs = runs();
        List<Long> gaps = new ArrayList<>();
        for (int i = 1; i + 1 < runs.size(); i++) {
            if (!runs.get(i).pulse() && runs.get(i - 1).pulse() && runs.get(i + 1).pulse()) gaps.add(runs.get(i).width());
        }
        return gaps.stream().mapToLong(Long::longValue).toArray();
    }

    /**
     * The rule: a recorder samples the lines every 1/hz seconds and logs a marker when the value
     * it samples changes to a code other than 0. It is judged by the two-sample rule of recorders
     * that log a code only once two samples in a row read it: a level that stands at least two
     * sample periods is sure to be logged (one period makes sure of one sample only); a pulse or
     * a gap shorter than that may be missed, or merged with what stands around it; and a code
     * written again while it stands makes no edge, so no marker. Where a width is an interval,
     * only its lower end counts as sure.
     */
    public AtRate at(double hz) {
        List<Run> runs = runs();
        List<Run> logged = new ArrayList<>();
        List<Flag> flags = new ArrayList<>();
        List<Marker> markers = new ArrayList<>();
        int sure = initial;
        for (int i = 0; i < runs.size(); i++) {
            Run r = runs.get(i);
            boolean sampled = r.width() < 0 || r.width() * hz >= 2e9;
            if (!sampled) {
                if (r.pulse()) {
                    markers.add(new Marker(r.index(), r.onset(), r.value(), Fate.MISSED, r));
                    flags.add(new Flag(Problem.SHORT_PULSE, r.onset(), r.value(), r.width(), String.format(
                            "pulse %s at %s ms, %s ms wide: shorter than two periods, may be missed or merged",
                            code(r.value()), ms(r.onset()), r.stood())));
                } else if (i > 0 && i + 1 < runs.size() && runs.get(i - 1).pulse() && runs.get(i + 1).pulse()) {
                    int before = runs.get(i - 1).value(), after = runs.get(i + 1).value();
                    flags.add(new Flag(Problem.SHORT_GAP, r.onset(), r.value(), r.width(), String.format(
                            "gap at %s ms, %s ms wide: shorter than two periods, may be missed, %s",
                            ms(r.onset()), r.stood(), before == after
                                    ? String.format("so that the two %s around it merge into one marker", code(before))
                                    : String.format("so that %s runs into %s with no reset", code(before), code(after)))));
                }
                continue;
            }
            if (r.pulse() && r.value() != sure) {
                logged.add(r);
                markers.add(new Marker(r.index(), r.onset(), r.value(), Fate.LOGGED, r));
            } else if (r.pulse()) {
                markers.add(new Marker(r.index(), r.onset(), r.value(), Fate.MERGED, r));
                flags.add(new Flag(Problem.MERGED, r.onset(), r.value(), r.width(), String.format(
                        "%s at %s ms may merge into the %s before it: nothing sure to be sampled stands between them",
                        code(r.value()), ms(r.onset()), code(sure))));
            }
            sure = r.value();
        }
        for (Repeat p : repeats()) {
            if (p.value() == 0) continue;
            markers.add(new Marker(p.index(), p.time(), p.value(), Fate.MISSED, null));
            flags.add(new Flag(Problem.REPEAT, p.time(), p.value(), -1, String.format(
                    "%s written again at %s ms while it stood, with no reset between: no edge, so no marker",
                    code(p.value()), ms(p.time()))));
        }
        if (!runs.isEmpty() && runs.get(runs.size() - 1).pulse()) {
            Run last = runs.get(runs.size() - 1);
            flags.add(new Flag(Problem.NEVER_RESET, last.onset(), last.value(), last.width(), String.format(
                    "%s at %s ms is never reset to 0: the same code next time makes no edge",
                    code(last.value()), ms(last.onset()))));
        }
        flags.sort((a, b) -> Long.compare(a.time(), b.time()));
        markers.sort((a, b) -> Long.compare(a.time(), b.time()));
        return new AtRate(hz, logged, flags, markers);
    }

    /** A code as people read it from EEG software, in decimal, with its hex beside: "42 (0x2a)". */
    public static String code(int value) {
        return String.format(Locale.ROOT, "%d (0x%02x)", value, value);
    }

    /**
     * Nanoseconds as milliseconds with three decimals, to the microsecond. Public with its double
     * twin, as plain's pair is: a caller in another package that saw only the double one would
     * have its long widened, and rounded the other way.
     */
    public static String ms(long nanos) {
        long micros = Math.round(nanos / 1000.0), a = Math.abs(micros);
        return (micros < 0 ? "-" : "") + a / 1000 + "." + String.format(Locale.ROOT, "%03d", a % 1000);
    }

    /** Nanoseconds as milliseconds without trailing zeros: "5", "0.977". */
    public static String plain(long nanos) {
        return ms(nanos).replaceAll("\\.?0+$", "");
    }

    public static String plain(double nanos) {
        return ms(nanos).replaceAll("\\.?0+$", "");
    }

    public static String ms(double nanos) {
        return String.format(Locale.ROOT, "%.3f", nanos / 1e6);
    }
}
