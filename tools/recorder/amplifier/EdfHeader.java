// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The header that EDF, EDF+ and BDF share: 256 bytes of ASCII fields, then 256 more per signal,
 * each field of its own width, and the data as records of equal length, each holding every
 * signal's samples of one record's duration in turn (2 bytes a sample in EDF, 3 in BDF, little
 * endian, two's complement). The number of records may read -1 while a recording runs: then the
 * file's length says it.
 */
final class EdfHeader {
    /** One signal's fields; offset is where its samples start within a record, in bytes. */
    record Signal(int index, String label, double physMin, double physMax, long digMin, long digMax, int samples, long offset) {
        /** The physical value of a digital one, as the header's two ranges scale it. */
        double physical(long digital) {
            if (digMax == digMin) return digital;
            return physMin + (digital - digMin) * (physMax - physMin) / (digMax - digMin);
        }
    }

    final Path file;
    final boolean bdf;
    final String reserved;
    final int bytesPerSample;
    final long headerBytes, recordBytes, records;
    final double recordSeconds;
    final List<Signal> signals;
    final List<String> notes = new ArrayList<>();

    private EdfHeader(Path file, boolean bdf, String reserved, long headerBytes, long records, double recordSeconds, List<Signal> signals,
            long recordBytes) {
        this.file = file;
        this.bdf = bdf;
        this.reserved = reserved;
        this.bytesPerSample = bdf ? 3 : 2;
        this.headerBytes = headerBytes;
        this.records = records;
        this.recordSeconds = recordSeconds;
        this.signals = List.copyOf(signals);
        this.recordBytes = recordBytes;
    }

    boolean edfPlus() {
        return reserved.startsWith("EDF+");
    }

    static EdfHeader read(FileChannel in, Path file, boolean bdf) throws IOException {
        long size = in.size();
        ByteBuffer fixed = bytes(in, 0, 256, file, size);
        String reserved = field(fixed, 192, 44);
        int ns = (int) number(file, fixed, 252, 4, "number of signals", 1, 10_000);
        long headerBytes = number(file, fixed, 184, 8, "number of bytes in the header", 256, Long.MAX_VALUE);
        if (headerBytes != 256L * (ns + 1)) {
            throw new IllegalArgumentException(file + ": its header says it is " + headerBytes + " bytes long, but its " + ns
                    + " signals make it " + 256L * (ns + 1) + ": the file is damaged or not EDF/BDF");
        }
        long said = number(file, fixed, 236, 8, "number of data records", -1, Long.MAX_VALUE);
        double duration = decimal(file, fixed, 244, 8, "duration of a data record");
        ByteBuffer h = bytes(in, 256, 256 * ns, file, size);
        int bps = bdf ? 3 : 2;
        List<Signal> signals = new ArrayList<>();
        long offset = 0;
        for (int i = 0; i < ns; i++) {
            String label = field(h, 16 * i, 16);
            double physMin = decimal(file, h, 104 * ns + 8 * i, 8, "physical minimum of signal " + (i + 1));
            double physMax = decimal(file, h, 112 * ns + 8 * i, 8, "physical maximum of signal " + (i + 1));
            long digMin = number(file, h, 120 * ns + 8 * i, 8, "digital minimum of signal " + (i + 1), Long.MIN_VALUE, Long.MAX_VALUE);
            long digMax = number(file, h, 128 * ns + 8 * i, 8, "digital maximum of signal " + (i + 1), Long.MIN_VALUE, Long.MAX_VALUE);
            int samples = (int) number(file, h, 216 * ns + 8 * i, 8, "number of samples in a record of signal " + (i + 1), 1, 100_000_000);
            signals.add(new Signal(i, label, physMin, physMax, digMin, digMax, samples, offset));
            offset += (long) samples * bps;
        }
        long whole = (size - headerBytes) / offset, left = (size - headerBytes) % offset;
        EdfHeader header = new EdfHeader(file, bdf, reserved, headerBytes, said < 0 ? whole : Math.min(said, whole), duration, signals, offset);
        if (said > whole) {
            header.notes.add(String.format(Locale.ROOT, "the header says %d data records and the file holds %d: it was cut off, and only those are read",
                    said, whole));
        }
        if (left > 0) header.notes.add(String.format(Locale.ROOT, "the file ends %d bytes into a data record, which is not read", left));
        if (!(duration > 0) && header.records > 0) {
            throw new IllegalArgumentException(file + ": the header's duration of a data record is " + duration + " s; the file is damaged or not EDF/BDF");
        }
        return header;
    }

    /** Where record's samples of signal start in the file. */
    long position(long record, Signal signal) {
        return headerBytes + record * recordBytes + signal.offset();
    }

    /** The labels as the header gives them, for a message that names what the file holds. */
    String labels() {
        return signals.stream().map(s -> "'" + s.label() + "'").reduce((a, b) -> a + ", " + b).orElse("none");
    }

    static ByteBuffer bytes(FileChannel in, long at, int length, Path file, long size) throws IOException {
        if (at + length > size) {
            throw new IllegalArgumentException(file + " is cut inside its header: it is " + size + " bytes long, and its header needs "
                    + (at + length) + "; the file was not written whole: export it again");
        }
        ByteBuffer b = ByteBuffer.allocate(length);
        while (b.hasRemaining()) {
            if (in.read(b, at + b.position()) < 0) throw new IllegalArgumentException(file + " ended while its header was read");
        }
        return b.flip();
    }

    static String field(ByteBuffer b, int at, int length) {
        byte[] f = new byte[length];
        b.get(at, f);
        return new String(f, StandardCharsets.US_ASCII).trim();
    }

    private static long number(Path file, ByteBuffer b, int at, int length, String what, long min, long max) {
        String text = field(b, at, length);
        try {
            long v = Long.parseLong(text.startsWith("+") ? text.substring(1) : text);
            if (v >= min && v <= max) return v;
        } catch (NumberFormatException e) {
            // said below
        }
        throw new IllegalArgumentException(file + ": the header's " + what + " reads '" + text + "', not a whole number"
                + (min > Long.MIN_VALUE ? " from " + min : "") + ": the file is damaged or not EDF/BDF");
    }

    private static double decimal(Path file, ByteBuffer b, int at, int length, String what) {
        String text = field(b, at, length);
        try {
            double v = Double.parseDouble(text.replace(',', '.'));
            if (Double.isFinite(v)) return v;
        } catch (NumberFormatException e) {
            // said below
        }
        throw new IllegalArgumentException(file + ": the header's " + what + " reads '" + text + "', not a number: the file is damaged or not EDF/BDF");
    }
}
