// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import recorder.model.Ranked;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.report.Onsets;
import recorder.report.Report;

/**
 * Three histograms side by side: the pulses' widths against the hold and each rate's two sample
 * periods (a width left of a rate's line is at risk there); beside them, how late each code landed
 * after the moment it was asked for, against --late; and the gaps between pulses. The few values
 * far beyond the rest (an emulation's stall) are counted in a bar of their own, so that they do
 * not squash the others into one bin. Where the source records no asked moment, the middle panel
 * says so instead of drawing anything.
 */
final class Histogram {
    private static final int BARS = 90, BINS = 50;
    private static final String FILL = "#5b84b1";
    /** A generous width of a character of the titles (bold, 11 px), so that a title never runs into its neighbour. */
    private static final double TITLE_CHAR = 7.2;
    private static final int TITLE_LINE = 13;
    /** A generous width of a character of the 10 px labels: ticks and the lines' labels. */
    private static final double TICK_CHAR = 6.2;
    /** Between two panels: room for the bar of the far tail and the next panel's counts. */
    private static final int GAP = 50;

    /** A vertical line at a value, labelled. */
    private record Ref(long at, String label, String colour, String dash) {}

    private Histogram() {}

    static int row(Svg svg, Recording recording, Trace trace, Report.Settings settings, int y) {
        int w = (Plot.PLOT - 2 * GAP) / 3, middle = Plot.LEFT + w + GAP, right = middle + w + GAP;
        Ranked widths = trace.widths();
        long hold = settings.holdNanos();
        boolean interval = trace.runs().stream().anyMatch(r -> r.pulse() && r.widthMax() != r.width());
        List<Ref> refs = new ArrayList<>();
        long top = hold;
        if (hold >= 0) refs.add(new Ref(hold, "hold " + Trace.plain(hold) + " ms", Svg.INK, "5 3"));
        for (double hz : settings.rates()) {
            long two = Math.round(2e9 / hz);
            boolean risk = widths.size() > 0 && widths.min() < two;
            refs.add(new Ref(two, Report.rate(hz) + " Hz", risk ? Svg.MISSED : Svg.GREY, "2 2"));
            top = Math.max(top, two);
        }
        Ranked gaps = trace.gaps();
        int chars = (int) (w / TITLE_CHAR);
        List<String> left = Report.wrap(String.format("widths of the %d pulses%s, with the hold and two sample periods, %s",
                widths.size(), interval ? " (at least)" : "", unit(widths, top)), chars);
        List<String> gapTitle = Report.wrap(String.format("gaps: the 0 between two pulses (%d), %s", gaps.size(), unit(gaps, 0)), chars);
        List<Onsets.Onset> onsets = Onsets.of(recording, trace.port);
        Ranked late = Onsets.lateness(onsets);
        long bound = Onsets.bound(recording, settings);
        boolean over = bound >= 0 && late.size() > 0 && late.max() > bound;
        // The default bound is drawn only where a code passed it: else its line would squeeze the lateness into a corner.
        if (settings.lateNanos() < 0 && !over) bound = -1;
        List<Ref> lateRefs = new ArrayList<>();
        if (bound >= 0) {
            lateRefs.add(new Ref(bound, (settings.lateNanos() >= 0 ? "--late " : "") + Trace.plain(bound) + " ms", over ? Svg.MISSED : Svg.INK, "5 3"));
        }
        List<String> lateTitle = Report.wrap(Onsets.judged(recording) ? String.format("onsets: how late each of the %d codes landed after"
                + " its asked moment (after_ns), %s", late.size(), unit(late, Math.max(bound, 0))) : "onsets: how late each code landed after"
                + " the moment it was asked for", chars);
        // The panels side by side start their plots level, under the longest title.
        int below = y + 18 + TITLE_LINE * (Math.max(Math.max(left.size(), gapTitle.size()), lateTitle.size()) - 1);
        title(svg, Plot.LEFT, y, left);
        title(svg, middle, y, lateTitle);
        title(svg, right, y, gapTitle);
        int a = draw(svg, Plot.LEFT, below, w, widths, true, top, refs, "no pulse ended while recorded", null);
        String unjudged = Onsets.unjudged(recording);
        int b;
        if (unjudged != null) {
            b = note(svg, middle, below, w, Character.toUpperCase(unjudged.charAt(0)) + unjudged.substring(1) + ".");
        } else {
            Onsets.Stats st = Onsets.stats(onsets);
            b = draw(svg, middle, below, w, late, true, Math.max(bound, 0), lateRefs, "no code was written", String.format(
                    "median %s, p99 %s, worst %s ms", Trace.ms(st.median()), Trace.ms(st.p99()), Trace.ms(st.worst())));
        }
        int c = draw(svg, right, below, w, gaps, false, 0, List.of(), "no 0 stood between two pulses", null);
        return Math.max(a, Math.max(b, c));
    }

