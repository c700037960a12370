// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import recorder.model.Recording;
import recorder.model.Trace;

/** Every event of a port, one row each: a level, or a byte written again; with each rate's verdict. */
public final class Events {
    /**
     * A level (run) or a byte that changed nothing (run null), set by the byte numbered index;
     * fates holds, per rate, what became of it as a marker, null where it is no marker (a 0).
     */
    record Row(int index, long time, int value, Trace.Run run, String kind, List<Trace.Fate> fates) {}

    record Table(List<Double> rates, List<Row> rows) {}

    private Events() {}

    static Table table(Trace trace, List<Double> rates) {
        List<Map<Integer, Trace.Fate>> byRate = new ArrayList<>();
        for (double hz : rates) {
            Map<Integer, Trace.Fate> fates = new HashMap<>();
            for (Trace.Marker m : trace.at(hz).markers()) fates.put(m.index(), m.fate());
            byRate.add(fates);
        }
        List<Trace.Run> runs = trace.runs();
        List<Trace.Repeat> repeats = trace.repeats();
        List<Row> rows = new ArrayList<>();
        int r = 0, p = 0;
        while (r < runs.size() || p < repeats.size()) {
            boolean repeat = p < repeats.size() && (r == runs.size() || repeats.get(p).index() < runs.get(r).index());
            int index = repeat ? repeats.get(p).index() : runs.get(r).index();
            Trace.Run run = repeat ? null : runs.get(r);
            List<Trace.Fate> fates = new ArrayList<>();
            for (Map<Integer, Trace.Fate> f : byRate) fates.add(f.get(index));
            rows.add(new Row(index, repeat ? repeats.get(p).time() : run.onset(), repeat ? repeats.get(p).value() : run.value(), run,
                    trace.kind(index), fates));
            if (repeat) p++;
            else r++;
        }
        return new Table(rates, rows);
    }

    /**
     * The CSV of --events: every event of every port, codes in decimal with hex beside. Where a
     * journal stands beside a recording, each level also carries the journal's width of it.
     */
    public static String csv(Recording recording, List<Double> rates, Compare.Pairing beside) {
        StringBuilder out = new StringBuilder("onset_ms,port,value,hex,stood_min_ms,stood_max_ms,event,write");
        for (double hz : rates) out.append(",at_").append(Report.rate(hz)).append("_hz");
        if (beside != null) out.append(",journal_min_ms,journal_max_ms");
        out.append('\n');
        for (int port : recording.ports) {
            Trace trace = recording.trace(port);
            for (Row row : table(trace, rates).rows()) {
                Trace.Run run = row.run();
                out.append(Trace.ms(row.time())).append(',').append(port).append(',').append(row.value())
                        .append(String.format(Locale.ROOT, ",0x%02x,", row.value()))
                        .append(run == null || run.width() < 0 ? "" : Trace.ms(run.width())).append(',')
                        .append(run == null || run.width() < 0 ? "" : Trace.ms(run.widthMax())).append(',')
                        .append(run == null ? "repeat" : "level").append(',').append(row.kind() == null ? "" : row.kind());
                for (Trace.Fate f : row.fates()) out.append(',').append(f == null ? "" : f.name().toLowerCase(Locale.ROOT));
                if (beside != null) {
                    Trace.Run j = run == null ? null : beside.journalRun(port, row.index());
                    out.append(',').append(j == null || j.width() < 0 ? "" : Trace.ms(j.width()))
                            .append(',').append(j == null || j.width() < 0 ? "" : Trace.ms(j.widthMax()));
                }
                out.append('\n');
            }
        }
        return out.toString();
    }
}
