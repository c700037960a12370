// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What overprints what in a picture: each text's box, by a generous estimate of its width (DejaVu
 * Sans, rsvg-convert's font in the render root, averages about 0.6 em a character, bold a little
 * more), set against every other text, every line and tick, and every bar. The faint lines of the
 * time line's rows and the grey ground of each lane lie under texts by design, and a white text
 * stands inside its own bar.
 */
final class Layout {
    private static final Pattern TEXT = Pattern.compile("<text( transform=\"rotate\\(-90 [-0-9. ]+\\)\")? x=\"([-0-9.]+)\" y=\"([-0-9.]+)\""
            + "( text-anchor=\"(\\w+)\")?( font-weight=\"bold\")?( fill=\"([^\"]*)\")?( font-size=\"(\\d+)\")?>([^<]*)</text>");
    private static final Pattern LINE = Pattern.compile("<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\" stroke=\"([^\"]*)\"");
    private static final Pattern RECT = Pattern.compile("<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\" fill=\"([^\"]*)\"");
    private static final Pattern BARS = Pattern.compile("<path d=\"([^\"]*)\" fill=\"#");
    private static final Pattern BAR = Pattern.compile("M([-0-9.]+) ([-0-9.]+)h([-0-9.]+)v([-0-9.]+)h[-0-9.]+z");
    private static final Pattern TICKS = Pattern.compile("<path d=\"([^\"]*)\" fill=\"none\" stroke=\"#[0-9a-f]+\" stroke-width");
    private static final Pattern TICK = Pattern.compile("M([-0-9.]+) ([-0-9.]+)v([-0-9.]+)");

    /** The grey ground of a rate's lane, which its marks and labels stand on. */
    private static final String LANE = "#f4f4f4";

    /** A text: its box {x0, y0, x1, y1}, its words, and whether it is white (inside a bar). */
    private record Box(double[] at, String s, boolean white) {}

    private Layout() {}

    /** Every overlap in svg, and every text past its edge, width px wide; none in a clean picture. */
    static List<String> faults(String svg, int width) {
        List<Box> texts = new ArrayList<>();
        Matcher m = TEXT.matcher(svg);
        while (m.find()) {
            double x = Double.parseDouble(m.group(2)), y = Double.parseDouble(m.group(3)), size = m.group(10) == null ? 12 : Integer.parseInt(m.group(10));
            String s = m.group(11).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">");
            double w = s.length() * size * (m.group(6) == null ? 0.6 : 0.66);
            double from = "end".equals(m.group(5)) ? x - w : "middle".equals(m.group(5)) ? x - w / 2 : x;
            // Upright text reads upward from (x, y): its glyphs stand left of x.
            double[] box = m.group(1) != null ? new double[] {x - 0.72 * size, y - w, x + 0.15 * size, y}
                    : new double[] {from, y - 0.72 * size, from + w, y + 0.15 * size};
            texts.add(new Box(box, s, "white".equals(m.group(8))));
        }
        List<String> faults = new ArrayList<>();
        for (int i = 0; i < texts.size(); i++) {
            Box a = texts.get(i);
            if (a.at()[0] < 0 || a.at()[2] > width) faults.add("'" + a.s() + "' runs past the edge");
            for (Box b : texts.subList(0, i)) {
                if (overlap(a.at(), b.at())) faults.add("'" + a.s() + "' overprints '" + b.s() + "'");
            }
        }
        m = LINE.matcher(svg);
        while (m.find()) {
            if (m.group(5).equals(Svg.FAINT)) continue;
            double[] line = {Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2)), Double.parseDouble(m.group(3)), Double.parseDouble(m.group(4))};
            for (Box t : texts) if (crosses(line, t.at())) faults.add("a line " + m.group(0) + " crosses '" + t.s() + "'");
        }
        List<double[]> bars = new ArrayList<>();
        m = RECT.matcher(svg);
        while (m.find()) {
            if (m.group(5).equals(LANE)) continue;
            double x = Double.parseDouble(m.group(1)), y = Double.parseDouble(m.group(2));
            bars.add(new double[] {x, y, x + Double.parseDouble(m.group(3)), y + Double.parseDouble(m.group(4))});
        }
        m = BARS.matcher(svg);
        while (m.find()) {
            Matcher b = BAR.matcher(m.group(1));
            while (b.find()) {
                double x = Double.parseDouble(b.group(1)), y = Double.parseDouble(b.group(2));
                bars.add(new double[] {x, y, x + Double.parseDouble(b.group(3)), y + Double.parseDouble(b.group(4))});
            }
        }
        for (double[] bar : bars) {
            for (Box t : texts) if (!t.white() && overlap(bar, t.at())) faults.add("a bar at " + (int) bar[0] + "," + (int) bar[1] + " covers '" + t.s() + "'");
        }
        m = TICKS.matcher(svg);
        while (m.find()) {
            Matcher k = TICK.matcher(m.group(1));
            while (k.find()) {
                double x = Double.parseDouble(k.group(1)), y = Double.parseDouble(k.group(2));
                double[] tick = {x, y, x, y + Double.parseDouble(k.group(3))};
                for (Box t : texts) if (crosses(tick, t.at())) faults.add("a mark at " + (int) x + "," + (int) y + " crosses '" + t.s() + "'");
            }
        }
        return faults;
    }

    private static boolean overlap(double[] a, double[] b) {
        return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
    }

    /** Whether a horizontal or vertical segment {x1, y1, x2, y2} passes through box. */
    private static boolean crosses(double[] s, double[] box) {
        double x0 = Math.min(s[0], s[2]), x1 = Math.max(s[0], s[2]), y0 = Math.min(s[1], s[3]), y1 = Math.max(s[1], s[3]);
        return x0 < box[2] && box[0] < x1 + 1e-9 && y0 < box[3] && box[1] < y1 + 1e-9 && !(x0 == x1 && (x0 <= box[0] || x0 >= box[2]))
                && !(y0 == y1 && (y0 <= box[1] || y0 >= box[3]));
    }
}
