// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Locale;

/**
 * Writes what an amplifier would have recorded as BDF or EDF+, one EEG signal of zeros beside
 * the trigger: BDF's Status channel, which holds bits 8 to 15 high as the pull-ups of an 8-line
 * cable do (so that a reader must mask them off, as with a real BioSemi), or EDF+'s annotations,
 * one per code, or an EDF signal labelled Trigger. Records are 1 s long, so the rate must be a
 * whole number of Hz; a record is written at a time, so any length takes one record's memory.
 */
public final class EdfWriter {
    public enum Kind { BDF, EDF_ANNOTATIONS, EDF_TRIGGER }

    /** Where an 8-line cable leaves the Status channel's upper trigger inputs: pulled high. */
    public static final int PULL_UPS = 0xFF00;

    private EdfWriter() {}

    public static void write(OutputStream raw, Steps steps, Kind kind) throws IOException {
        if (steps.hz() != Math.rint(steps.hz()) || steps.hz() < 1) {
            throw new IllegalArgumentException("--rate " + steps.hz() + ": an EDF or BDF file of 1 s records needs a whole number of Hz, such as 2048");
        }
        int n = (int) steps.hz();
        long records = (steps.samples() + n - 1) / n;
        boolean bdf = kind == Kind.BDF;
        int bps = bdf ? 3 : 2;
        List<long[]> onsets = steps.onsets();
        int tal = 0;
        if (kind == Kind.EDF_ANNOTATIONS) {
            int[] per = new int[(int) records];
            for (long[] o : onsets) per[(int) (o[0] / n)] += text(o[0], n).length() + 2 + String.valueOf(o[1]).length() + 2;
            for (int p : per) tal = Math.max(tal, p);
            tal = (tal + 32 + 1) / 2; // in 2-byte samples, with the timekeeping TAL's room
        }
        String trigger = bdf ? "Status" : kind == Kind.EDF_TRIGGER ? "Trigger" : "EDF Annotations";
        int[] samples = {n, tal > 0 ? tal : n};
        OutputStream out = new BufferedOutputStream(raw, 1 << 16);
        StringBuilder h = new StringBuilder();
        h.append(pad(bdf ? " BIOSEMI" : "0", 8)); // BDF's first byte, 0xFF, is set below
        h.append(pad("X X X X", 80)).append(pad("Startdate 01-JAN-2027 X X tavlin-report_--amplifier", 80));
        h.append("01.01.27").append("00.00.00").append(pad(String.valueOf(256 * 3), 8));
        h.append(pad(bdf ? "24BIT" : kind == Kind.EDF_ANNOTATIONS ? "EDF+C" : "", 44)).append(pad(String.valueOf(records), 8)).append(pad("1", 8));
        h.append(pad("2", 4));
        String digMin = bdf ? "-8388608" : "-32768", digMax = bdf ? "8388607" : "32767";
        h.append(pad("Fp1", 16)).append(pad(trigger, 16));
        h.append(pad("AgAgCl electrode", 80)).append(pad(bdf ? "Triggers and Status" : "", 80));
        h.append(pad("uV", 8)).append(pad(bdf ? "Boolean" : "", 8));
        h.append(pad("-3200", 8)).append(pad(kind == Kind.EDF_ANNOTATIONS ? "-1" : digMin, 8));
        h.append(pad("3200", 8)).append(pad(kind == Kind.EDF_ANNOTATIONS ? "1" : digMax, 8));
        h.append(pad(digMin, 8)).append(pad(digMin, 8)).append(pad(digMax, 8)).append(pad(digMax, 8));
        h.append(pad("", 80)).append(pad("", 80));
        h.append(pad(String.valueOf(samples[0]), 8)).append(pad(String.valueOf(samples[1]), 8));
        h.append(pad("", 32)).append(pad("", 32));
        byte[] header = h.toString().getBytes(StandardCharsets.US_ASCII);
        if (bdf) header[0] = (byte) 0xFF;
        out.write(header);
        byte[] record = new byte[(samples[0] + samples[1]) * bps];
        int step = 0, level = 0, onset = 0;
        for (long r = 0; r < records; r++) {
            java.util.Arrays.fill(record, (byte) 0);
            int at = samples[0] * bps;
            if (kind == Kind.EDF_ANNOTATIONS) {
                StringBuilder t = new StringBuilder(text(r * n, n)).append("\u0014\u0014\u0000");
                while (onset < onsets.size() && onsets.get(onset)[0] / n == r) {
                    long[] o = onsets.get(onset++);
                    t.append(text(o[0], n)).append('\u0014').append(o[1]).append("\u0014\u0000");
                }
                byte[] b = t.toString().getBytes(StandardCharsets.US_ASCII);
                System.arraycopy(b, 0, record, at, b.length);
            } else {
                for (int i = 0; i < n; i++) {
                    long k = r * n + i;
                    while (step < steps.sample().length && steps.sample()[step] <= k) level = steps.value()[step++];
                    int v = bdf ? level | PULL_UPS : level;
                    record[at + bps * i] = (byte) v;
                    record[at + bps * i + 1] = (byte) (v >> 8);
                    if (bdf) record[at + bps * i + 2] = (byte) (v >> 16);
                }
            }
            out.write(record);
        }
        out.flush();
    }

    /** An onset in seconds as a TAL writes it: "+12.345678". */
    private static String text(long sample, int n) {
        return String.format(Locale.ROOT, "+%d.%06d", sample / n, Math.round((sample % n) * 1e6 / n));
    }

    private static String pad(String text, int width) {
        if (text.length() > width) return text.substring(0, width);
        return text + " ".repeat(width - text.length());
    }
}
