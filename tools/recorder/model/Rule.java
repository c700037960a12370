// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.AbstractCollection;
import java.util.Iterator;
import java.util.List;
import java.util.NoSuchElementException;
import recorder.model.Trace.AtRate;
import recorder.model.Trace.Fate;
import recorder.model.Trace.Flag;
import recorder.model.Trace.Marker;
import recorder.model.Trace.Problem;
import recorder.model.Trace.Repeat;
import recorder.model.Trace.Run;

/** What a recorder at a rate makes of a trace's levels and repeated bytes: the one home of the two-sample rule. */
final class Rule {
    private Rule() {}

    /**
     * The rule: a recorder samples the lines every 1/hz seconds and logs a marker when the value
     * it samples changes to a code other than 0. It is judged by the two-sample rule of recorders
     * that log a code only once two samples in a row read it: a level that stands at least two
     * sample periods is sure to be logged (one period makes sure of one sample only); a pulse or
     * a gap shorter than that may be missed, or merged with what stands around it; and a code
     * written again while it stands makes no edge, so no marker. Where a width is an interval,
     * only its lower end counts as sure.
     */
    static AtRate at(Trace trace, double hz) {
        List<Run> runs = trace.runs();
        List<Repeat> repeats = trace.repeats();
        int n = runs.size();
        Bytes ofRun = Columns.bytes(n), ofRepeat = Columns.bytes(repeats.size());
        Ints logged = Columns.ints(n);
        int nLogged = 0;
        long flags = 0;
        int sure = trace.initial;
        for (int i = 0; i < n; i++) {
            Run r = runs.get(i);
            if (!sampled(r, hz)) {
                if (r.pulse()) ofRun.set(i, fate(Fate.MISSED));
            } else {
                if (r.pulse() && r.value() != sure) {
                    logged.set(nLogged++, i);
                    ofRun.set(i, fate(Fate.LOGGED));
                } else if (r.pulse()) {
                    ofRun.set(i, fate(Fate.MERGED));
                }
                sure = r.value();
            }
            if (problem(trace, r, i, hz, ofRun) != null) flags++;
        }
        for (int p = 0; p < repeats.size(); p++) {
            if (trace.valueOf(trace.again.get(p)) == 0) continue;
            ofRepeat.set(p, fate(Fate.MISSED));
            flags++;
        }
        if (n > 0 && runs.get(n - 1).pulse()) flags++;
        Ints order = markers(trace, ofRun, ofRepeat);
        List<Marker> markers = Views.of(order.size(), m -> {
            int k = order.get(m);
            if (k >= 0) {
                Run run = runs.get(k);
                return new Marker(run.index(), run.onset(), run.value(), Fate.values()[ofRun.get(k) - 1], run);
            }
            Repeat q = repeats.get(~k);
            return new Marker(q.index(), q.time(), q.value(), Fate.values()[ofRepeat.get(~k) - 1], null);
        });
        int size = (int) flags;
        Iterable<Flag> each = () -> new Flags(trace, hz, ofRun);
        return new AtRate(hz, Views.of(nLogged, k -> runs.get(logged.get(k))), new AbstractCollection<>() {
            @Override
            public Iterator<Flag> iterator() {
                return each.iterator();
            }

            @Override
            public int size() {
                return size;
            }
        }, markers, ofRun, ofRepeat);
    }

    /** Whether two samples at hz are sure to read the level: it stands two periods, or to the end of the recording. */
    private static boolean sampled(Run r, double hz) {
        return r.width() < 0 || r.width() * hz >= 2e9;
    }

    /** The doubt that the level numbered i raises at hz, or null; ofRun holds the fates the rule gave. */
    private static Problem problem(Trace trace, Run r, int i, double hz, Bytes ofRun) {
        if (!sampled(r, hz)) {
            if (r.pulse()) return Problem.SHORT_PULSE;
            int n = trace.starts.size();
            boolean between = i > 0 && i + 1 < n && trace.valueOf(trace.starts.get(i - 1)) != 0 && trace.valueOf(trace.starts.get(i + 1)) != 0;
            return between ? Problem.SHORT_GAP : null;
        }
        return ofRun.get(i) == fate(Fate.MERGED) ? Problem.MERGED : null;
    }

    /** The doubts of one rate, made again as they are read, in the order of a stable sort by time of the levels', the repeats' and the last's. */
    private static final class Flags implements Iterator<Flag> {
        private final Trace trace;
        private final double hz;
        private final Bytes ofRun;
        private final List<Run> runs;
        private final List<Repeat> repeats;
        private int i, p;
        private boolean last;
        private Flag ofLevel, ofRepeat, next;

