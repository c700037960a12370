// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import tavlin.internal.journal.JournalFormat;

/**
 * Reads tavlin.Port's journals of every version up to JournalFormat.VERSION, in the format that
 * JournalFormat defines: the first line, "# anchor wall_ms=W nano_ns=N", comment lines on what
 * obstacles() found ("# certain-obstacle: yes|no" among them), then the header and one row per
 * write. Several journals of one boot share the monotonic clock that nanoTime reads, so their
 * rows merge as they stand. A journal of version 1 has no asked moments: its samples say so
 * (Sample.NOT_ASKED), and nothing judges their lateness.
 *
 * <p>A journal says where it is not whole, and the report must not pass over it: a failed one
 * ends with "# lost N records: WHY"; one that a program's own Journal.start took over from ends
 * with "# continued in FILE", and FILE begins "# continues FIRST"; and a file cut off while it was
 * written ends in the middle of a line.
 */
public final class JournalReader {
    private static final Pattern ANCHOR = Pattern.compile("#\\s*anchor\\s+wall_ms=(-?\\d+)\\s+nano_ns=(-?\\d+)\\s*");
    private static final Pattern CERTAIN = Pattern.compile("#\\s*certain-obstacle:\\s*(yes|no)\\s*");
    private static final Pattern OBSTACLE = Pattern.compile("#\\s*obstacles?\\b[:\\s]*(.*)");
    private static final Pattern LOST = Pattern.compile("#\\s*lost\\s+(\\d{1,18})\\s+records?\\s*:\\s*(.*)");
    private static final Pattern UNSENT = Pattern.compile("#\\s*((?:dropped|refused) pulse\\b.*)");
    private static final Pattern CONTINUED = Pattern.compile("#\\s*continued in\\s+(.+)");
    private static final Pattern CONTINUES = Pattern.compile("#\\s*continues\\s+(.+)");
    private static final Pattern PROCESS = Pattern.compile("#\\s*process\\s+(.+)");
    /** Journals whose anchors put their boots further apart than this are of different boots or machines. */
    private static final long SAME_BOOT_NS = 2_000_000_000L;

    /**
     * What the journals say of themselves. zeroNanos is the raw nanoTime that time 0 of the
     * recording stands for: the first write's before_ns. gaps says, a sentence each, which
     * records were lost or not read (empty where every record is here); notes, what else the
     * files say of their making (a hand-over read in full); unsent, the pulses that the program
     * asked for and Tavlin never started ("# dropped pulse" and "# refused pulse" lines, at the
     * JVM's end), each as the journal gives it.
     */
    public record Info(List<Path> files, long wallMs, long anchorNanos, long zeroNanos, List<String> obstacles, Boolean certain,
            List<String> threads, List<String> gaps, List<String> notes, List<String> unsent, int oldestVersion) {
        /** Whether every journal read records the moment each write was asked for. */
        public boolean asked() {
            return oldestVersion >= 2;
        }

        /** The wall-clock time of time 0, by the first journal's anchor. */
        public long zeroWallMs() {
            return wallMs + Math.floorDiv(zeroNanos - anchorNanos, 1_000_000L);
        }
    }

    /** asked is the raw asked_ns, or Sample.NOT_ASKED where the version has none. */
    private record Row(long seq, String kind, int port, int value, long before, long after, String thread, long asked) {}

    private JournalReader() {}

    public static boolean is(Text text) {
        return text.lines().get(0).trim().startsWith(JournalFormat.WORDS);
    }

    static Recording read(List<Text> texts) {
        List<Row> rows = new ArrayList<>();
        Set<String> obstacles = new LinkedHashSet<>(), threads = new LinkedHashSet<>();
        List<String> unsent = new ArrayList<>();
        int oldest = JournalFormat.VERSION;
        Boolean certain = null;
        long wall = 0, anchor = 0, boot = 0;
        Path first = null;
        List<Parsed> parsed = new ArrayList<>();
        for (Text text : texts) {
            Parsed p = parse(text, rows);
            parsed.add(p);
            long thisBoot = p.wallMs * 1_000_000L - p.anchorNanos;
            if (first == null) {
                first = text.file();
                wall = p.wallMs;
                anchor = p.anchorNanos;
                boot = thisBoot;
            } else if (Math.abs(thisBoot - boot) > SAME_BOOT_NS) {
                throw new IllegalArgumentException(first + " and " + text.file() + " come from different boots or machines (their anchors"
                        + " disagree by " + Math.abs(thisBoot - boot) / 1_000_000_000L + " s on when nanoTime was 0): report each on its own");
            }
            obstacles.addAll(p.obstacles);
            unsent.addAll(p.unsent);
            if (p.certain != null) certain = (certain != null && certain) || p.certain;
            oldest = Math.min(oldest, p.version);
        }
        rows.sort(Comparator.comparingLong(Row::before).thenComparingLong(Row::after).thenComparingLong(Row::seq));
        long zero = rows.isEmpty() ? anchor : rows.get(0).before();
        List<Recording.Sample> samples = new ArrayList<>();
        List<Integer> ports = new ArrayList<>();
        for (Row r : rows) {
            long asked = r.asked() == Recording.Sample.NOT_ASKED ? r.asked() : r.asked() - zero;
            samples.add(new Recording.Sample(r.before() - zero, r.after() - zero, r.port(), r.value(), r.kind(), asked));
            ports.add(r.port());
            threads.add(r.thread());
        }
        List<String> gaps = new ArrayList<>(), notes = new ArrayList<>();
        wholeness(parsed, gaps, notes);
        Info info = new Info(texts.stream().map(Text::file).toList(), wall, anchor, zero, List.copyOf(obstacles), certain, List.copyOf(threads),
                List.copyOf(gaps), List.copyOf(notes), List.copyOf(unsent), oldest);
        return new Recording(Recording.Source.JOURNAL, ports, samples, -1, info);
    }

