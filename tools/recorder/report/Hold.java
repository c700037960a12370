// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.List;
import java.util.TreeMap;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import recorder.model.Columns;
import recorder.model.Ints;
import recorder.model.Recording;
import recorder.model.Trace;
import recorder.model.Views;
import tavlin.journalformat.JournalFormat;

/**
 * The widths set against the hold the program asked for. A recorder's width shorter than the hold
 * by less than the recorder's own error is its stamping, not the pulse; a journal's width is the
 * writing machine's own clock, so a pulse shorter than its hold there is a fault of the library.
 * A journal of version 2 or later knows each pulse's own hold: its 0 was asked for at the code's
 * onset plus the hold, so a 0 that came before that (the shutdown hook's reset, at the JVM's end)
 * cut the pulse, whatever --hold says. A program may mix holds, so there --hold is no floor.
 */
final class Hold {
    /** A pulse this far beyond its hold stood noticeably long. */
    static final long LATE_NS = 1_000_000;

    private Hold() {}

    /**
     * A pulse of Port.pulse with the hold it asked for: its code's onset (ns, as early as the byte
     * could have been written), value, width at least and at most, hold (ns), and the kind of
     * its 0 (JournalFormat.ZERO, or RESET where the JVM's end wrote it).
     */
    record Own(long onset, int value, long width, long widthMax, long hold, String zero) {
        /** Its 0 came before the end of its hold, for sure: the port lost the rest of it. */
        boolean cut() {
            return widthMax < hold;
        }

        String text() {
            return String.format("%s at %s ms stood %s ms of its hold of %s ms: %s", Trace.code(value), Trace.ms(onset),
                    Trace.ms(width).equals(Trace.ms(widthMax)) ? Trace.ms(width) : Trace.ms(width) + " to " + Trace.ms(widthMax), Trace.plain(hold),
                    JournalFormat.RESET.equals(zero) ? "reset to 0 at the JVM's end, which cut it" : "its 0 came before the hold ended");
        }
    }

    /**
     * The port's pulses of Port.pulse whose code and 0 both record their asked moment (version 2
     * on): the 0's asked_ns minus the code's after_ns is the hold, since the library asks for the 0
     * at the onset it returned plus the hold. None for a recording or a journal of version 1.
     */
    static List<Own> own(Recording recording, int port) {
        if (recording.source != Recording.Source.JOURNAL) return List.of();
        List<Recording.Sample> mine = recording.samples(port);
        // Where each pulse's code stands among the port's samples: a number each, not an object, on a long day.
        Ints at = Columns.ints(Math.max(0, mine.size() - 1));
        int n = 0;
        Recording.Sample code = mine.isEmpty() ? null : mine.get(0);
        for (int i = 0; i + 1 < mine.size(); i++) {
            Recording.Sample zero = mine.get(i + 1);
            boolean pulse = JournalFormat.CODE.equals(code.kind()) && zero.value() == 0
                    && (JournalFormat.ZERO.equals(zero.kind()) || JournalFormat.RESET.equals(zero.kind()));
            if (pulse && code.asked() != Recording.Sample.NOT_ASKED && zero.asked() != Recording.Sample.NOT_ASKED) at.set(n++, i);
            code = zero;
        }
        return Views.of(n, k -> {
            Recording.Sample c = mine.get(at.get(k)), z = mine.get(at.get(k) + 1);
            return new Own(c.lo(), c.value(), Math.max(0, z.lo() - c.hi()), z.hi() - c.lo(), z.asked() - c.hi(), z.kind());
        });
    }

    /** The pulses cut before their own hold ended, for sure, in order of time, as they are read. */
    static Stream<Own> cut(List<Own> own) {
        return own.stream().filter(Own::cut);
    }

    /** Whether --hold is a floor for this source: a journal of version 1, which records no pulse's own hold. */
    static boolean floor(Recording recording) {
        return recording.source == Recording.Source.JOURNAL && !Onsets.judged(recording);
    }

