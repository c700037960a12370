// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayList;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.stream.Stream;
import java.util.stream.StreamSupport;
import java.util.BitSet;
import java.util.List;
import recorder.model.Columns;
import recorder.model.Ints;
import recorder.model.Ranked;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.model.Views;
import tavlin.journalformat.JournalFormat;

/**
 * How late each code landed after the moment it was asked for, from a journal that records that
 * moment (asked_ns, version 2). The stamp that counts is after_ns: the native call had returned,
 * so the byte was on the port by then, and a code counts as that late, never less; before_ns, when
 * the call began, bounds how early it can have landed. The codes are the markers a program sends:
 * a pulse's code, and a plain write of a value other than 0. A recording's stamps and a journal of
 * version 1 carry no asked moment, and no lateness is ever made up for them.
 */
public final class Onsets {
    /**
     * One code: its byte's earliest time (ns from the first write), value, lateness by after_ns and
     * by before_ns, and whether the order held it back: a pulse's code asked for before the port
     * was free again, a hold after the 0 of the pulse before it, and written once it was.
     */
    public record Onset(long time, int value, long late, long least, boolean heldBack) {
        String text() {
            return String.format("%s at %s ms: %s ms late", Trace.code(value), Trace.ms(time), Trace.ms(late));
        }
    }

    /**
     * Late codes with one cause, in order of time: the first, late by a stall (the JVM stopped, or
     * the thread lost its processor), and those after it that were late only because the order
     * held each back a hold after the 0 before it; or, where the first was held back too, codes
     * asked for closer together than their holds allow.
     */
    public record Stall(Onset first, long after, Onset last) {
        /** How many codes it made late. */
        public long codes() {
            return 1 + after;
        }

        String text() {
            if (after == 0) return first.text();
            return String.format("%s %s at %s ms came %s ms late, and the order held back the %d code%s after it a hold each"
                    + " (the rest after each 0), the last %s ms late", first.heldBack() ? "asked closer than the holds allow:" : "one stall:",
                    Trace.code(first.value()), Trace.ms(first.time()), Trace.ms(first.late()), after, after == 1 ? "" : "s",
                    Trace.ms(last.late()));
        }
    }

    /** What the lateness of one port's codes comes to, in ns; worst is the largest. */
    public record Stats(int count, double median, long p99, long worst) {}

    /**
     * A code later than this after its asked moment is a problem by default, in a journal that
     * records the moment. docs/onset-lateness.md's onsets came at worst 0.066 ms late with the
     * scheduling docs/lab-pc.md gives, and at most 5.3 ms under an allocation storm with the
     * collector it advises, while Java 8's Parallel, when its old generation filled, made them
     * 50.7 ms late:
     * 10 ms is above the worst a correctly set-up PC showed, and ten samples at 1000 Hz.
     */
    public static final long DEFAULT_LATE_NS = 10_000_000;

    private Onsets() {}

    /**
     * The bound on lateness the report applies, in ns, or -1 for none: --late where it is given,
     * else DEFAULT_LATE_NS where the source records asked moments, since a default must never
     * make a recording or a journal of version 1 a lack of evidence.
     */
    public static long bound(Recording recording, Report.Settings settings) {
        return settings.lateNanos() >= 0 ? settings.lateNanos() : judged(recording) ? DEFAULT_LATE_NS : -1;
    }

    /** The bound as the report names it: "--late 1 ms", or "10 ms (the default; --late sets another)". */
    public static String bound(long bound, Report.Settings settings) {
        return settings.lateNanos() >= 0 ? "--late " + Trace.plain(bound) + " ms" : Trace.plain(bound) + " ms (the default; --late sets another)";
    }

    /** Whether the source records the moment of every write: a journal of version 2 or later, and nothing else. */
    public static boolean judged(Recording recording) {
        return recording.journal != null && recording.journal.asked();
    }

    /** Why no lateness can be judged, or null where it can. */
    public static String unjudged(Recording recording) {
        if (judged(recording)) return null;
        if (recording.journal == null) {
            return "a recording's stamps say when each byte arrived, not when it was asked for; a journal of the run of version 2 says that";
        }
        return "the journal is of version 1, which records no moment asked for (asked_ns came with version 2), so no code's lateness"
                + " can be judged";
    }

    /** The port's codes in order of time; none where the source records no asked moment. */
    public static List<Onset> of(Recording recording, int port) {
        if (!judged(recording)) return List.of();
        List<Recording.Sample> mine = recording.samples(port);
        // Where each code stands among the port's samples: a number each, not an object, on a long day.
        Ints at = Columns.ints(mine.size());
        BitSet held = new BitSet();
        int n = 0;
        // When the port was free again after the last pulse's 0: a hold (its 0's asked moment
        // minus its code's after_ns) after that 0's after_ns, as the order counts it.
        long codeAt = 0, freeAt = Long.MIN_VALUE;
        for (int i = 0; i < mine.size(); i++) {
            Recording.Sample s = mine.get(i);
            if (s.asked() == Recording.Sample.NOT_ASKED) continue;
            boolean pulse = JournalFormat.CODE.equals(s.kind());
            if (JournalFormat.ZERO.equals(s.kind())) freeAt = s.hi() + (s.asked() - codeAt);
            if (pulse) codeAt = s.hi();
            boolean code = pulse || JournalFormat.WRITE.equals(s.kind()) && s.value() != 0;
            if (!code) continue;
            if (pulse && s.asked() < freeAt && s.lo() >= freeAt) held.set(n);
            at.set(n++, i);
        }
        return Views.of(n, k -> {
            Recording.Sample s = mine.get(at.get(k));
            return new Onset(s.lo(), s.value(), s.hi() - s.asked(), s.lo() - s.asked(), held.get(k));
        });
    }

