// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayList;
import java.util.List;
import recorder.model.Recording;
import recorder.model.Trace;
import tavlin.journalformat.JournalFormat;

/**
 * The widths set against the hold the program asked for. A recorder's width shorter than the hold
 * by less than the recorder's own error is its stamping, not the pulse; a journal's width is the
 * writing machine's own clock, so a pulse shorter than its hold there is a fault of the library.
 */
final class Hold {
    /** A pulse this far beyond its hold stood noticeably long. */
    static final long LATE_NS = 1_000_000;

    private Hold() {}

    /**
     * The pulses a hold applies to: in a journal those of Port.pulse (kind code); in a recording
     * those reset to 0 after, as Port.pulse leaves them, not codes written one after the other.
     */
    static List<Trace.Run> held(Trace trace) {
        List<Trace.Run> runs = trace.runs(), held = new ArrayList<>();
        for (int i = 0; i + 1 < runs.size(); i++) {
            Trace.Run r = runs.get(i);
            if (!r.pulse()) continue;
            if (trace.kind(0) == null ? !runs.get(i + 1).pulse() : JournalFormat.CODE.equals(trace.kind(r.index()))) held.add(r);
        }
        return held;
    }

    static String text(Recording.Source source, Trace trace, long hold) {
        List<Trace.Run> held = held(trace);
        boolean journal = source == Recording.Source.JOURNAL;
        String h = Trace.plain(hold);
        if (held.isEmpty()) return "  hold " + h + " ms: " + (journal ? "no pulse of tavlin.Port.pulse in the journal\n" : "no pulse was reset to 0\n");
        String against = String.format("hold %s ms, against the %d pulse%s %s: ", h, held.size(), held.size() == 1 ? "" : "s",
                journal ? "of tavlin.Port.pulse" : "reset to 0 after");
        List<Trace.Run> late = held.stream().filter(r -> r.width() > hold + LATE_NS).toList();
        StringBuilder out = new StringBuilder();
        if (!journal) {
            List<Trace.Run> shorter = held.stream().filter(r -> r.width() < hold).toList();
            long by = shorter.stream().mapToLong(r -> hold - r.width()).max().orElse(0);
            Report.para(out, "  ", against + (shorter.isEmpty() ? "none read shorter" : String.format("%d read shorter, by at most %s ms, %s",
                    shorter.size(), Trace.ms(by), by <= Recording.RECORDER_ERROR_P99_NS ? "within the recorder's error: its stamping, not the pulse"
                            : "more than the recorder's error 1 time in 100: a journal of the run tells which")));
            if (!late.isEmpty()) {
                Report.para(out, "  ", String.format("%d read over %s ms beyond it, up to %s ms, by the host's stamps; a journal of the run says"
                        + " whether the writing machine's own clock saw it too", late.size(), Trace.plain(LATE_NS), max(late)));
            }
            return out.toString();
        }
        long sure = shorter(trace, hold);
        long maybe = held.stream().filter(r -> r.width() < hold && r.widthMax() >= hold).count();
        Report.para(out, "  ", against + (sure > 0 ? String.format("%d stood SHORTER than the hold by this clock: tavlin.Port did not hold them", sure)
                : maybe > 0 ? String.format("%d may have stood a little shorter: their brackets reach below it", maybe)
                : "every one stood at least that long by this clock"));
        if (!late.isEmpty()) {
            Report.para(out, "  ", String.format("%d stood over %s ms beyond it, up to %s ms, by this machine's own clock: the thread writing"
                    + " the 0 ran late (preempted, a pause of the JVM, or in the emulated PC the emulation's stall)",
                    late.size(), Trace.plain(LATE_NS), max(late)));
        }
        return out.toString();
    }

    /** The journal's pulses of Port.pulse that stood shorter than the hold for sure, by the writing machine's own clock. */
    static long shorter(Trace trace, long hold) {
        return held(trace).stream().filter(r -> r.widthMax() < hold).count();
    }

    private static String max(List<Trace.Run> runs) {
        return Trace.ms(runs.stream().mapToLong(Trace.Run::width).max().orElse(0));
    }
}
