// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import java.io.IOException;
import java.io.Writer;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicLongArray;
import java.util.concurrent.locks.LockSupport;

/**
 * Internal: the journal's records between the writing threads and the file. The arrays are made
 * once; a writer claims a sequence number, fills the slot it names and publishes it, and the
 * thread "tavlin-journal" spills published slots to the file in sequence order and flushes the
 * file every {@link #SPILL_MILLIS}. A writer that finds the buffer full waits for the spill
 * rather than overwrite a record: no record is ever lost, and none costs an allocation.
 */
final class JournalBuffer implements Writes.Sink {
    /** How often the spill thread empties the buffer into the file and flushes it. */
    static final long SPILL_MILLIS = 100;
    private static final int CAPACITY = 1 << 16;
    private static final int MASK = CAPACITY - 1;
    /** Read once: values() makes a new array on every call. */
    private static final Writes.Kind[] KINDS = Writes.Kind.values();

    private final AtomicLong next = new AtomicLong();
    /** Per slot: the sequence number it holds once published, -1 while free or being filled. */
    private final AtomicLongArray published = new AtomicLongArray(CAPACITY);
    private final byte[] kinds = new byte[CAPACITY];
    private final int[] ports = new int[CAPACITY];
    private final int[] values = new int[CAPACITY];
    private final long[] befores = new long[CAPACITY];
    private final long[] afters = new long[CAPACITY];
    private final Thread[] threads = new Thread[CAPACITY];
    /** The first sequence number not yet spilled; only the spill thread advances it. */
    private volatile long spilled;

    private final Writer out;
    private final Thread spiller;
    private volatile boolean closing;
    private volatile IOException failure;
    private final StringBuilder line = new StringBuilder(96);
    /** Comment lines, each to go before the record of the sequence number it names. */
    private final ConcurrentLinkedQueue<Object[]> notes = new ConcurrentLinkedQueue<>();
    /** The first sequence number not yet flushed to the file. */
    private volatile long flushed;

    JournalBuffer(Writer out) {
        this.out = out;
        for (int i = 0; i < CAPACITY; i++) published.set(i, -1);
        spiller = new Thread(this::spillLoop, "tavlin-journal");
        spiller.setDaemon(true);
        spiller.start();
    }

    @Override
    public void record(Writes.Kind kind, int port, int value, long beforeNanos, long afterNanos) {
        long seq = next.getAndIncrement();
        // Full: the slot still holds a record the spill thread has not written out yet.
        while (seq - spilled >= CAPACITY) {
            LockSupport.unpark(spiller);
            Thread.yield();
        }
        int i = (int) seq & MASK;
        kinds[i] = (byte) kind.ordinal();
        ports[i] = port;
        values[i] = value & 0xFF;
        befores[i] = beforeNanos;
        afters[i] = afterNanos;
        threads[i] = Thread.currentThread();
        published.lazySet(i, seq);
    }

    @Override
    public void note(String text) {
        notes.add(new Object[] {next.get(), text});
    }

    /**
     * Waits up to {@code millis} until every record and note taken before this call is in the
     * file and flushed, for where no hook will write the rest out at the JVM's end.
     */
    void flush(long millis) {
        long target = next.get(), end = System.nanoTime() + millis * 1_000_000L;
        while ((flushed < target || !notes.isEmpty()) && failure == null && spiller.isAlive() && System.nanoTime() - end < 0) {
            LockSupport.unpark(spiller);
            LockSupport.parkNanos(1_000_000L);
        }
    }

    /**
     * Writes out every record taken before this call and closes the file. Waits up to
     * {@code millis} for writers still filling their slots.
     */
    void close(long millis) throws IOException {
        closing = true;
        LockSupport.unpark(spiller);
        try {
            spiller.join(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        if (failure != null) throw failure;
    }

    private void spillLoop() {
        try {
            while (true) {
                boolean last = closing;
                spill(last);
                if (last) {
                    // A writer that took the sink just before it was removed may still be in its
                    // native call: give it time to record, and spill until no more come.
                    long seen;
                    do {
                        seen = next.get();
                        LockSupport.parkNanos(2_000_000L);
                        spill(true);
                    } while (next.get() != seen);
                    out.flush();
                    break;
                }
                out.flush();
                flushed = spilled;
                LockSupport.parkNanos(SPILL_MILLIS * 1_000_000L);
            }
        } catch (IOException e) {
            failure = e;
        } finally {
            try {
                out.close();
            } catch (IOException e) {
                if (failure == null) failure = e;
            }
        }
    }

    /** Writes the published records in order; at the end, also waits for slots being filled. */
    private void spill(boolean last) throws IOException {
        long end = next.get();
        long from = spilled;
        long deadline = System.nanoTime() + 1_000_000_000L;
        for (long seq = from; seq < end; seq++) {
            int i = (int) seq & MASK;
            while (published.get(i) != seq) {
                // A writer claimed this number and has not published yet: a few stores away, so
                // the next round takes it, and the last round waits for it.
                if (!last) {
                    spilled = seq;
                    return;
                }
                if (System.nanoTime() > deadline) throw new IOException("record " + seq + " was never completed");
                Thread.yield();
            }
            notesUntil(seq);
            line.setLength(0);
            line.append(seq).append(',').append(KINDS[kinds[i]].label)
                    .append(",0x").append(Integer.toHexString(ports[i]))
                    .append(',').append(values[i])
                    .append(',').append(befores[i]).append(',').append(afters[i])
                    .append(',').append(JournalFile.csvField(threads[i].getName())).append('\n');
            out.append(line);
            threads[i] = null;
            published.lazySet(i, -1);
            // Published now and then, not per record: writers read it on every record, and a
            // line that changes under them costs each of them a cache miss.
            if ((seq & 1023) == 1023) spilled = seq + 1;
        }
        spilled = end;
        notesUntil(end);
    }

    /** Writes the notes taken before record {@code seq} was claimed. */
    private void notesUntil(long seq) throws IOException {
        for (Object[] n; (n = notes.peek()) != null && (Long) n[0] <= seq; notes.poll()) out.append("# ").append((String) n[1]).append('\n');
    }
}
