// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import recorder.model.Recording;
import recorder.model.TimePairing;
import recorder.model.Trace;
import tavlin.journalformat.JournalFormat;

/**
 * A journal of a run in the emulated PC beside the host's recording of the same run: the bytes
 * paired in order, and each pulse's width by both clocks. The journal's readings are the writing
 * machine's own clock; the recorder stamps a byte when the host reads it from QEMU's socket. So
 * where the two disagree beyond the recorder's stated error, its stamp is the one that is off.
 */
public final class Compare {
    /** The bytes of each port paired with the journal's writes, in order. */
    public static final class Pairing {
        final Recording recording, journal;
        final Map<Integer, Trace> recorded = new HashMap<>(), journalled = new HashMap<>();
        /** Per port: for each recorded byte the journal write it is, or -1; and the reverse. */
        final Map<Integer, int[]> toJournal = new HashMap<>(), toRecording = new HashMap<>();

        Pairing(Recording recording, Recording journal) {
            this.recording = recording;
            this.journal = journal;
        }

        /** The journal's level that the recorded byte numbered index set, or null. */
        Trace.Run journalRun(int port, int index) {
            int[] map = toJournal.get(port);
            if (map == null || index >= map.length || map[index] < 0) return null;
            return journalled.get(port).levelAt(map[index]);
        }
    }

    /** One pulse measured twice: its onset by the recorder, the journal's interval, the recorder's width. */
    record Row(long onset, int value, Trace.Run journal, long recorded) {
        /** How far the recorder's width lies outside the journal's interval; 0 inside it. */
        long off() {
            return recorded < journal.width() ? recorded - journal.width() : recorded > journal.widthMax() ? recorded - journal.widthMax() : 0;
        }
    }

    private Compare() {}

    /**
     * How far from the fitted clock a recorded byte may lie and still pair with its write: the
     * recorder's error on a quiet host (two writes closer than that may swap stamps) is not
     * enough, since a busy host stamps a byte later still (6.3 ms seen beside a whole test run,
     * 15 ms on two busy processors). Where the bytes are the journal's in order, TimePairing pairs them in order.
     * Bytes of one value on one port stand further apart than this in any session a recorder can
     * resolve, so the reach pairs no byte with another's write.
     */
    static final long REACH_NS = 20_000_000L;

    /**
     * Pairs each port's recorded bytes with the journal's writes by time (TimePairing, the fit that
     * verify uses too), so that a byte lost or added anywhere costs its own pair only; a recorded
     * byte the journal lacks (a raw ParallelTavlin write, another program) stays unpaired.
     */
    public static Pairing pair(Recording recording, Recording journal) {
        Pairing p = new Pairing(recording, journal);
        for (int port : recording.ports) {
            if (!journal.ports.contains(port)) continue;
            Trace r = recording.trace(port), j = journal.trace(port);
            long[] tj = new long[j.bytes()], spread = new long[j.bytes()], tr = new long[r.bytes()];
            int[] vj = new int[j.bytes()], vr = new int[r.bytes()];
            // A write is known only between its two readings: the first of a JVM's can span tens of ms.
            for (int k = 0; k < tj.length; k++) {
                spread[k] = (j.latest(k) - j.time(k)) / 2;
                tj[k] = j.time(k) + spread[k];
                vj[k] = j.value(k);
            }
            for (int i = 0; i < tr.length; i++) {
                tr[i] = r.time(i);
                vr[i] = r.value(i);
            }
            TimePairing.Result paired = TimePairing.pair(tj, spread, vj, tr, vr, REACH_NS, false, true);
            int[] to = paired.toA(), back = paired.toB();
            p.recorded.put(port, r);
            p.journalled.put(port, j);
            p.toJournal.put(port, to);
            p.toRecording.put(port, back);
        }
        return p;
    }

    /** The pulses of a port by both clocks: those of tavlin.Port.pulse where the journal names them, else every pulse. */
    static List<Row> rows(Pairing p, int port) {
        Trace j = p.journalled.get(port), r = p.recorded.get(port);
        int[] back = p.toRecording.get(port);
        List<Trace.Run> runs = j.runs();
        boolean anyCode = runs.stream().anyMatch(run -> JournalFormat.CODE.equals(j.kind(run.index())));
        List<Row> rows = new ArrayList<>();
        for (int i = 0; i + 1 < runs.size(); i++) {
            Trace.Run run = runs.get(i);
            if (!run.pulse() || (anyCode && !JournalFormat.CODE.equals(j.kind(run.index())))) continue;
            int from = back[run.index()], to = back[runs.get(i + 1).index()];
            if (from < 0 || to < 0) continue;
            rows.add(new Row(r.time(from), run.value(), run, r.time(to) - r.time(from)));
        }
        return rows;
    }

    public static String text(Pairing p, long hold, boolean all) {
        StringBuilder out = new StringBuilder();
        for (String gap : gaps(p)) Report.para(out, "", "the journal is not whole: " + gap);
        for (int port : p.journal.ports) {
            if (!p.recording.ports.contains(port)) {
                out.append(String.format("port 0x%x: journalled, but not recorded: record it with scripts/record --port 0x%x%n", port, port));
            }
        }
        for (int port : p.recording.ports) {
            if (!p.journalled.containsKey(port)) {
                out.append(String.format("port 0x%x: recorded, but no write of tavlin.Port to it is journalled%n", port));
                continue;
            }
            port(out, p, port, hold, all);
        }
        return out.toString();
    }

