// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import tavlin.files.InputFile;

/** An amplifier's file, its format told by its content, never by its name. */
public final class AmpFile {
    /** What the file given should be, for tavlin.files' errors, which quote nothing from it. */
    static final String EXPECTED = "an amplifier's file (BDF, EDF, a BrainVision header or a time_s,code CSV)";
    /**
     * What to read: channel, the trigger signal's label (null: the first labelled as a trigger);
     * mask, the trigger bits (the 8 data lines by default); responses, whether BrainVision's
     * Response markers count.
     */
    public record Choice(String channel, int mask, boolean responses) {
        public static final int DATA_LINES = 0xFF;
    }

    private AmpFile() {}

    /**
     * The file's markers.
     *
     * @throws NoTrigger where the file is readable but holds no trigger channel or code
     * @throws IllegalArgumentException where the file is of no format read here, or broken
     * @throws IOException where it cannot be read
     */
    public static Markers read(Path file, Choice choice) throws IOException {
        if (Files.isDirectory(file)) throw new IllegalArgumentException(file + " is a folder; name the amplifier's file in it");
        try (InputFile opened = InputFile.open(file, EXPECTED)) {
            FileChannel in = opened.channel();
            ByteBuffer start = ByteBuffer.allocate(256);
            while (start.hasRemaining() && in.read(start, start.position()) > 0) {
                // a short read at the start of a file: read on until it ends
            }
            byte[] b = start.array();
            int n = start.position();
            if (n == 0) throw new IllegalArgumentException(file + " is empty: export the amplifier's file again");
            if (Bdf.is(b, n)) return Bdf.read(in, file, choice);
            if (Edf.is(b, n)) return Edf.read(in, file, choice);
            String first = new String(b, 0, n, StandardCharsets.ISO_8859_1).replace("\u00EF\u00BB\u00BF", "").split("\r?\n", 2)[0];
            if (BrainVision.isHeader(first)) return BrainVision.read(file, lines(file), choice);
            if (BrainVision.isMarkers(first)) {
                throw new IllegalArgumentException(file + " is a BrainVision marker file: give its header (.vhdr), which says its sampling interval");
            }
            if (first.trim().equals(PlainCsv.HEADER)) return PlainCsv.read(file, lines(file), choice);
            throw new IllegalArgumentException(file + " is none of BDF (first bytes 0xFF BIOSEMI), EDF or EDF+ (first bytes '0' and 7 spaces),"
                    + " a BrainVision header (.vhdr) or a CSV whose first line is " + PlainCsv.HEADER + ": export the amplifier's file as one");
        }
    }

    /** A text file's lines, read by tavlin.files' opener: a regular file, each line bounded. */
    static List<String> lines(Path file) throws IOException {
        return new String(InputFile.readAll(file, EXPECTED), StandardCharsets.ISO_8859_1).lines().map(l -> l.replace("\u00EF\u00BB\u00BF", "")).toList();
    }
}
