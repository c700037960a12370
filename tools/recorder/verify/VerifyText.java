// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import recorder.amplifier.Markers;
import recorder.model.Trace;
import recorder.report.Report;

/** verify's answer for a terminal and for a spreadsheet: the same pulses, the same words. */
final class VerifyText {
    /** The events' columns, an interface that labs script against: only ever appended to. */
    static final String COLUMNS = "status,code,recorded,sent_ns,recorded_s,latency_ms,seq,latency_samples,recorded_sample,width_ms,journal_width_ms";
    private static final int WIDTH = 100, FIRST = 5;

    private VerifyText() {}

    static String text(Verify.Result r, Path path, boolean all, long lateNs) {
        StringBuilder out = new StringBuilder();
        Markers f = r.file();
        para(out, "", String.format(Locale.ROOT, "amplifier's file: %s: %s%s%s; %s: %d marker%s", path, f.format(),
                Double.isNaN(f.hz()) ? "" : ", " + Report.rate(f.hz()) + " Hz", f.lengthNs() < 0 ? "" : String.format(Locale.ROOT, ", %.3f s", f.lengthNs() / 1e9),
                f.source(), f.markers().size(), f.markers().size() == 1 ? "" : "s"));
        for (String note : f.notes()) para(out, "  ", note);
        para(out, "", String.format("journal: %d marker%s sent on port 0x%x (%s)", r.sent().markers.size(), r.sent().markers.size() == 1 ? "" : "s",
                r.sent().port, String.join(", ", r.sent().journal.journal.files().stream().map(Path::toString).toList())));
        if (r.fit() != null) fit(out, r);
        if (!r.pulses().isEmpty()) pulses(out, r, all);
        para(out, "", "verdict: " + r.verdict());
        return out.toString();
    }

    private static void fit(StringBuilder out, Verify.Result r) {
        double hz = r.file().hz();
        double drift = r.fit().drift() * 1e6;
        para(out, "", String.format(Locale.ROOT, "clock: the file's time = the journal's + %.6f s, drifting %+.2f ppm ± %.2f (the amplifier's clock %s"
                + " the journal's), fitted to %d pairs found by the pattern of intervals between markers", r.fit().offsetNs() / 1e9, drift,
                driftError(r) * 1e6, Math.abs(drift) < Math.max(0.005, 2 * driftError(r) * 1e6) ? "keeps pace, within the fit's error, with"
                        : drift > 0 ? "runs fast against" : "runs slow against", r.fit().pairs()));
        double[] res = r.pulses().stream().filter(p -> p.kind() == Verify.Kind.MATCHED).mapToDouble(p -> Math.abs(p.latencyNs())).sorted().toArray();
        if (res.length > 0) {
            double median = res[res.length / 2], p99 = res[Math.max(0, (int) Math.ceil(0.99 * res.length) - 1)], worst = res[res.length - 1];
            para(out, "  ", String.format(Locale.ROOT, "residuals of the matched markers, in size: median %s, p99 %s, worst %s ms%s", Trace.ms(median),
                    Trace.ms(p99), Trace.ms(worst), Double.isNaN(hz) ? "" : String.format(Locale.ROOT, "; %.2f, %.2f and %.2f samples at %s Hz",
                            median * hz / 1e9, p99 * hz / 1e9, worst * hz / 1e9, Report.rate(hz))));
        }
        para(out, "  ", "a latency is against the fit, which absorbs any constant delay (the cable, the amplifier, when the file began):"
                + " 0 means on the session's own rhythm, not on time by the wall clock");
    }

    /** The drift's standard error, from the matched pairs' scatter about the fit and their spread in time. */
    static double driftError(Verify.Result r) {
        List<Verify.Pulse> m = r.pulses().stream().filter(p -> p.kind() == Verify.Kind.MATCHED).toList();
        if (m.size() < 3) return Double.NaN;
        double mean = m.stream().mapToDouble(p -> p.sent().atNs()).average().orElse(0);
        double sxx = m.stream().mapToDouble(p -> (p.sent().atNs() - mean) * (p.sent().atNs() - mean)).sum();
        double ss = m.stream().mapToDouble(p -> p.latencyNs() * p.latencyNs()).sum();
        return sxx > 0 ? Math.sqrt(ss / (m.size() - 2) / sxx) : Double.NaN;
    }

