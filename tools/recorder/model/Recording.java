// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalRow;

/**
 * Every byte the ports received, in order, with when each was written, in nanoseconds from the
 * first byte of the command: what the analysis reads. Two sources make one: the host's recorder,
 * which stamps each byte once as it arrives, and tavlin.Port's journal, which brackets each write
 * between two readings of the writing JVM's clock, so that a time there is an interval.
 */
public final class Recording {
    public enum Source {
        /** scripts/record's recorder on the host: one stamp per byte, on arrival over a socket. */
        RECORDER,
        /** tavlin.Port's journal: System.nanoTime just before and just after each native call. */
        JOURNAL
    }

    /**
     * A byte written to a port, at some time in [lo, hi] nanoseconds (lo == hi for a recorder's
     * stamp); kind is the journal's name for the write (JournalFormat.KINDS), or null; asked is
     * the moment the write was asked for, on the same scale, or NOT_ASKED where the source does
     * not record one (a recording, a journal of version 1).
     */
    public record Sample(long lo, long hi, int port, int value, String kind, long asked) {
        /** No moment asked is known: no lateness can be judged. */
        public static final long NOT_ASKED = Long.MIN_VALUE;

        public Sample(long lo, long hi, int port, int value, String kind) {
            this(lo, hi, port, value, kind, NOT_ASKED);
        }
    }

    static final String HEADER = "time_ms,port,value";

    /**
     * A width the recorder reports may be off by this much, 1 in 100 times, on a quiet host:
     * scripts/bench --recorder measured its error on an interval at 1.06 ms at the 99th
     * percentile, 4.04 ms at worst (docs/recording.md). Each byte is stamped when the host reads
     * it from QEMU's socket, by a thread that a busy host wakes late. Those figures date from a
     * thread per socket that polled all the time; reading them all from one thread that sleeps
     * while they are quiet measured alike beside it on a busy host (p99 2.8 and 5.7 ms, against
     * 5.4 ms for the polling one).
     */
    public static final long RECORDER_ERROR_P99_NS = 1_100_000, RECORDER_ERROR_MAX_NS = 4_100_000;

    public final Source source;
    public final List<Integer> ports;
    /** Every byte in order of time (lo, a tie in the order given): a view on the columns below. */
    public final List<Sample> samples;
    /** When the command ended, in nanoseconds, or -1 where it is not known (a CSV does not say). */
    public final long end;
    /** What the journal says about itself; null for a recording. */
    public final JournalReader.Info journal;
    /**
     * The bytes as columns, in order of lo: a Sample object per byte would cost ten times its
     * numbers. kind is 0 for none, else JournalFormat.KINDS' index plus 1.
     */
    private final Longs lo, hi, asked;
    private final Chars port;
    private final Bytes value, kind;
    private final int size;
    private final Map<Integer, Trace> traces = new HashMap<>();
    private final Map<Integer, Ints> rows = new HashMap<>();

    public Recording(List<Integer> ports, List<Sample> samples, long end) {
        this(Source.RECORDER, ports, samples, end, null);
    }

    /** The samples, put in order of lo (stably: one port's order stays); a kind is null or one of JournalFormat.KINDS. */
    public Recording(Source source, List<Integer> ports, List<Sample> samples, long end, JournalReader.Info journal) {
        this(source, ports, rows(samples), end, journal);
    }

    private static Rows rows(List<Sample> samples) {
        List<Sample> sorted = new ArrayList<>(samples);
        sorted.sort(Comparator.comparingLong(Sample::lo));
        Rows rows = new Rows(sorted.size());
        for (Sample s : sorted) {
            int kind = JournalFormat.KINDS.indexOf(s.kind());
            if (kind < 0 && s.kind() != null) throw new IllegalArgumentException("kind '" + s.kind() + "' is none of " + JournalFormat.KINDS);
            rows.add(rows.size, s.lo(), s.hi(), s.asked(), s.port(), s.value(), kind);
        }
        return rows;
    }

    /** The ports that rows write to. */
    static List<Integer> ports(Rows rows) {
        TreeSet<Integer> seen = new TreeSet<>();
        for (int i = 0; i < rows.size; i++) seen.add((int) rows.port.get(i));
        return List.copyOf(seen);
    }

    /** Rows already in order of time and counted from time 0, taken over as they stand. */
    Recording(Source source, List<Integer> ports, Rows rows, long end, JournalReader.Info journal) {
        this.source = source;
        this.ports = List.copyOf(new TreeSet<>(ports));
        size = rows.size;
        lo = rows.before;
        hi = rows.after;
        asked = rows.asked;
        port = rows.port;
        value = rows.value;
        // JournalFormat.KINDS' index i is this one's i + 1 (none, -1, is 0): shift the column once, as it is taken over.
        kind = rows.kind;
        for (int i = 0; i < size; i++) kind.set(i, (byte) (kind.get(i) + 1));
        this.samples = view();
        this.end = end;
        this.journal = journal;
    }

    private List<Sample> view() {
        return Views.of(size, this::sample);
    }

