// SPDX-License-Identifier: Apache-2.0
package tavlin.journalformat;

import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * One row of a journal, read by the columns its header names, so that every version reads: a
 * column a version lacks reads as its "not known" value. Its fields are those
 * {@link JournalFormat} describes.
 */
public final class JournalRow {
    /** {@link #askedNanos()} of a version without {@code asked_ns}: no moment asked is known. */
    public static final long NOT_ASKED = Long.MIN_VALUE;

    private final long seq;
    private final String kind;
    private final int port;
    private final int value;
    private final long before;
    private final long after;
    private final String thread;
    private final long asked;

    private JournalRow(long seq, String kind, int port, int value, long before, long after, String thread, long asked) {
        this.seq = seq;
        this.kind = kind;
        this.port = port;
        this.value = value;
        this.before = before;
        this.after = after;
        this.thread = thread;
        this.asked = asked;
    }

    /**
     * Whether a CSV line is a journal's header rather than a row.
     *
     * @param fields the line's fields, {@link JournalLine#fields()}
     * @return true where it names {@code seq} and {@code before_ns}
     */
    public static boolean isHeader(List<String> fields) {
        return fields.contains("seq") && fields.contains("before_ns");
    }

    /**
     * The header's columns by name, checked against what the version must have.
     *
     * @param fields the header's fields
     * @param version the journal's version, 1 to {@link JournalFormat#VERSION}
     * @return each column's place in a row, unmodifiable
     * @throws IllegalArgumentException naming the first column the version has and the header lacks
     */
    public static Map<String, Integer> columns(List<String> fields, int version) {
        Map<String, Integer> column = new TreeMap<>();
        for (int k = 0; k < fields.size(); k++) column.put(fields.get(k).trim(), k);
        List<String> want = JournalFormat.columns(version);
        for (String name : want) {
            if (!column.containsKey(name)) {
                throw new IllegalArgumentException("the header has no column " + name + " (want " + join(want) + ")");
            }
        }
        return Collections.unmodifiableMap(column);
    }

    /**
     * Reads a row.
     *
     * @param fields the row's fields, {@link JournalLine#fields()}
     * @param column the header's columns, from {@link #columns}
     * @return the row
     * @throws IllegalArgumentException saying what is wrong: too few fields, a number that is none
     *     or out of range, a kind that is none of {@link JournalFormat#KINDS}, or an
     *     {@code after_ns} before its {@code before_ns}
     */
    public static JournalRow read(List<String> fields, Map<String, Integer> column) {
        try {
            int need = 0;
            for (int k : column.values()) need = Math.max(need, k + 1);
            if (fields.size() < need) throw new IllegalArgumentException(fields.size() + " fields, not " + need);
            String kind = field(fields, column, "kind");
            if (!JournalFormat.KINDS.contains(kind)) {
                throw new IllegalArgumentException("kind '" + clip(kind) + "' is none of " + join(JournalFormat.KINDS));
            }
            int port = Integer.decode(field(fields, column, "port"));
            if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port " + port + " is not 0 to 0xffff");
            int value = Integer.parseInt(field(fields, column, "value"));
            if (value < 0 || value > 255) throw new IllegalArgumentException("value " + value + " is not 0 to 255");
            long before = Long.parseLong(field(fields, column, "before_ns"));
            long after = Long.parseLong(field(fields, column, "after_ns"));
            if (after < before) throw new IllegalArgumentException("after_ns is before before_ns");
            // A thread name may hold commas: where the thread is the last column, it takes the rest of the line.
            int t = column.get("thread");
            String thread = fields.size() > column.size() && t == column.size() - 1 ? joinFrom(fields, t) : fields.get(t);
            Integer a = column.get("asked_ns");
            long asked = a == null ? NOT_ASKED : Long.parseLong(fields.get(a).trim());
            if (asked == NOT_ASKED && a != null) throw new IllegalArgumentException("asked_ns is out of range");
            return new JournalRow(Long.parseLong(field(fields, column, "seq")), kind, port, value, before, after, thread, asked);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("not a number where one belongs");
        }
    }

    private static String field(List<String> fields, Map<String, Integer> column, String name) {
        return fields.get(column.get(name)).trim();
    }

    private static String joinFrom(List<String> fields, int from) {
        StringBuilder b = new StringBuilder();
        for (int k = from; k < fields.size(); k++) b.append(k == from ? "" : ",").append(fields.get(k));
        return b.toString();
    }

    private static String join(List<String> names) {
        StringBuilder b = new StringBuilder();
        for (String n : names) b.append(b.length() == 0 ? "" : ", ").append(n);
        return b.toString();
    }

    private static String clip(String s) {
        return s.length() <= 60 ? s : s.substring(0, 57) + "...";
    }

    /**
     * The record's number in its file, from 0.
     *
     * @return {@code seq}
     */
    public long seq() {
        return seq;
    }

    /**
     * What the write was.
     *
     * @return one of {@link JournalFormat#KINDS}
     */
    public String kind() {
        return kind;
    }

    /**
     * The port written.
     *
     * @return 0 to 0xFFFF
     */
    public int port() {
        return port;
    }

    /**
     * The byte written.
     *
     * @return 0 to 255
     */
    public int value() {
        return value;
    }

    /**
     * {@code System.nanoTime()} just before the native call.
     *
     * @return {@code before_ns}, in nanoseconds
     */
    public long beforeNanos() {
        return before;
    }

    /**
     * {@code System.nanoTime()} just after the native call returned, no earlier than {@link #beforeNanos()}.
     *
     * @return {@code after_ns}, in nanoseconds
     */
    public long afterNanos() {
        return after;
    }

    /**
     * The writing thread's name.
     *
     * @return the name, unquoted
     */
    public String thread() {
        return thread;
    }

    /**
     * {@code System.nanoTime()} of the moment the write was asked for.
     *
     * @return {@code asked_ns}, in nanoseconds, or {@link #NOT_ASKED} for version 1
     */
    public long askedNanos() {
        return asked;
    }
}
