// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeSet;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.report.Onsets;
import recorder.report.Report;
import recorder.report.Verdict;

/**
 * The picture of a recording or journal, one overview per port that answers "will every marker
 * be logged, and on time?": every pulse on one time line, a row per code so that code 1 shows as
 * plainly as 255; one lane per recorder rate marking where a marker is logged, and where it may
 * merge or be missed; histograms of the widths against the hold, of each code's lateness after
 * the moment it was asked for, and of the gaps; and zoom panels
 * only on problems, which the overview cannot resolve. Output depends on the data alone.
 */
public final class Plot {
    static final int WIDTH = 1000, LEFT = 112, RIGHT = 24, PLOT = WIDTH - LEFT - RIGHT;
    private static final int ROW = 14, MAX_ROWS = 16, LANE = 34;
    /** Up to this many pulses, the time line labels each with its width. */
    private static final int LABELLED = 40;
    /** A generous width of a digit of the 10 px labels, so that none is cut at the picture's edge. */
    private static final double LABEL_CHAR = 6.2;

    private Plot() {}

    /** Where a time (ns) falls across the plot, and the unit its axis is labelled in. */
    record Scale(long from, long to, int left, int width) {
        double x(long nanos) {
            return left + (double) (nanos - from) * width / (to - from);
        }

        boolean seconds() {
            return to - from >= 10_000_000_000L;
        }
    }

    public static String svg(Recording recording, Report.Settings settings) {
        return svg(recording, settings, Verdict.of(recording, settings));
    }

    public static String svg(Recording recording, Report.Settings settings, Verdict verdict) {
        Svg svg = new Svg();
        int y = 6;
        if (verdict.obstacle != null) {
            svg.text(LEFT, y + 16, "start", true, Svg.MISSED, 13, "NO EVIDENCE THAT ANY BYTE REACHED A PORT");
            y += 20;
            String why = Character.toUpperCase(verdict.obstacle.charAt(0)) + verdict.obstacle.substring(1) + (recording.ports.isEmpty()
                    ? ", and the journal holds no write." : ". Below is what a recorder would log if the writes took effect.");
            for (String line : Report.wrap(why, 120)) {
                svg.text(LEFT, y + 12, "start", false, Svg.MISSED, 12, line);
                y += 15;
            }
            y += 4;
        }
        if (verdict.gap != null) {
            svg.text(LEFT, y + 16, "start", true, Svg.MISSED, 13, "THE JOURNAL IS NOT WHOLE: THE MARKERS OF RECORDS NOT READ ARE NOT JUDGED");
            y += 20;
            for (String gap : recording.journal.gaps()) {
                // Each begins with its file's name, which keeps its case.
                for (String line : Report.wrap(gap + ".", 120)) {
                    svg.text(LEFT, y + 12, "start", false, Svg.MISSED, 12, line);
                    y += 15;
                }
            }
            y += 4;
        }
        y = unsent(svg, recording, y);
        if (recording.ports.isEmpty()) {
            svg.text(LEFT, y + 16, "start", true, Svg.INK, 13, "nothing was written to any port");
            y += 24;
        }
        for (int port : recording.ports) {
            y = port(svg, recording, recording.trace(port), settings, verdict, y) + 12;
        }
        return svg.document(WIDTH, y);
    }

    /** The pulses the program asked for that Tavlin dropped or refused at the JVM's end: markers the session lacks, named as the journal names them. */
    private static int unsent(Svg svg, Recording recording, int y) {
        List<String> unsent = recording.journal == null ? List.of() : recording.journal.unsent();
        if (unsent.isEmpty()) return y;
        svg.text(LEFT, y + 16, "start", true, Svg.MISSED, 13, String.format("%d PULSE%s ASKED FOR %s NEVER SENT: DROPPED OR REFUSED AT THE JVM'S END",
                unsent.size(), unsent.size() == 1 ? "" : "S", unsent.size() == 1 ? "WAS" : "WERE"));
        y += 20;
        for (String u : unsent) {
            for (String line : Report.wrap(u + ".", 120)) {
                svg.text(LEFT, y + 12, "start", false, Svg.MISSED, 12, line);
                y += 15;
            }
        }
        return y + 4;
    }

