// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.TreeSet;
import java.util.stream.Collectors;
import recorder.model.JournalReader;
import recorder.model.Ranked;
import recorder.model.Recording;
import recorder.model.Trace;

/**
 * The recording as text that fits a terminal: for each port a few lines of summary, one line per
 * rate with the markers logged, merged and missed, then the first problems; every event only
 * with --all (or as CSV with --events).
 */
public final class Report {
    static final String RULE = """
              rule: a recorder samples the 8 lines every 1/RATE s and logs a marker when the value it
              samples changes to a code other than 0. The two-sample rule: a recorder that logs a code
              only once two samples in a row read it, as some do so as not to log a code caught while
              its lines change, is sure to log a level that stands at least two sample periods (one
              period makes sure of one sample only). A pulse or a gap shorter than that may be missed,
              or merged with what stands around it, and a code written again while it stands makes no
              edge, so no marker.
            """;
    /** The width of a terminal that the summary keeps to. */
    static final int WIDTH = 100;
    /** Problems printed without --all. */
    static final int FIRST_PROBLEMS = 5;

    /**
     * What the analysis is asked: the rates to judge by, the hold asked for (ns, or -1), every
     * event or a summary, and the bound on a code's lateness (ns, or -1: none).
     */
    public record Settings(List<Double> rates, long holdNanos, boolean all, long lateNanos) {
        public Settings {
            rates = List.copyOf(new TreeSet<>(rates));
        }

        public Settings(List<Double> rates, long holdNanos, boolean all) {
            this(rates, holdNanos, all, -1);
        }
    }

    /** One problem, once, with the rates at which it is one. */
    public record Problem(Trace.Flag flag, List<Double> rates) {}

    private Report() {}

    static String of(Recording recording, Settings settings) {
        return of(recording, settings, Verdict.of(recording, settings));
    }

    /** The report, ending with the verdict's line, which the exit status of report repeats. */
    public static String of(Recording recording, Settings settings, Verdict verdict) {
        StringBuilder whole = new StringBuilder();
        write(whole::append, recording, settings, verdict);
        return whole.toString();
    }

    /**
     * Where the text goes as it is made, a piece at a time: with --all a long day's text is as long
     * as its journal, and is never held whole.
     */
    @FunctionalInterface
    public interface Drain {
        void take(CharSequence text);

        /** Hands over what out holds once it is large, and empties it. */
        default void spill(StringBuilder out) {
            if (out.length() < 1 << 16) return;
            take(out);
            out.setLength(0);
        }
    }

    /** The report into drain, piece by piece, as of() makes it whole. */
    public static void write(Drain drain, Recording recording, Settings settings, Verdict verdict) {
        StringBuilder out = new StringBuilder();
        boolean evidence = verdict.obstacle == null, whole = verdict.gap == null;
        if (recording.journal != null) journal(out, recording);
        for (int port : recording.ports) {
            Trace trace = recording.trace(port);
            header(out, recording, trace);
            if (trace.bytes() == 0) continue;
            pulses(out, drain, recording, trace, settings);
            if (settings.all()) events(out, drain, trace, settings, evidence);
            rates(out, drain, trace, settings, evidence, whole);
            if (Onsets.judged(recording)) Onsets.text(out, drain, Onsets.of(recording, trace.port), settings, Onsets.bound(recording, settings));
            drain.spill(out);
        }
        para(out, "", "verdict: " + verdict.text);
        drain.take(out);
    }

    private static void journal(StringBuilder out, Recording r) {
        JournalReader.Info j = r.journal;
        para(out, "", String.format("journal %s: first write at %s by its wall-clock anchor; %d writes from %s",
                j.files().stream().map(Object::toString).collect(Collectors.joining(", ")), Instant.ofEpochMilli(j.zeroWallMs()),
                r.samples.size(), j.threads().isEmpty() ? "no thread" : "thread " + String.join(", ", j.threads())));
        if (!j.noEvidence().isEmpty()) {
            para(out, "", "NO EVIDENCE THAT ANY BYTE REACHED A PORT: " + String.join("; ", j.noEvidence()) + ". A refused write is"
                    + " silent: its journal looks like that of a write that took effect. What follows says what a recorder would log"
                    + " if the writes took effect.");
        }
        if (!j.asked()) para(out, "", "onsets: " + Onsets.unjudged(r) + ".");
        // The journal writes "certain: TEXT" or "may: TEXT" after "# obstacle".
        for (String o : j.obstacles()) {
            para(out, "  ", o.startsWith("certain: ") ? "certain obstacle: " + o.substring(9)
                    : o.startsWith("may: ") ? "possible obstacle: " + o.substring(5) : "obstacle: " + o);
        }
        if (!j.gaps().isEmpty()) {
            para(out, "", "THE JOURNAL IS NOT WHOLE: what follows judges the records read, and the markers of the others are not"
                    + " judged at all.");
        }
        for (String g : j.gaps()) para(out, "  ", g);
        for (String n : j.notes()) para(out, "  ", n);
        for (String u : j.unsent()) para(out, "", "NEVER SENT: " + u);
        for (String u : j.pending()) para(out, "", "NOT JOURNALLED TO ITS END: " + u);
    }

