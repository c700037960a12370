// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import recorder.model.JournalReader;
import recorder.model.Recording;
import recorder.model.Trace;

/**
 * The report's answer in one line and one exit status, so that a script can check a session by
 * the status alone. FINE is earned: every marker sent is logged at every rate asked, something
 * shows that the writes could take effect, and the journal holds every record. A journal begun
 * with a certain obstacle shows nothing of the kind, however clean its timing, since a refused
 * write is journalled like one that landed. A journal that lost records, was cut off, or was
 * handed over to a file not given is a problem: the markers it does not hold are not judged.
 */
public final class Verdict {
    static final int FINE = 0, PROBLEMS = 3, NO_EVIDENCE = 4;

    /**
     * The exit status: FINE, PROBLEMS or NO_EVIDENCE; with both of the last two, NO_EVIDENCE. A
     * code on the port before its moment, or later than --late (by default Onsets.DEFAULT_LATE_NS,
     * where the journal records the moments), is a problem, and so is a pulse cut before its hold
     * ended; --late asked of a source that records no asked moments is no evidence, since nothing
     * shows the codes on time.
     */
    public final int status;
    /**
     * Why the writes may all have been refused, or null where nothing says so: then "logged" must
     * read "would be logged if the writes took effect" wherever the report says it.
     */
    public final String obstacle;
    /**
     * Which records the journal lacks, "the journal is not whole: ...", or null where it holds
     * them all: then "every marker" must read "every marker read" wherever the report says it.
     */
    public final String gap;
    /** The answer, one sentence without its "verdict:". */
    final String text;

    private Verdict(int status, String obstacle, String gap, String text) {
        this.status = status;
        this.obstacle = obstacle;
        this.gap = gap;
        this.text = text;
    }

    public static Verdict of(Recording recording, Report.Settings settings) {
        String obstacle = obstacle(recording.journal);
        List<String> found = new ArrayList<>();
        long markers = 0;
        for (int port : recording.ports) {
            Trace trace = recording.trace(port);
            List<Trace.AtRate> at = settings.rates().stream().map(trace::at).toList();
            markers += at.isEmpty() ? 0 : at.get(0).markers().size();
            List<String> here = new ArrayList<>();
            Problems problems = Report.problems(at);
            if (!problems.isEmpty()) {
                List<Double> rates = at.stream().filter(a -> !a.flags().isEmpty()).map(Trace.AtRate::hz).toList();
                long count = problems.count();
                String these = String.format("%d problem%s at %s", count, count == 1 ? "" : "s", Report.rates(rates));
                Map<String, List<Double>> doubts = doubts(at);
                if (doubts.size() == 1 && doubts.values().iterator().next().equals(rates)) {
                    these += ", where " + doubts.keySet().iterator().next();
                } else {
                    for (Map.Entry<String, List<Double>> d : doubts.entrySet()) these += "; at " + Report.rates(d.getValue()) + " " + d.getKey();
                }
                here.add(these);
            }
            here.addAll(holds(recording, trace, settings));
            List<Onsets.Onset> onsets = Onsets.of(recording, port);
            long early = Onsets.early(onsets).count();
            if (early > 0) {
                here.add(String.format("%d code%s on the port before the moment asked for", early, early == 1 ? " was" : "s were"));
            }
            here.addAll(late(recording, onsets, settings));
            if (!here.isEmpty()) found.add(String.format("port 0x%x: %s", port, String.join("; ", here)));
        }
        List<String> unsent = recording.journal == null ? List.of() : recording.journal.unsent();
        if (!unsent.isEmpty()) {
            // The program asked for these markers; at the JVM's end Tavlin dropped or refused them
            // rather than cut them, so the session lacks them however well the rest was logged.
            found.add(String.format("%d pulse%s asked for %s never sent: %s", unsent.size(), unsent.size() == 1 ? "" : "s",
                    unsent.size() == 1 ? "was" : "were", String.join("; ", unsent)));
        }
        String pending = pending(recording.journal);
        if (pending != null) found.add(pending);
        if (recording.journal != null && recording.journal.cuts() != null) found.add(recording.journal.cuts());
        String problems = String.join("; ", found);
        String gap = recording.journal == null || recording.journal.gaps().isEmpty() ? null
                : "the journal is not whole: " + String.join("; ", recording.journal.gaps());
        String read = gap == null ? "" : " read";
        if (obstacle != null) {
            return new Verdict(NO_EVIDENCE, obstacle, gap, "NO EVIDENCE that any marker reached a port: " + obstacle
                    + (gap == null ? "" : "; " + gap) + (markers == 0 ? ""
                    : found.isEmpty() ? String.format("; at %s every one of the %d markers%s would be logged if the writes took effect",
                            Report.rates(settings.rates()), markers, read)
                    : "; even if the writes took effect: " + problems));
        }
        if (markers == 0) {
            return new Verdict(NO_EVIDENCE, null, gap, "NO EVIDENCE: no marker (a code other than 0) was "
                    + (recording.source == Recording.Source.JOURNAL ? "journalled" : "recorded") + " on any port"
                    + (gap == null ? "" : " in the records read; " + gap));
        }
        String unjudged = settings.lateNanos() >= 0 ? Onsets.unjudged(recording) : null;
        if (unjudged != null) {
            return new Verdict(NO_EVIDENCE, null, gap, String.format("NO EVIDENCE that the codes landed within --late %s ms: %s%s%s",
                    Trace.plain(settings.lateNanos()), unjudged, gap == null ? "" : "; " + gap, found.isEmpty() ? "" : "; and PROBLEMS: " + problems));
        }
        if (gap != null) {
            return new Verdict(PROBLEMS, null, gap, "PROBLEMS: " + gap + "; " + (found.isEmpty()
                    ? String.format("every one of the %d markers read is logged at %s, and those not read are not judged", markers,
                            Report.rates(settings.rates()))
                    : "in the records read, " + problems));
        }
        if (!found.isEmpty()) return new Verdict(PROBLEMS, null, null, "PROBLEMS: " + problems);
        long bound = Onsets.bound(recording, settings);
        return new Verdict(FINE, null, null, String.format("fine: every one of the %d markers is logged at %s%s", markers, Report.rates(settings.rates()),
                bound >= 0 ? ", and none landed later than " + Onsets.bound(bound, settings) : ""));
    }