    private static int port(Svg svg, Recording recording, Trace trace, Report.Settings settings, Verdict verdict, int y) {
        boolean evidence = verdict.obstacle == null, whole = verdict.gap == null, fine = verdict.fine();
        List<Trace.Run> runs = trace.runs();
        List<Trace.Run> pulses = trace.pulses();
        List<Integer> codes = new ArrayList<>(pulses.stream().map(Trace.Run::value).collect(java.util.stream.Collectors.toCollection(TreeSet::new)));
        List<Trace.AtRate> at = settings.rates().stream().map(trace::at).toList();
        boolean journal = recording.source == Recording.Source.JOURNAL;
        // The data's span: the last byte, or the end of the last pulse. The 0 left standing until the
        // command ended is no data, and a command that ran on for 40 s would squeeze 4 s of it.
        long last = trace.bytes() == 0 ? 0 : trace.time(trace.bytes() - 1);
        for (Trace.Run r : runs) if (r.pulse() && r.width() >= 0) last = Math.max(last, r.onset() + r.widthMax());
        long end = Math.max(last, 1_000_000);
        Scale scale = new Scale(0, roomForWidths(pulses, codes, end, end + end / 50), LEFT, PLOT);

        String span = scale.seconds() ? Svg.number(end / 1e9, 1) + " s" : Trace.ms(end) + " ms";
        svg.text(LEFT, y + 16, "start", true, Svg.INK, 14, String.format(Locale.ROOT, "port 0x%x: %d pulse%s%s over %s%s", trace.port, pulses.size(),
                pulses.size() == 1 ? "" : "s", codes.isEmpty() ? "" : codes.size() == 1 ? " of code " + codes.get(0)
                        : ", codes " + codes.get(0) + " to " + codes.get(codes.size() - 1), span,
                settings.holdNanos() >= 0 ? ", hold " + Trace.plain(settings.holdNanos()) + " ms" : ""));
        svg.text(LEFT, y + 32, "start", false, Svg.GREY, 11, journal
                ? "from tavlin.Port's journal: each write bracketed by the writing JVM's System.nanoTime, so a width is an interval (here its lower end)"
                : "recorded on the host: each byte stamped as it arrived over a socket, so a width may be off by " + Trace.ms(Recording.RECORDER_ERROR_P99_NS)
                        + " ms 1 time in 100");
        y = verdict(svg, at, evidence, whole, fine, y + 50);
        String cut = Verdict.cut(recording, trace.port);
        if (cut != null) y = verdictLine(svg, Svg.MISSED, y, cut);
        y = lateness(svg, recording, Onsets.of(recording, trace.port), settings, fine, y);

        List<Zoom.Place> places = Zoom.places(trace, at);
        y = timeline(svg, trace, runs, codes, scale, places, y + 8, journal);
        y = lanes(svg, at, scale, evidence, fine, y + 6);
        y = Histogram.row(svg, recording, trace, settings, y + 14);
        return Zoom.panels(svg, trace, at, codes, places, y + 10);
    }

    /**
     * The time line's end (ns): to, or later where the last pulse's width label would not fit after
     * it, so that every one of up to LABELLED pulses carries its width, a row's last one too.
     */
    private static long roomForWidths(List<Trace.Run> pulses, List<Integer> codes, long end, long to) {
        if (pulses.size() > LABELLED || codes.size() > MAX_ROWS) return to;
        double need = 0;
        long at = 0;
        for (Trace.Run r : pulses) {
            if (r.width() < 0 || r.onset() + r.widthMax() < at) continue;
            at = r.onset() + r.widthMax();
            need = (r.stood() + " ms").length() * LABEL_CHAR + 6;
        }
        if (need == 0 || need >= PLOT / 2.0) return to;
        // x(at) + need <= LEFT + PLOT, with x(t) = LEFT + t * PLOT / to.
        return Math.max(to, (long) Math.ceil(at * PLOT / (PLOT - need)));
    }