    /**
     * One file's own lines: lost holds its "# lost" lines as "N: WHY"; handedTo and continues the
     * files its hand-over lines name; cut the last line where it has no line break, else null.
     */
    private record Parsed(Path file, int version, long wallMs, long anchorNanos, List<String> obstacles, Boolean certain, List<String> unsent, List<Lost> lost,
            String handedTo, String continues, String process, String cut) {}

    private record Lost(long records, String why) {}

    /**
     * What the files lack, and how they fit: a hand-over is whole only where both its files are
     * read. The two are told to belong together by the process line they share, or where a file
     * has none, by the other's name for it.
     */
    private static void wholeness(List<Parsed> files, List<String> gaps, List<String> notes) {
        for (Parsed p : files) {
            for (Lost l : p.lost()) {
                String text = String.format("%s lost %d record%s: %s", p.file(), l.records(), l.records() == 1 ? "" : "s", l.why());
                if (l.records() > 0) gaps.add(text);
                else notes.add(text);
            }
            if (p.cut() != null) {
                gaps.add(p.file() + " ends in the middle of a line, '" + Text.clip(p.cut()) + "', with no line break: it was cut off"
                        + " while it was written, that line is not read, and whatever came after it is lost");
            }
            if (p.handedTo() != null) {
                Parsed next = files.stream().filter(q -> q != p && q.continues() != null && together(p, q)).findFirst().orElse(null);
                if (next == null) {
                    gaps.add(p.file() + " was handed over to " + p.handedTo() + " (its program called Journal.start), which was not given:"
                            + " only the records before the hand-over are read; report both files");
                } else {
                    notes.add(p.file() + " was handed over to " + next.file() + " (its program called Journal.start): both are read");
                }
            }
            if (p.continues() != null && files.stream().noneMatch(q -> q != p && q.handedTo() != null && together(q, p))) {
                gaps.add(p.file() + " took over from " + p.continues() + ", which was not given: only the records after the hand-over"
                        + " are read; report both files");
            }
        }
    }

    /** Whether second is the file that first was handed over to. */
    private static boolean together(Parsed first, Parsed second) {
        if (first.process() != null && second.process() != null) return first.process().equals(second.process());
        return name(second.continues()).equals(name(first.file().toString())) || name(first.handedTo()).equals(name(second.file().toString()));
    }

    private static String name(String path) {
        Path name = Path.of(path).getFileName();
        return name == null ? path : name.toString();
    }

