// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The markers of any other system, exported by hand: a first line "time_s,code", then one line
 * per marker, its time in seconds from the file's start and its code in decimal. Such a file has
 * no sample grid and no levels, and does not say how long the recording ran.
 */
final class PlainCsv {
    static final String HEADER = "time_s,code";

    private PlainCsv() {}

    static Markers read(Path file, List<String> lines, AmpFile.Choice choice) {
        List<Markers.Marker> markers = new ArrayList<>();
        for (int i = 1; i < lines.size(); i++) {
            String line = lines.get(i).trim();
            if (line.isEmpty() || line.startsWith("#")) continue;
            String[] f = line.split(",", -1);
            try {
                if (f.length != 2) throw new IllegalArgumentException(f.length + " fields, not 2");
                long ns = new BigDecimal(f[0].trim()).movePointRight(9).setScale(0, java.math.RoundingMode.HALF_EVEN).longValueExact();
                int raw = Integer.parseInt(f[1].trim());
                if (ns < 0) throw new IllegalArgumentException("a time before the file's start");
                if (raw < 0 || raw > 0xFFFFFF) throw new IllegalArgumentException("code " + raw + " is not 0 to 16777215");
                if ((raw & choice.mask()) != 0) markers.add(new Markers.Marker(ns, -1, raw & choice.mask(), raw, -1));
            } catch (IllegalArgumentException | ArithmeticException e) {
                String why = e instanceof NumberFormatException ? "not a number" : e.getMessage();
                throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + line + "' is not " + HEADER + " (" + why + ")");
            }
        }
        markers.sort((a, b) -> Long.compare(a.ns(), b.ns()));
        return new Markers("CSV", "time_s,code lines", Double.NaN, -1, false, List.copyOf(markers), List.of());
    }
}
