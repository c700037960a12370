// SPDX-License-Identifier: Apache-2.0
package tavlin.journalformat;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * One line of a journal, read: which of {@link JournalFormat}'s lines it is, and what it says. It
 * reads every version's lines, and never throws: a comment it does not know is a
 * {@link Type#COMMENT}, which readers skip, and a row is only split here, for {@link JournalRow}
 * to read by the header's columns.
 *
 * <pre>{@code
 * JournalLine l = JournalLine.read("# lost 3 records: its spill failed");
 * l.type();   // Type.LOST
 * l.count();  // 3
 * l.text();   // "its spill failed"
 * }</pre>
 */
public final class JournalLine {
    /** What a line is. */
    public enum Type {
        /** The first line, {@code # tavlin journal N}: {@link #version()}. */
        MAGIC,
        /** {@code # anchor}: {@link #wallMs()} and {@link #nanoNs()}. */
        ANCHOR,
        /** {@code # process}: the process, Java, Tavlin and class loader, as {@link #text()}. */
        PROCESS,
        /** {@code # started on thread}: the thread's name as {@link #text()}. */
        STARTED,
        /** {@code # continues FILE}: the file taken over from, as {@link #text()}. */
        CONTINUES,
        /** {@code # continued in FILE}: the file that took over, as {@link #text()}. */
        CONTINUED,
        /** {@code # other journal FILE}: another class loader's journal of the process, as {@link #text()}. */
        OTHER_JOURNAL,
        /** {@code # obstacle}: the finding as {@link #text()}, {@code certain: ...} or {@code may: ...}; {@link #certain()}. */
        OBSTACLE,
        /** {@code # certain-obstacle: yes|no}: {@link #certain()}. */
        CERTAIN_OBSTACLE,
        /** {@code # dropped pulse ...}: the line without its {@code #} as {@link #text()}. */
        DROPPED,
        /** {@code # refused pulse ...}: the line without its {@code #} as {@link #text()}. */
        REFUSED,
        /** {@code # pending pulse ...}: the line without its {@code #} as {@link #text()}. */
        PENDING,
        /** {@code # pool port=0xP beyond=N: ...}: {@link #count()}, and the port as {@link #text()}, {@code 0x378}. */
        POOL,
        /** {@code # lost N records: WHY}: {@link #count()} and the why as {@link #text()}. */
        LOST,
        /** {@code # end obstacle}: the finding, without its {@code certain: } or {@code may: }, as {@link #text()}; {@link #certain()}. */
        END_OBSTACLE,
        /** The closing line: {@link #count()}, {@link #lastSeq()} and {@link #certain()} at the end. */
        CLOSED,
        /** Any other line starting {@code #}: {@link #text()} without its {@code #}. */
        COMMENT,
        /** A line of spaces only. */
        BLANK,
        /** A CSV line, the header or a row: {@link #fields()}. */
        CSV
    }

    private static final Pattern MAGIC = Pattern.compile(Pattern.quote(JournalFormat.WORDS) + "\\s*(.*)");
    private static final Pattern ANCHOR = Pattern.compile("#\\s*anchor\\s+wall_ms=(-?\\d{1,18})\\s+nano_ns=(-?\\d{1,18})\\s*");
    private static final Pattern CERTAIN = Pattern.compile("#\\s*certain-obstacle:\\s*(yes|no)\\s*");
    private static final Pattern END_OBSTACLE = Pattern.compile("#\\s*end obstacle\\s+(certain|may):\\s*(.*)");
    private static final Pattern OBSTACLE = Pattern.compile("#\\s*obstacles?\\b[:\\s]*(.*)");
    private static final Pattern LOST = Pattern.compile("#\\s*lost\\s+(\\d{1,18})\\s+records?\\s*:\\s*(.*)");
    private static final Pattern UNSENT = Pattern.compile("#\\s*((dropped|refused|pending) pulse\\b.*)");
    private static final Pattern POOL = Pattern.compile("#\\s*pool\\s+port=(0x[0-9a-fA-F]{1,4})\\s+beyond=(\\d{1,18})\\b.*");
    private static final Pattern CONTINUED = Pattern.compile("#\\s*continued in\\s+(.+)");
    private static final Pattern CONTINUES = Pattern.compile("#\\s*continues\\s+(.+)");
    private static final Pattern OTHER = Pattern.compile("#\\s*other journal\\s+(.+)");
    private static final Pattern PROCESS = Pattern.compile("#\\s*process\\s+(.+)");
    private static final Pattern STARTED = Pattern.compile("#\\s*started on thread\\s+(.*)");
    private static final Pattern CLOSED = Pattern.compile("#\\s*closed\\s+records=(\\d{1,18})\\s+last_seq=(-1|\\d{1,18})\\s+certain-obstacle:\\s*(yes|no)\\s*");

    private final Type type;
    private final String text;
    private final boolean certain;
    private final long first;
    private final long second;
    private final List<String> fields;

    private JournalLine(Type type, String text, boolean certain, long first, long second, List<String> fields) {
        this.type = type;
        this.text = text;
        this.certain = certain;
        this.first = first;
        this.second = second;
        this.fields = fields;
    }

    private static JournalLine of(Type type, String text) {
        return new JournalLine(type, text, false, 0, 0, Collections.<String>emptyList());
    }

    /**
     * Reads one line, with or without spaces around it.
     *
     * @param line the line, without its line break
     * @return what it is and says; never null
     */
    public static JournalLine read(String line) {
        String l = line.trim();
        if (l.isEmpty()) return of(Type.BLANK, "");
        if (!l.startsWith("#")) return new JournalLine(Type.CSV, l, false, 0, 0, Collections.unmodifiableList(split(l)));
        Matcher m;
        if ((m = MAGIC.matcher(l)).matches()) {
            String said = m.group(1).trim();
            long version = said.matches("[1-9][0-9]{0,8}") ? Long.parseLong(said) : -1;
            return new JournalLine(Type.MAGIC, said, false, version, 0, Collections.<String>emptyList());
        }
        if ((m = UNSENT.matcher(l)).matches()) {
            String kind = m.group(2);
            return of(kind.equals("dropped") ? Type.DROPPED : kind.equals("refused") ? Type.REFUSED : Type.PENDING, m.group(1).trim());
        }
        if ((m = CLOSED.matcher(l)).matches()) {
            return new JournalLine(Type.CLOSED, "", m.group(3).equals("yes"), Long.parseLong(m.group(1)), Long.parseLong(m.group(2)),
                    Collections.<String>emptyList());
        }
        if ((m = LOST.matcher(l)).matches()) {
            return new JournalLine(Type.LOST, m.group(2).trim(), false, Long.parseLong(m.group(1)), 0, Collections.<String>emptyList());
        }
        if ((m = POOL.matcher(l)).matches()) {
            return new JournalLine(Type.POOL, m.group(1), false, Long.parseLong(m.group(2)), 0, Collections.<String>emptyList());
        }
        if ((m = CONTINUED.matcher(l)).matches()) return of(Type.CONTINUED, m.group(1).trim());
        if ((m = CONTINUES.matcher(l)).matches()) return of(Type.CONTINUES, m.group(1).trim());
        if ((m = OTHER.matcher(l)).matches()) return of(Type.OTHER_JOURNAL, m.group(1).trim());
        if ((m = PROCESS.matcher(l)).matches()) return of(Type.PROCESS, m.group(1).trim());
        if ((m = STARTED.matcher(l)).matches()) return of(Type.STARTED, m.group(1).trim());
        if ((m = ANCHOR.matcher(l)).matches()) {
            return new JournalLine(Type.ANCHOR, "", false, Long.parseLong(m.group(1)), Long.parseLong(m.group(2)),
                    Collections.<String>emptyList());
        }
        if ((m = CERTAIN.matcher(l)).matches()) return new JournalLine(Type.CERTAIN_OBSTACLE, "", m.group(1).equals("yes"), 0, 0,
                Collections.<String>emptyList());
        if ((m = END_OBSTACLE.matcher(l)).matches()) return new JournalLine(Type.END_OBSTACLE, m.group(2).trim(), m.group(1).equals("certain"),
                0, 0, Collections.<String>emptyList());
        if ((m = OBSTACLE.matcher(l)).matches()) {
            String found = m.group(1).trim();
            // Version 1 wrote "# obstacles: none" where nothing was found.
            if (found.isEmpty() || found.equalsIgnoreCase("none")) return of(Type.COMMENT, l.substring(1).trim());
            return new JournalLine(Type.OBSTACLE, found, found.startsWith("certain:"), 0, 0, Collections.<String>emptyList());
        }
        return of(Type.COMMENT, l.substring(1).trim());
    }

    /**
     * What the line is.
     *
     * @return its type
     */
    public Type type() {
        return type;
    }

    /**
     * What the line says in words, as its {@link Type} describes; empty where it says nothing in words.
     *
     * @return the text, trimmed
     */
    public String text() {
        return text;
    }

    /**
     * For {@link Type#CERTAIN_OBSTACLE} and {@link Type#CLOSED}: whether a certain obstacle was
     * found; for {@link Type#OBSTACLE} and {@link Type#END_OBSTACLE}: whether it is certain.
     *
     * @return whether it says that writes certainly had no effect
     */
    public boolean certain() {
        return certain;
    }

    /**
     * For {@link Type#MAGIC}: the version.
     *
     * @return the version, 1 or more, or -1 where it is no number
     */
    public int version() {
        return type == Type.MAGIC && first <= Integer.MAX_VALUE ? (int) first : -1;
    }

    /**
     * For {@link Type#LOST}: the records lost; for {@link Type#CLOSED}: the rows the file holds; for
     * {@link Type#POOL}: the calls that allocated beyond the pool.
     *
     * @return the count, 0 or more
     */
    public long count() {
        return first;
    }

    /**
     * For {@link Type#CLOSED}: the {@code seq} of the file's last row.
     *
     * @return the number, or -1 where the file holds no row
     */
    public long lastSeq() {
        return second;
    }

    /**
     * For {@link Type#ANCHOR}: {@code System.currentTimeMillis()}.
     *
     * @return the wall clock, in milliseconds since 1970
     */
    public long wallMs() {
        return first;
    }

    /**
     * For {@link Type#ANCHOR}: {@code System.nanoTime()}, read beside {@link #wallMs()}.
     *
     * @return the monotonic clock, in nanoseconds
     */
    public long nanoNs() {
        return second;
    }

    /**
     * For {@link Type#CSV}: the fields, unquoted.
     *
     * @return the fields, unmodifiable; empty for other lines
     */
    public List<String> fields() {
        return fields;
    }

    /**
     * Splits a CSV line: a field in double quotes may hold commas, and {@code ""} there stands for
     * one quote.
     *
     * @param line the line
     * @return its fields, one at least
     */
    public static List<String> split(String line) {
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