    private static void header(StringBuilder out, Recording recording, Trace trace) {
        boolean journal = recording.source == Recording.Source.JOURNAL;
        String span = trace.bytes() == 0 ? "" : String.format(", %s to %s ms from the first %s", Trace.ms(trace.time(0)),
                Trace.ms(trace.time(trace.bytes() - 1)), journal ? "write" : "byte");
        out.append(String.format("port 0x%x: %d %s%s%n", trace.port, trace.bytes(), journal ? (trace.bytes() == 1 ? "write" : "writes") + " journalled"
                : (trace.bytes() == 1 ? "byte" : "bytes") + " recorded on the host", span));
        out.append(journal
                ? "  (each write bracketed by System.nanoTime just before and after the native call; a width is the\n"
                        + "  interval they allow: at least the 0's before minus the code's after, at most the reverse)\n"
                : String.format("  (each byte stamped by the host's clock as it arrived over a socket: a width may be off by%n"
                        + "  %s ms 1 time in 100, by %s ms at worst on a quiet host, by more on a busy one)%n", Trace.ms(Recording.RECORDER_ERROR_P99_NS), Trace.ms(Recording.RECORDER_ERROR_MAX_NS)));
        if (trace.initialRecorded) {
            out.append(String.format("  before the command it held %s, written before the command started%n", Trace.code(trace.initial)));
        } else if (trace.bytes() > 0) {
            out.append(journal ? "  the level before the first write is not journalled; taken as 0\n" : "  the level before the first byte is taken as 0\n");
        }
    }

    private static void pulses(StringBuilder out, Drain drain, Recording recording, Trace trace, Settings settings) {
        long hold = settings.holdNanos();
        // One look at each level, none held: a long day has millions.
        long count = 0, spread = 0;
        boolean interval = false;
        TreeSet<Integer> codes = new TreeSet<>();
        for (Trace.Run r : trace.runs()) {
            if (!r.pulse()) continue;
            count++;
            codes.add(r.value());
            interval |= r.widthMax() != r.width();
            if (r.width() >= 0) spread = Math.max(spread, r.widthMax() - r.width());
        }
        Ranked w = trace.widths();
        StringBuilder line = new StringBuilder("pulses: ").append(count);
        if (!codes.isEmpty()) line.append(codes.size() == 1 ? ", code " + codes.first() : ", codes " + codes.first() + " to " + codes.last());
        if (w.size() > 0) {
            line.append(String.format("; width%s min %s, median %s, max %s ms", interval ? " at least" : "",
                    Trace.ms(w.min()), Trace.ms(w.median()), Trace.ms(w.max())));
        }
        if (count > w.size()) line.append("; the last still standing when the recording ended");
        para(out, "", line.toString());
        if (interval) out.append(String.format("  each width at most %s ms more: the widest bracket of the readings%n", Trace.ms(spread)));
        List<Hold.Own> own = Hold.own(recording, trace.port);
        if (!own.isEmpty()) Hold.ownText(out, drain, own, hold, settings.all());
        else if (hold >= 0 && w.size() > 0) out.append(Hold.text(recording.source, trace, hold));
        Ranked gaps = trace.gaps();
        if (gaps.size() > 0) {
            out.append(String.format("gaps (the 0 between two pulses): %d; min %s, median %s, max %s ms%n", gaps.size(),
                    Trace.ms(gaps.min()), Trace.ms(gaps.median()), Trace.ms(gaps.max())));
        }
    }