        Flags(Trace trace, double hz, Bytes ofRun) {
            this.trace = trace;
            this.hz = hz;
            this.ofRun = ofRun;
            runs = trace.runs();
            repeats = trace.repeats();
            last = runs.isEmpty() || !runs.get(runs.size() - 1).pulse();
        }

        @Override
        public boolean hasNext() {
            if (next != null) return true;
            if (ofLevel == null) ofLevel = level();
            if (ofRepeat == null) ofRepeat = repeat();
            Flag never = last ? null : neverReset();
            // A tie in time: the level's first, then the repeat's, then the last code's, as they were listed before the sort.
            Flag first = ofLevel;
            if (ofRepeat != null && (first == null || ofRepeat.time() < first.time())) first = ofRepeat;
            if (never != null && (first == null || never.time() < first.time())) first = never;
            if (first == null) return false;
            if (first == ofLevel) ofLevel = null;
            else if (first == ofRepeat) ofRepeat = null;
            else last = true;
            next = first;
            return true;
        }

        @Override
        public Flag next() {
            if (!hasNext()) throw new NoSuchElementException();
            Flag f = next;
            next = null;
            return f;
        }

        private Flag level() {
            for (; i < runs.size(); i++) {
                Run r = runs.get(i);
                Problem problem = problem(trace, r, i, hz, ofRun);
                if (problem == null) continue;
                i++;
                return switch (problem) {
                    case SHORT_PULSE -> new Flag(problem, r.onset(), r.value(), r.width(), () -> String.format(
                            "pulse %s at %s ms, %s ms wide: shorter than two periods, may be missed or merged",
                            Trace.code(r.value()), Trace.ms(r.onset()), r.stood()));
                    case SHORT_GAP -> {
                        int b = runs.get(i - 2).value(), a = runs.get(i).value();
                        String stood = r.stood();
                        yield new Flag(problem, r.onset(), r.value(), r.width(), () -> String.format(
                                "gap at %s ms, %s ms wide: shorter than two periods, may be missed, %s",
                                Trace.ms(r.onset()), stood, b == a
                                        ? String.format("so that the two %s around it merge into one marker", Trace.code(b))
                                        : String.format("so that %s runs into %s with no reset", Trace.code(b), Trace.code(a))));
                    }
                    // A level merges only into the code it finds sure to be sampled: its own value.
                    default -> new Flag(problem, r.onset(), r.value(), r.width(), () -> String.format(
                            "%s at %s ms may merge into the %s before it: nothing sure to be sampled stands between them",
                            Trace.code(r.value()), Trace.ms(r.onset()), Trace.code(r.value())));
                };
            }
            return null;
        }

        private Flag repeat() {
            for (; p < repeats.size(); p++) {
                if (trace.valueOf(trace.again.get(p)) == 0) continue;
                Repeat q = repeats.get(p++);
                return new Flag(Problem.REPEAT, q.time(), q.value(), -1, () -> String.format(
                        "%s written again at %s ms while it stood, with no reset between: no edge, so no marker",
                        Trace.code(q.value()), Trace.ms(q.time())));
            }
            return null;
        }

        private Flag neverReset() {
            Run r = runs.get(runs.size() - 1);
            return new Flag(Problem.NEVER_RESET, r.onset(), r.value(), r.width(), () -> String.format(
                    "%s at %s ms is never reset to 0: the same code next time makes no edge",
                    Trace.code(r.value()), Trace.ms(r.onset())));
        }
    }

    private static byte fate(Fate f) {
        return (byte) (f.ordinal() + 1);
    }

    /**
     * The markers in order of time: each run that is one (k), then each repeated byte (~k),
     * merged, a run first where their times tie, as a stable sort of the runs' then the repeats'.
     */
    private static Ints markers(Trace trace, Bytes ofRun, Bytes ofRepeat) {
        int n = 0;
        for (int i = 0; i < ofRun.size(); i++) if (ofRun.get(i) > 0) n++;
        for (int i = 0; i < ofRepeat.size(); i++) if (ofRepeat.get(i) > 0) n++;
        Ints order = Columns.ints(n);
        int r = 0, p = 0, m = 0, runs = ofRun.size(), repeats = ofRepeat.size();
        while (m < n) {
            while (r < runs && ofRun.get(r) == 0) r++;
            while (p < repeats && ofRepeat.get(p) == 0) p++;
            boolean run = p == repeats || r < runs && trace.lo(trace.starts.get(r)) <= trace.lo(trace.again.get(p));
            order.set(m++, run ? r++ : ~p++);
        }
        return order;
    }
}
