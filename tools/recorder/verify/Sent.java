// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import recorder.model.JournalReader;
import recorder.model.Recording;
import recorder.model.Text;
import recorder.model.Trace;

/**
 * The journal's side, read through the recorder's journal reader and nothing else: the one
 * place verify meets it. Each marker the program sent on one port: every pulse's code, a plain
 * write of a code other than 0, and a code written again while it stood (which makes no edge,
 * so no amplifier can log it), as the report counts markers.
 */
final class Sent {
    /**
     * One marker: atNs, the middle of its two readings (before_ns and after_ns) from the
     * journal's first write, and spreadNs, half their distance, so that the write lies within
     * atNs ± spreadNs; afterNs, the raw after_ns (the byte was on the port by then); seq, the journal's seq of its row (-1 unknown);
     * widthNs and widthMaxNs, how long it stood (-1 for a code written again, or never reset).
     */
    record Marker(long atNs, long spreadNs, long afterNs, int code, long seq, long widthNs, long widthMaxNs) {}

    final Recording journal;
    final int port;
    final List<Marker> markers;

    private Sent(Recording journal, int port, List<Marker> markers) {
        this.journal = journal;
        this.port = port;
        this.markers = markers;
    }

    /** The journals' markers on port, or on their one port where port is -1. */
    static Sent read(List<Path> files, int port) {
        Recording journal = Recording.read(files);
        if (journal.journal == null) {
            throw new IllegalArgumentException(files.get(0) + " is a recording, not a journal: verify sets the amplifier's file beside the journals of tavlin.Port");
        }
        if (port < 0) {
            if (journal.ports.size() > 1) {
                throw new Verify.Usage("the journals write to ports " + journal.ports.stream().map(p -> String.format("0x%x", p)).toList()
                        + ": name the one wired to the amplifier with --port");
            }
            port = journal.ports.isEmpty() ? 0x378 : journal.ports.get(0);
        } else if (!journal.ports.isEmpty() && !journal.ports.contains(port)) {
            final int asked = port;
            throw new Verify.Usage(String.format("--port 0x%x: the journals write to %s only", asked,
                    journal.ports.stream().map(p -> String.format("0x%x", p)).toList()));
        }
        Map<Long, Long> seqs = seqs(files);
        Trace trace = journal.trace(port);
        final int p0 = port;
        // The trace's bytes are the port's samples from the first at or after time 0, in the same order.
        List<Recording.Sample> mine = journal.samples.stream().filter(s -> s.port() == p0).toList();
        int first = (int) mine.stream().takeWhile(s -> s.lo() < 0).count();
        long zero = journal.journal.zeroNanos();
        List<Marker> markers = new ArrayList<>();
        for (Trace.Run r : trace.runs()) {
            if (!r.pulse()) continue;
            Recording.Sample s = mine.get(first + r.index());
            markers.add(new Marker(s.lo() + (s.hi() - s.lo()) / 2, (s.hi() - s.lo()) / 2, s.hi() + zero, r.value(), seqs.getOrDefault(key(port, s.lo() + zero, s.hi() + zero), -1L), r.width(), r.widthMax()));
        }
        for (Trace.Repeat p : trace.repeats()) {
            if (p.value() == 0) continue;
            Recording.Sample s = mine.get(first + p.index());
            markers.add(new Marker(s.lo() + (s.hi() - s.lo()) / 2, (s.hi() - s.lo()) / 2, s.hi() + zero, p.value(), seqs.getOrDefault(key(port, s.lo() + zero, s.hi() + zero), -1L), -1, -1));
        }
        markers.sort((a, b) -> Long.compare(a.atNs(), b.atNs()));
        return new Sent(journal, port, List.copyOf(markers));
    }

    /**
     * Each row's seq by its port and raw readings, from the files' own rows: Recording keeps no
     * seq, and the events' CSV names the journal's row by it.
     */
    private static Map<Long, Long> seqs(List<Path> files) {
        Map<Long, Long> seqs = new HashMap<>();
        for (Path file : files) {
            Map<String, Integer> column = null;
            for (String line : Text.read(file).lines()) {
                String t = line.trim();
                if (t.isEmpty() || t.startsWith("#")) continue;
                String[] f = t.split(",", -1);
                if (column == null) {
                    if (List.of(f).contains("seq") && List.of(f).contains("before_ns")) {
                        column = new HashMap<>();
                        for (int i = 0; i < f.length; i++) column.put(f[i].trim(), i);
                    }
                    continue;
                }
                try {
                    long seq = Long.parseLong(f[column.get("seq")].trim());
                    int port = Integer.decode(f[column.get("port")].trim());
                    seqs.put(key(port, Long.parseLong(f[column.get("before_ns")].trim()), Long.parseLong(f[column.get("after_ns")].trim())), seq);
                } catch (RuntimeException e) {
                    // A row the journal reader refused already, or a half-written last line: it has no seq to give.
                }
            }
        }
        return seqs;
    }

    private static long key(int port, long before, long after) {
        return (before * 31 + after) * 65537 + port;
    }
}