    private static void rates(StringBuilder out, Drain drain, Trace trace, Settings settings, boolean evidence, boolean whole) {
        List<Trace.AtRate> at = settings.rates().stream().map(trace::at).toList();
        int sent = at.isEmpty() ? 0 : at.get(0).markers().size();
        para(out, "", String.format("what a recorder would log of the %d marker%s %s%s (by the rule below)", sent, sent == 1 ? "" : "s",
                whole ? "sent" : "in the records read", evidence ? "" : ", if the writes took effect"));
        String sure = evidence ? "logged" : "would log";
        String column = "%" + (sure.length() + 1);
        String row = "  %6s Hz  %8s ms  " + column + "d  %9d  %13d%n";
        out.append(String.format("  %9s  %11s  " + column + "s  %9s  %13s%n", "rate", "two periods", sure, "may merge", "may be missed"));
        for (Trace.AtRate a : at) {
            out.append(String.format(row, rate(a.hz()), Trace.ms(a.twoPeriods()),
                    a.count(Trace.Fate.LOGGED), a.count(Trace.Fate.MERGED), a.count(Trace.Fate.MISSED)));
        }
        out.append(RULE);
        Problems problems = problems(at);
        if (problems.isEmpty()) {
            out.append("problems: none at any of these rates").append(whole ? "" : " in the records read")
                    .append(evidence ? "" : ", if the writes took effect").append('\n');
            return;
        }
        long count = problems.count(), shown = settings.all() ? count : Math.min(FIRST_PROBLEMS, count);
        out.append(String.format("problems: %d%s%n", count, shown < count
                ? String.format("; the first %d (--all lists every one, --events FILE writes every event as CSV)", shown) : ""));
        long n = 0;
        for (Problem p : problems) {
            if (n++ == shown) break;
            para(out, "  ", p.flag().text() + " (at " + rates(p.rates()) + ")");
            drain.spill(out);
        }
        if (shown < count) out.append(String.format("  and %d more%n", count - shown));
    }

    /** Each flag once, in order of time, with the rates that raise it, made as they are read. */
    public static Problems problems(List<Trace.AtRate> at) {
        return new Problems(at);
    }

    /** Every level and repeated byte, with what each rate makes of it. */
    private static void events(StringBuilder out, Drain drain, Trace trace, Settings settings, boolean evidence) {
        StringBuilder head = new StringBuilder(String.format("  %12s  %-10s  %-19s", "onset ms", "value", "stood ms"));
        for (double hz : settings.rates()) head.append(String.format("  %7s", rate(hz) + "Hz"));
        out.append(head).append(trace.kind(0) == null ? "" : "  write").append('\n');
        if (!evidence) out.append("  (would: would be logged if the writes took effect)\n");
        Events.each(trace, settings.rates(), row -> {
            StringBuilder line = new StringBuilder(String.format("  %12s  %-10s  %-19s", Trace.ms(row.time()), Trace.code(row.value()),
                    row.run() == null ? "written again" : row.run().stood()));
            for (Trace.Fate f : row.fates()) {
                line.append(String.format("  %7s", f == null ? "" : f == Trace.Fate.LOGGED && !evidence ? "would" : f.name().toLowerCase(Locale.ROOT)));
            }
            if (row.kind() != null) line.append("  ").append(row.kind());
            out.append(line.toString().stripTrailing()).append('\n');
            drain.spill(out);
        });
    }

    /** Text as lines of at most WIDTH: the first indented by indent, the rest by two more. */
    static void para(StringBuilder out, String indent, String text) {
        List<String> lines = wrap(text, WIDTH - indent.length() - 2);
        out.append(indent).append(lines.get(0)).append('\n');
        for (String more : lines.subList(1, lines.size())) out.append(indent).append("  ").append(more).append('\n');
    }

    /** Splits text at spaces into lines of at most width characters. */
    public static List<String> wrap(String text, int width) {
        List<String> lines = new ArrayList<>();
        StringBuilder line = new StringBuilder();
        for (String word : text.split(" ")) {
            if (line.length() > 0 && line.length() + 1 + word.length() > width) {
                lines.add(line.toString());
                line.setLength(0);
            }
            if (line.length() > 0) line.append(' ');
            line.append(word);
        }
        if (line.length() > 0) lines.add(line.toString());
        return lines;
    }

    public static double median(long[] sorted) {
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

    public static String rate(double hz) {
        return hz == Math.rint(hz) ? Long.toString((long) hz) : Double.toString(hz);
    }

    /** "500, 1000 and 2048 Hz". */
    public static String rates(List<Double> hz) {
        List<String> r = hz.stream().map(Report::rate).toList();
        return (r.size() == 1 ? r.get(0) : String.join(", ", r.subList(0, r.size() - 1)) + " and " + r.get(r.size() - 1)) + " Hz";
    }

    static String hex(int value) {
        return String.format("%02x", value);
    }
}
