// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;
import tavlin.journalformat.JournalRow;

/**
 * One journal as a file holds it, from its first line to the next journal's or the file's end,
 * and what it lacks of its own: records lost ("# lost"), a last line cut off in its middle, a
 * seq that skips or repeats a number, and from version 3 on a closing line that is missing or
 * does not count what the journal holds. Versions 1 and 2 have no closing line, so a cut at a
 * line boundary cannot show in them: that is said as a note, and is no gap, since stored files
 * and scripts rely on their status. What the journal says of the ports is kept for JournalRuns.
 *
 * <p>rows are in file order; cut is the last line where it has no line break, else null; closed
 * the closing line, or null: the last one, since a line added once the file was closed (a pulse
 * refused after the shutdown hook ran) is followed by the closing line again; after the first
 * line after it, or null; others
 * the journals of the process's other class loaders that it names.
 */
record JournalPart(Path file, int firstLine, boolean alone, int version, long wallMs, long anchorNanos, List<JournalRow> rows,
        List<String> obstacles, Boolean certain, List<String> endObstacles, List<String> endNotes, List<String> unsent, List<String> pending, List<JournalLine> lost,
        String handedTo, String continues, String process, String cut, JournalLine closed, String after, List<String> others) {

    /** Each journal that a file holds, in order. */
    static List<JournalPart> of(Text text) {
        List<String> lines = text.lines();
        // A last line with no line break is a record half written: even where it parses, its numbers may be cut short.
        String cut = !text.ended() && lines.size() > 1 ? lines.get(lines.size() - 1) : null;
        int end = cut == null ? lines.size() : lines.size() - 1;
        List<Integer> starts = new ArrayList<>();
        for (int i = 0; i < end; i++) {
            if (JournalLine.read(lines.get(i)).type() == JournalLine.Type.MAGIC) starts.add(i);
        }
        if (starts.isEmpty()) starts.add(0);
        List<JournalPart> parts = new ArrayList<>();
        for (int k = 0; k < starts.size(); k++) {
            boolean last = k == starts.size() - 1;
            parts.add(parse(text.file(), lines, starts.get(k), last ? end : starts.get(k + 1), starts.size() == 1, last ? cut : null));
        }
        return parts;
    }

    /** The journal as the report names it: the file, and where the file holds several, the line it begins at. */
    String name() {
        return alone ? file.toString() : file + " (its journal from line " + (firstLine + 1) + ")";
    }

    private static JournalPart parse(Path file, List<String> lines, int from, int end, boolean alone, String cut) {
        String where = alone ? file.toString() : file + " (its journal from line " + (from + 1) + ")";
        JournalLine magic = JournalLine.read(lines.get(from));
        int version = magic.version();
        if (version < 1 || version > JournalFormat.VERSION) {
            throw new IllegalArgumentException(where + " is a tavlin journal of version '" + Text.clip(magic.text()) + "'; this recorder reads"
                    + " versions 1 to " + JournalFormat.VERSION + ": use the recorder of the Tavlin that wrote it");
        }
        List<String> columns = JournalFormat.columns(version);
        Long wall = null, anchor = null;
        Boolean certain = null;
        List<String> obstacles = new ArrayList<>(), endObstacles = new ArrayList<>(), endNotes = new ArrayList<>(), others = new ArrayList<>(), unsent = new ArrayList<>(), pending = new ArrayList<>();
        List<JournalLine> lost = new ArrayList<>();
        List<JournalRow> rows = new ArrayList<>();
        String handedTo = null, continues = null, process = null, after = null;
        JournalLine closed = null;
        Map<String, Integer> column = null;
        for (int i = from + 1; i < end; i++) {
            JournalLine line = JournalLine.read(lines.get(i));
            if (line.type() == JournalLine.Type.BLANK) continue;
            if (closed != null && after == null && line.type() != JournalLine.Type.CLOSED) after = lines.get(i).trim();
            switch (line.type()) {
                case DROPPED, REFUSED -> unsent.add(line.text());
                case PENDING -> pending.add(line.text());
                case LOST -> lost.add(line);
                case CONTINUED -> handedTo = line.text();
                case CONTINUES -> continues = line.text();
                case OTHER_JOURNAL -> others.add(line.text());
                case PROCESS -> process = line.text();
                case ANCHOR -> {
                    wall = line.wallMs();
                    anchor = line.nanoNs();
                }
                case CERTAIN_OBSTACLE -> certain = line.certain();
                case OBSTACLE -> obstacles.add(line.text());
                case END_OBSTACLE -> (line.certain() ? endObstacles : endNotes).add(line.text());
                case CLOSED -> {
                    closed = line;
                    after = null;
                }
                case CSV -> {
                    List<String> f = line.fields();
                    if (JournalRow.isHeader(f)) {
                        try {
                            column = JournalRow.columns(f, version);
                        } catch (IllegalArgumentException e) {
                            throw new IllegalArgumentException(file + " line " + (i + 1) + ": " + e.getMessage());
                        }
                        continue;
                    }
                    if (column == null) throw new IllegalArgumentException(file + " line " + (i + 1) + ": a row before the header " + String.join(",", columns));
                    if (anchor == null) throw new IllegalArgumentException(where + ": no '# anchor wall_ms=... nano_ns=...' line before its rows");
                    try {
                        rows.add(JournalRow.read(f, column));
                    } catch (IllegalArgumentException e) {
                        throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + Text.clip(lines.get(i).trim()) + "' is not a journal row ("
                                + e.getMessage() + ")");
                    }
                }
                default -> {
                    // A comment this reader does not know: skipped, as the format says.
                }
            }
        }
        if (column == null) {
            throw new IllegalArgumentException(where + ": no header line " + String.join(",", columns) + (cut == null ? ""
                    : "; it was cut off before it, in the middle of the line '" + Text.clip(cut) + "'"));
        }
        if (anchor == null) throw new IllegalArgumentException(where + ": no '# anchor wall_ms=... nano_ns=...' line");
        return new JournalPart(file, from, alone, version, wall, anchor, List.copyOf(rows), obstacles, certain, endObstacles, endNotes, unsent, pending,
                lost, handedTo, continues, process, cut, closed, after, others);
    }

    /** What this journal lacks of its own records, into gaps, and what else it says of its making, into notes. */
    void wholeness(List<String> gaps, List<String> notes) {
        for (JournalLine l : lost) {
            String text = String.format("%s lost %d record%s: %s", name(), l.count(), l.count() == 1 ? "" : "s", l.text());
            if (l.count() > 0) gaps.add(text);
            else notes.add(text);
        }
        if (cut != null) {
            gaps.add(name() + " ends in the middle of a line, '" + Text.clip(cut) + "', with no line break: it was cut off"
                    + " while it was written, that line is not read, and whatever came after it is lost");
        }
        for (String n : endNotes) notes.add("when " + name() + " ended, tavlin.Port found what may stop the writes: " + n);
        String seq = seqFaults();
        if (seq != null) gaps.add(name() + " " + seq);
        if (version < JournalFormat.CLOSED_SINCE) {
            notes.add(name() + " is a journal of version " + version + ", which cannot prove its end: had it been cut off at a line"
                    + " boundary, nothing in it would show; from version " + JournalFormat.CLOSED_SINCE + " a journal ends with a closing line");
        } else if (closed == null && cut == null) {
            gaps.add(name() + " has no closing line: the JVM was killed, or the session still runs, and the records after its last"
                    + " line are not known");
        } else if (closed != null) {
            long last = rows.isEmpty() ? -1 : rows.get(rows.size() - 1).seq();
            if (closed.count() != rows.size() || closed.lastSeq() != last) {
                gaps.add(String.format("%s closes with %d records, the last seq %d, but holds %d, the last seq %d: records were taken out"
                        + " or added after it was written", name(), closed.count(), closed.lastSeq(), rows.size(), last));
            }
            if (after != null) gaps.add(name() + " goes on after its closing line, with '" + Text.clip(after) + "': what follows is no part of it");
        }
    }

    /** Where seq skips or repeats a number, as the rest of a sentence, or null where it counts from 0 without a fault. */
    private String seqFaults() {
        List<String> faults = new ArrayList<>();
        int count = 0;
        long expected = 0;
        for (JournalRow r : rows) {
            long s = r.seq();
            if (s == expected) {
                expected++;
                continue;
            }
            count++;
            if (faults.size() < 3) {
                faults.add(s > expected ? (s - expected == 1 ? "record " + expected + " is missing" : "records " + expected + " to " + (s - 1) + " are missing")
                        : "record " + s + " comes again after record " + (expected - 1));
            }
            expected = Math.max(expected, s + 1);
        }
        if (count == 0) return null;
        return String.format("does not number its records from 0 without a gap or a repeat, as a journal does: %s%s", String.join(", ", faults),
                count > faults.size() ? String.format(", and %d more", count - faults.size()) : "");
    }
}
