// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalRow;

/**
 * The rows of the journals read, as columns of numbers (Columns): a row as an object costs ten
 * times its numbers, and a long day has millions. A journal (JournalPart) owns the rows from its
 * first to its last; after the reading they are put in order of time (sort), once. kind is the
 * index in JournalFormat.KINDS; a thread's name is not kept per row, only where it first writes.
 */
final class Rows {
    Longs seq, before, after, asked;
    Chars port;
    Bytes value, kind;
    int size;
    /** Each thread's first row in time, while the rows are in the order read. */
    private final Map<String, Integer> firstOf = new HashMap<>();

    /** A journal's row; its number among the rows. */
    int add(JournalRow r) {
        return add(r.seq(), r.beforeNanos(), r.afterNanos(), r.askedNanos(), r.port(), r.value(), JournalFormat.KINDS.indexOf(r.kind()));
    }

    /** A byte known between before and after, asked for at asked (or NOT_ASKED), kind an index in KINDS or -1 for none. */
    int add(long seq, long before, long after, long asked, int port, int value, int kind) {
        if (size == this.seq.size()) grow();
        int i = size++;
        this.seq.set(i, seq);
        this.before.set(i, before);
        this.after.set(i, after);
        this.asked.set(i, asked);
        this.port.set(i, (char) port);
        this.value.set(i, (byte) value);
        this.kind.set(i, (byte) kind);
        return i;
    }

    /**
     * Room for capacity rows: the files' line count, which bounds their rows, so that the columns
     * never grow by a copy, which would hold them twice for a moment.
     */
    Rows(int capacity) {
        int n = Math.max(capacity, 16);
        seq = Columns.longs(n);
        before = Columns.longs(n);
        after = Columns.longs(n);
        asked = Columns.longs(n);
        port = Columns.chars(n);
        value = Columns.bytes(n);
        kind = Columns.bytes(n);
    }

    /** Row i was written by thread. */
    void thread(String thread, int i) {
        firstOf.merge(thread, i, (was, now) -> compare(was, now) <= 0 ? was : now);
    }

    /** The threads in the order of their first rows in time; asked before sort. */
    List<String> threads() {
        List<String> threads = new ArrayList<>(firstOf.keySet());
        threads.sort((a, b) -> {
            int x = firstOf.get(a), y = firstOf.get(b), c = compare(x, y);
            return c != 0 ? c : Integer.compare(x, y);
        });
        return threads;
    }

    private void grow() {
        Rows more = new Rows(seq.size() + (seq.size() >> 1));
        for (int i = 0; i < size; i++) more.add(seq.get(i), before.get(i), after.get(i), asked.get(i), port.get(i), value.get(i), kind.get(i));
        seq = more.seq;
        before = more.before;
        after = more.after;
        asked = more.asked;
        port = more.port;
        value = more.value;
        kind = more.kind;
    }

    int value(int i) {
        return value.get(i) & 0xFF;
    }

    /** Whether row a comes before row b in time: by before_ns, then after_ns, then seq; a tie keeps the order read. */
    int compare(int a, int b) {
        int c = Long.compare(before.get(a), before.get(b));
        if (c == 0) c = Long.compare(after.get(a), after.get(b));
        return c != 0 ? c : Long.compare(seq.get(a), seq.get(b));
    }

    /** Puts the rows in order of time, stably; rows already in order, as one journal's mostly are, cost one look each. */
    void sort() {
        boolean sorted = true;
        for (int i = 1; i < size && sorted; i++) sorted = compare(i - 1, i) <= 0;
        if (!sorted) permute();
        // Only the order needed seq; the rows are each one's own record from here on.
        seq = null;
    }

    private void permute() {
        Ints order = Columns.ints(size);
        for (int i = 0; i < size; i++) order.set(i, i);
        Columns.sort(order, size, this::compare);
        Longs longs = Columns.longs(size);
        for (Longs column : new Longs[] {seq, before, after, asked}) {
            for (int i = 0; i < size; i++) longs.set(i, column.get(order.get(i)));
            for (int i = 0; i < size; i++) column.set(i, longs.get(i));
        }
        Chars ports = Columns.chars(size);
        for (int i = 0; i < size; i++) ports.set(i, port.get(order.get(i)));
        for (int i = 0; i < size; i++) port.set(i, ports.get(i));
        Bytes bytes = Columns.bytes(size);
        for (Bytes column : new Bytes[] {value, kind}) {
            for (int i = 0; i < size; i++) bytes.set(i, column.get(order.get(i)));
            for (int i = 0; i < size; i++) column.set(i, bytes.get(i));
        }
    }
}