    private static List<String> gaps(Pairing p) {
        return p.journal.journal == null ? List.of() : p.journal.journal.gaps();
    }

    /** Beyond this, a median overrun is more than the wait for the 0 and the cost of its write in the emulated PC explain. */
    static final long WRITE_AND_WAKE_NS = 200_000;

    /**
     * Why the pulses stood that long beyond the hold, by how long: tens of microseconds are the
     * thread's wake-up and the 0's write, which traps into QEMU's device model (about 30 µs a
     * write there); more is the guest's thread running late, which the emulation's turns between
     * its processors cause and a busy host makes worse.
     */
    static String overrun(double nanos) {
        if (nanos <= WRITE_AND_WAKE_NS) {
            return "the wait for the 0 and its write, slow in the emulated PC (a write costs about 30 µs there, about 1 µs on a real PC)";
        }
        return "more than the wait for the 0 and its write explain (tens of microseconds there, about 30 µs a write): the thread"
                + " writing the 0 ran late, as when the emulated PC, which runs its processors in turns on one host thread, gives the"
                + " other its turn, or the host is busy; a real PC does not stall this way";
    }

    private static void port(StringBuilder out, Pairing p, int port, long hold, boolean all) {
        Trace r = p.recorded.get(port), j = p.journalled.get(port);
        long paired = Arrays.stream(p.toJournal.get(port)).filter(k -> k >= 0).count();
        Report.para(out, "", String.format("port 0x%x, measured twice%s: %d bytes recorded, %d writes journalled, %s", port,
                hold >= 0 ? " (hold asked: " + Trace.plain(hold) + " ms)" : "", r.bytes(), j.bytes(),
                paired == j.bytes() && paired == r.bytes() ? "the same bytes in the same order"
                        : paired == j.bytes() ? (r.bytes() - paired) + " recorded bytes not journalled (raw ParallelTavlin writes, another program"
                                + (gaps(p).isEmpty() ? "" : ", or writes whose records the journal lost or that are not read") + ")"
                        : (j.bytes() - paired) + " JOURNALLED WRITES NEVER RECORDED: they did not reach the port"));
        out.append("  journal:  the guest's own System.nanoTime, just before and just after each write of tavlin.Port\n");
        out.append(String.format("  recorder: the host's clock as each byte arrived over QEMU's socket (off by %s ms 1 time in 100)%n",
                Trace.ms(Recording.RECORDER_ERROR_P99_NS)));
        List<Row> rows = rows(p, port);
        if (rows.isEmpty()) {
            out.append("  no pulse to measure twice\n");
            return;
        }
        out.append(String.format("  %12s  %-10s  %-20s  %11s  %s%n", "onset ms", "code", "journal ms", "recorder ms", "recorder - journal"));
        int shown = all ? rows.size() : Math.min(Report.FIRST_PROBLEMS, rows.size());
        for (Row row : rows.subList(0, shown)) {
            long off = row.off();
            out.append(String.format("  %12s  %-10s  %-20s  %11s  %s%n", Trace.ms(row.onset()), Trace.code(row.value()), row.journal().stood(),
                    Trace.ms(row.recorded()), off == 0 ? "inside the journal's interval" : (off > 0 ? "+" : "") + Trace.ms(off)));
        }
        if (shown < rows.size()) out.append(String.format("  and %d more (--all lists every one)%n", rows.size() - shown));
        long off = rows.stream().filter(row -> Math.abs(row.off()) > Recording.RECORDER_ERROR_P99_NS).count();
        Report.para(out, "  ", String.format("%d pulse%s: %d agree%s within the recorder's error of %s ms%s", rows.size(), rows.size() == 1 ? "" : "s",
                rows.size() - off, rows.size() - off == 1 ? "s" : "", Trace.ms(Recording.RECORDER_ERROR_P99_NS), off == 0 ? ""
                        : String.format("; %d differ%s by more: the recorder's stamping, not the pulse, since the recorder stamps a byte"
                                + " when the host reads it, late when the host is busy", off, off == 1 ? "s" : "")));
        if (hold >= 0) {
            // The readings bracket each width: the least it stood, and the most. Both ends are said, since the least alone reads as exact.
            double least = Report.median(rows.stream().mapToLong(row -> row.journal().width() - hold).sorted().toArray());
            double most = Report.median(rows.stream().mapToLong(row -> row.journal().widthMax() - hold).sorted().toArray());
            boolean exact = Trace.ms(least).equals(Trace.ms(most));
            String cause = exact || (least > WRITE_AND_WAKE_NS) == (most > WRITE_AND_WAKE_NS) ? overrun(least)
                    : overrun(least) + "; the readings allow up to " + Trace.ms(most) + " ms, which would be " + overrun(most);
            Report.para(out, "  ", String.format("by the guest's clock the pulse%s stood %s ms beyond the hold%s: %s", rows.size() == 1 ? "" : "s",
                    exact ? Trace.ms(least) : Trace.ms(least) + " to " + Trace.ms(most), rows.size() == 1 ? "" : " at the median", cause));
            List<Row> late = rows.stream().filter(row -> row.journal().width() > hold + Hold.LATE_NS).toList();
            if (!late.isEmpty()) {
                Report.para(out, "  ", String.format("%d stood long by the guest's own clock too, up to %s ms: the emulated PC stalled the guest"
                        + " during the hold (QEMU runs it on one host thread); a real PC does not stall this way",
                        late.size(), Trace.ms(late.stream().mapToLong(row -> row.journal().width()).max().orElse(0))));
            }
        }
    }
}