    /**
     * The answer first: green for the rates at which every marker is logged, red for the others,
     * rates of one verdict together; green only where the whole verdict is fine, so never beside a
     * status other than 0.
     */
    private static int verdict(Svg svg, List<Trace.AtRate> at, boolean evidence, boolean whole, boolean fine, int y) {
        Map<String, List<Double>> doubts = Verdict.doubts(at);
        List<Double> clean = at.stream().filter(a -> a.count(Trace.Fate.MERGED) + a.count(Trace.Fate.MISSED) == 0).map(Trace.AtRate::hz).toList();
        int sent = at.isEmpty() ? 0 : at.get(0).markers().size();
        if (!clean.isEmpty()) {
            y = verdictLine(svg, fine ? Svg.GOOD : Svg.INK, y, String.format("at %s every one of the %d markers %s%s",
                    Report.rates(clean), sent, whole ? "" : "read ", evidence ? "is logged" : "would be logged if the writes took effect")
                    + (whole ? "" : "; those of the records not read are not judged"));
        }
        for (Map.Entry<String, List<Double>> d : doubts.entrySet()) {
            y = verdictLine(svg, Svg.MISSED, y, "at " + Report.rates(d.getValue()) + " " + d.getKey() + " (red and orange below)");
        }
        return y;
    }

    /** The onsets' verdict, where there is one: codes too soon, later than --late, or --late that nothing can judge. */
    private static int lateness(Svg svg, Recording recording, List<Onsets.Onset> onsets, Report.Settings settings, boolean fine, int y) {
        long early = Onsets.early(onsets).count();
        if (early > 0) {
            y = verdictLine(svg, Svg.MISSED, y, String.format("%d code%s on the port before the moment asked for", early,
                    early == 1 ? " was" : "s were"));
        }
        long bound = Onsets.bound(recording, settings);
        if (bound < 0) return y;
        String unjudged = Onsets.unjudged(recording), within = Onsets.bound(bound, settings);
        if (unjudged != null) return verdictLine(svg, Svg.MISSED, y, "no evidence that the codes landed within " + within + ": " + unjudged);
        long later = Onsets.later(onsets, bound).count();
        if (later == 0) return verdictLine(svg, fine ? Svg.GOOD : Svg.INK, y, String.format("every one of the %d codes landed within %s", onsets.size(), within));
        return verdictLine(svg, Svg.MISSED, y, String.format("%d code%s landed later than %s, the latest %s ms late (the red line below)",
                later, later == 1 ? "" : "s", within, Trace.ms(Onsets.stats(onsets).worst())));
    }

    /** One verdict, in lines that fit the plot's width (bold 13 px: under 9 px a character). */
    private static int verdictLine(Svg svg, String colour, int y, String text) {
        for (String line : Report.wrap(text, PLOT / 9)) {
            svg.text(LEFT, y, "start", true, colour, 13, line);
            y += 17;
        }
        return y;
    }

