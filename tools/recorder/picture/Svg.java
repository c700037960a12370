// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

/** SVG text for the pictures: a few shapes, numbers formatted alike everywhere, so that output is byte-stable. */
public final class Svg {
    static final String INK = "#222", GREY = "#777", FAINT = "#e6e6e6";
    public static final String LOGGED = "#8a8f98", MERGED = "#e07b00", MISSED = "#d62020", GOOD = "#1b7a36";
    /** Codes are told apart by colour as well as by row: none of these is the red or orange of a problem. */
    private static final String[] CODES = {"#1f5fa8", "#2a9d3c", "#7b3fa6", "#8c5a2b", "#0f9db0", "#c2409a", "#5a6b1f", "#3d3d9e",
        "#4f8fcf", "#6aa84f", "#a67bc4", "#b8864b", "#40bfcf", "#e07ac0", "#8a9a3f", "#7070c8"};

    final StringBuilder out = new StringBuilder();

    static String code(int i) {
        return CODES[i % CODES.length];
    }

    static String f(double v) {
        return String.format(Locale.ROOT, "%.1f", v);
    }

    /** Text on a white outline, legible over bars and lines. */
    Svg label(double x, double y, String anchor, String fill, int size, String s) {
        out.append("<g stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">");
        text(x, y, anchor, false, fill, size, s);
        out.setLength(out.length() - 1);
        out.append("</g>\n");
        return this;
    }

    /** Text that reads upward from (x, y), along a vertical line beside it. */
    Svg upright(double x, double y, String fill, int size, String s) {
        out.append("<text transform=\"rotate(-90 ").append(f(x)).append(' ').append(f(y)).append(")\" x=\"").append(f(x)).append("\" y=\"")
                .append(f(y)).append('"');
        if (!fill.equals(INK)) out.append(" fill=\"").append(fill).append('"');
        if (size != 12) out.append(" font-size=\"").append(size).append('"');
        out.append('>').append(s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")).append("</text>\n");
        return this;
    }

    Svg text(double x, double y, String anchor, boolean bold, String fill, int size, String s) {
        out.append("<text x=\"").append(f(x)).append("\" y=\"").append(f(y)).append('"');
        if (!anchor.equals("start")) out.append(" text-anchor=\"").append(anchor).append('"');
        if (bold) out.append(" font-weight=\"bold\"");
        if (!fill.equals(INK)) out.append(" fill=\"").append(fill).append('"');
        if (size != 12) out.append(" font-size=\"").append(size).append('"');
        out.append('>').append(s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")).append("</text>\n");
        return this;
    }

    /**
     * A tick's label at (x, y), centred, or ending at x where it would run past the picture's
     * edge, and left out where it would then meet the label before it, which ends at shown.
     * Returns where this one ends, or shown where it was left out.
     */
    double tickLabel(double x, double y, int size, double charWidth, double shown, String label) {
        double half = label.length() * charWidth / 2;
        boolean edge = x + half > Plot.WIDTH - 2;
        if (edge && x - 2 * half < shown + 4) return shown;
        text(x, y, edge ? "end" : "middle", false, INK, size, label);
        return edge ? x : x + half;
    }

    Svg line(double x1, double y1, double x2, double y2, String stroke, double width, String dash) {
        out.append(String.format(Locale.ROOT, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"", x1, y1, x2, y2, stroke));
        if (width != 1) out.append(" stroke-width=\"").append(f(width)).append('"');
        if (dash != null) out.append(" stroke-dasharray=\"").append(dash).append('"');
        out.append("/>\n");
        return this;
    }

    Svg rect(double x, double y, double w, double h, String fill) {
        out.append(String.format(Locale.ROOT, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>%n", x, y, w, h, fill));
        return this;
    }

    String document(int width, int height) {
        return String.format(Locale.ROOT, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\""
                + " font-family=\"sans-serif\" font-size=\"12\" fill=\"%s\">%n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>%n%s</svg>%n",
                width, height, width, height, INK, out);
    }

    /**
     * Many marks of few colours, as one path per colour, and at most one mark per half pixel: so a
     * picture of ten thousand events is no bigger than one of a few hundred.
     */
    static final class Marks {
        private final Map<String, StringBuilder> strokes = new LinkedHashMap<>(), fills = new LinkedHashMap<>();
        private final Set<String> seen = new HashSet<>();
        private final double strokeWidth;

        Marks(double strokeWidth) {
            this.strokeWidth = strokeWidth;
        }

        /** A vertical mark at x from y down h. */
        void tick(String colour, double x, double y, double h) {
            if (!seen.add(colour + " " + Math.round(x * 2) + " " + f(y) + " " + f(h))) return;
            strokes.computeIfAbsent(colour, k -> new StringBuilder()).append('M').append(f(x)).append(' ').append(f(y)).append('v').append(f(h));
        }

        /** A bar from x0 to x1; one narrower than a pixel is a tick. */
        void bar(String colour, double x0, double x1, double y, double h) {
            if (x1 - x0 < 1) {
                tick(colour, (x0 + x1) / 2, y, h);
                return;
            }
            if (!seen.add(colour + " " + Math.round(x0 * 2) + " " + Math.round(x1 * 2) + " " + f(y) + " " + f(h))) return;
            fills.computeIfAbsent(colour, k -> new StringBuilder()).append('M').append(f(x0)).append(' ').append(f(y)).append('h')
                    .append(f(x1 - x0)).append('v').append(f(h)).append('h').append(f(x0 - x1)).append('z');
        }

        void to(Svg svg) {
            fills.forEach((colour, d) -> svg.out.append("<path d=\"").append(d).append("\" fill=\"").append(colour).append("\"/>\n"));
            strokes.forEach((colour, d) -> svg.out.append("<path d=\"").append(d).append("\" fill=\"none\" stroke=\"").append(colour)
                    .append("\" stroke-width=\"").append(f(strokeWidth)).append("\"/>\n"));
        }
    }

    /** Axis ticks: the first step of 1, 2, 2.5 or 5 times a power of ten that gives at most max intervals over span. */
    static double step(double span, int max) {
        double magnitude = Math.pow(10, Math.floor(Math.log10(span / max)));
        for (double m : new double[] {1, 2, 2.5, 5, 10}) {
            if (span / (magnitude * m) <= max) return magnitude * m;
        }
        return magnitude * 10;
    }

    /** Decimals enough to tell the ticks of step apart. */
    static int decimals(double step) {
        for (int d = 0; d < 6; d++) {
            double scaled = step * Math.pow(10, d);
            if (Math.abs(scaled - Math.rint(scaled)) < 1e-6) return d;
        }
        return 6;
    }

    static String number(double v, int decimals) {
        return String.format(Locale.ROOT, "%." + decimals + "f", v);
    }
}