    /** The report's lines on each pulse's own hold: the holds asked, and which pulses were cut; with --hold, which asked for another. */
    static void ownText(StringBuilder out, Report.Drain drain, List<Own> own, long hold, boolean all) {
        if (own.isEmpty()) return;
        TreeMap<Long, Long> holds = own.stream().collect(Collectors.groupingBy(Own::hold, TreeMap::new, Collectors.counting()));
        String asked = holds.size() == 1 ? "hold " + Trace.plain(holds.firstKey()) + " ms"
                : "holds " + holds.entrySet().stream().map(e -> Trace.plain(e.getKey()) + " ms (" + e.getValue() + ")").collect(Collectors.joining(", "));
        long cut = cut(own).count();
        Report.para(out, "  ", String.format("own %s, as the journal records each pulse's, against the %d pulse%s of tavlin.Port.pulse: %s",
                asked, own.size(), own.size() == 1 ? "" : "s", cut == 0 ? "none was cut before its hold ended"
                        : String.format("%d %s CUT before %s hold ended", cut, cut == 1 ? "was" : "were", cut == 1 ? "its" : "their")));
        long shown = all ? cut : Math.min(Report.FIRST_PROBLEMS, cut);
        cut(own).limit(shown).forEach(o -> {
            Report.para(out, "    ", o.text());
            drain.spill(out);
        });
        if (shown < cut) out.append(String.format("    and %d more (--all lists every one)%n", cut - shown));
        long other = own.stream().filter(o -> o.hold() != hold).count();
        if (hold >= 0 && other > 0) {
            Report.para(out, "  ", String.format("%d pulse%s asked for a hold other than --hold %s ms: each is judged by its own, so --hold is"
                    + " no floor here", other, other == 1 ? "" : "s", Trace.plain(hold)));
        }
    }

    /**
     * The pulses a hold applies to: in a journal those of Port.pulse (kind code); in a recording
     * those reset to 0 after, as Port.pulse leaves them, not codes written one after the other.
     */
    static List<Trace.Run> held(Trace trace) {
        List<Trace.Run> runs = trace.runs();
        Ints at = Columns.ints(runs.size());
        int n = 0;
        boolean recorded = trace.kind(0) == null;
        Trace.Run r = runs.isEmpty() ? null : runs.get(0);
        for (int i = 0; i + 1 < runs.size(); i++) {
            Trace.Run next = runs.get(i + 1);
            if (r.pulse() && (recorded ? !next.pulse() : JournalFormat.CODE.equals(trace.kind(r.index())))) at.set(n++, i);
            r = next;
        }
        return Views.of(n, k -> runs.get(at.get(k)));
    }

    static String text(Recording.Source source, Trace trace, long hold) {
        List<Trace.Run> held = held(trace);
        boolean journal = source == Recording.Source.JOURNAL;
        String h = Trace.plain(hold);
        if (held.isEmpty()) return "  hold " + h + " ms: " + (journal ? "no pulse of tavlin.Port.pulse in the journal\n" : "no pulse was reset to 0\n");
        String against = String.format("hold %s ms, against the %d pulse%s %s: ", h, held.size(), held.size() == 1 ? "" : "s",
                journal ? "of tavlin.Port.pulse" : "reset to 0 after");
        long late = held.stream().filter(r -> r.width() > hold + LATE_NS).count();
        String most = Trace.ms(held.stream().filter(r -> r.width() > hold + LATE_NS).mapToLong(Trace.Run::width).max().orElse(0));
        StringBuilder out = new StringBuilder();
        if (!journal) {
            long shorter = held.stream().filter(r -> r.width() < hold).count();
            long by = held.stream().filter(r -> r.width() < hold).mapToLong(r -> hold - r.width()).max().orElse(0);
            Report.para(out, "  ", against + (shorter == 0 ? "none read shorter" : String.format("%d read shorter, by at most %s ms, %s",
                    shorter, Trace.ms(by), by <= Recording.RECORDER_ERROR_P99_NS ? "within the recorder's error: its stamping, not the pulse"
                            : "more than the recorder's error 1 time in 100: a journal of the run tells which")));
            if (late > 0) {
                Report.para(out, "  ", String.format("%d read over %s ms beyond it, up to %s ms, by the host's stamps; a journal of the run says"
                        + " whether the writing machine's own clock saw it too", late, Trace.plain(LATE_NS), most));
            }
            return out.toString();
        }
        long sure = shorter(trace, hold);
        long maybe = held.stream().filter(r -> r.width() < hold && r.widthMax() >= hold).count();
        Report.para(out, "  ", against + (sure > 0 ? String.format("%d stood SHORTER than the hold by this clock: tavlin.Port did not hold them", sure)
                : maybe > 0 ? String.format("%d may have stood a little shorter: their brackets reach below it", maybe)
                : "every one stood at least that long by this clock"));
        if (late > 0) {
            Report.para(out, "  ", String.format("%d stood over %s ms beyond it, up to %s ms, by this machine's own clock: the thread writing"
                    + " the 0 ran late (preempted, a pause of the JVM, or in the emulated PC the emulation's stall)",
                    late, Trace.plain(LATE_NS), most));
        }
        return out.toString();
    }

    /** The journal's pulses of Port.pulse that stood shorter than the hold for sure, by the writing machine's own clock. */
    static long shorter(Trace trace, long hold) {
        return held(trace).stream().filter(r -> r.widthMax() < hold).count();
    }
}