    private static int timeline(Svg svg, Trace trace, List<Trace.Run> runs, List<Integer> codes, Scale scale, List<Zoom.Place> places,
            int y, boolean journal) {
        svg.text(LEFT, y + 10, "start", true, Svg.INK, 12, codes.size() <= MAX_ROWS
                ? "every pulse at its onset, one row per code (decimal, hex beside)" : "every pulse at its onset, labelled with its code where there is room");
        int top = y + 30;
        boolean rows = codes.size() <= MAX_ROWS;
        int height = rows ? Math.max(1, codes.size()) * ROW : 34;
        // Zooms close together on a long axis share one label, "1, 2", rather than print over each other.
        double labelEnd = Double.NEGATIVE_INFINITY;
        StringBuilder numbers = new StringBuilder();
        double numbersAt = 0;
        for (Zoom.Place p : places) {
            double x0 = scale.x(p.from()), x1 = Math.max(scale.x(p.to()), x0 + 3);
            svg.line(x0, top - 4, x1, top - 4, Svg.MISSED, 2, null);
            String n = Integer.toString(p.number());
            if (numbers.length() > 0 && x0 - n.length() * LABEL_CHAR / 2 < labelEnd + 4) {
                numbers.append(", ").append(n);
            } else {
                if (numbers.length() > 0) svg.text(numbersAt, top - 6, "start", true, Svg.MISSED, 10, numbers.toString());
                numbers.setLength(0);
                numbers.append(n);
                numbersAt = Math.max(LEFT, x0 - n.length() * LABEL_CHAR / 2);
            }
            labelEnd = numbersAt + numbers.length() * LABEL_CHAR;
        }
        if (numbers.length() > 0) svg.text(numbersAt, top - 6, "start", true, Svg.MISSED, 10, numbers.toString());
        Svg.Marks marks = new Svg.Marks(1);
        double labelEdge = Double.NEGATIVE_INFINITY;
        List<Trace.Run> pulses = trace.pulses();
        Svg widths = new Svg();
        // Per row, how far right its bars and labels reach so far.
        Map<Integer, Double> used = new java.util.HashMap<>();
        for (int k = 0; k < pulses.size(); k++) {
            Trace.Run r = pulses.get(k);
            int i = codes.indexOf(r.value());
            double x0 = scale.x(r.onset()), x1 = r.width() < 0 ? scale.x(scale.to()) : scale.x(r.onset() + r.widthMax());
            if (rows) {
                marks.bar(Svg.code(i), x0, x1, top + i * ROW + 2, ROW - 4);
                if (pulses.size() <= LABELLED && r.width() >= 0) {
                    // A few pulses carry their widths: inside a wide bar, else after it where the row is free, else before it.
                    String w = r.stood() + " ms";
                    double need = w.length() * LABEL_CHAR + 6, next = LEFT + PLOT;
                    for (Trace.Run later : pulses.subList(k + 1, pulses.size())) {
                        if (later.value() == r.value()) {
                            next = scale.x(later.onset());
                            break;
                        }
                    }
                    double row = top + i * ROW + 10.5;
                    if (x1 - x0 >= need) {
                        widths.text((x0 + x1) / 2, row, "middle", true, "white", 10, w);
                    } else if (next - x1 >= need) {
                        widths.text(x1 + 3, row, "start", false, Svg.INK, 10, w);
                        used.put(i, x1 + need);
                    } else if (x0 - need >= used.getOrDefault(i, (double) LEFT)) {
                        widths.text(x0 - 3, row, "end", false, Svg.INK, 10, w);
                    }
                    used.merge(i, x1, Math::max);
                }
            } else {
                marks.bar(Svg.code(i), x0, x1, top + 14, 18);
                String label = Integer.toString(r.value());
                if (x0 - label.length() * 3.2 > labelEdge + 2) {
                    svg.text(x0, top + 11, "middle", false, Svg.code(i), 10, label);
                    labelEdge = x0 + label.length() * 3.2;
                }
            }
        }
        if (rows) {
            for (int i = 0; i < codes.size(); i++) {
                int v = codes.get(i);
                svg.line(LEFT, top + i * ROW + ROW / 2.0, LEFT + PLOT, top + i * ROW + ROW / 2.0, Svg.FAINT, 1, null);
                svg.text(LEFT - 8, top + i * ROW + 10.5, "end", true, Svg.code(i), 11, String.format(Locale.ROOT, "%d  0x%02x", v, v));
            }
        } else {
            svg.text(LEFT - 8, top + 28, "end", true, Svg.INK, 11, codes.size() + " codes");
        }
        marks.to(svg);
        svg.out.append(widths.out);
        return axis(svg, scale, top + height + 2, journal ? "the first write" : "the first byte");
    }

