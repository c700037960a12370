// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeSet;
import recorder.model.Trace;
import recorder.report.Report;

/**
 * Zoom panels on the places where a marker is at risk, since the overview cannot resolve a pulse
 * of microseconds beside one of seconds. A place like one already shown (the same problems at
 * the same rates) gets no panel of its own, only a count: a block of 300 trials with the same
 * fault shows it once.
 */
final class Zoom {
    static final int MAX = 4;
    /** A place of more pulses than this draws them as the time line does, not one by one. */
    private static final int DENSE = 2000;
    private static final int ROW = 26, ROWS = 3, LEVELS = 70;

    /** A problem place: numbered as marked on the time line, its range in ns, and how many places are like it. */
    record Place(int number, long from, long to, Seen problems, int alike) {}

    /**
     * What a place's problems come to, taken as they pass: however many a place holds (a day of
     * pulses all too short is one place), it keeps a count per kind and the first of each rate.
     */
    static final class Seen {
        long from, to = Long.MIN_VALUE, wide = Long.MIN_VALUE;
        private long count;
        final TreeSet<String> signature = new TreeSet<>();
        private final Map<String, Integer> byKind = new LinkedHashMap<>(), byKindAndRates = new LinkedHashMap<>();
        private final java.util.Set<List<Double>> rates = new java.util.HashSet<>();
        private List<Double> firstRates;
        /** Per rate, the first pulse or gap too short there: where the bracket of two periods goes. */
        private final Map<Double, Trace.Flag> shortAt = new java.util.HashMap<>();

        void add(Report.Problem p) {
            if (count++ == 0) {
                from = p.flag().time();
                firstRates = p.rates();
            }
            to = Math.max(to, p.flag().time() + Math.max(0, p.flag().width()));
            wide = Math.max(wide, p.flag().width());
            signature.add(p.flag().problem() + "@" + p.rates());
            String what = switch (p.flag().problem()) {
                case SHORT_PULSE -> "pulse shorter than two periods";
                case SHORT_GAP -> "gap shorter than two periods";
                case MERGED -> "marker that may merge into the one before";
                case REPEAT -> "code written again with no reset";
                case NEVER_RESET -> "code never reset to 0";
            };
            byKind.merge(what, 1, Integer::sum);
            byKindAndRates.merge(what + " at " + Report.rates(p.rates()), 1, Integer::sum);
            rates.add(p.rates());
            if (p.flag().problem() == Trace.Problem.SHORT_PULSE || p.flag().problem() == Trace.Problem.SHORT_GAP) {
                for (double hz : p.rates()) shortAt.putIfAbsent(hz, p.flag());
            }
        }

        /** What is wrong at the place, whatever its times: the kinds of problem and the rates of each. */
        String describe() {
            boolean sameRates = rates.size() == 1;
            List<String> parts = new ArrayList<>();
            (sameRates ? byKind : byKindAndRates).forEach((what, n) -> parts.add(n == 1 ? "1 " + what : n + " " + what.replaceFirst("^(\\w+)", "$1s")));
            return String.join(", ", parts) + (sameRates ? " at " + Report.rates(firstRates) : "");
        }
    }

    private record Drawn(Trace.Run run, double x0, double x1, String code, String width) {
        double mid() {
            return (x0 + x1) / 2;
        }

        double half() {
            return Math.max(code.length() * 3.4, width.length() * 3.0) + 4;
        }
    }

    private Zoom() {}

    static List<Place> places(Trace trace, List<Trace.AtRate> at) {
        // The places in order, each closed once the next problem lies beyond its reach; the first MAX unlike ones are kept.
        Map<String, Integer> alike = new LinkedHashMap<>();
        List<Seen> kept = new ArrayList<>();
        Seen c = null;
        long clusterEnd = Long.MIN_VALUE, widest = 0;
        for (Report.Problem p : Report.problems(at)) {
            long w = Math.max(0, p.flag().width()), reach = 4 * Math.max(widest, 50_000);
            if (c == null || p.flag().time() > clusterEnd + reach) {
                if (c != null) close(c, alike, kept);
                c = new Seen();
                widest = 0;
                clusterEnd = Long.MIN_VALUE;
            }
            c.add(p);
            widest = Math.max(widest, w);
            clusterEnd = Math.max(clusterEnd, p.flag().time() + w);
        }
        if (c != null) close(c, alike, kept);
        List<Place> places = new ArrayList<>();
        for (Seen s : kept) {
            long to = Math.max(s.from, s.to), wide = Math.max(0, s.wide);
            long pad = Math.max(Math.max((to - s.from) * 15 / 100, wide), 50_000);
            places.add(new Place(places.size() + 1, Math.max(0, s.from - pad), to + pad, s, alike.get(signature(s))));
        }
        return places;
    }

    private static void close(Seen c, Map<String, Integer> alike, List<Seen> kept) {
        String s = signature(c);
        boolean shown = kept.stream().anyMatch(k -> signature(k).equals(s));
        alike.merge(s, 1, Integer::sum);
        if (!shown && kept.size() < MAX) kept.add(c);
    }

    private static String signature(Seen c) {
        return String.join(";", c.signature);
    }

