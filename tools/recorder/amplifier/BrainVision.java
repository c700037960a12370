// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import tavlin.files.InputFile;

/**
 * Brain Products' BrainVision: a header (.vhdr, INI-like) that names the data file and the
 * marker file (.vmrk) and gives the sampling interval in microseconds. Each marker is a line
 * "Mk&lt;n&gt;=&lt;Type&gt;,&lt;Description&gt;,&lt;Position&gt;,&lt;Size&gt;,&lt;Channel&gt;", such as
 * "Mk5=Stimulus,S  7,12345,1,0", its position in samples counted from 1. Stimulus markers are
 * the codes sent to the amplifier's trigger port; Response markers come from its other inputs
 * (a response box), left out unless asked for. The two files lie in the header's folder, as
 * BrainVision's own software writes them and as readers look for them.
 */
final class BrainVision {
    private static final Pattern MARKER = Pattern.compile("Mk(\\d+)=([^,]*),([^,]*),\\s*(\\d+)\\s*,\\s*(-?\\d+)\\s*(?:,.*)?");
    private static final Pattern CODE = Pattern.compile("\\s*[SR]\\s*(\\d{1,5})\\s*");

    private BrainVision() {}

    static boolean isHeader(String first) {
        return first.matches("\\s*Brain ?Vision Data Exchange Header File.*");
    }

    static boolean isMarkers(String first) {
        return first.matches("\\s*Brain ?Vision Data Exchange Marker File.*");
    }

    static Markers read(Path header, List<String> lines, AmpFile.Choice choice) throws IOException {
        Map<String, String> common = section(lines, "Common Infos"), binary = section(lines, "Binary Infos");
        Path markers = beside(header, common, "MarkerFile"), data = beside(header, common, "DataFile");
        String interval = common.get("samplinginterval");
        double micros;
        try {
            micros = Double.parseDouble(interval == null ? "" : interval);
        } catch (NumberFormatException e) {
            micros = Double.NaN;
        }
        if (!(micros > 0)) {
            throw new IllegalArgumentException(header + ": its SamplingInterval reads '" + interval + "', not an interval in microseconds such as 1000;"
                    + " the header is damaged");
        }
        double hz = 1e6 / micros;
        long length = -1;
        int channels = integer(common.get("numberofchannels"));
        int bytes = switch (binary.getOrDefault("binaryformat", "").toUpperCase(Locale.ROOT)) {
            case "INT_16", "UINT_16" -> 2;
            case "IEEE_FLOAT_32", "INT_32" -> 4;
            default -> 0;
        };
        List<String> notes = new ArrayList<>();
        if (!Files.exists(data)) {
            notes.add("the data file " + data.getFileName() + " is not there, so the file's length is not known: no pulse is judged outside it");
        } else if (channels > 0 && bytes > 0 && "BINARY".equalsIgnoreCase(common.getOrDefault("dataformat", "BINARY"))) {
            length = Markers.ns(Files.size(data) / ((long) channels * bytes), hz);
        }
        if (!Files.isRegularFile(markers)) {
            throw new IllegalArgumentException(header + " names the marker file " + markers.getFileName() + ", which is not in " + markers.getParent()
                    + ": copy the .vmrk beside its .vhdr");
        }
        List<String> mk = AmpFile.lines(markers);
        if (mk.isEmpty() || !isMarkers(mk.get(0).replace("\uFEFF", ""))) {
            throw new IllegalArgumentException(markers + " is not a BrainVision marker file (its first line is not 'Brain Vision Data Exchange"
                    + " Marker File ...')");
        }
        List<Markers.Marker> found = new ArrayList<>();
        int responses = 0;
        for (String line : mk) {
            Matcher m = MARKER.matcher(line.trim());
            if (!m.matches()) continue;
            String type = m.group(2).trim();
            if (type.equalsIgnoreCase("New Segment") && line.split(",").length > 5) {
                notes.add("a New Segment at sample " + m.group(4) + " began the recording at " + line.split(",")[5].trim() + " (yyyyMMddHHmmss and microseconds)");
            }
            boolean response = type.equalsIgnoreCase("Response");
            if (!type.equalsIgnoreCase("Stimulus") && !response) continue;
            if (response && !choice.responses()) {
                responses++;
                continue;
            }
            Matcher c = CODE.matcher(m.group(3));
            if (!c.matches()) continue;
            int raw = Integer.parseInt(c.group(1));
            long position = Long.parseLong(m.group(4)) - 1;
            if ((raw & choice.mask()) == 0 || position < 0) continue;
            found.add(new Markers.Marker(Markers.ns(position, hz), position, raw & choice.mask(), raw, -1));
        }
        if (responses > 0) notes.add(responses + " Response marker" + (responses == 1 ? " is" : "s are") + " left out (--responses reads them)");
        found.sort((a, b) -> Long.compare(a.ns(), b.ns()));
        return new Markers("BrainVision", "Stimulus markers of " + markers.getFileName() + (choice.responses() ? " and its Response markers" : ""),
                hz, length, false, List.copyOf(found), notes);
    }

    /** The file that key names, which must lie in the header's folder: a path elsewhere is refused, not followed. */
    private static Path beside(Path header, Map<String, String> common, String key) {
        String name = common.get(key.toLowerCase(Locale.ROOT));
        if (name == null || name.isBlank()) throw new IllegalArgumentException(header + " names no " + key + " in [Common Infos]: the header is damaged");
        return InputFile.beside(header, name, "its " + key);
    }

    /** The keys (lowercase) and values of one [section]. */
    private static Map<String, String> section(List<String> lines, String name) {
        Map<String, String> values = new HashMap<>();
        boolean in = false;
        for (String line : lines) {
            String t = line.trim();
            if (t.startsWith("[")) {
                in = t.equalsIgnoreCase("[" + name + "]");
            } else if (in && !t.startsWith(";") && t.contains("=")) {
                values.put(t.substring(0, t.indexOf('=')).trim().toLowerCase(Locale.ROOT), t.substring(t.indexOf('=') + 1).trim());
            }
        }
        return values;
    }

    private static int integer(String text) {
        try {
            return text == null ? 0 : Integer.parseInt(text.trim());
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
