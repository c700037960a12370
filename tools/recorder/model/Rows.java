// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalRow;

/**
 * The rows of the journals read, as columns of numbers: a row as an object costs ten times its
 * numbers, and a long day has millions. A journal (JournalPart) owns the rows from its first to
 * its last; after the reading they are put in order of time (sort), once. kind is the index in
 * JournalFormat.KINDS; a thread's name is not kept per row, only where it first writes.
 */
final class Rows {
    long[] seq, before, after, asked;
    char[] port;
    byte[] value, kind;
    int size;
    /** Each thread's first row in time, while the rows are in the order read. */
    private final Map<String, Integer> firstOf = new HashMap<>();

    /** A journal's row; its number among the rows. */
    int add(JournalRow r) {
        return add(r.seq(), r.beforeNanos(), r.afterNanos(), r.askedNanos(), r.port(), r.value(), JournalFormat.KINDS.indexOf(r.kind()));
    }

    /** A byte known between before and after, asked for at asked (or NOT_ASKED), kind an index in KINDS or -1 for none. */
    int add(long seq, long before, long after, long asked, int port, int value, int kind) {
        if (size == this.seq.length) grow();
        int i = size++;
        this.seq[i] = seq;
        this.before[i] = before;
        this.after[i] = after;
        this.asked[i] = asked;
        this.port[i] = (char) port;
        this.value[i] = (byte) value;
        this.kind[i] = (byte) kind;
        return i;
    }

    /**
     * Room for capacity rows: the files' line count, which bounds their rows, so that the columns
     * never grow by a copy, which would hold them twice for a moment.
     */
    Rows(int capacity) {
        int n = Math.max(capacity, 16);
        seq = new long[n];
        before = new long[n];
        after = new long[n];
        asked = new long[n];
        port = new char[n];
        value = new byte[n];
        kind = new byte[n];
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
        int n = seq.length + (seq.length >> 1);
        seq = Arrays.copyOf(seq, n);
        before = Arrays.copyOf(before, n);
        after = Arrays.copyOf(after, n);
        asked = Arrays.copyOf(asked, n);
        port = Arrays.copyOf(port, n);
        value = Arrays.copyOf(value, n);
        kind = Arrays.copyOf(kind, n);
    }

    int value(int i) {
        return value[i] & 0xFF;
    }

    /** Whether row a comes before row b in time: by before_ns, then after_ns, then seq; a tie keeps the order read. */
    int compare(int a, int b) {
        int c = Long.compare(before[a], before[b]);
        if (c == 0) c = Long.compare(after[a], after[b]);
        return c != 0 ? c : Long.compare(seq[a], seq[b]);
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
        int[] order = new int[size], spare = new int[size];
        for (int i = 0; i < size; i++) order[i] = i;
        mergeSort(order, spare, 0, size);
        spare = null;
        long[] longs = new long[size];
        for (long[] column : new long[][] {seq, before, after, asked}) {
            for (int i = 0; i < size; i++) longs[i] = column[order[i]];
            System.arraycopy(longs, 0, column, 0, size);
        }
        longs = null;
        char[] ports = new char[size];
        for (int i = 0; i < size; i++) ports[i] = port[order[i]];
        System.arraycopy(ports, 0, port, 0, size);
        ports = null;
        byte[] bytes = new byte[size];
        for (byte[] column : new byte[][] {value, kind}) {
            for (int i = 0; i < size; i++) bytes[i] = column[order[i]];
            System.arraycopy(bytes, 0, column, 0, size);
        }
    }

    private void mergeSort(int[] a, int[] spare, int from, int to) {
        if (to - from < 2) return;
        int mid = (from + to) >>> 1;
        mergeSort(a, spare, from, mid);
        mergeSort(a, spare, mid, to);
        if (compare(a[mid - 1], a[mid]) <= 0) return;
        System.arraycopy(a, from, spare, from, to - from);
        for (int i = from, l = from, r = mid; i < to; i++) {
            a[i] = r >= to || l < mid && compare(spare[l], spare[r]) <= 0 ? spare[l++] : spare[r++];
        }
    }
}
