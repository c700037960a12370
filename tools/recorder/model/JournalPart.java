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
 * <p>cut is the last line where it has no line break, else null; closed
 * the closing line, or null: the last one, since a line added once the file was closed (a pulse
 * refused after the shutdown hook ran) is followed by the closing line again; after the first
 * line after it, or null; others the journals of the process's other class loaders that it names;
 * its rows are those from from to to of rows; seq says where seq skips or repeats a number (the
 * rest of a sentence), or is null; lastSeq is the last row's seq, or -1; nul is the line from
 * which the file holds NUL bytes (Text.nul), or -1; lost holds the first FEW_LOST "# lost" lines,
 * moreLost counts the others and the records they lost.
 */
record JournalPart(Path file, int firstLine, boolean alone, int version, long wallMs, long anchorNanos, Rows rows, int from, int to,
        List<String> obstacles, Boolean certain, List<String> endObstacles, List<String> endNotes, List<String> unsent, List<String> pending, List<JournalLine> lost,
        long[] moreLost, String handedTo, String continues, String process, String cut, JournalLine closed, String after, List<String> others, String seq, long lastSeq, int nul) {

    /** Each journal that a file holds, in order, its rows added to rows. */
    static List<JournalPart> of(Text text, Rows rows) {
        // A last line with no line break is a record half written: even where it parses, its numbers may be cut short.
        boolean cutOff = !text.ended() && text.count() > 1;
        int end = cutOff ? text.count() - 1 : text.count();
        List<Integer> starts = new ArrayList<>();
        String[] cut = {null};
        text.lines((i, line) -> {
            if (i < end && line.startsWith("#") && JournalLine.read(line).type() == JournalLine.Type.MAGIC) starts.add(i);
            if (cutOff && i == end) cut[0] = line;
        });
        if (starts.isEmpty()) starts.add(0);
        List<JournalPart> parts = new ArrayList<>();
        Builder[] building = {null};
        text.lines((i, line) -> {
            if (i >= end) return;
            int k = parts.size() + (building[0] == null ? 0 : 1);
            if (k < starts.size() && i == starts.get(k)) {
                if (building[0] != null) parts.add(building[0].done(null, -1));
                building[0] = new Builder(text.file(), i, starts.size() == 1, line, rows);
            } else if (building[0] != null) {
                building[0].line(i, line);
            }
        });
        parts.add(building[0].done(cut[0], text.nul()));
        return parts;
    }

    /** The journal as the report names it: the file, and where the file holds several, the line it begins at. */
    String name() {
        return alone ? file.toString() : file + " (its journal from line " + (firstLine + 1) + ")";
    }

    /** One journal as its lines come, from its first: what it says of itself, its rows into the columns. */
    private static final class Builder {
        final Path file;
        final int from, version;
        final boolean alone;
        final String where;
        final Rows rows;
        final int first;
        final List<String> columns;
        Long wall, anchor;
        Boolean certain;
        final List<String> obstacles = new ArrayList<>(), endObstacles = new ArrayList<>(), endNotes = new ArrayList<>(), others = new ArrayList<>(),
                unsent = new ArrayList<>(), pending = new ArrayList<>();
        final List<JournalLine> lost = new ArrayList<>();
        /** The "# lost" lines beyond the first FEW_LOST, and the records they lost. */
        final long[] moreLost = {0, 0};
        String handedTo, continues, process, after;
        JournalLine closed;
        Map<String, Integer> column;
        /** Where seq skips or repeats a number: the first few, and how many in all. */
        final List<String> faults = new ArrayList<>();
        int count;
        long expected, lastSeq = -1;

        Builder(Path file, int from, boolean alone, String magicLine, Rows rows) {
            this.file = file;
            this.from = from;
            this.alone = alone;
            this.rows = rows;
            this.first = rows.size;
            where = alone ? file.toString() : file + " (its journal from line " + (from + 1) + ")";
            JournalLine magic = JournalLine.read(magicLine);
            version = magic.version();
            if (version < 1 || version > JournalFormat.VERSION) {
                throw new IllegalArgumentException(where + " is a tavlin journal of version '" + Text.clip(magic.text()) + "'; this recorder reads"
                        + " versions 1 to " + JournalFormat.VERSION + ": use the recorder of the Tavlin that wrote it");
            }
            columns = JournalFormat.columns(version);
        }

        void line(int i, String text) {
            JournalLine line = JournalLine.read(text);
            if (line.type() == JournalLine.Type.BLANK) return;
            if (closed != null && after == null && line.type() != JournalLine.Type.CLOSED) after = text.trim();
            switch (line.type()) {
                case DROPPED, REFUSED -> unsent.add(line.text());
                case PENDING -> pending.add(line.text());
                case LOST -> {
                    // A day that loses records often says so at each loss: the first few whole, the rest counted.
                    if (lost.size() < FEW_LOST) lost.add(line);
                    else {
                        moreLost[0]++;
                        moreLost[1] += Math.max(0, line.count());
                    }
                }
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
                        return;
                    }
                    if (column == null) throw new IllegalArgumentException(file + " line " + (i + 1) + ": a row before the header " + String.join(",", columns));
                    if (anchor == null) throw new IllegalArgumentException(where + ": no '# anchor wall_ms=... nano_ns=...' line before its rows");
                    JournalRow row;
                    try {
                        row = JournalRow.read(f, column);
                    } catch (IllegalArgumentException e) {
                        throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + Text.clip(text.trim()) + "' is not a journal row ("
                                + e.getMessage() + ")");
                    }
                    rows.thread(row.thread(), rows.add(row));
                    seq(row.seq());
                }
                default -> {
                    // A comment this reader does not know: skipped, as the format says.
                }
            }
        }

        /** Counts a row's seq against the one due: from 0, each one more than the last. */
        private void seq(long s) {
            lastSeq = s;
            if (s == expected) {
                expected++;
                return;
            }
            count++;
            if (faults.size() < 3) {
                faults.add(s > expected ? (s - expected == 1 ? "record " + expected + " is missing" : "records " + expected + " to " + (s - 1) + " are missing")
                        : "record " + s + " comes again after record " + (expected - 1));
            }
            expected = Math.max(expected, s + 1);
        }

        JournalPart done(String cut, int nul) {
            if (column == null) {
                throw new IllegalArgumentException(where + ": no header line " + String.join(",", columns) + (cut == null ? ""
                        : "; it was cut off before it, in the middle of the line '" + Text.clip(cut) + "'"));
            }
            if (anchor == null) throw new IllegalArgumentException(where + ": no '# anchor wall_ms=... nano_ns=...' line");
            String seq = count == 0 ? null : String.format("does not number its records from 0 without a gap or a repeat, as a journal does: %s%s",
                    String.join(", ", faults), count > faults.size() ? String.format(", and %d more", count - faults.size()) : "");
            return new JournalPart(file, from, alone, version, wall, anchor, rows, first, rows.size, obstacles, certain, endObstacles, endNotes, unsent,
                    pending, lost, moreLost, handedTo, continues, process, cut, closed, after, others, seq, lastSeq, nul);
        }
    }

    /** The "# lost" lines kept whole, each a sentence of the report. */
    static final int FEW_LOST = 5;

    /** The number of rows it holds. */
    int size() {
        return to - from;
    }

    /** What this journal lacks of its own records, into gaps, and what else it says of its making, into notes. */
    void wholeness(List<String> gaps, List<String> notes) {
        for (JournalLine l : lost) {
            String text = String.format("%s lost %d record%s: %s", name(), l.count(), l.count() == 1 ? "" : "s", l.text());
            if (l.count() > 0) gaps.add(text);
            else notes.add(text);
        }
        if (moreLost[0] > 0) {
            String text = String.format("%s says it lost records in %d more line%s, %d record%s in all", name(), moreLost[0],
                    moreLost[0] == 1 ? "" : "s", moreLost[1], moreLost[1] == 1 ? "" : "s");
            if (moreLost[1] > 0) gaps.add(text);
            else notes.add(text);
        }
        if (cut != null) {
            gaps.add(name() + " ends in the middle of a line, '" + Text.clip(cut) + "', with no line break: it was cut off"
                    + " while it was written, that line is not read, and whatever came after it is lost");
        }
        if (nul >= 0) {
            gaps.add(name() + " holds NUL bytes from line " + (nul + 1) + " on, not text: the machine made the file longer than what was"
                    + " written to it (a crash, or a copy cut short), and what stood there is lost");
        }
        for (String n : endNotes) notes.add("when " + name() + " ended, tavlin.Port found what may stop the writes: " + n);
        if (seq != null) gaps.add(name() + " " + seq);
        if (version < JournalFormat.CLOSED_SINCE) {
            notes.add(name() + " is a journal of version " + version + ", which cannot prove its end: had it been cut off at a line"
                    + " boundary, nothing in it would show; from version " + JournalFormat.CLOSED_SINCE + " a journal ends with a closing line");
        } else if (closed == null && cut == null) {
            gaps.add(name() + " has no closing line: the JVM was killed, or the session still runs, and the records after its last"
                    + " line are not known");
        } else if (closed != null) {
            long last = lastSeq;
            if (closed.count() != size() || closed.lastSeq() != last) {
                gaps.add(String.format("%s closes with %d records, the last seq %d, but holds %d, the last seq %d: records were taken out"
                        + " or added after it was written", name(), closed.count(), closed.lastSeq(), size(), last));
            }
            if (after != null) gaps.add(name() + " goes on after its closing line, with '" + Text.clip(after) + "': what follows is no part of it");
        }
    }
}
