// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.NoSuchElementException;
import recorder.model.Trace;

/**
 * Each rate's doubts as problems, each once, in order of time, with the rates that raise it:
 * made again as they are read, so that a session of millions of problems holds none, and counted
 * exactly. One problem at several rates has one text; two texts alike are two doubts within one
 * microsecond (the text's step), so only doubts that near each other are ever set side by side.
 */
public final class Problems implements Iterable<Report.Problem> {
    private final List<Trace.AtRate> at;
    private long count = -1;

    Problems(List<Trace.AtRate> at) {
        this.at = at;
    }

    /** Whether there is none: every doubt is a problem. */
    public boolean isEmpty() {
        return at.stream().allMatch(a -> a.flags().isEmpty());
    }

    /** How many, exactly: a pass over them all, once. */
    public long count() {
        if (count < 0) {
            long n = 0;
            for (Iterator<Report.Problem> i = iterator(); i.hasNext(); i.next()) n++;
            count = n;
        }
        return count;
    }

    /** The first few, in order of time. */
    public List<Report.Problem> first(long few) {
        List<Report.Problem> first = new ArrayList<>();
        for (Iterator<Report.Problem> i = iterator(); i.hasNext() && first.size() < few;) first.add(i.next());
        return first;
    }

    @Override
    public Iterator<Report.Problem> iterator() {
        return new Merge();
    }

    /** A doubt and the number of the rate that raised it. */
    private record Raised(int rate, Trace.Flag flag) {}

    /**
     * The rates' doubts merged by time, a tie in the order of the rates; each group of doubts
     * less than a microsecond apart made into problems as a whole list of them was: first
     * appearances rate by rate, then a stable sort by time.
     */
    private final class Merge implements Iterator<Report.Problem> {
        private final List<Iterator<Trace.Flag>> rates = new ArrayList<>();
        private final Trace.Flag[] heads;
        private final ArrayDeque<Report.Problem> ready = new ArrayDeque<>();

        Merge() {
            heads = new Trace.Flag[at.size()];
            for (int r = 0; r < at.size(); r++) {
                Iterator<Trace.Flag> i = at.get(r).flags().iterator();
                rates.add(i);
                heads[r] = i.hasNext() ? i.next() : null;
            }
        }

        /** The next doubt of all rates by time, the lower rate first in a tie, or null. */
        private Raised take() {
            int best = -1;
            for (int r = 0; r < heads.length; r++) {
                if (heads[r] != null && (best < 0 || heads[r].time() < heads[best].time())) best = r;
            }
            if (best < 0) return null;
            Raised raised = new Raised(best, heads[best]);
            heads[best] = rates.get(best).hasNext() ? rates.get(best).next() : null;
            return raised;
        }

        private Trace.Flag peek() {
            Trace.Flag soonest = null;
            for (Trace.Flag h : heads) if (h != null && (soonest == null || h.time() < soonest.time())) soonest = h;
            return soonest;
        }

        @Override
        public boolean hasNext() {
            if (!ready.isEmpty()) return true;
            Raised first = take();
            if (first == null) return false;
            List<Raised> group = new ArrayList<>(List.of(first));
            long last = first.flag().time();
            for (Trace.Flag next = peek(); next != null && next.time() - last < 1000; next = peek()) {
                Raised r = take();
                group.add(r);
                last = r.flag().time();
            }
            if (group.size() == 1) {
                // Alone within its microsecond: no other doubt can share its text, which is then made only if it is read.
                ready.add(new Report.Problem(first.flag(), List.of(at.get(first.rate()).hz())));
                return true;
            }
            Map<String, List<Double>> rated = new LinkedHashMap<>();
            List<Trace.Flag> all = new ArrayList<>();
            for (int r = 0; r < at.size(); r++) {
                for (Raised g : group) {
                    if (g.rate() != r) continue;
                    if (rated.computeIfAbsent(g.flag().text(), k -> new ArrayList<>()).isEmpty()) all.add(g.flag());
                    rated.get(g.flag().text()).add(at.get(r).hz());
                }
            }
            all.sort((a, b) -> Long.compare(a.time(), b.time()));
            for (Trace.Flag f : all) ready.add(new Report.Problem(f, List.copyOf(rated.get(f.text()))));
            return true;
        }

        @Override
        public Report.Problem next() {
            if (!hasNext()) throw new NoSuchElementException();
            return ready.poll();
        }
    }
}