    private static void pulses(StringBuilder out, Verify.Result r, boolean all) {
        para(out, "", String.format("pulses: %d matched, %d wrong code, %d missing, %d extra, %d outside the file", r.count(Verify.Kind.MATCHED),
                r.count(Verify.Kind.WRONG_CODE), r.count(Verify.Kind.MISSING), r.count(Verify.Kind.EXTRA), r.count(Verify.Kind.OUTSIDE)));
        if (r.file().levels()) {
            long[] file = r.pulses().stream().filter(p -> p.recorded() != null && p.recorded().width() >= 0).mapToLong(p -> p.recorded().width()).sorted().toArray();
            long[] lo = r.sent().markers.stream().filter(m -> m.widthNs() >= 0).mapToLong(Sent.Marker::widthNs).sorted().toArray();
            long[] hi = r.sent().markers.stream().filter(m -> m.widthNs() >= 0).mapToLong(Sent.Marker::widthMaxNs).sorted().toArray();
            if (file.length > 0 && lo.length > 0) {
                para(out, "  ", String.format(Locale.ROOT, "widths at the median: the file's %s ms (%d samples), the journal's %s ms", Trace.ms(file[file.length / 2] * 1e9 / r.file().hz()),
                        file[file.length / 2], Trace.ms(lo[lo.length / 2]).equals(Trace.ms(hi[hi.length / 2])) ? Trace.ms(lo[lo.length / 2])
                                : Trace.ms(lo[lo.length / 2]) + " to " + Trace.ms(hi[hi.length / 2])));
            }
        }
        List<Verify.Pulse> problems = r.pulses().stream().filter(p -> p.kind() != Verify.Kind.MATCHED).toList();
        if (!problems.isEmpty()) {
            int shown = all ? problems.size() : Math.min(FIRST, problems.size());
            out.append(shown < problems.size() ? String.format("problems, the first %d (--all lists every one):%n", shown) : "problems:\n");
            for (Verify.Pulse p : problems.subList(0, shown)) para(out, "  ", line(p, r.file().hz()));
            if (shown < problems.size()) out.append(String.format("  and %d more%n", problems.size() - shown));
        }
        String lines = Bits.lines(r.pulses());
        if (lines != null) para(out, "  ", lines);
    }

    private static String line(Verify.Pulse p, double hz) {
        String seq = p.sent() == null || p.sent().seq() < 0 ? "" : " (seq " + p.sent().seq() + ")";
        return switch (p.kind()) {
            case MISSING -> String.format(Locale.ROOT, "missing: %s%s, sent at %.3f s on the journal's clock, due at %s in the file: no marker there",
                    Trace.code(p.sent().code()), seq, p.sent().atNs() / 1e9, at(p.expectedNs(), hz));
            case OUTSIDE -> String.format(Locale.ROOT, "outside: %s%s, due at %s, %s the file", Trace.code(p.sent().code()), seq, at(p.expectedNs(), hz),
                    p.expectedNs() < 0 ? "before the start of" : "after the end of");
            case EXTRA -> String.format(Locale.ROOT, "extra: %s at %s: no pulse was sent then", Trace.code(p.recorded().code()), at(p.recorded().ns(), hz));
            case WRONG_CODE -> String.format(Locale.ROOT, "wrong code: sent %s%s, recorded %s at %s: %s", Trace.code(p.sent().code()), seq,
                    Trace.code(p.recorded().code()), at(p.recorded().ns(), hz), Bits.why(p.sent().code(), p.recorded().code()));
            default -> String.format(Locale.ROOT, "matched: %s%s", Trace.code(p.sent().code()), seq);
        };
    }

    /** A time on the file's clock: "12.345 s (sample 25283)". */
    private static String at(double ns, double hz) {
        return String.format(Locale.ROOT, "%.3f s", ns / 1e9) + (Double.isNaN(hz) ? "" : String.format(Locale.ROOT, " (sample %d)", Math.round(ns * hz / 1e9)));
    }

    /** One row per pulse and per unmatched marker, in the documented columns. */
    static String events(Verify.Result r) {
        StringBuilder out = new StringBuilder(COLUMNS).append('\n');
        double hz = r.file().hz();
        for (Verify.Pulse p : r.pulses()) {
            Markers.Marker m = p.recorded();
            Sent.Marker s = p.sent();
            List<String> f = new ArrayList<>(Arrays.asList(p.kind().word, s == null ? "" : String.valueOf(s.code()), m == null ? "" : String.valueOf(m.code()),
                    s == null ? "" : String.valueOf(s.afterNs()), m == null ? "" : String.format(Locale.ROOT, "%.6f", m.ns() / 1e9),
                    Double.isNaN(p.latencyNs()) ? "" : String.format(Locale.ROOT, "%.3f", p.latencyNs() / 1e6), s == null || s.seq() < 0 ? "" : String.valueOf(s.seq()),
                    Double.isNaN(p.latencyNs()) || Double.isNaN(hz) ? "" : String.format(Locale.ROOT, "%.2f", p.latencyNs() * hz / 1e9),
                    m == null || m.sample() < 0 ? "" : String.valueOf(m.sample()),
                    m == null || m.width() < 0 ? "" : String.format(Locale.ROOT, "%.3f", m.width() * 1e3 / hz),
                    s == null || s.widthNs() < 0 ? "" : Trace.ms(s.widthNs())));
            out.append(String.join(",", f)).append('\n');
        }
        return out.toString();
    }

    private static void para(StringBuilder out, String indent, String text) {
        List<String> lines = Report.wrap(text, WIDTH - indent.length() - 2);
        out.append(indent).append(lines.get(0)).append('\n');
        for (String more : lines.subList(1, lines.size())) out.append(indent).append("  ").append(more).append('\n');
    }
}