    private static Parsed parse(Text text, List<Row> rows) {
        Path file = text.file();
        List<String> lines = text.lines();
        String said = lines.get(0).trim().substring(JournalFormat.WORDS.length()).trim();
        int version = said.matches("[1-9][0-9]{0,8}") ? Integer.parseInt(said) : -1;
        if (version < 1 || version > JournalFormat.VERSION) {
            throw new IllegalArgumentException(file + " is a tavlin journal of version '" + Text.clip(said) + "'; this recorder reads"
                    + " versions 1 to " + JournalFormat.VERSION + ": use the recorder of the Tavlin that wrote it");
        }
        List<String> columns = JournalFormat.columns(version);
        Long wall = null, anchor = null;
        Boolean certain = null;
        List<String> obstacles = new ArrayList<>();
        List<Lost> lost = new ArrayList<>();
        List<String> unsent = new ArrayList<>();
        String handedTo = null, continues = null, process = null;
        // A last line with no line break is a record half written: even where it parses, its
        // numbers may be cut short.
        String cut = !text.ended() && lines.size() > 1 ? lines.get(lines.size() - 1) : null;
        int end = cut == null ? lines.size() : lines.size() - 1;
        Map<String, Integer> column = null;
        for (int i = 1; i < end; i++) {
            String line = lines.get(i).trim();
            if (line.isEmpty() || line.startsWith(JournalFormat.WORDS)) continue;
            Matcher m;
            if (line.startsWith("#")) {
                if ((m = UNSENT.matcher(line)).matches()) {
                    unsent.add(m.group(1).trim());
                } else if ((m = LOST.matcher(line)).matches()) {
                    lost.add(new Lost(Long.parseLong(m.group(1)), m.group(2).trim()));
                } else if ((m = CONTINUED.matcher(line)).matches()) {
                    handedTo = m.group(1).trim();
                } else if ((m = CONTINUES.matcher(line)).matches()) {
                    continues = m.group(1).trim();
                } else if ((m = PROCESS.matcher(line)).matches()) {
                    process = m.group(1).trim();
                } else if ((m = ANCHOR.matcher(line)).matches()) {
                    wall = Long.parseLong(m.group(1));
                    anchor = Long.parseLong(m.group(2));
                } else if ((m = CERTAIN.matcher(line)).matches()) {
                    certain = m.group(1).equals("yes");
                } else if ((m = OBSTACLE.matcher(line)).matches() && !m.group(1).isBlank() && !m.group(1).trim().equalsIgnoreCase("none")) {
                    obstacles.add(m.group(1).trim());
                }
                continue;
            }
            List<String> f = split(line);
            if (f.contains("seq") && f.contains("before_ns")) {
                column = header(file, i, f, columns);
                continue;
            }
            if (column == null) throw new IllegalArgumentException(file + " line " + (i + 1) + ": a row before the header " + String.join(",", columns));
            if (anchor == null) throw new IllegalArgumentException(file + ": no '# anchor wall_ms=... nano_ns=...' line before its rows");
            rows.add(row(file, i, line, f, column, columns));
        }
        if (column == null) {
            throw new IllegalArgumentException(file + ": no header line " + String.join(",", columns) + (cut == null ? ""
                    : "; it was cut off before it, in the middle of the line '" + Text.clip(cut) + "'"));
        }
        if (anchor == null) throw new IllegalArgumentException(file + ": no '# anchor wall_ms=... nano_ns=...' line");
        return new Parsed(file, version, wall, anchor, obstacles, certain, unsent, lost, handedTo, continues, process, cut);
    }

    private static Map<String, Integer> header(Path file, int i, List<String> f, List<String> columns) {
        Map<String, Integer> column = new TreeMap<>();
        for (int k = 0; k < f.size(); k++) column.put(f.get(k).trim(), k);
        for (String name : columns) {
            if (!column.containsKey(name)) {
                throw new IllegalArgumentException(file + " line " + (i + 1) + ": the header has no column " + name + " (want " + String.join(",", columns) + ")");
            }
        }
        return column;
    }

    private static Row row(Path file, int i, String line, List<String> f, Map<String, Integer> column, List<String> columns) {
        try {
            if (f.size() < columns.size()) throw new IllegalArgumentException(f.size() + " fields, not " + columns.size());
            String kind = f.get(column.get("kind")).trim();
            if (!JournalFormat.KINDS.contains(kind)) {
                throw new IllegalArgumentException("kind '" + Text.clip(kind) + "' is none of " + String.join(", ", JournalFormat.KINDS));
            }
            int port = Integer.decode(f.get(column.get("port")).trim());
            if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port " + port + " is not 0 to 0xffff");
            int value = Integer.parseInt(f.get(column.get("value")).trim());
            if (value < 0 || value > 255) throw new IllegalArgumentException("value " + value + " is not 0 to 255");
            long before = Long.parseLong(f.get(column.get("before_ns")).trim()), after = Long.parseLong(f.get(column.get("after_ns")).trim());
            if (after < before) throw new IllegalArgumentException("after_ns is before before_ns");
            // A thread name may hold commas: where the thread is the last column, it takes the rest of the line.
            int t = column.get("thread");
            String thread = f.size() > column.size() && t == column.size() - 1 ? String.join(",", f.subList(t, f.size())) : f.get(t);
            Integer a = column.get("asked_ns");
            long asked = a == null ? Recording.Sample.NOT_ASKED : Long.parseLong(f.get(a).trim());
            if (asked == Recording.Sample.NOT_ASKED && a != null) throw new IllegalArgumentException("asked_ns is out of range");
            return new Row(Long.parseLong(f.get(column.get("seq")).trim()), kind, port, value, before, after, thread, asked);
        } catch (IllegalArgumentException e) {
            String why = e instanceof NumberFormatException ? "not a number where one belongs" : e.getMessage();
            throw new IllegalArgumentException(file + " line " + (i + 1) + ": '" + Text.clip(line) + "' is not a journal row (" + why + ")");
        }
    }

    /** Splits a CSV line; a field in double quotes may hold commas, and "" stands for one quote. */
    static List<String> split(String line) {
        List<String> fields = new ArrayList<>();
        StringBuilder field = new StringBuilder();
        boolean quoted = false;
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (quoted) {
                if (c == '"' && i + 1 < line.length() && line.charAt(i + 1) == '"') {
                    field.append('"');
                    i++;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field.append(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields.add(field.toString());
                field.setLength(0);
            } else {
                field.append(c);
            }
        }
        fields.add(field.toString());
        return fields;
    }
}
