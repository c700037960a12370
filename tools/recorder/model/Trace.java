// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Objects;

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

    /**
     * What a recorder sampling at hz would log: the markers it logs for sure, every marker's fate
     * in order of time, and the doubts. The runs and markers are views on the trace's columns,
     * made as they are read: a long day has millions of them.
     */
    public static final class AtRate {
        private final double hz;
        private final List<Run> logged;
        private final List<Flag> flags;
        private final List<Marker> markers;
        /** Per run, and per repeated byte, its fate's ordinal plus 1, or 0 where it is no marker. */
        private final byte[] ofRun, ofRepeat;
        private final long[] counts = new long[Fate.values().length];

        AtRate(double hz, List<Run> logged, List<Flag> flags, List<Marker> markers, byte[] ofRun, byte[] ofRepeat) {
            this.hz = hz;
            this.logged = logged;
            this.flags = flags;
            this.markers = markers;
            this.ofRun = ofRun;
            this.ofRepeat = ofRepeat;
            for (byte f : ofRun) if (f > 0) counts[f - 1]++;
            for (byte f : ofRepeat) if (f > 0) counts[f - 1]++;
        }

        public double hz() {
            return hz;
        }

        public List<Run> logged() {
            return logged;
        }

        public List<Flag> flags() {
            return flags;
        }

        public List<Marker> markers() {
            return markers;
        }

        /** Two sample periods in nanoseconds: the shortest level that two samples in a row are sure to read (the two-sample rule). */
        public double twoPeriods() {
            return 2e9 / hz;
        }

        public long count(Fate fate) {
            return counts[fate.ordinal()];
        }

        /** What became of the run numbered r (Trace.runs) as a marker, or null where it is none (a 0). */
        public Fate ofRun(int r) {
            return ofRun[r] == 0 ? null : Fate.values()[ofRun[r] - 1];
        }

        /** What became of the repeated byte numbered p (Trace.repeats) as a marker, or null where it is none (a 0). */
        public Fate ofRepeat(int p) {
            return ofRepeat[p] == 0 ? null : Fate.values()[ofRepeat[p] - 1];
        }
    }

    public final int port;
    /** The level before the first byte: the last byte before the command, else 0 (assumed). */
    public final int initial;
    public final boolean initialRecorded;
    /**
     * The bytes as columns, shared with the recording: byte i of this trace is column row
     * at[base + i], or base + i where at is null (the recording's only port). kinds names a kind
     * column's entries from 1; kind is null for a recording.
     */
    private final long[] lo, hi;
    private final byte[] values, kind;
    private final List<String> kinds;
    private final int[] at;
    private final int base, bytes;
    /** When the recording ended, in nanoseconds, or -1 where it is not known. */
    final long end;
    /** The bytes that start a level, and those that repeat the level they find: each byte is one of the two. */
    private int[] starts, again;

    public Trace(int port, long[] times, int[] values, long end) {
        this(port, times, times, bytes(values), null, List.of(), null, times.length, end);
        if (times.length != values.length) throw new IllegalArgumentException("times and values differ in length");
    }

    private static byte[] bytes(int[] values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < b.length; i++) b[i] = (byte) values[i];
        return b;
    }

    /**
     * @param lo ascending nanoseconds, each byte's earliest time; negative ones are bytes written before the command
     * @param hi each byte's latest time, at or after its lo
     * @param kind the journal's kind of each write, an index in kinds from 1, or null
     * @param at the rows of this port's bytes in the columns, or null: rows 0 to n
     * @param end when the recording ended, at or after the last byte, or -1 if unknown
     */
    Trace(int port, long[] lo, long[] hi, byte[] values, byte[] kind, List<String> kinds, int[] at, int n, long end) {
        this.lo = lo;
        this.hi = hi;
        this.values = values;
        this.kind = kind;
        this.kinds = kinds;
        this.at = at;
        int first = 0;
        while (first < n && lo[row(at, first)] < 0) first++;
        this.port = port;
        this.initialRecorded = first > 0;
        this.initial = first > 0 ? values[row(at, first - 1)] & 0xFF : 0;
        this.base = first;
        this.bytes = n - first;
        for (int i = 0; i < bytes; i++) {
            if (i > 0 && lo(i) < lo(i - 1)) throw new IllegalArgumentException("times go backwards at byte " + i);
            if (hi(i) < lo(i)) throw new IllegalArgumentException("byte " + i + " ends before it begins");
        }
        this.end = end;
    }

    private static int row(int[] at, int i) {
        return at == null ? i : at[i];
    }

    private int row(int i) {
        return at == null ? base + i : at[base + i];
    }

    private long lo(int i) {
        return lo[row(i)];
    }

    private long hi(int i) {
        return hi[row(i)];
    }

    public int bytes() {
        return bytes;
    }

    /** The earliest time of the byte numbered index. */
    public long time(int index) {
        Objects.checkIndex(index, bytes);
        return lo(index);
    }

    /** The latest time of the byte numbered index: its lo where the source stamps once. */
    public long latest(int index) {
        return hi[index];
    }

    /** The journal's kind of the byte numbered index, or null for a recording. */
    public String kind(int index) {
        if (kind == null) return null;
        Objects.checkIndex(index, bytes);
        return kinds.get(kind[row(index)] - 1);
    }

    public int value(int index) {
        Objects.checkIndex(index, bytes);
        return values[row(index)] & 0xFF;
    }

    /** Finds the bytes that start levels and those that repeat one, once. */
    private void split() {
        if (starts != null) return;
        int n = 0, level = initial;
        for (int i = 0; i < bytes; i++) {
            int v = value(i);
            if (v != level) n++;
            level = v;
        }
        starts = new int[n];
        again = new int[bytes - n];
        level = initial;
        for (int i = 0, s = 0, a = 0; i < bytes; i++) {
            int v = value(i);
            if (v != level) starts[s++] = i;
            else again[a++] = i;
            level = v;
        }
    }

    /** The level numbered r of runs(). */
    private Run run(int r) {
        int index = starts[r];
        if (r + 1 < starts.length) {
            int next = starts[r + 1];
            return new Run(lo(index), value(index), Math.max(0, lo(next) - hi(index)), hi(next) - lo(index), index);
        }
        boolean known = end >= hi(index);
        return new Run(lo(index), value(index), known ? end - hi(index) : -1, known ? end - lo(index) : -1, index);
    }

    /** The levels in order: a byte starts a new one only if it differs from the level it finds. */
    public List<Run> runs() {
        split();
        return Views.of(starts.length, this::run);
    }

    /** The level that the byte numbered index set, or null where it set none (it repeated the level it found). */
    public Run levelAt(int index) {
        split();
        int r = Arrays.binarySearch(starts, index);
        return r < 0 ? null : run(r);
    }

    /** Bytes that found their value already on the lines, so made no edge. */
    public List<Repeat> repeats() {
        split();
        return Views.of(again.length, p -> new Repeat(lo(again[p]), value(again[p]), again[p]));
    }

    /** The pulses' widths (at least) in nanoseconds, ascending; a pulse still standing when the recording ended has none. */
    public long[] widths() {
        return runs().stream().filter(r -> r.pulse() && r.width() >= 0).mapToLong(Run::width).sorted().toArray();
    }

    /** The 0s that stood between two pulses, the gaps, in nanoseconds (at least), in order. */
    public long[] gaps() {
        List<Run> runs = runs();
        long[] gaps = new long[runs.size()];
        int n = 0;
        // A level that is no pulse between two pulses: a byte that set a 0 after a code and before one.
        for (int i = 1; i + 1 < runs.size(); i++) {
            if (values[row(starts[i])] == 0 && values[row(starts[i - 1])] != 0 && values[row(starts[i + 1])] != 0) gaps[n++] = runs.get(i).width();
        }
        return Arrays.copyOf(gaps, n);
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
        List<Repeat> repeats = repeats();
        int n = runs.size();
        byte[] ofRun = new byte[n], ofRepeat = new byte[repeats.size()];
        int[] logged = new int[n];
        int nLogged = 0;
        List<Flag> flags = new ArrayList<>();
        int sure = initial;
        Run before = null, r = n > 0 ? runs.get(0) : null;
        for (int i = 0; i < n; i++) {
            Run after = i + 1 < n ? runs.get(i + 1) : null;
            boolean sampled = r.width() < 0 || r.width() * hz >= 2e9;
            if (!sampled) {
                if (r.pulse()) {
                    ofRun[i] = fate(Fate.MISSED);
                    flags.add(new Flag(Problem.SHORT_PULSE, r.onset(), r.value(), r.width(), String.format(
                            "pulse %s at %s ms, %s ms wide: shorter than two periods, may be missed or merged",
                            code(r.value()), ms(r.onset()), r.stood())));
                } else if (before != null && after != null && before.pulse() && after.pulse()) {
                    int b = before.value(), a = after.value();
                    flags.add(new Flag(Problem.SHORT_GAP, r.onset(), r.value(), r.width(), String.format(
                            "gap at %s ms, %s ms wide: shorter than two periods, may be missed, %s",
                            ms(r.onset()), r.stood(), b == a
                                    ? String.format("so that the two %s around it merge into one marker", code(b))
                                    : String.format("so that %s runs into %s with no reset", code(b), code(a)))));
                }
            } else {
                if (r.pulse() && r.value() != sure) {
                    logged[nLogged++] = i;
                    ofRun[i] = fate(Fate.LOGGED);
                } else if (r.pulse()) {
                    ofRun[i] = fate(Fate.MERGED);
                    flags.add(new Flag(Problem.MERGED, r.onset(), r.value(), r.width(), String.format(
                            "%s at %s ms may merge into the %s before it: nothing sure to be sampled stands between them",
                            code(r.value()), ms(r.onset()), code(sure))));
                }
                sure = r.value();
            }
            before = r;
            r = after;
        }
        for (int p = 0; p < repeats.size(); p++) {
            if (values[row(again[p])] == 0) continue;
            Repeat q = repeats.get(p);
            ofRepeat[p] = fate(Fate.MISSED);
            flags.add(new Flag(Problem.REPEAT, q.time(), q.value(), -1, String.format(
                    "%s written again at %s ms while it stood, with no reset between: no edge, so no marker",
                    code(q.value()), ms(q.time()))));
        }
        if (n > 0 && runs.get(n - 1).pulse()) {
            Run last = runs.get(n - 1);
            flags.add(new Flag(Problem.NEVER_RESET, last.onset(), last.value(), last.width(), String.format(
                    "%s at %s ms is never reset to 0: the same code next time makes no edge",
                    code(last.value()), ms(last.onset()))));
        }
        flags.sort((a, b) -> Long.compare(a.time(), b.time()));
        int[] order = markers(ofRun, ofRepeat);
        List<Marker> markers = Views.of(order.length, m -> {
            int k = order[m];
            if (k >= 0) {
                Run run = runs.get(k);
                return new Marker(run.index(), run.onset(), run.value(), Fate.values()[ofRun[k] - 1], run);
            }
            Repeat q = repeats.get(~k);
            return new Marker(q.index(), q.time(), q.value(), Fate.values()[ofRepeat[~k] - 1], null);
        });
        int[] sureRuns = Arrays.copyOf(logged, nLogged);
        return new AtRate(hz, Views.of(nLogged, k -> runs.get(sureRuns[k])), List.copyOf(flags), markers, ofRun, ofRepeat);
    }

    private static byte fate(Fate f) {
        return (byte) (f.ordinal() + 1);
    }

    /**
     * The markers in order of time: each run that is one (k), then each repeated byte (~k),
     * merged, a run first where their times tie, as a stable sort of the runs' then the repeats'.
     */
    private int[] markers(byte[] ofRun, byte[] ofRepeat) {
        int n = 0;
        for (byte f : ofRun) if (f > 0) n++;
        for (byte f : ofRepeat) if (f > 0) n++;
        int[] order = new int[n];
        int r = 0, p = 0, m = 0;
        while (m < n) {
            while (r < ofRun.length && ofRun[r] == 0) r++;
            while (p < ofRepeat.length && ofRepeat[p] == 0) p++;
            boolean run = p == ofRepeat.length || r < ofRun.length && lo(starts[r]) <= lo(again[p]);
            order[m++] = run ? r++ : ~p++;
        }
        return order;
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
