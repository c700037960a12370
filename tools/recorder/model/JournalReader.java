// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;
import tavlin.journalformat.JournalRow;

/**
 * Reads tavlin.Port's journals of every version up to JournalFormat.VERSION, each line through
 * the journal's own grammar (tavlin.journalformat). Several journals of one boot share the
 * monotonic clock that nanoTime reads, so their rows merge as they stand. A journal of version 1
 * has no asked moments: its samples say so (Sample.NOT_ASKED), and nothing judges their lateness.
 *
 * <p>A file may hold several journals, one after another ({@code cat a.csv b.csv}), each from its
 * own first line; the journals given are judged run by run (JournalRuns), and a journal says
 * where it is not whole, which the report must not pass over (JournalPart).
 */
public final class JournalReader {
    /** Journals whose anchors put their boots further apart than this are of different boots or machines. */
    private static final long SAME_BOOT_NS = 2_000_000_000L;

    /**
     * What the journals say of themselves. zeroNanos is the raw nanoTime that time 0 of the
     * recording stands for: the first write's before_ns. certain is TRUE where a run found a
     * certain obstacle, null where one does not say (and none found one), FALSE where every run
     * said "no"; noEvidence says, a sentence per run, why that run's records show nothing
     * reached a port (empty where each run's might have). gaps says, a sentence each, which
     * records were lost or not read (empty where every record is here); notes, what else the
     * files say of their making; unsent, the pulses that the program asked for and Tavlin never
     * started ("# dropped pulse" and "# refused pulse" lines, at the JVM's end); pending, those
     * that still stood or waited when the journal stopped, so that their end is not journalled;
     * cuts, the pulses of one class loader's journal that another's code cut, or null.
     */
    public record Info(List<Path> files, long wallMs, long anchorNanos, long zeroNanos, List<String> obstacles, Boolean certain,
            List<String> threads, List<String> gaps, List<String> notes, List<String> unsent, int oldestVersion,
            List<String> noEvidence, List<String> pending, String cuts) {
        /** A journal of one run, which says nothing of evidence beyond certain and nothing pending. */
        public Info(List<Path> files, long wallMs, long anchorNanos, long zeroNanos, List<String> obstacles, Boolean certain,
                List<String> threads, List<String> gaps, List<String> notes, List<String> unsent, int oldestVersion) {
            this(files, wallMs, anchorNanos, zeroNanos, obstacles, certain, threads, gaps, notes, unsent, oldestVersion,
                    Boolean.FALSE.equals(certain) ? List.of() : List.of(certain == null
                            ? "the journal does not say whether tavlin.Port could write (it has no certain-obstacle line)"
                            : "when the journal began, tavlin.Port found a certain obstacle"), List.of(), null);
        }

        /** Whether every journal read records the moment each write was asked for. */
        public boolean asked() {
            return oldestVersion >= 2;
        }

        /** The wall-clock time of time 0, by the first journal's anchor. */
        public long zeroWallMs() {
            return wallMs + Math.floorDiv(zeroNanos - anchorNanos, 1_000_000L);
        }
    }

    private JournalReader() {}

    public static boolean is(Text text) {
        return JournalLine.read(text.first()).type() == JournalLine.Type.MAGIC;
    }

    static Recording read(List<Text> texts) {
        List<JournalPart> parts = new ArrayList<>();
        Rows rows = new Rows(texts.stream().mapToInt(Text::count).sum());
        for (Text text : texts) parts.addAll(JournalPart.of(text, rows));
        Set<String> obstacles = new LinkedHashSet<>();
        List<String> unsent = new ArrayList<>(), pending = new ArrayList<>();
        int oldest = JournalFormat.VERSION;
        JournalPart first = parts.get(0);
        long boot = first.wallMs() * 1_000_000L - first.anchorNanos();
        for (JournalPart p : parts) {
            long thisBoot = p.wallMs() * 1_000_000L - p.anchorNanos();
            if (Math.abs(thisBoot - boot) > SAME_BOOT_NS) {
                throw new IllegalArgumentException(first.name() + " and " + p.name() + " come from different boots or machines (their"
                        + " anchors disagree by " + Math.abs(thisBoot - boot) / 1_000_000_000L + " s on when nanoTime was 0): report each on its own");
            }
            obstacles.addAll(p.obstacles());
            unsent.addAll(p.unsent());
            pending.addAll(p.pending());
            oldest = Math.min(oldest, p.version());
        }
        // The runs set the journals' rows against each other in the order read: before the sort.
        JournalRuns runs = new JournalRuns(parts);
        String cuts = runs.cuts();
        List<String> threads = rows.threads();
        rows.sort();
        long zero = rows.size == 0 ? first.anchorNanos() : rows.before.get(0);
        for (int i = 0; i < rows.size; i++) {
            rows.before.set(i, rows.before.get(i) - zero);
            rows.after.set(i, rows.after.get(i) - zero);
            if (rows.asked.get(i) != JournalRow.NOT_ASKED) rows.asked.set(i, rows.asked.get(i) - zero);
        }
        Info info = new Info(texts.stream().map(Text::file).toList(), first.wallMs(), first.anchorNanos(), zero, List.copyOf(obstacles),
                runs.certain(), List.copyOf(threads), runs.gaps(), runs.notes(), List.copyOf(unsent), oldest, runs.noEvidence(),
                List.copyOf(pending), cuts);
        return new Recording(Recording.Source.JOURNAL, Recording.ports(rows), rows, -1, info);
    }
}
