// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.util.List;
import java.util.Locale;

/**
 * verify's picture: the session's timeline with each pulse's verdict in a lane of its own, the
 * matched markers' latencies against the fit as a histogram, and the same latencies over the
 * session, where a drift the fit missed would show as a slope and a stall as a cluster.
 */
final class Picture {
    private static final int W = 1000, LEFT = 110, RIGHT = 30, PLOT = W - LEFT - RIGHT;
    private static final String INK = "#222", GREY = "#777", FAINT = "#e6e6e6";
    private static final List<Verify.Kind> LANES = List.of(Verify.Kind.MATCHED, Verify.Kind.WRONG_CODE, Verify.Kind.MISSING, Verify.Kind.EXTRA,
            Verify.Kind.OUTSIDE);
    private static final List<String> COLOURS = List.of("#1b7a36", "#7b3fa6", "#d62020", "#e07b00", "#8c1c1c");

    private Picture() {}

    static String svg(Verify.Result r, String name) {
        StringBuilder s = new StringBuilder();
        int h = 700;
        s.append(String.format(Locale.ROOT, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\""
                + " font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">%n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>%n", W, h, W, h));
        text(s, 20, 28, 16, "bold", INK, "start", "verify: " + name + " beside the journal");
        String verdict = r.verdict().length() > 150 ? r.verdict().substring(0, 147) + "..." : r.verdict();
        text(s, 20, 50, 12, "normal", r.status() == Verify.FINE ? COLOURS.get(0) : COLOURS.get(2), "start", verdict);
        double length = r.file().lengthNs() > 0 ? r.file().lengthNs() / 1e9
                : r.pulses().stream().mapToDouble(p -> Verify.onFile(p) / 1e9).max().orElse(1) * 1.02;
        timeline(s, r, 80, length);
        if (r.fit() != null) {
            histogram(s, r, 330);
            residuals(s, r, 530, length);
        } else {
            text(s, 20, 360, 13, "normal", INK, "start", "no fit: " + (r.why() == null ? "" : r.why()));
        }
        return s.append("</svg>\n").toString();
    }

    private static void timeline(StringBuilder s, Verify.Result r, int top, double length) {
        text(s, 20, top, 13, "bold", INK, "start", "each pulse on the file's clock, by its verdict");
        int lane = 34, y0 = top + 16;
        for (int i = 0; i < LANES.size(); i++) {
            int y = y0 + i * lane;
            Verify.Kind k = LANES.get(i);
            s.append(String.format(Locale.ROOT, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>%n", LEFT, y, PLOT, lane - 6, FAINT));
            text(s, LEFT - 8, y + 18, 12, "normal", COLOURS.get(i), "end", k.word + " " + r.count(k));
            for (Verify.Pulse p : r.pulses()) {
                if (p.kind() != k) continue;
                double t = Math.max(0, Math.min(length, Verify.onFile(p) / 1e9));
                double x = LEFT + PLOT * t / length;
                s.append(String.format(Locale.ROOT, "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\" stroke-width=\"%s\"/>%n", x, y + 2, x,
                        y + lane - 8, COLOURS.get(i), k == Verify.Kind.MATCHED ? "0.6" : "2"));
            }
        }
        axis(s, y0 + LANES.size() * lane, 0, length, "s from the file's first sample");
    }

    private static void histogram(StringBuilder s, Verify.Result r, int top) {
        double[] ms = r.pulses().stream().filter(p -> p.kind() == Verify.Kind.MATCHED).mapToDouble(p -> p.latencyNs() / 1e6).sorted().toArray();
        double hz = r.file().hz();
        text(s, 20, top, 13, "bold", INK, "start", "latency of the matched markers against the fit, ms" + (Double.isNaN(hz) ? ""
                : String.format(Locale.ROOT, " (a sample is %.3f ms)", 1e3 / hz)));
        if (ms.length == 0) return;
        double lo = Math.min(ms[0], -0.001), hi = Math.max(ms[ms.length - 1], 0.001);
        int bins = 40;
        int[] count = new int[bins];
        for (double v : ms) count[Math.min(bins - 1, (int) ((v - lo) / (hi - lo) * bins))]++;
        int most = java.util.Arrays.stream(count).max().orElse(1), height = 130, y0 = top + 20;
        for (int b = 0; b < bins; b++) {
            double bh = (double) height * count[b] / most;
            s.append(String.format(Locale.ROOT, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>%n", LEFT + (double) PLOT * b / bins,
                    y0 + height - bh, (double) PLOT / bins - 1, bh, COLOURS.get(0)));
        }
        text(s, LEFT - 8, y0 + 10, 11, "normal", GREY, "end", most + " markers");
        axis(s, y0 + height, lo, hi, "ms");
    }

    private static void residuals(StringBuilder s, Verify.Result r, int top, double length) {
        text(s, 20, top, 13, "bold", INK, "start", "the same latencies over the session: a slope is drift the fit missed, a cluster a stall");
        List<Verify.Pulse> m = r.pulses().stream().filter(p -> p.kind() == Verify.Kind.MATCHED).toList();
        if (m.isEmpty()) return;
        double lo = Math.min(-0.001, m.stream().mapToDouble(p -> p.latencyNs() / 1e6).min().orElse(0));
        double hi = Math.max(0.001, m.stream().mapToDouble(p -> p.latencyNs() / 1e6).max().orElse(0));
        int height = 110, y0 = top + 20;
        s.append(String.format(Locale.ROOT, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>%n", LEFT, y0, PLOT, height, FAINT));
        double zero = y0 + height - height * (0 - lo) / (hi - lo);
        s.append(String.format(Locale.ROOT, "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"%s\"/>%n", LEFT, zero, LEFT + PLOT, zero, GREY));
        text(s, LEFT - 8, y0 + 10, 11, "normal", GREY, "end", String.format(Locale.ROOT, "%+.3f ms", hi));
        text(s, LEFT - 8, y0 + height, 11, "normal", GREY, "end", String.format(Locale.ROOT, "%+.3f ms", lo));
        for (Verify.Pulse p : m) {
            double x = LEFT + PLOT * Math.min(length, p.recorded().ns() / 1e9) / length;
            double y = y0 + height - height * (p.latencyNs() / 1e6 - lo) / (hi - lo);
            s.append(String.format(Locale.ROOT, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.6\" fill=\"%s\"/>%n", x, y, COLOURS.get(0)));
        }
        axis(s, y0 + height, 0, length, "s from the file's first sample");
    }

    /** A horizontal axis at y from lo to hi, with about eight round ticks. */
    private static void axis(StringBuilder s, int y, double lo, double hi, String unit) {
        s.append(String.format(Locale.ROOT, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\"/>%n", LEFT, y, LEFT + PLOT, y, INK));
        double raw = (hi - lo) / 8, step = Math.pow(10, Math.floor(Math.log10(raw)));
        for (double m : new double[] {1, 2, 5, 10}) {
            if (step * m >= raw) {
                step *= m;
                break;
            }
        }
        int decimals = Math.max(0, (int) -Math.floor(Math.log10(step)));
        for (double v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
            double x = LEFT + PLOT * (v - lo) / (hi - lo);
            s.append(String.format(Locale.ROOT, "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\"/>%n", x, y, x, y + 4, INK));
            text(s, x, y + 16, 11, "normal", INK, "middle", String.format(Locale.ROOT, "%." + decimals + "f", Math.abs(v) < step * 1e-9 ? 0 : v));
        }
        text(s, LEFT + PLOT, y + 30, 11, "normal", GREY, "end", unit);
    }

    private static void text(StringBuilder s, double x, double y, int size, String weight, String fill, String anchor, String text) {
        s.append(String.format(Locale.ROOT, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%d\" font-weight=\"%s\" fill=\"%s\" text-anchor=\"%s\">%s</text>%n",
                x, y, size, weight, fill, anchor, text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")));
    }
}
