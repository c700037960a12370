// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import java.util.stream.Collectors;
import tavlin.journalformat.JournalFormat;

/**
 * The journals read, as runs: a run is one process's chain of files, each handed over to the
 * next by its program's Journal.start ("# continued in FILE" and "# continues FIRST"). A hand-over
 * is whole only where both its files are read; the two are told to belong together by the
 * process line they share, or where a file has none, by the other's name for it. Each run is its
 * own evidence: one whose journal found a certain obstacle when it began or ended, or does not
 * say, shows nothing for its own records, whatever another run says.
 */
final class JournalRuns {
    private final List<JournalPart> parts;
    /** For each part, the first part of its run. */
    private final int[] runOf;

    JournalRuns(List<JournalPart> parts) {
        this.parts = parts;
        runOf = new int[parts.size()];
        for (int i = 0; i < runOf.length; i++) runOf[i] = i;
        for (int i = 0; i < parts.size(); i++) {
            JournalPart next = next(parts.get(i));
            if (next != null) join(i, parts.indexOf(next));
        }
    }

    private int root(int i) {
        while (runOf[i] != i) i = runOf[i];
        return i;
    }

    private void join(int a, int b) {
        int ra = root(a), rb = root(b);
        if (ra != rb) runOf[Math.max(ra, rb)] = Math.min(ra, rb);
    }

    /** The part that part p was handed over to, where it is read. */
    private JournalPart next(JournalPart p) {
        if (p.handedTo() == null) return null;
        return parts.stream().filter(q -> q != p && q.continues() != null && together(p, q)).findFirst().orElse(null);
    }

    /** Which records the journals lack, a sentence each. */
    List<String> gaps() {
        List<String> gaps = new ArrayList<>(), notes = new ArrayList<>();
        wholeness(gaps, notes);
        return List.copyOf(gaps);
    }

    /** What else the journals say of their making. */
    List<String> notes() {
        List<String> gaps = new ArrayList<>(), notes = new ArrayList<>();
        wholeness(gaps, notes);
        return List.copyOf(notes);
    }

    private void wholeness(List<String> gaps, List<String> notes) {
        for (JournalPart p : parts) {
            p.wholeness(gaps, notes);
            if (p.handedTo() != null) {
                JournalPart next = next(p);
                if (next == null) {
                    gaps.add(p.name() + " was handed over to " + p.handedTo() + " (its program called Journal.start), which was not given:"
                            + " only the records before the hand-over are read; report both files");
                } else {
                    notes.add(p.name() + " was handed over to " + next.name() + " (its program called Journal.start): both are read");
                }
            }
            for (String other : p.others()) {
                JournalPart q = named(other);
                if (q == null) {
                    gaps.add(p.name() + " names " + other + ", the journal of another class loader of its process, which was not given: a"
                            + " pulse of that class loader may have cut one of this journal's, which only both together show; report both files");
                }
            }
            if (p.continues() != null && parts.stream().noneMatch(q -> q != p && q.handedTo() != null && together(q, p))) {
                gaps.add(p.name() + " took over from " + p.continues() + ", which was not given: only the records after the hand-over"
                        + " are read; report both files");
            }
        }
    }

    /** The journal given whose file another names, or null. */
    private JournalPart named(String other) {
        for (JournalPart q : parts) {
            if (q.file().toString().equals(other) || name(q.file().toString()).equals(name(other))) return q;
        }
        return null;
    }

    /**
     * The pulses of one class loader's journal that a code of another's cut, on the same port
     * while the first code stood, a sentence each for the first few and a count of the rest; null
     * where none was. Only journals that name each other are set against each other.
     */
    String cuts() {
        List<String> cuts = new ArrayList<>();
        long[] count = {0};
        for (JournalPart a : parts) {
            for (JournalPart b : parts) {
                if (a == b || a.others().stream().noneMatch(o -> named(o) == b) && b.others().stream().noneMatch(o -> named(o) == a)) continue;
                cutsOf(a, b, c -> {
                    if (count[0]++ < 3) {
                        cuts.add(String.format("on port 0x%x, %s's code %d landed %s ms into %s's pulse of code %d", c[0], b.name(), c[2],
                                Trace.ms(c[4]), a.name(), c[1]));
                    }
                });
            }
        }
        long n = count[0];
        if (n == 0) return null;
        return String.format("%d pulse%s of one class loader cut by another's code: %s%s", n, n == 1 ? "" : "s",
                String.join("; ", cuts), n > cuts.size() ? String.format("; and %d more", n - cuts.size()) : "");
    }