    /** Whether the level stands inside the place for a moment at least. */
    private static boolean in(Trace.Run r, Place place) {
        return r.onset() <= place.to() && (r.width() < 0 || r.onset() + r.widthMax() >= place.from());
    }

    /**
     * A place of more pulses than DENSE (a day of pulses all too short is one place): the pulses
     * as one grey band, a bar per half pixel, with no codes, labels or step line, so that the
     * picture stays small whatever the place holds; the time line above tells the codes apart.
     */
    private static int dense(Svg svg, Trace trace, List<Trace.AtRate> at, Place place, Plot.Scale scale, int y, long pulses) {
        int top = y + 8, base = top + ROW + LEVELS;
        Svg.Marks marks = new Svg.Marks(1);
        trace.runs().stream().filter(r -> r.pulse() && in(r, place)).forEach(r -> {
            double x0 = Math.max(scale.x(r.onset()), Plot.LEFT), x1 = r.width() < 0 ? Plot.LEFT + Plot.PLOT
                    : Math.min(scale.x(r.onset() + r.widthMax()), Plot.LEFT + Plot.PLOT);
            marks.bar(Svg.GREY, x0, Math.max(x1, x0 + 0.5), base - LEVELS + 8, LEVELS - 8);
        });
        marks.to(svg);
        svg.text(Plot.LEFT, top + 14, "start", false, Svg.GREY, 11, pulses + " pulses, too many to draw one by one: each where it stands,"
                + " a bar per half pixel; the report's --all lists them");
        svg.text(Plot.LEFT - 6, base + 4, "end", false, Svg.GREY, 10, "0");
        int below = Plot.axis(svg, scale, base, trace.kind(0) == null ? "the first byte" : "the first write");
        return miniLanes(svg, at, scale, place, below);
    }

    static int panels(Svg svg, Trace trace, List<Trace.AtRate> at, List<Integer> codes, List<Place> places, int y) {
        for (Place place : places) y = panel(svg, trace, at, codes, place, y) + 8;
        return y;
    }

    private static int panel(Svg svg, Trace trace, List<Trace.AtRate> at, List<Integer> codes, Place place, int y) {
        Plot.Scale scale = new Plot.Scale(place.from(), place.to(), Plot.LEFT, Plot.PLOT);
        for (String line : Report.wrap(String.format("zoom %d, %s to %s ms: %s", place.number(), Trace.ms(place.from()), Trace.ms(place.to()),
                place.problems().describe()), 110)) {
            svg.text(Plot.LEFT, y + 12, "start", true, Svg.MISSED, 12, line);
            y += 15;
        }
        if (place.alike() > 1) {
            svg.text(Plot.LEFT, y + 11, "start", false, Svg.GREY, 11, String.format("the first of %d places like it (the report's --all lists every one)", place.alike()));
            y += 14;
        }
        long pulses = trace.runs().stream().filter(r -> r.pulse() && in(r, place)).count();
        if (pulses > DENSE) return dense(svg, trace, at, place, scale, y, pulses);
        List<Trace.Run> runs = trace.runs().stream().filter(r -> in(r, place)).toList();
        int[] levels = runs.stream().mapToInt(Trace.Run::value).filter(v -> v != 0).distinct().sorted().toArray();
        List<Drawn> drawn = new ArrayList<>();
        for (Trace.Run r : runs) {
            if (!r.pulse()) continue;
            double x0 = Math.max(scale.x(r.onset()), Plot.LEFT), x1 = r.width() < 0 ? Plot.LEFT + Plot.PLOT
                    : Math.min(scale.x(r.onset() + r.widthMax()), Plot.LEFT + Plot.PLOT);
            drawn.add(new Drawn(r, x0, x1, String.format(Locale.ROOT, "%d 0x%02x", r.value(), r.value()), width(r)));
        }
        int[] rows = rows(drawn);
        if (rows == null) {
            drawn = drawn.stream().map(d -> new Drawn(d.run(), d.x0(), d.x1(), Integer.toString(d.run().value()), d.width())).toList();
            rows = rows(drawn);
        }
        int used = rows == null ? 1 : Arrays.stream(rows).max().orElse(0) + 1;
        int top = y + 8, base = top + used * ROW + LEVELS;
        for (Drawn d : drawn) {
            svg.out.append(String.format(Locale.ROOT, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"0.35\"/>%n",
                    d.x0(), level(d.run().value(), levels, base), Math.max(d.x1() - d.x0(), 0.5), base - level(d.run().value(), levels, base),
                    Svg.code(codes.indexOf(d.run().value()))));
        }
        step(svg, trace, runs, scale, levels, base);
        if (rows == null) {
            svg.text(Plot.LEFT, top + 14, "start", false, Svg.GREY, 11, drawn.size() + " pulses too close together to label; the report's --all lists them");
        } else {
            for (int i = 0; i < drawn.size(); i++) {
                Drawn d = drawn.get(i);
                double ly = top + (used - 1 - rows[i]) * ROW;
                svg.text(d.mid(), ly + 11, "middle", true, Svg.code(codes.indexOf(d.run().value())), 11, d.code())
                        .text(d.mid(), ly + 22, "middle", false, Svg.INK, 10, d.width())
                        .line(d.mid(), ly + 25, d.mid(), level(d.run().value(), levels, base) - 1, "#9aa", 0.5, null);
            }
        }
        svg.text(Plot.LEFT - 6, base + 4, "end", false, Svg.GREY, 10, "0");
        int below = Plot.axis(svg, scale, base, trace.kind(0) == null ? "the first byte" : "the first write");
        return miniLanes(svg, at, scale, place, below);
    }