    private Sample sample(int i) {
        return new Sample(lo.get(i), hi.get(i), port.get(i), value.get(i) & 0xFF, kind(i), asked.get(i));
    }

    /** The samples of one port, in order, a view as samples is. */
    public List<Sample> samples(int port) {
        Ints mine = rowsOf(port);
        return mine == null ? samples : Views.of(mine.size(), k -> sample(mine.get(k)));
    }

    /** The rows of port's bytes, made once; null where port is the only one, so that they are all of them. */
    private Ints rowsOf(int p) {
        if (ports.size() == 1 && ports.get(0) == p) return null;
        return rows.computeIfAbsent(p, k -> {
            int n = 0;
            for (int i = 0; i < size; i++) if (port.get(i) == p) n++;
            Ints mine = Columns.ints(n);
            n = 0;
            for (int i = 0; i < size; i++) if (port.get(i) == p) mine.set(n++, i);
            return mine;
        });
    }

    private String kind(int i) {
        return kind.get(i) == 0 ? null : JournalFormat.KINDS.get(kind.get(i) - 1);
    }

    /** The bytes of one port; made once, on the columns, where port is the recording's only one without a copy. */
    public Trace trace(int port) {
        return traces.computeIfAbsent(port, p -> {
            Ints mine = rowsOf(p);
            return new Trace(p, lo, hi, value, source == Source.JOURNAL ? kind : null, JournalFormat.KINDS, mine, mine == null ? size : mine.size(), end);
        });
    }

    /** One line per byte: time in ms with three decimals (negative: before the command), port, value, in decimal. */
    public String csv() {
        StringBuilder out = new StringBuilder();
        try {
            csv(out);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return out.toString();
    }

    /** The same into out, a line at a time: a long day's is never held whole. */
    public void csv(Appendable out) throws IOException {
        if (source != Source.RECORDER) throw new IllegalStateException("--csv writes a recording; a journal is already its own CSV file");
        out.append(HEADER).append('\n');
        for (int i = 0; i < size; i++) {
            out.append(Trace.ms(lo.get(i))).append(',').append(Integer.toString(port.get(i))).append(',')
                    .append(Integer.toString(value.get(i) & 0xFF)).append('\n');
        }
    }

    /** A recording or one or more journals, told apart by their first line. */
    public static Recording read(List<Path> files) {
        List<Text> texts = files.stream().map(Text::read).toList();
        List<Text> journals = texts.stream().filter(JournalReader::is).toList();
        if (journals.isEmpty() && texts.size() == 1) return readCsv(texts.get(0));
        if (journals.size() == texts.size()) return JournalReader.read(journals);
        Text odd = texts.stream().filter(t -> !JournalReader.is(t)).findFirst().orElseThrow();
        throw new IllegalArgumentException(odd.file() + " is " + (odd.first().trim().equals(HEADER) ? "a recording" : "neither a journal")
                + ": give one recording, or journals of one run; set a journal beside a recording with --journal");
    }

    private static Recording readCsv(Text text) {
        Path file = text.file();
        if (!text.first().trim().equals(HEADER)) {
            throw new IllegalArgumentException(file + " is neither a recording (first line " + HEADER + ") nor a tavlin journal"
                    + " (first line " + JournalFormat.MAGIC + "), by its first line, which is not quoted here since the file may be any file");
        }
        if (text.nul() >= 0) {
            throw new IllegalArgumentException(file + " holds NUL bytes from line " + (text.nul() + 1) + " on, not text: the machine made the"
                    + " file longer than what was written to it (a crash, or a copy cut short), so the recording is not whole");
        }
        Rows rows = new Rows(text.count());
        text.lines((i, raw) -> {
            String line = raw.trim();
            if (i == 0 || line.isEmpty()) return;
            String[] f = line.split(",", -1);
            try {
                if (f.length != 3) throw new IllegalArgumentException(f.length + " fields, not 3");
                long nanos = new BigDecimal(f[0].trim()).movePointRight(6).setScale(0, RoundingMode.HALF_EVEN).longValueExact();
                int port = Integer.decode(f[1].trim()), value = Integer.decode(f[2].trim());
                if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port " + port + " is not 0 to 65535");
                if (value < 0 || value > 0xFF) throw new IllegalArgumentException("value " + value + " is not 0 to 255");
                rows.add(i, nanos, nanos, JournalRow.NOT_ASKED, port, value, -1);
            } catch (IllegalArgumentException | ArithmeticException e) {
                String why = e instanceof NumberFormatException ? "not a number" : e.getMessage();
                throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + Text.clip(line) + "' is not time_ms,port,value (" + why + ")");
            }
        });
        rows.sort();
        return new Recording(Source.RECORDER, ports(rows), rows, -1, null);
    }

    /** Microseconds, as the recorder's stamps are kept, so that a recording and its CSV file analyse alike. */
    public static long wholeMicros(long nanos) {
        return Math.round(nanos / 1000.0) * 1000;
    }
}
