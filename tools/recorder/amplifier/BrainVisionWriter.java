// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Path;
import java.util.Locale;

/**
 * Writes what an amplifier would have recorded as BrainVision: the header (.vhdr), the marker
 * file (.vmrk) with a Stimulus marker "S  n" at each code's first sample (positions from 1), and
 * one channel of zeros as 16-bit integers, all three side by side under one name.
 */
public final class BrainVisionWriter {
    private BrainVisionWriter() {}

    /** The three files' bodies for header, whose name ends in .vhdr; the caller writes them. */
    public static String header(Path header, Steps steps) {
        String base = base(header);
        return "Brain Vision Data Exchange Header File Version 1.0\r\n; written by tavlin-report --amplifier\r\n\r\n[Common Infos]\r\n"
                + "Codepage=UTF-8\r\nDataFile=" + base + ".eeg\r\nMarkerFile=" + base + ".vmrk\r\nDataFormat=BINARY\r\n"
                + "DataOrientation=MULTIPLEXED\r\nNumberOfChannels=1\r\n" + String.format(Locale.ROOT, "SamplingInterval=%s\r\n", interval(steps.hz()))
                + "\r\n[Binary Infos]\r\nBinaryFormat=INT_16\r\n\r\n[Channel Infos]\r\nCh1=Fp1,,0.1,µV\r\n";
    }

    public static String markers(Path header, Steps steps) {
        StringBuilder out = new StringBuilder("Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\nDataFile=")
                .append(base(header)).append(".eeg\r\n\r\n[Marker Infos]\r\nMk1=New Segment,,1,1,0,20270101000000000000\r\n");
        int k = 2;
        for (long[] o : steps.onsets()) out.append(String.format(Locale.ROOT, "Mk%d=Stimulus,S%3d,%d,1,0\r\n", k++, o[1], o[0] + 1));
        return out.toString();
    }

    /** The data: samples zeros of 16 bits, written in blocks, so that any length takes a block's memory. */
    public static void data(OutputStream raw, Steps steps) throws IOException {
        OutputStream out = new BufferedOutputStream(raw, 1 << 16);
        byte[] block = new byte[1 << 16];
        for (long left = steps.samples() * 2; left > 0; left -= block.length) out.write(block, 0, (int) Math.min(left, block.length));
        out.flush();
    }

    /** The data and marker files' names beside header. */
    public static Path[] beside(Path header) {
        Path folder = header.toAbsolutePath().getParent();
        return new Path[] {folder.resolve(base(header) + ".vmrk"), folder.resolve(base(header) + ".eeg")};
    }

    private static String base(Path header) {
        String name = header.getFileName().toString();
        return name.toLowerCase(Locale.ROOT).endsWith(".vhdr") ? name.substring(0, name.length() - 5) : name;
    }

    /** The interval in microseconds, exactly where it is whole. */
    private static String interval(double hz) {
        double us = 1e6 / hz;
        return us == Math.rint(us) ? String.valueOf((long) us) : String.format(Locale.ROOT, "%.6f", us);
    }
}