    /**
     * Where a line's label goes: beside it, right or left, in the first row from the top where it
     * crosses no other line, no bar and no label placed before, inside the panel; else, where the
     * lines stand too close for that, upright along its own line. {x, baseline, 0 start, 1 end,
     * 2 upright}, or null where nothing is free; placed gathers each label's box {x0, y0, x1, y1}.
     */
    private static double[] place(double rx, int top, int base, int x, int w, String label, double[] lines, double[] heights,
            List<double[]> placed) {
        double width = label.length() * TICK_CHAR;
        for (int row = 0; top + 9 + 11 * row <= base - 4; row++) {
            double y = top + 9 + 11 * row;
            for (int side = 0; side < 2; side++) {
                double from = side == 0 ? rx + 3 : rx - 3 - width;
                double[] box = {from, y - 8, from + width, y + 3};
                if (free(box, x, w, base, lines, heights, placed)) {
                    placed.add(box);
                    return new double[] {side == 0 ? from : from + width, y, side};
                }
            }
        }
        for (double side : new double[] {2, -12}) {
            double[] upright = {rx + side, top + 2, rx + side + 10, top + 2 + width};
            if (upright[3] <= base - 2 && free(upright, x, w, base, lines, heights, placed)) {
                placed.add(upright);
                return new double[] {rx + side + 8, top + 2 + width, 2};
            }
        }
        return null;
    }

    /** Whether box {x0, y0, x1, y1} lies inside the panel clear of every line, bar and box placed. */
    private static boolean free(double[] box, int x, int w, int base, double[] lines, double[] heights, List<double[]> placed) {
        if (box[0] < x + 2 || box[2] > x + w) return false;
        for (double l : lines) if (l > box[0] - 1 && l < box[2] + 1) return false;
        double bw = (double) w / BINS;
        for (int b = (int) Math.max(0, Math.floor((box[0] - x) / bw)); b < BINS && x + b * bw < box[2]; b++) {
            if (heights[b] > 0 && base - heights[b] <= box[3]) return false;
        }
        for (double[] p : placed) if (box[0] < p[2] && p[0] < box[2] && box[1] < p[3] && p[1] < box[3]) return false;
        return true;
    }

    /** Grey text in place of a panel's plot, wrapped to its width. */
    private static int note(Svg svg, int x, int top, int w, String text) {
        int y = top + 14;
        for (String line : Report.wrap(text, (int) (w / 5.6))) {
            svg.text(x, y, "start", false, Svg.GREY, 10, line);
            y += 13;
        }
        return y;
    }

    private static void title(Svg svg, int x, int y, List<String> lines) {
        for (int i = 0; i < lines.size(); i++) svg.text(x, y + 10 + TITLE_LINE * i, "start", true, Svg.INK, 11, lines.get(i));
    }

    /** The unit of a histogram's axis: seconds from 10 s up, so that its ticks stay short. */
    private static String unit(Ranked sorted, long atLeast) {
        return sorted.size() > 0 && upper(sorted, atLeast) >= 10_000_000_000L ? "s" : "ms";
    }

    /** The upper end of the range: all but a far tail, which beyond three medians goes in a bar of its own. */
    private static long upper(Ranked sorted, long atLeast) {
        long max = sorted.max(), p99 = sorted.nearest(0.99);
        long upper = max > 3 * sorted.median() ? p99 : max;
        // Room to the right of the hold and the rates' lines, so that their labels stay inside.
        return atLeast > 0 ? Math.max(upper, atLeast) * 13 / 10 : upper;
    }

