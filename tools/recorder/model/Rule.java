// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.List;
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
        Columns.Bytes ofRun = Columns.bytes(n), ofRepeat = Columns.bytes(repeats.size());
        Columns.Ints logged = Columns.ints(n);
        int nLogged = 0;
        List<Flag> flags = new ArrayList<>();
        int sure = trace.initial;
        Run before = null, r = n > 0 ? runs.get(0) : null;
        for (int i = 0; i < n; i++) {
            Run after = i + 1 < n ? runs.get(i + 1) : null;
            boolean sampled = r.width() < 0 || r.width() * hz >= 2e9;
            if (!sampled) {
                if (r.pulse()) {
                    ofRun.set(i, fate(Fate.MISSED));
                    flags.add(new Flag(Problem.SHORT_PULSE, r.onset(), r.value(), r.width(), String.format(
                            "pulse %s at %s ms, %s ms wide: shorter than two periods, may be missed or merged",
                            Trace.code(r.value()), Trace.ms(r.onset()), r.stood())));
                } else if (before != null && after != null && before.pulse() && after.pulse()) {
                    int b = before.value(), a = after.value();
                    flags.add(new Flag(Problem.SHORT_GAP, r.onset(), r.value(), r.width(), String.format(
                            "gap at %s ms, %s ms wide: shorter than two periods, may be missed, %s",
                            Trace.ms(r.onset()), r.stood(), b == a
                                    ? String.format("so that the two %s around it merge into one marker", Trace.code(b))
                                    : String.format("so that %s runs into %s with no reset", Trace.code(b), Trace.code(a)))));
                }
            } else {
                if (r.pulse() && r.value() != sure) {
                    logged.set(nLogged++, i);
                    ofRun.set(i, fate(Fate.LOGGED));
                } else if (r.pulse()) {
                    ofRun.set(i, fate(Fate.MERGED));
                    flags.add(new Flag(Problem.MERGED, r.onset(), r.value(), r.width(), String.format(
                            "%s at %s ms may merge into the %s before it: nothing sure to be sampled stands between them",
                            Trace.code(r.value()), Trace.ms(r.onset()), Trace.code(sure))));
                }
                sure = r.value();
            }
            before = r;
            r = after;
        }
        for (int p = 0; p < repeats.size(); p++) {
            if (trace.valueOf(trace.again.get(p)) == 0) continue;
            Repeat q = repeats.get(p);
            ofRepeat.set(p, fate(Fate.MISSED));
            flags.add(new Flag(Problem.REPEAT, q.time(), q.value(), -1, String.format(
                    "%s written again at %s ms while it stood, with no reset between: no edge, so no marker",
                    Trace.code(q.value()), Trace.ms(q.time()))));
        }
        if (n > 0 && runs.get(n - 1).pulse()) {
            Run last = runs.get(n - 1);
            flags.add(new Flag(Problem.NEVER_RESET, last.onset(), last.value(), last.width(), String.format(
                    "%s at %s ms is never reset to 0: the same code next time makes no edge",
                    Trace.code(last.value()), Trace.ms(last.onset()))));
        }
        flags.sort((a, b) -> Long.compare(a.time(), b.time()));
        Columns.Ints order = markers(trace, ofRun, ofRepeat);
        List<Marker> markers = Views.of(order.size(), m -> {
            int k = order.get(m);
            if (k >= 0) {
                Run run = runs.get(k);
                return new Marker(run.index(), run.onset(), run.value(), Fate.values()[ofRun.get(k) - 1], run);
            }
            Repeat q = repeats.get(~k);
            return new Marker(q.index(), q.time(), q.value(), Fate.values()[ofRepeat.get(~k) - 1], null);
        });
        return new AtRate(hz, Views.of(nLogged, k -> runs.get(logged.get(k))), List.copyOf(flags), markers, ofRun, ofRepeat);
    }

    private static byte fate(Fate f) {
        return (byte) (f.ordinal() + 1);
    }

    /**
     * The markers in order of time: each run that is one (k), then each repeated byte (~k),
     * merged, a run first where their times tie, as a stable sort of the runs' then the repeats'.
     */
    private static Columns.Ints markers(Trace trace, Columns.Bytes ofRun, Columns.Bytes ofRepeat) {
        int n = 0;
        for (int i = 0; i < ofRun.size(); i++) if (ofRun.get(i) > 0) n++;
        for (int i = 0; i < ofRepeat.size(); i++) if (ofRepeat.get(i) > 0) n++;
        Columns.Ints order = Columns.ints(n);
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
