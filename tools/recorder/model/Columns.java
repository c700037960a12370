// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * Columns of numbers, one per field of a row or per fact kept of each level, that a long day's
 * length cannot run out of heap with. A small column is an array; one of more than SPILL_BYTES
 * lives in a file of its own, mapped into memory and deleted at once, so that the kernel keeps
 * in memory only the pages read lately and writes the rest to disk. The heap then holds nothing
 * per row, whatever the journal's length; the disk holds the columns while the command runs.
 * The columns themselves, Longs, Ints, Bytes and Chars, are one template, Column.java.in.
 */
public final class Columns {
    /**
     * A column larger than this is a file: 1 MiB by default, the system property
     * tavlin.recorder.spill (bytes) sets another, 0 for every column (as the tests check).
     */
    static final long SPILL_BYTES = Long.getLong("tavlin.recorder.spill", 1L << 20);
    /** Elements per mapped chunk: 2^27, so that a chunk of longs is 1 GiB, a mapping's most being 2 GiB. */
    static final int SHIFT = 27, MASK = (1 << SHIFT) - 1;
    /** What to do where the folder has no room for the columns: the words of every error that says so. */
    public static final String ROOM = "set TMPDIR to a folder with room, about 70 bytes a row";
    /** Where the files go, named in the error where its disk fills. */
    private static volatile Path spilledIn;

    private Columns() {}

    /** The folder the columns' files went to, or null where every column fit in the heap. */
    public static Path spilledIn() {
        return spilledIn;
    }

    /**
     * $TMPDIR where it is set, else /var/tmp, which is a disk on Debian 12 and 13 alike, where
     * /tmp is memory on 13: a column put in memory there would save no memory at all.
     */
    private static Path folder() {
        String tmp = System.getenv("TMPDIR");
        if (tmp != null && !tmp.isEmpty()) return Path.of(tmp);
        Path var = Path.of("/var/tmp");
        return Files.isDirectory(var) && Files.isWritable(var) ? var : Path.of(System.getProperty("java.io.tmpdir"));
    }

    /** A zeroed region of n elements of width bytes in a deleted file, as chunks of 2^SHIFT elements. */
    static ByteBuffer[] map(int n, int width) {
        Path dir = folder();
        ByteBuffer[] chunks = new ByteBuffer[(int) (((long) n + MASK) >>> SHIFT)];
        try {
            Path file = Files.createTempFile(dir, "tavlin-report-", ".column");
            try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ, StandardOpenOption.WRITE)) {
                // Gone from the folder before a byte is written: the mapping keeps it while the command runs, and no kill leaves it.
                Files.delete(file);
                for (int k = 0; k < chunks.length; k++) {
                    long from = (long) k << SHIFT, count = Math.min(1L << SHIFT, n - from);
                    chunks[k] = channel.map(FileChannel.MapMode.READ_WRITE, from * width, count * width).order(ByteOrder.nativeOrder());
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException("cannot keep a long journal's columns in " + dir + " (" + Text.why(e)
                    + "); " + ROOM, e);
        }
        spilledIn = dir;
        return chunks;
    }

    static boolean spill(int n, int width) {
        return (long) n * width > SPILL_BYTES;
    }

    public static Longs longs(int n) {
        return new Longs(n);
    }

    public static Ints ints(int n) {
        return new Ints(n);
    }

    public static Bytes bytes(int n) {
        return new Bytes(n);
    }

    static Chars chars(int n) {
        return new Chars(n);
    }

    /** Index i's position among the first n of a, in ascending order, or -(insertion point) - 1, as Arrays.binarySearch. */
    public static int search(Ints a, int n, int key) {
        int lo = 0, hi = n - 1;
        while (lo <= hi) {
            int mid = (lo + hi) >>> 1, v = a.get(mid);
            if (v < key) lo = mid + 1;
            else if (v > key) hi = mid - 1;
            else return mid;
        }
        return -(lo + 1);
    }

    /** How two numbered elements compare, as a Comparator of ints without boxing. */
    public interface Order {
        int compare(int a, int b);
    }

    /** Sorts the first n entries of a by order, stably; entries already in order cost one look each. */
    public static void sort(Ints a, int n, Order order) {
        boolean sorted = true;
        for (int i = 1; i < n && sorted; i++) sorted = order.compare(a.get(i - 1), a.get(i)) <= 0;
        if (!sorted) mergeSort(a, ints(n), 0, n, order);
    }

    private static void mergeSort(Ints a, Ints spare, int from, int to, Order order) {
        if (to - from < 2) return;
        int mid = (from + to) >>> 1;
        mergeSort(a, spare, from, mid, order);
        mergeSort(a, spare, mid, to, order);
        if (order.compare(a.get(mid - 1), a.get(mid)) <= 0) return;
        for (int i = from; i < to; i++) spare.set(i, a.get(i));
        for (int i = from, l = from, r = mid; i < to; i++) {
            a.set(i, r >= to || l < mid && order.compare(spare.get(l), spare.get(r)) <= 0 ? spare.get(l++) : spare.get(r++));
        }
    }
}