    /** The lateness of each, as if sorted. */
    public static Ranked lateness(List<Onset> onsets) {
        return new Ranked(() -> onsets.stream().mapToLong(Onset::late));
    }

    public static Stats stats(List<Onset> onsets) {
        Ranked late = lateness(onsets);
        int n = (int) late.size();
        if (n == 0) return new Stats(0, 0, 0, 0);
        // The nearest rank: the value that 99 in 100 codes are no later than.
        return new Stats(n, late.median(), late.nearest(0.99), late.max());
    }

    /** The codes later than bound ns, in order of time, as they are read. */
    public static Stream<Onset> later(List<Onset> onsets, long bound) {
        return onsets.stream().filter(o -> o.late() > bound);
    }

    /**
     * The codes later than bound ns as stalls, in order of time, each made as it is read: a late
     * code the order held back joins the one before it where that one was late too.
     */
    public static Stream<Stall> stalls(List<Onset> onsets, long bound) {
        Iterator<Stall> stalls = new Iterator<>() {
            private int i;

            @Override
            public boolean hasNext() {
                while (i < onsets.size() && onsets.get(i).late() <= bound) i++;
                return i < onsets.size();
            }

            @Override
            public Stall next() {
                if (!hasNext()) throw new NoSuchElementException();
                Onset first = onsets.get(i++), last = first;
                long after = 0;
                for (Onset o; i < onsets.size() && (o = onsets.get(i)).late() > bound && o.heldBack(); i++) {
                    after++;
                    last = o;
                }
                return new Stall(first, after, last);
            }
        };
        return StreamSupport.stream(Spliterators.spliteratorUnknownSize(stalls, Spliterator.ORDERED), false);
    }

    /** The codes on the port before their moment, for sure: the call had returned before it; as they are read. */
    public static Stream<Onset> early(List<Onset> onsets) {
        return onsets.stream().filter(o -> o.late() < 0);
    }

    /** The latest few, latest first. */
    static List<Onset> latest(List<Onset> onsets, int few) {
        // The few kept in order as they come, not all sorted: of two as late, the earlier stays first, as in a stable sort.
        List<Onset> latest = new ArrayList<>();
        for (Onset o : onsets) {
            if (latest.size() == few && (few == 0 || o.late() <= latest.get(few - 1).late())) continue;
            int k = latest.size();
            while (k > 0 && latest.get(k - 1).late() < o.late()) k--;
            latest.add(k, o);
            if (latest.size() > few) latest.remove(few);
        }
        return List.copyOf(latest);
    }

    /** The report's lines for one port of a journal that records asked moments. */
    static void text(StringBuilder out, Report.Drain drain, List<Onset> onsets, Report.Settings settings, long lateNanos) {
        if (onsets.isEmpty()) {
            out.append("onsets: no code was written, so none was late\n");
            return;
        }
        Stats s = stats(onsets);
        long spread = onsets.stream().mapToLong(o -> o.late() - o.least()).max().orElse(0);
        Report.para(out, "", String.format("onsets: %d code%s against the moment each was asked for; late by median %s, p99 %s, worst %s ms"
                + " (a code's lateness is its after_ns minus its asked_ns: the native call had returned, so the byte was on the port;"
                + " it began at before_ns, at most %s ms earlier)", s.count(), s.count() == 1 ? "" : "s", Trace.ms(s.median()),
                Trace.ms(s.p99()), Trace.ms(s.worst()), Trace.ms(spread)));
        List<Onset> latest = latest(onsets, Math.min(3, onsets.size()));
        out.append(latest.size() == 1 ? "  the latest:\n" : "  the " + latest.size() + " latest:\n");
        for (Onset o : latest) out.append("    ").append(o.text()).append('\n');
        long early = early(onsets).count();
        if (early > 0) {
            lines(out, drain, String.format("problems: %d code%s on the port BEFORE the moment asked for: tavlin.Port wrote too soon", early,
                    early == 1 ? " was" : "s were"), early, early(onsets).map(Onset::text), settings.all());
        }
        if (lateNanos >= 0) {
            long later = later(onsets, lateNanos).count();
            String bound = bound(lateNanos, settings);
            long stalls = stalls(onsets, lateNanos).count();
            if (later == 0) {
                out.append(String.format("problems: none landed later than %s%n", bound));
            } else if (stalls == later) {
                lines(out, drain, String.format("problems: %d code%s landed later than %s", later, later == 1 ? "" : "s", bound),
                        later, later(onsets, lateNanos).map(Onset::text), settings.all());
            } else {
                String heading = String.format("problems: %d code%s landed later than %s, in %s", later, later == 1 ? "" : "s",
                        bound, inRuns(stalls));
                lines(out, drain, heading, stalls, stalls(onsets, lateNanos).map(Stall::text), settings.all());
            }
        }
    }

    /** "3 runs with one cause each", for stalls of which some made several codes late. */
    public static String inRuns(long stalls) {
        return String.format("%d run%s with one cause each", stalls, stalls == 1 ? "" : "s");
    }

    /** A heading, then the first few of count in order of time, or every one with --all. */
    private static void lines(StringBuilder out, Report.Drain drain, String heading, long count, Stream<String> these, boolean all) {
        long shown = all ? count : Math.min(Report.FIRST_PROBLEMS, count);
        Report.para(out, "", heading + (shown < count ? String.format("; the first %d (--all lists every one)", shown) : ""));
        these.limit(shown).forEach(t -> {
            Report.para(out, "  ", t);
            drain.spill(out);
        });
        if (shown < count) out.append(String.format("  and %d more%n", count - shown));
    }
}