    /**
     * Each code of b that landed while a code of a stood on its port, given to found: port, a's
     * code, b's code, a's onset, how far into it. Asked while the rows are in the order read.
     */
    private static void cutsOf(JournalPart a, JournalPart b, Consumer<long[]> found) {
        Rows rows = a.rows();
        int n = a.size();
        Ints order = Columns.ints(n);
        for (int i = 0; i < n; i++) order.set(i, a.from() + i);
        Columns.sort(order, n, (x, y) -> Long.compare(rows.before.get(x), rows.before.get(y)));
        Map<Integer, Integer> standing = new HashMap<>();
        // a's pulses as open intervals (its code's after_ns, the next write's before_ns), each by the rows of its code and of
        // its end: per port, each begins at or after the last one's end, so those that hold a moment at all follow each other
        // without overlap, and a search finds the one.
        Ints codeOf = Columns.ints(n), endOf = Columns.ints(n);
        int pulses = 0, code = JournalFormat.KINDS.indexOf(JournalFormat.CODE);
        for (int o = 0; o < n; o++) {
            int r = order.get(o);
            Integer s = standing.remove((int) rows.port.get(r));
            if (s != null && rows.after.get(s) < rows.before.get(r)) {
                codeOf.set(pulses, s);
                endOf.set(pulses++, r);
            }
            if (rows.kind.get(r) == code && rows.value(r) != 0) standing.put((int) rows.port.get(r), r);
        }
        // The pulses by port, each port's in the order found: its stretch of byPort.
        Ints byPort = Columns.ints(pulses);
        for (int k = 0; k < pulses; k++) byPort.set(k, k);
        Columns.sort(byPort, pulses, (x, y) -> Integer.compare(rows.port.get(codeOf.get(x)), rows.port.get(codeOf.get(y))));
        Map<Integer, int[]> stretch = new HashMap<>();
        for (int k = 0; k < pulses; k++) stretch.computeIfAbsent((int) rows.port.get(codeOf.get(byPort.get(k))), q -> new int[] {0, 0});
        for (int k = 0; k < pulses; k++) {
            int[] st = stretch.get((int) rows.port.get(codeOf.get(byPort.get(k))));
            if (st[1] == 0) st[0] = k;
            st[1] = k + 1;
        }
        for (int r = b.from(); r < b.to(); r++) {
            if (rows.kind.get(r) != code || rows.value(r) == 0) continue;
            int[] on = stretch.get((int) rows.port.get(r));
            if (on == null) continue;
            long t = rows.before.get(r);
            int lo = on[0], hi = on[1];
            while (lo < hi) {
                int mid = (lo + hi) >>> 1;
                if (rows.after.get(codeOf.get(byPort.get(mid))) < t) lo = mid + 1;
                else hi = mid;
            }
            if (lo == on[0]) continue;
            int p = byPort.get(lo - 1), s = codeOf.get(p);
            long start = rows.after.get(s);
            if (t < rows.before.get(endOf.get(p))) found.accept(new long[] {rows.port.get(s), rows.value(s), rows.value(r), start, t - start});
        }
    }

    /** TRUE where a run found a certain obstacle, null where one does not say and none found one, FALSE where each said "no". */
    Boolean certain() {
        boolean silent = false;
        for (JournalPart p : parts) {
            if (Boolean.TRUE.equals(p.certain()) || atEnd(p)) return Boolean.TRUE;
            silent |= p.certain() == null;
        }
        return silent ? null : Boolean.FALSE;
    }

    /** Why each run that shows nothing is no evidence for its records, a sentence per run. */
    List<String> noEvidence() {
        List<String> runs = new ArrayList<>();
        boolean many = parts.size() > 1;
        for (int r = 0; r < parts.size(); r++) {
            if (root(r) != r) continue;
            List<JournalPart> run = new ArrayList<>();
            for (int i = 0; i < parts.size(); i++) if (root(i) == r) run.add(parts.get(i));
            List<String> why = new ArrayList<>();
            for (JournalPart p : run) why.addAll(reasons(p, many));
            if (why.isEmpty()) continue;
            boolean ofOthers = run.size() > 1 && parts.size() > run.size();
            runs.add((ofOthers ? "for the records of " + run.stream().map(JournalPart::name).collect(Collectors.joining(" and ")) + ", " : "")
                    + String.join("; ", why));
        }
        return List.copyOf(runs);
    }

    /** Why one journal shows nothing, in words; none where it says that writes could take effect to its end. */
    private static List<String> reasons(JournalPart p, boolean named) {
        List<String> why = new ArrayList<>();
        String it = named ? p.name() : "the journal";
        List<String> certain = p.obstacles().stream().filter(o -> o.startsWith("certain: ")).map(o -> o.substring(9)).toList();
        if (p.certain() == null) {
            why.add(it + " does not say whether tavlin.Port could write (it has no certain-obstacle line)");
        } else if (p.certain()) {
            why.add("when " + it + " began, tavlin.Port found a certain obstacle" + (certain.isEmpty() ? "" : certain.stream()
                    .collect(Collectors.joining("; ", ": ", ""))));
        }
        // An obstacle that stood from the start to the end is said once.
        List<String> arose = p.endObstacles().stream().filter(o -> !certain.contains(o)).toList();
        if (atEnd(p) && !(Boolean.TRUE.equals(p.certain()) && arose.isEmpty())) {
            why.add("when " + it + " ended, tavlin.Port found a certain obstacle, and which writes before it took effect no line says"
                    + (arose.isEmpty() ? "" : arose.stream().collect(Collectors.joining("; ", ": ", ""))));
        }
        return why;
    }

    private static boolean atEnd(JournalPart p) {
        return !p.endObstacles().isEmpty() || p.closed() != null && p.closed().certain();
    }

    /** Whether second is the file that first was handed over to. */
    private static boolean together(JournalPart first, JournalPart second) {
        if (first.process() != null && second.process() != null) return first.process().equals(second.process());
        return name(second.continues()).equals(name(first.file().toString())) || name(first.handedTo()).equals(name(second.file().toString()));
    }

    private static String name(String path) {
        Path name = Path.of(path).getFileName();
        return name == null ? path : name.toString();
    }
}