    /** Codes are told apart by label; heights only keep the steps between different codes visible. */
    private static double level(int value, int[] levels, int base) {
        if (value == 0) return base;
        int rank = Arrays.binarySearch(levels, value);
        return base - (LEVELS - 8) * (rank + 1.0) / levels.length;
    }

    private static void step(Svg svg, Trace trace, List<Trace.Run> runs, Plot.Scale scale, int[] levels, int base) {
        int level = runs.isEmpty() || runs.get(0).onset() > scale.from() ? trace.initial : runs.get(0).value();
        StringBuilder d = new StringBuilder("M").append(Svg.f(Plot.LEFT)).append(' ').append(Svg.f(level(level, levels, base)));
        for (Trace.Run r : runs) {
            if (r.onset() <= scale.from()) continue;
            d.append(" H").append(Svg.f(scale.x(r.onset()))).append(" V").append(Svg.f(level(r.value(), levels, base)));
        }
        d.append(" H").append(Svg.f(Plot.LEFT + Plot.PLOT));
        svg.out.append("<path d=\"").append(d).append("\" fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"1.5\"/>\n");
    }

    /** The row above the pulses that each label takes, left to right; null if they do not fit in ROWS. */
    private static int[] rows(List<Drawn> drawn) {
        double[] edge = new double[ROWS];
        Arrays.fill(edge, Double.NEGATIVE_INFINITY);
        int[] rows = new int[drawn.size()];
        for (int i = 0; i < drawn.size(); i++) {
            Drawn d = drawn.get(i);
            int row = 0;
            while (row < ROWS && edge[row] > d.mid() - d.half()) row++;
            if (row == ROWS) return null;
            edge[row] = d.mid() + d.half();
            rows[i] = row;
        }
        return rows;
    }

    private static String width(Trace.Run r) {
        if (r.width() < 0) return "stands on";
        String lo = micros(r.width()), hi = micros(r.widthMax());
        return lo.equals(hi) ? lo : lo.replaceAll(" .*", "") + "-" + hi;
    }

    private static String micros(long nanos) {
        return nanos < 1_000_000 ? Math.round(nanos / 1000.0) + " µs" : String.format(Locale.ROOT, "%.2f ms", nanos / 1e6);
    }

    /** Only where the span fits the zoom: one wider than it says nothing the labels do not. */
    private static void bracket(Svg svg, double x0, double x1, double y, String label) {
        if (x1 >= Plot.LEFT + Plot.PLOT) return;
        svg.line(x0, y, x1, y, Svg.MISSED, 1, "3 2").line(x1, y - 4, x1, y + 4, Svg.MISSED, 1, null);
        double w = label.length() * 5.2;
        if (x1 + 4 + w < Plot.LEFT + Plot.PLOT) svg.text(x1 + 4, y + 3.5, "start", false, Svg.MISSED, 9, label);
        else if (x0 - 4 - w > Plot.LEFT) svg.text(x0 - 4, y + 3.5, "end", false, Svg.MISSED, 9, label);
    }

    /** Under the zoom, each rate's verdict on the markers in it. */
    private static int miniLanes(Svg svg, List<Trace.AtRate> at, Plot.Scale scale, Place place, int y) {
        Svg.Marks logged = new Svg.Marks(1), bad = new Svg.Marks(2.4);
        for (Trace.AtRate a : at) {
            svg.text(Plot.LEFT - 8, y + 9, "end", false, Svg.INK, 10, Report.rate(a.hz()) + " Hz");
            svg.rect(Plot.LEFT, y + 1, Plot.PLOT, 9, "#f4f4f4");
            for (Trace.Marker m : a.markers()) {
                if (m.time() < place.from() || m.time() > place.to()) continue;
                double x = scale.x(m.time());
                switch (m.fate()) {
                    case LOGGED -> logged.tick(Svg.LOGGED, x, y + 3, 5);
                    case MERGED -> bad.tick(Svg.MERGED, x, y, 11);
                    case MISSED -> bad.tick(Svg.MISSED, x, y, 11);
                }
            }
            // Beside a short level, the span it would need at this rate, from its onset.
            double lane = y + 5.5;
            Trace.Flag p = place.problems().shortAt.get(a.hz());
            if (p != null) {
                double x0 = scale.x(p.time()), x1 = scale.x(p.time() + Math.round(a.twoPeriods()));
                bracket(svg, x0, x1, lane, "two periods at " + Report.rate(a.hz()) + " Hz: " + Trace.plain(a.twoPeriods()) + " ms");
            }
            y += 13;
        }
        logged.to(svg);
        bad.to(svg);
        return y;
    }
}
