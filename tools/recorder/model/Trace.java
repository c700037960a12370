// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.Collection;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Objects;
import java.util.function.Supplier;
import java.util.stream.IntStream;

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

    /**
     * Something a recorder could get wrong. width is that of the pulse or gap, or -1. Its text is
     * made when first read: a session of millions of problems prints a few.
     */
    public static final class Flag {
        private final Problem problem;
        private final long time, width;
        private final int value;
        private Supplier<String> make;
        private String text;

        Flag(Problem problem, long time, int value, long width, Supplier<String> text) {
            this.problem = problem;
            this.time = time;
            this.value = value;
            this.width = width;
            this.make = text;
        }

        public Problem problem() {
            return problem;
        }

        public long time() {
            return time;
        }

        public int value() {
            return value;
        }

        public long width() {
            return width;
        }

        public String text() {
            if (text == null) {
                text = make.get();
                make = null;
            }
            return text;
        }
    }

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
        private final Collection<Flag> flags;
        private final List<Marker> markers;
        /** Per run, and per repeated byte, its fate's ordinal plus 1, or 0 where it is no marker. */
        private final Bytes ofRun, ofRepeat;
        private final long[] counts = new long[Fate.values().length];

        AtRate(double hz, List<Run> logged, Collection<Flag> flags, List<Marker> markers, Bytes ofRun, Bytes ofRepeat) {
            this.hz = hz;
            this.logged = logged;
            this.flags = flags;
            this.markers = markers;
            this.ofRun = ofRun;
            this.ofRepeat = ofRepeat;
            for (int i = 0; i < ofRun.size(); i++) if (ofRun.get(i) > 0) counts[ofRun.get(i) - 1]++;
            for (int i = 0; i < ofRepeat.size(); i++) if (ofRepeat.get(i) > 0) counts[ofRepeat.get(i) - 1]++;
        }

        public double hz() {
            return hz;
        }

        public List<Run> logged() {
            return logged;
        }

        /**
         * The doubts in order of time (a tie: a level's, then a repeated byte's, then the last
         * code's never reset), counted exactly; each is made again, from the levels, as it is read.
         */
        public Collection<Flag> flags() {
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
            return ofRun.get(r) == 0 ? null : Fate.values()[ofRun.get(r) - 1];
        }

        /** What became of the repeated byte numbered p (Trace.repeats) as a marker, or null where it is none (a 0). */
        public Fate ofRepeat(int p) {
            return ofRepeat.get(p) == 0 ? null : Fate.values()[ofRepeat.get(p) - 1];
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
    private final Longs lo, hi;
    private final Bytes values, kind;
    private final List<String> kinds;
    private final Ints at;
    private final int base, bytes;
    /** When the recording ended, in nanoseconds, or -1 where it is not known. */
    final long end;
    /** The bytes that start a level, and those that repeat the level they find: each byte is one of the two. */
    Ints starts, again;
    /** Each rate's judgement, made once: the report, the verdict, the events and the picture all ask. */
    private final Map<Double, AtRate> rates = new HashMap<>();

    public Trace(int port, long[] times, int[] values, long end) {
        this(port, longs(times), null, bytes(values), null, List.of(), null, times.length, end);
        if (times.length != values.length) throw new IllegalArgumentException("times and values differ in length");
    }

    private static Longs longs(long[] times) {
        Longs c = Columns.longs(times.length);
        for (int i = 0; i < times.length; i++) c.set(i, times[i]);
        return c;
    }

    private static Bytes bytes(int[] values) {
        Bytes b = Columns.bytes(values.length);
        for (int i = 0; i < values.length; i++) b.set(i, (byte) values[i]);
        return b;
    }

    /**
     * @param lo ascending nanoseconds, each byte's earliest time; negative ones are bytes written before the command
     * @param hi each byte's latest time, at or after its lo; null where it is lo (one stamp per byte)
     * @param kind the journal's kind of each write, an index in kinds from 1, or null
     * @param at the rows of this port's bytes in the columns, or null: rows 0 to n
     * @param end when the recording ended, at or after the last byte, or -1 if unknown
     */
    Trace(int port, Longs lo, Longs hi, Bytes values, Bytes kind, List<String> kinds, Ints at, int n,
            long end) {
        this.lo = lo;
        this.hi = hi == null ? lo : hi;
        this.values = values;
        this.kind = kind;
        this.kinds = kinds;
        this.at = at;
        int first = 0;
        while (first < n && lo.get(row(at, first)) < 0) first++;
        this.port = port;
        this.initialRecorded = first > 0;
        this.initial = first > 0 ? values.get(row(at, first - 1)) & 0xFF : 0;
        this.base = first;
        this.bytes = n - first;
        for (int i = 0; i < bytes; i++) {
            if (i > 0 && lo(i) < lo(i - 1)) throw new IllegalArgumentException("times go backwards at byte " + i);
            if (hi(i) < lo(i)) throw new IllegalArgumentException("byte " + i + " ends before it begins");
        }
        this.end = end;
    }

    private static int row(Ints at, int i) {
        return at == null ? i : at.get(i);
    }

    private int row(int i) {
        return at == null ? base + i : at.get(base + i);
    }

    long lo(int i) {
        return lo.get(row(i));
    }

    long hi(int i) {
        return hi.get(row(i));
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
        return hi.get(index);
    }

    /** The journal's kind of the byte numbered index, or null for a recording. */
    public String kind(int index) {
        if (kind == null) return null;
        Objects.checkIndex(index, bytes);
        return kinds.get(kind.get(row(index)) - 1);
    }

    public int value(int index) {
        Objects.checkIndex(index, bytes);
        return values.get(row(index)) & 0xFF;
    }

    /** The value of the byte numbered index, unchecked, for the rule's one look at each. */
    int valueOf(int index) {
        return values.get(row(index)) & 0xFF;
    }

    /** Finds the bytes that start levels and those that repeat one, once. */
    void split() {
        if (starts != null) return;
        int n = 0, level = initial;
        for (int i = 0; i < bytes; i++) {
            int v = value(i);
            if (v != level) n++;
            level = v;
        }
        Ints s = Columns.ints(n), a = Columns.ints(bytes - n);
        level = initial;
        for (int i = 0, ns = 0, na = 0; i < bytes; i++) {
            int v = value(i);
            if (v != level) s.set(ns++, i);
            else a.set(na++, i);
            level = v;
        }
        starts = s;
        again = a;
    }

    /** The level numbered r of runs(). */
    private Run run(int r) {
        int index = starts.get(r);
        if (r + 1 < starts.size()) {
            int next = starts.get(r + 1);
            return new Run(lo(index), value(index), Math.max(0, lo(next) - hi(index)), hi(next) - lo(index), index);
        }
        boolean known = end >= hi(index);
        return new Run(lo(index), value(index), known ? end - hi(index) : -1, known ? end - lo(index) : -1, index);
    }

    /** The levels in order: a byte starts a new one only if it differs from the level it finds. */
    public List<Run> runs() {
        split();
        return Views.of(starts.size(), this::run);
    }

    /** The levels that are pulses (a code other than 0), in order: a view, as runs() is. */
    public List<Run> pulses() {
        split();
        int n = 0;
        for (int r = 0; r < starts.size(); r++) if (valueOf(starts.get(r)) != 0) n++;
        Ints at = Columns.ints(n);
        for (int r = 0, k = 0; r < starts.size(); r++) if (valueOf(starts.get(r)) != 0) at.set(k++, r);
        return Views.of(n, k -> run(at.get(k)));
    }

    /** The level that the byte numbered index set, or null where it set none (it repeated the level it found). */
    public Run levelAt(int index) {
        split();
        int r = Columns.search(starts, starts.size(), index);
        return r < 0 ? null : run(r);
    }

    /** Bytes that found their value already on the lines, so made no edge. */
    public List<Repeat> repeats() {
        split();
        return Views.of(again.size(), p -> new Repeat(lo(again.get(p)), value(again.get(p)), again.get(p)));
    }

    /** The pulses' widths (at least) in nanoseconds, as if sorted; a pulse still standing when the recording ended has none. */
    public Ranked widths() {
        return new Ranked(() -> runs().stream().filter(r -> r.pulse() && r.width() >= 0).mapToLong(Run::width));
    }

    /** The 0s that stood between two pulses, the gaps, in nanoseconds (at least), as if sorted. */
    public Ranked gaps() {
        split();
        int n = starts.size();
        // A level that is no pulse between two pulses: a byte that set a 0 after a code and before one.
        return new Ranked(() -> IntStream.range(1, Math.max(1, n - 1))
                .filter(i -> valueOf(starts.get(i)) == 0 && valueOf(starts.get(i - 1)) != 0 && valueOf(starts.get(i + 1)) != 0)
                .mapToLong(i -> run(i).width()));
    }

    /**
     * What a recorder at hz would log, by the two-sample rule (Rule, which says it); every level
     * and repeated byte is looked at once, in order.
     */
    public AtRate at(double hz) {
        return rates.computeIfAbsent(hz, h -> Rule.at(this, h));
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
