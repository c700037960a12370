// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.function.Consumer;
import recorder.model.Recording;
import recorder.model.Trace;

/** Every event of a port, one row each: a level, or a byte written again; with each rate's verdict. */
public final class Events {
    /**
     * A level (run) or a byte that changed nothing (run null), set by the byte numbered index;
     * fates holds, per rate, what became of it as a marker, null where it is no marker (a 0).
     */
    record Row(int index, long time, int value, Trace.Run run, String kind, List<Trace.Fate> fates) {}

    private Events() {}

    /** Every event of the trace in order, one at a time: a long day has millions, and none is held. */
    static void each(Trace trace, List<Double> rates, Consumer<Row> each) {
        List<Trace.AtRate> at = rates.stream().map(trace::at).toList();
        List<Trace.Run> runs = trace.runs();
        List<Trace.Repeat> repeats = trace.repeats();
        int r = 0, p = 0;
        while (r < runs.size() || p < repeats.size()) {
            boolean repeat = p < repeats.size() && (r == runs.size() || repeats.get(p).index() < runs.get(r).index());
            int index = repeat ? repeats.get(p).index() : runs.get(r).index();
            Trace.Run run = repeat ? null : runs.get(r);
            List<Trace.Fate> fates = new ArrayList<>();
            for (Trace.AtRate a : at) fates.add(repeat ? a.ofRepeat(p) : a.ofRun(r));
            each.accept(new Row(index, repeat ? repeats.get(p).time() : run.onset(), repeat ? repeats.get(p).value() : run.value(), run,
                    trace.kind(index), fates));
            if (repeat) p++;
            else r++;
        }
    }

    /** The CSV of --events as text; write puts it in a file without holding it. */
    public static String csv(Recording recording, List<Double> rates, Compare.Pairing beside) {
        StringBuilder out = new StringBuilder();
        try {
            write(out, recording, rates, beside);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return out.toString();
    }

    /**
     * The CSV of --events: every event of every port, codes in decimal with hex beside. Where a
     * journal stands beside a recording, each level also carries the journal's width of it.
     */
    public static void write(Appendable out, Recording recording, List<Double> rates, Compare.Pairing beside) throws IOException {
        StringBuilder head = new StringBuilder("onset_ms,port,value,hex,stood_min_ms,stood_max_ms,event,write");
        for (double hz : rates) head.append(",at_").append(Report.rate(hz)).append("_hz");
        if (beside != null) head.append(",journal_min_ms,journal_max_ms");
        out.append(head).append('\n');
        for (int port : recording.ports) {
            StringBuilder line = new StringBuilder();
            IOException[] failed = {null};
            each(recording.trace(port), rates, row -> {
                if (failed[0] != null) return;
                Trace.Run run = row.run();
                line.setLength(0);
                line.append(Trace.ms(row.time())).append(',').append(port).append(',').append(row.value())
                        .append(String.format(Locale.ROOT, ",0x%02x,", row.value()))
                        .append(run == null || run.width() < 0 ? "" : Trace.ms(run.width())).append(',')
                        .append(run == null || run.width() < 0 ? "" : Trace.ms(run.widthMax())).append(',')
                        .append(run == null ? "repeat" : "level").append(',').append(row.kind() == null ? "" : row.kind());
                for (Trace.Fate f : row.fates()) line.append(',').append(f == null ? "" : f.name().toLowerCase(Locale.ROOT));
                if (beside != null) {
                    Trace.Run j = run == null ? null : beside.journalRun(port, row.index());
                    line.append(',').append(j == null || j.width() < 0 ? "" : Trace.ms(j.width()))
                            .append(',').append(j == null || j.width() < 0 ? "" : Trace.ms(j.widthMax()));
                }
                try {
                    out.append(line).append('\n');
                } catch (IOException e) {
                    failed[0] = e;
                }
            });
            if (failed[0] != null) throw failed[0];
        }
    }
}