    /** The time axis under the time line and the lanes. */
    static int axis(Svg svg, Scale scale, int y, String zero) {
        svg.line(scale.left(), y, scale.left() + scale.width(), y, Svg.INK, 1, null);
        double unit = scale.seconds() ? 1e9 : 1e6, span = (scale.to() - scale.from()) / unit, step = Svg.step(span, 10);
        // Fewer ticks where their labels are long ("100505.04"), so that no two run together.
        for (int most = 10; most > 1; most--) {
            step = Svg.step(span, most);
            int chars = Svg.number(scale.to() / unit, Svg.decimals(step)).length();
            if (span / step * (chars * 6.6 + 8) <= scale.width()) break;
        }
        int decimals = Svg.decimals(step);
        double shown = Double.NEGATIVE_INFINITY;
        for (long k = (long) Math.ceil(scale.from() / unit / step - 1e-9); k * step <= scale.to() / unit + 1e-9; k++) {
            double x = scale.x(Math.round(k * step * unit));
            String label = Svg.number(k * step, decimals);
            svg.line(x, y, x, y + 4, Svg.INK, 1, null);
            shown = svg.tickLabel(x, y + 15, 11, 6.8, shown, label);
        }
        svg.text(scale.left() + scale.width(), y + 28, "end", false, Svg.GREY, 11, (scale.seconds() ? "s" : "ms") + " from " + zero);
        return y + 32;
    }

    /** One lane per rate: grey where a marker is logged for sure, orange where it may merge, red where it may be missed. */
    private static int lanes(Svg svg, List<Trace.AtRate> at, Scale scale, boolean evidence, boolean fine, int y) {
        svg.text(LEFT, y + 10, "start", true, Svg.INK, 12, "what a recorder sampling at each rate would log, marker by marker");
        y += 16;
        Svg.Marks logged = new Svg.Marks(1.2), bad = new Svg.Marks(2.4);
        for (Trace.AtRate a : at) {
            long merged = a.count(Trace.Fate.MERGED), missed = a.count(Trace.Fate.MISSED), ok = a.count(Trace.Fate.LOGGED);
            svg.text(LEFT - 8, y + 25, "end", true, Svg.INK, 12, Report.rate(a.hz()) + " Hz");
            String sure = evidence ? "logged" : "would be logged if the writes took effect";
            svg.text(LEFT, y + 10, "start", merged + missed > 0, merged + missed > 0 ? Svg.MISSED : fine ? Svg.GOOD : Svg.INK, 11,
                    String.format("two periods %s ms: %s", Trace.plain(a.twoPeriods()), merged + missed == 0 ? String.format("all %d %s", ok, sure)
                            : String.format("%d %s, %d may merge, %d may be missed", ok, sure, merged, missed)));
            svg.rect(LEFT, y + 14, PLOT, 14, "#f4f4f4");
            for (Trace.Marker m : a.markers()) {
                double x = scale.x(m.time());
                switch (m.fate()) {
                    case LOGGED -> logged.tick(Svg.LOGGED, x, y + 16, 10);
                    case MERGED -> bad.tick(Svg.MERGED, x, y + 13, 16);
                    case MISSED -> bad.tick(Svg.MISSED, x, y + 13, 16);
                }
            }
            y += LANE;
        }
        logged.to(svg);
        bad.to(svg);
        int x = LEFT;
        for (String[] key : new String[][] {{Svg.LOGGED, evidence ? "logged for sure" : "would be logged for sure if the writes took effect"},
            {Svg.MERGED, "may merge into the marker before"},
            {Svg.MISSED, "may be missed: shorter than two periods, or written again with no reset"}}) {
            int wide = 14 + (int) (key[1].length() * 6.6);
            if (x > LEFT && x + wide > LEFT + PLOT) {
                x = LEFT;
                y += 16;
            }
            svg.rect(x, y + 2, 10, 10, key[0]).text(x + 14, y + 11, "start", false, Svg.INK, 11, key[1]);
            x += 16 + wide;
        }
        return y + 16;
    }
}