    /** The histogram under its title, whose plot begins at top. */
    private static int draw(Svg svg, int x, int top, int w, Ranked sorted, boolean fromZero, long atLeast, List<Ref> refs, String empty,
            String summed) {
        int base = top + BARS;
        if (sorted.size() == 0) {
            svg.text(x, top + 30, "start", false, Svg.GREY, 11, empty);
            return top + 32;
        }
        long min = sorted.min(), max = sorted.max(), upper = upper(sorted, atLeast);
        double median = sorted.median();
        long lower = min < 0 ? min : fromZero || min < 0.3 * upper ? 0 : min;
        boolean seconds = unit(sorted, atLeast).equals("s");
        double unit = seconds ? 1e9 : 1e6;
        // As many ticks as their labels leave room for: "1000.35" beside "1000.40" needs more than "2" beside "4".
        double step = 0, lo = 0, hi = 0;
        for (int most = 6; most >= 1; most--) {
            step = Svg.step(Math.max(upper - lower, 1) / unit, most);
            lo = Math.floor(lower / unit / step) * step;
            hi = Math.ceil(upper / unit / step) * step;
            if (hi <= lo) hi = lo + step;
            int chars = Math.max(Svg.number(lo, Svg.decimals(step)).length(), Svg.number(hi, Svg.decimals(step)).length());
            if ((hi - lo) / step * (chars * TICK_CHAR + 8) <= w) break;
        }
        long loNs = Math.round(lo * unit), hiNs = Math.round(hi * unit);
        int[] bins = new int[BINS];
        long[] over = {0};
        sorted.forEach(v -> {
            if (v > hiNs) over[0]++;
            else bins[(int) Math.min(BINS - 1, Math.max(0, (v - loNs) * BINS / Math.max(1, hiNs - loNs)))]++;
        });
        long beyond = over[0];
        int most = (int) Math.max(1, Math.max(Arrays.stream(bins).max().orElse(1), beyond));
        // Two rows at the top are the lines' labels' own, which no bar reaches.
        int room = refs.isEmpty() ? 0 : 24;
        double bw = (double) w / BINS, tallest = BARS - 4 - room;
        double[] heights = new double[BINS];
        for (int i = 0; i < BINS; i++) {
            if (bins[i] == 0) continue;
            double h = heights[i] = Math.max(2, (double) bins[i] / most * tallest);
            svg.rect(x + i * bw + 0.3, base - h, Math.max(bw - 0.6, 0.6), h, FILL);
        }
        if (beyond > 0) {
            double h = Math.max(2, (double) beyond / most * tallest);
            svg.rect(x + w + 6, base - h, 10, h, Svg.GREY).text(x + w + 11, base - h - 3, "middle", true, Svg.GREY, 10, "+" + beyond);
        }
        svg.line(x, base, x + w, base, Svg.INK, 1, null).line(x, top, x, base, Svg.INK, 1, null);
        svg.text(x - 4, base - tallest + 4, "end", false, Svg.GREY, 10, Integer.toString(most)).text(x - 4, base, "end", false, Svg.GREY, 10, "0");
        int decimals = Svg.decimals(step);
        double labelled = Double.NEGATIVE_INFINITY;
        for (long k = Math.round(lo / step); k * step <= hi + 1e-9; k++) {
            double tx = x + (k * step - lo) / (hi - lo) * w;
            String label = Svg.number(k * step, decimals);
            svg.line(tx, base, tx, base + 4, Svg.INK, 1, null);
            labelled = svg.tickLabel(tx, base + 15, 10, TICK_CHAR, labelled, label);
        }
        double[] xs = refs.stream().filter(r -> r.at() >= loNs && r.at() <= hiNs)
                .mapToDouble(r -> x + (double) (r.at() - loNs) / (hiNs - loNs) * w).toArray();
        List<double[]> placed = new ArrayList<>();
        List<String> unlabelled = new ArrayList<>();
        int i = 0;
        for (Ref ref : refs) {
            if (ref.at() < loNs || ref.at() > hiNs) continue;
            double rx = xs[i++];
            svg.line(rx, top, rx, base, ref.colour(), 1.2, ref.dash());
            double[] at = place(rx, top, base, x, w, ref.label(), xs, heights, placed);
            if (at == null) unlabelled.add(ref.label() + " at " + Trace.ms(ref.at()) + " ms");
            else if (at[2] == 2) svg.upright(at[0], at[1], ref.colour(), 10, ref.label());
            else svg.label(at[0], at[1], at[2] > 0 ? "end" : "start", ref.colour(), 10, ref.label());
        }
        String summary = summed != null ? summed : String.format("min %s, median %s, max %s ms", Trace.ms(min), Trace.ms(median), Trace.ms(max));
        List<String> lines = new ArrayList<>(Report.wrap(summary, (int) (w / 5.6)));
        // Lines too close together to carry their labels are named here instead of printed over each other.
        if (!unlabelled.isEmpty()) lines.addAll(Report.wrap("lines too close to label: " + String.join(", ", unlabelled), (int) (w / 5.6)));
        if (beyond > 0) {
            // A line of its own: the tail is what a reader looks for, its smallest first.
            List<String> shown = new ArrayList<>();
            for (long k = sorted.size() - beyond; k < sorted.size() && shown.size() < 3; k++) shown.add(Trace.ms(sorted.at(k)));
            lines.add(String.format("%d beyond %s %s: %s%s ms", beyond, Svg.number(hi, decimals), seconds ? "s" : "ms",
                    String.join(", ", shown), beyond > 3 ? ", ..." : ""));
        }
        int y = base + 27;
        for (String line : lines) {
            svg.text(x, y, "start", false, Svg.INK, 10, line);
            y += 13;
        }
        return y - 6;
    }
}