    /**
     * The port's pulses that did not stand their hold: in a journal of version 2 or later each
     * against its own, which the journal records, with or without --hold; in one of version 1,
     * which records none, against --hold as a floor. A recording's widths carry its stamping's
     * error, so its hold is a matter for the text, not the status.
     */
    private static List<String> holds(Recording recording, Trace trace, Report.Settings settings) {
        String cut = cut(recording, trace.port);
        if (cut != null) return List.of(cut);
        long shorter = Hold.floor(recording) && settings.holdNanos() >= 0 ? Hold.shorter(trace, settings.holdNanos()) : 0;
        if (shorter == 0) return List.of();
        return List.of(String.format("%d pulse%s stood shorter than the hold of %s ms", shorter, shorter == 1 ? "" : "s", Trace.plain(settings.holdNanos())));
    }

    /** The port's codes later than the bound: --late, or by default where the journal records each asked moment. */
    private static List<String> late(Recording recording, List<Onsets.Onset> onsets, Report.Settings settings) {
        long bound = Onsets.bound(recording, settings);
        long later = bound >= 0 ? Onsets.later(onsets, bound).count() : 0;
        if (later == 0) return List.of();
        long stalls = Onsets.stalls(onsets, bound).count();
        String runs = stalls < later ? " in " + Onsets.inRuns(stalls) : "";
        return List.of(String.format("%d code%s landed later than %s%s, the latest %s ms late", later, later == 1 ? "" : "s",
                Onsets.bound(bound, settings), runs, Trace.ms(Onsets.stats(onsets).worst())));
    }

    /** Whether the session is fine: the one thing that lets the text or the picture show green. */
    public boolean fine() {
        return status == FINE;
    }

    /** The port's pulses cut before their own hold ended, as the verdict counts them: for the picture's line. */
    public static String cut(Recording recording, int port) {
        List<Hold.Own> own = Hold.own(recording, port);
        long cut = Hold.cut(own).count();
        if (cut == 0) return null;
        String first = Hold.cut(own).findFirst().orElseThrow().text();
        return cut == 1 ? "1 pulse was cut before its own hold ended: " + first
                : String.format("%d pulses were cut before their own hold ended, the first: %s", cut, first);
    }

    /**
     * The journals' own words on why no write of a run may have landed, or null: a recording saw
     * its bytes arrive. Each run is judged alone, and one without evidence makes the whole so.
     */
    private static String obstacle(JournalReader.Info journal) {
        if (journal == null || journal.noEvidence().isEmpty()) return null;
        return String.join("; ", journal.noEvidence());
    }

    /** The pulses that still stood or waited when the journal stopped: their ends are not journalled. */
    private static String pending(JournalReader.Info journal) {
        List<String> pending = journal == null ? List.of() : journal.pending();
        if (pending.isEmpty()) return null;
        return String.format("%d pulse%s not journalled to %s end: ", pending.size(), pending.size() == 1 ? "" : "s",
                pending.size() == 1 ? "its" : "their") + String.join("; ", pending);
    }

    /** The rates at which some markers are at risk, grouped by what is at risk: "298 of 300 markers may be missed". */
    public static Map<String, List<Double>> doubts(List<Trace.AtRate> at) {
        Map<String, List<Double>> doubts = new LinkedHashMap<>();
        for (Trace.AtRate a : at) {
            long merged = a.count(Trace.Fate.MERGED), missed = a.count(Trace.Fate.MISSED);
            if (merged + missed == 0) continue;
            // A code written again is a marker the program sent without a pulse of its own: say so, or the counts disagree.
            long again = a.markers().stream().filter(m -> m.run() == null).count();
            String of = again == 0 ? "" : String.format(" (%d pulse%s and %d code%s written again with no reset)", a.markers().size() - again,
                    a.markers().size() - again == 1 ? "" : "s", again, again == 1 ? "" : "s");
            doubts.computeIfAbsent(String.format("%s of %d markers%s%s%s", merged + missed, a.markers().size(), of, missed > 0 ? " may be missed" : "",
                    merged > 0 ? (missed > 0 ? " or merge" : " may merge") : ""), k -> new ArrayList<>()).add(a.hz());
        }
        return doubts;
    }
}
