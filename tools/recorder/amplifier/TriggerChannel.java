// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * One signal of an EDF or BDF file read as the trigger lines' levels, record by record: a seek
 * and a read of that signal's bytes per data record, never the EEG around it, so that memory
 * stays one record's worth of one signal. A marker is each change of the masked level to a code
 * other than 0, as EEG software logs one; its width is how many samples the code stood.
 */
final class TriggerChannel {
    /** The lines below bit 16 that the mask leaves out: where an 8-line cable's pull-ups show. */
    private static final int LINES = 0xFFFF;

    private final int mask;
    private final List<Markers.Marker> markers = new ArrayList<>();
    private final List<String> notes = new ArrayList<>();
    private int level, raw;
    private long onset = -1, onsetNs, sample;
    private int above = -1, aboveAll = LINES, aboveAny, aboveFirst = -1;
    private long aboveChangedAt = -1;

    private TriggerChannel(int mask) {
        this.mask = mask;
    }

    /**
     * Reads signal of header's file as levels, masked with mask. recordNs gives each record's
     * start in nanoseconds (EDF+D's timekeeping), or is null where records follow each other.
     */
    static Markers read(FileChannel in, EdfHeader header, EdfHeader.Signal signal, int mask, long[] recordNs, String format, String source)
            throws IOException {
        TriggerChannel t = new TriggerChannel(mask);
        int n = signal.samples(), bps = header.bytesPerSample;
        double hz = n / header.recordSeconds;
        boolean scaled = !header.bdf && (signal.digMin() != signal.physMin() || signal.digMax() != signal.physMax());
        ByteBuffer buffer = ByteBuffer.allocate(n * bps);
        byte[] b = buffer.array();
        for (long r = 0; r < header.records; r++) {
            buffer.clear();
            long at = header.position(r, signal);
            while (buffer.hasRemaining()) {
                if (in.read(buffer, at + buffer.position()) < 0) throw new IllegalArgumentException(header.file + " ended inside data record " + (r + 1));
            }
            long startNs = recordNs == null ? Math.round(r * header.recordSeconds * 1e9) : recordNs[(int) r];
            for (int i = 0; i < n; i++) {
                int v;
                if (bps == 3) {
                    // The Status channel's 24 bits as they stand: trigger inputs in 0 to 15, the system's bits above.
                    v = (b[3 * i] & 0xFF) | (b[3 * i + 1] & 0xFF) << 8 | (b[3 * i + 2] & 0xFF) << 16;
                } else {
                    int d = (short) ((b[2 * i] & 0xFF) | b[2 * i + 1] << 8);
                    v = scaled ? (int) Math.round(signal.physical(d)) : d;
                }
                t.add(v, startNs + Math.round(i * 1e9 / hz));
            }
        }
        t.finish(hz);
        long length = recordNs == null ? Math.round(header.records * header.recordSeconds * 1e9)
                : header.records == 0 ? 0 : recordNs[(int) header.records - 1] + Math.round(header.recordSeconds * 1e9);
        List<String> notes = new ArrayList<>(header.notes);
        notes.addAll(t.notes);
        return new Markers(format, source, hz, length, true, List.copyOf(t.markers), notes);
    }

    private void add(int value, long ns) {
        int code = value & mask, high = value & LINES & ~mask;
        if (sample == 0) {
            level = code;
            aboveFirst = high;
            if (code != 0) {
                notes.add("the trigger channel holds " + code + " from its first sample: not counted as a marker, since it was set before the file began");
            }
        } else if (code != level) {
            close();
            if (code != 0) {
                onset = sample;
                onsetNs = ns;
                raw = value;
            }
            level = code;
        }
        aboveAll &= high;
        aboveAny |= high;
        if (aboveChangedAt < 0 && high != aboveFirst) aboveChangedAt = ns;
        sample++;
    }

    private void close() {
        if (onset >= 0) markers.add(new Markers.Marker(onsetNs, onset, level, raw, sample - onset));
        onset = -1;
    }

    private void finish(double hz) {
        if (onset >= 0) markers.add(new Markers.Marker(onsetNs, onset, level, raw, -1));
        if (sample == 0 || (LINES & ~mask) == 0) return;
        int always = aboveAll, sometimes = aboveAny & ~aboveAll;
        if (always != 0 && sometimes == 0) {
            notes.add(String.format(Locale.ROOT, "the lines above the mask read %s throughout (0x%04x set, masked off with 0x%x): the pull-ups of"
                    + " the trigger inputs that a cable of 8 lines leaves unconnected, as such amplifiers' inputs have; the codes are the 8"
                    + " data lines", bits(always), always, mask));
        } else if (sometimes != 0) {
            notes.add(String.format(Locale.ROOT, "the lines above the mask change while the file records (%s, first at %.3f s): something"
                    + " drives those inputs; they are masked off with 0x%x; --mask 0xffff shows them", bits(sometimes), aboveChangedAt / 1e9, mask));
        }
    }

    /** "bits 8 to 15", "bit 9", "bits 8, 10": the set bits of value, numbered from 0. */
    static String bits(int value) {
        List<Integer> set = new ArrayList<>();
        for (int i = 0; i < 32; i++) if ((value >> i & 1) != 0) set.add(i);
        if (set.size() == 1) return "bit " + set.get(0);
        boolean run = set.get(set.size() - 1) - set.get(0) == set.size() - 1;
        return run && set.size() > 2 ? "bits " + set.get(0) + " to " + set.get(set.size() - 1)
                : "bits " + set.stream().map(String::valueOf).reduce((a, c) -> a + ", " + c).orElse("");
    }
}
