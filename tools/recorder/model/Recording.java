// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.TreeSet;
import tavlin.journalformat.JournalFormat;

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
    public final List<Sample> samples;
    /** When the command ended, in nanoseconds, or -1 where it is not known (a CSV does not say). */
    public final long end;
    /** What the journal says about itself; null for a recording. */
    public final JournalReader.Info journal;

    public Recording(List<Integer> ports, List<Sample> samples, long end) {
        this(Source.RECORDER, ports, samples, end, null);
    }

    public Recording(Source source, List<Integer> ports, List<Sample> samples, long end, JournalReader.Info journal) {
        this.source = source;
        this.ports = List.copyOf(new TreeSet<>(ports));
        List<Sample> sorted = new ArrayList<>(samples);
        sorted.sort(Comparator.comparingLong(Sample::lo)); // stable: one port's order stays
        this.samples = List.copyOf(sorted);
        this.end = end;
        this.journal = journal;
    }

    public Trace trace(int port) {
        List<Sample> mine = samples.stream().filter(s -> s.port() == port).toList();
        return new Trace(port, mine.stream().mapToLong(Sample::lo).toArray(), mine.stream().mapToLong(Sample::hi).toArray(),
                mine.stream().mapToInt(Sample::value).toArray(), source == Source.JOURNAL
                        ? mine.stream().map(Sample::kind).toArray(String[]::new) : null, end);
    }

    /** One line per byte: time in ms with three decimals (negative: before the command), port, value, in decimal. */
    public String csv() {
        if (source != Source.RECORDER) throw new IllegalStateException("--csv writes a recording; a journal is already its own CSV file");
        StringBuilder out = new StringBuilder(HEADER).append('\n');
        for (Sample s : samples) {
            out.append(Trace.ms(s.lo())).append(',').append(s.port()).append(',').append(s.value()).append('\n');
        }
        return out.toString();
    }

    /** A recording or one or more journals, told apart by their first line. */
    public static Recording read(List<Path> files) {
        List<Text> texts = files.stream().map(Text::read).toList();
        List<Text> journals = texts.stream().filter(JournalReader::is).toList();
        if (journals.isEmpty() && texts.size() == 1) return readCsv(texts.get(0));
        if (journals.size() == texts.size()) return JournalReader.read(journals);
        Text odd = texts.stream().filter(t -> !JournalReader.is(t)).findFirst().orElseThrow();
        throw new IllegalArgumentException(odd.file() + " is " + (odd.lines().get(0).trim().equals(HEADER) ? "a recording" : "neither a journal")
                + ": give one recording, or journals of one run; set a journal beside a recording with --journal");
    }

    private static Recording readCsv(Text text) {
        Path file = text.file();
        List<String> lines = text.lines();
        if (!lines.get(0).trim().equals(HEADER)) {
            throw new IllegalArgumentException(file + " is neither a recording (first line " + HEADER + ") nor a tavlin journal"
                    + " (first line " + JournalFormat.MAGIC + "), by its first line, which is not quoted here since the file may be any file");
        }
        List<Sample> samples = new ArrayList<>();
        List<Integer> ports = new ArrayList<>();
        for (int i = 1; i < lines.size(); i++) {
            String line = lines.get(i).trim();
            if (line.isEmpty()) continue;
            String[] f = line.split(",", -1);
            try {
                if (f.length != 3) throw new IllegalArgumentException(f.length + " fields, not 3");
                long nanos = new BigDecimal(f[0].trim()).movePointRight(6).setScale(0, RoundingMode.HALF_EVEN).longValueExact();
                int port = Integer.decode(f[1].trim()), value = Integer.decode(f[2].trim());
                if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port " + port + " is not 0 to 65535");
                if (value < 0 || value > 0xFF) throw new IllegalArgumentException("value " + value + " is not 0 to 255");
                samples.add(new Sample(nanos, nanos, port, value, null));
                ports.add(port);
            } catch (IllegalArgumentException | ArithmeticException e) {
                String why = e instanceof NumberFormatException ? "not a number" : e.getMessage();
                throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + Text.clip(line) + "' is not time_ms,port,value (" + why + ")");
            }
        }
        return new Recording(ports, samples, -1);
    }

    /** Microseconds, as the recorder's stamps are kept, so that a recording and its CSV file analyse alike. */
    public static long wholeMicros(long nanos) {
        return Math.round(nanos / 1000.0) * 1000;
    }
}
