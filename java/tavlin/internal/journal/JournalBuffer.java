// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.WritableByteChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.BitSet;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicLongArray;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Function;
import java.util.function.UnaryOperator;
import tavlin.internal.order.Writes;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: the journal's records between the writing threads and the file. The arrays are made
 * once; a writer claims a sequence number, fills the slot it names and publishes it, and the
 * thread "tavlin-journal" spills published slots to the file in sequence order and writes them
 * out every {@link #SPILL_MILLIS}.
 *
 * <p>Taking a record never waits: it runs where a pulse's code or 0 is written, under the
 * pulses' lock or a port's claim, and a wait there would hold up every port. Instead a plain
 * write waits for room before it takes anything ({@link #awaitRoom()}), and stops short of the
 * last {@link #RESERVED} slots, which are kept for the records that cannot wait. Where even
 * those are taken, or the journal has failed, a record is dropped and counted, and the file's
 * last line says how many were lost.
 */
final class JournalBuffer implements Writes.Sink {
    /** How often the spill thread empties the buffer into the file. */
    static final long SPILL_MILLIS = 100;
    private static final int CAPACITY = 1 << 16;
    private static final int MASK = CAPACITY - 1;
    /**
     * Slots that a plain write never takes: room for the records of pulses beside a flood. A
     * flood's writers each overshoot by at most the one record they were taking when the room
     * ran out, so thousands of threads would be needed to reach into it.
     */
    static final int RESERVED = 4096;
    /** How long a plain write parks at a time while it waits for room. */
    private static final long ROOM_WAIT_NANOS = 50_000;
    /** Read once: values() makes a new array on every call. */
    private static final Writes.Kind[] KINDS = Writes.Kind.values();
    private static final byte[] HEX = "0123456789abcdef".getBytes(StandardCharsets.US_ASCII);

    /** What the spill writes through; a test puts a channel that fails here. */
    static volatile UnaryOperator<WritableByteChannel> spillChannel = UnaryOperator.identity();
    /**
     * The lines on the state of the ports written (a bit per port) as the journal ends, each
     * finding with its remedy; a test puts its own here.
     */
    static volatile Function<BitSet, List<String>> endState = JournalFile::endState;

    private final AtomicLong next = new AtomicLong();
    /** Per slot: the sequence number it holds once published, -1 while free or being filled. */
    private final AtomicLongArray published = new AtomicLongArray(CAPACITY);
    private final byte[] kinds = new byte[CAPACITY];
    private final int[] ports = new int[CAPACITY];
    private final int[] values = new int[CAPACITY];
    private final long[] befores = new long[CAPACITY];
    private final long[] afters = new long[CAPACITY];
    /**
     * The writing thread's name as it was at the write: read at the spill, a name set later would
     * stand for records written before it.
     */
    private final String[] names = new String[CAPACITY];
    private final long[] askeds = new long[CAPACITY];
    /** The ports the spill has written records of: the ones whose state the closing line tells. */
    private final BitSet portsWritten = new BitSet(0x10000);
    /** The first sequence number not yet spilled; only the spill thread advances it. */
    private volatile long spilled;
    /** Records never taken: the buffer full to its last slot, or the journal failed. */
    private final AtomicLong dropped = new AtomicLong();

    private final Path file;
    private final SpillFile spill;
    private final LastLines tail;
    private final StringBuilder line = new StringBuilder(96);
    private final Thread spiller;
    private volatile boolean closing;
    /** Set once the spill thread has failed: from then on nothing waits for it. */
    private volatile boolean dead;
    private volatile Throwable failure;
    /** Comment lines, each to go before the record of the sequence number it names. */
    private final ConcurrentLinkedQueue<Object[]> notes = new ConcurrentLinkedQueue<>();
    /** The first sequence number not yet written to the file. */
    private volatile long flushed;
    /** Counted down once the header is in the file, or could not be written ({@link #headerFailure}). */
    private final CountDownLatch headerWritten = new CountDownLatch(1);
    private volatile Throwable headerFailure;
    /** What {@link #close} asks to go before the count of the lost: a comment, or null. */
    private volatile String lastLine;
    /** Why the file is not whole, or null where it is: the spill thread's last word, set as it ends. */
    private volatile String ending = "its thread ended before it wrote its last lines";

    /**
     * Writes {@code header} into {@code channel}, then spills after it; returns once the header is
     * in the file. Every write to the file, the header and the last lines included, runs on the
     * spill thread: a {@link FileChannel} closes itself when a thread that uses it is interrupted,
     * and the program's threads are interrupted for their own reasons (an executor's
     * {@code shutdownNow}, a cancelled task), which must never cost the journal a record.
     *
     * @throws IOException where the header could not be written; the caller closes the channel
     */
    JournalBuffer(Path file, FileChannel channel, byte[] header) throws IOException {
        this.file = file;
        this.spill = new SpillFile(channel, spillChannel.apply(channel));
        this.tail = new LastLines(this, spill, portsWritten);
        // lazySet, as record() publishes: the first use of each of an atomic array's access modes
        // links it, milliseconds under a slow machine, and here that falls before the first trial
        // rather than inside its pulse. The spill thread starts after, so it sees every slot free.
        for (int i = 0; i < CAPACITY; i++) published.lazySet(i, -1);
        published.get(0);
        spiller = new Thread(() -> run(header), "tavlin-journal");
        spiller.setDaemon(true);
        spiller.start();
        awaitHeader();
    }

    @Override
    public void awaitRoom() {
        while (!dead && next.get() - spilled >= CAPACITY - RESERVED) {
            LockSupport.unpark(spiller);
            // Parked rather than spinning: on a small machine a spinning flood would take the
            // processor that the spill and the pulses' thread need.
            LockSupport.parkNanos(ROOM_WAIT_NANOS);
        }
    }

    @Override
    public void record(Writes.Kind kind, int port, int value, long beforeNanos, long afterNanos, long askedNanos) {
        long seq;
        do {
            seq = next.get();
            // Full to the last slot: the oldest still holds a record the spill has not written.
            if (dead || seq - spilled >= CAPACITY) {
                dropped.incrementAndGet();
                LockSupport.unpark(spiller);
                return;
            }
        } while (!next.compareAndSet(seq, seq + 1));
        int i = (int) seq & MASK;
        kinds[i] = (byte) kind.ordinal();
        ports[i] = port;
        values[i] = value & 0xFF;
        befores[i] = beforeNanos;
        afters[i] = afterNanos;
        // getName() returns the thread's field, allocating nothing (0 bytes a record on 8u504 and 17).
        names[i] = Thread.currentThread().getName();
        askeds[i] = askedNanos;
        published.lazySet(i, seq);
    }

    @Override
    public void note(String line) {
        notes.add(new Object[] {next.get(), line});
    }

    /**
     * Waits up to {@code millis} until every record and note taken before this call is in the
     * file, for where no hook will write the rest out at the JVM's end.
     */
    void flush(long millis) {
        long target = next.get(), end = System.nanoTime() + millis * 1_000_000L;
        while ((flushed < target || !notes.isEmpty()) && !dead && spiller.isAlive() && System.nanoTime() - end < 0) {
            LockSupport.unpark(spiller);
            LockSupport.parkNanos(1_000_000L);
        }
    }

    /**
     * The closing line the file ends with: for a line added once the file is closed, which must
     * be followed by it again for the file to read as whole.
     *
     * @return the line, or null where the file has none (not closed yet, or its end could not be written)
     */
    String closedLine() {
        return tail.closedLine();
    }

    /** Why the spill failed, or null. */
    Throwable failure() {
        return failure;
    }

    /** Records taken or dropped that the file does not hold, so far. */
    long lost() {
        return dropped.get() + next.get() - spill.records();
    }

    /**
     * Writes out every record taken before this call, then {@code lastLine} (a comment, or null),
     * and a last line counting the records lost where any were, and closes the file. Waits up to
     * {@code millis} for the spill thread to do so, through interrupts, which the caller keeps.
     *
     * @return null where every record is in the file, else why not
     */
    String close(long millis, String lastLine) {
        this.lastLine = lastLine;
        closing = true;
        LockSupport.unpark(spiller);
        if (!ended(millis)) {
            // The thread still writes the last lines when it comes back, counting this failure.
            fail(new IOException("the spill did not end within " + millis + " ms"));
            return "the journal " + file + " is not whole: " + LastLines.why(failure, lost());
        }
        String why = ending;
        return why == null ? null : "the journal " + file + " is not whole: " + why;
    }

    /** Whether the spill thread ended within {@code millis}; an interrupt neither cuts the wait nor is lost. */
    private boolean ended(long millis) {
        long end = System.nanoTime() + millis * 1_000_000L;
        boolean interrupted = false;
        for (long left; spiller.isAlive() && (left = end - System.nanoTime()) > 0; ) {
            try {
                TimeUnit.NANOSECONDS.timedJoin(spiller, left);
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        return !spiller.isAlive();
    }

    /** Waits until the spill thread has written the header; throws where it could not. */
    private void awaitHeader() throws IOException {
        boolean interrupted = false;
        while (true) {
            try {
                headerWritten.await();
                break;
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        Throwable f = headerFailure;
        if (f instanceof IOException) throw (IOException) f;
        if (f instanceof RuntimeException) throw (RuntimeException) f;
        if (f instanceof Error) throw (Error) f;
    }

    /**
     * The spill thread: the header, the records until the close, then the last lines. Where the
     * spill fails it waits for the close all the same, which writes the count of the lost.
     */
    private void run(byte[] header) {
        try {
            spill.header(header);
        } catch (Throwable t) {
            headerFailure = t;
            return;
        } finally {
            headerWritten.countDown();
        }
        try {
            spillLoop();
        } catch (Throwable t) {
            // IOException, an Error such as OutOfMemoryError, anything: the journal is closed,
            // and no writer may wait for room that this thread will never make.
            fail(t);
        }
        String why;
        try {
            while (!closing) LockSupport.park(this);
            Thread.interrupted();
            why = tail.write(lastLine);
        } catch (Throwable t) {
            why = "its last lines could not be written (" + t + ")";
        }
        ending = why;
    }

    private void fail(Throwable t) {
        if (dead) return;
        failure = t;
        dead = true;
        try {
            System.err.println("tavlin: the journal " + file + " failed: " + t + "; from now on its records are dropped"
                    + " and counted, and the writes to the ports go on without it");
        } catch (Throwable ignored) {
            // Out of memory, or no standard error: the failure is still kept for stop() and requireAccess.
        }
    }

    private void spillLoop() throws IOException {
        while (true) {
            // An interrupt meant for the program's threads (a ThreadGroup's) would close the file
            // at this thread's next write; nothing interrupts it to stop it.
            Thread.interrupted();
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
                spill.writeOut();
                return;
            }
            spill.writeOut();
            flushed = spilled;
            LockSupport.parkNanos(SPILL_MILLIS * 1_000_000L);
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
            format(seq, i);
            names[i] = null;
            published.lazySet(i, -1);
            // Published now and then, not per record: writers read it on every record, and a
            // line that changes under them costs each of them a cache miss.
            if ((seq & 1023) == 1023) spilled = seq + 1;
        }
        spilled = end;
        notesUntil(end);
    }

    /** Writes the notes taken before record {@code seq} was claimed; they count as no record. */
    private void notesUntil(long seq) throws IOException {
        for (Object[] n; (n = notes.peek()) != null && (Long) n[0] <= seq; notes.poll()) {
            line.setLength(0);
            line.append((String) n[1]).append('\n');
            spill.add(line, false);
        }
    }

    /** One row into the file, allocating nothing where the thread's name is ASCII. */
    private void format(long seq, int i) throws IOException {
        line.setLength(0);
        line.append(seq).append(',').append(KINDS[kinds[i]].label).append(",0x");
        int port = ports[i];
        portsWritten.set(port);
        boolean digit = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int d = port >>> shift & 0xF;
            if (d != 0 || digit || shift == 0) {
                line.append((char) HEX[d]);
                digit = true;
            }
        }
        line.append(',').append(values[i]).append(',').append(befores[i]).append(',').append(afters[i]).append(',');
        JournalFormat.appendCsvField(line, names[i]);
        // asked_ns: when the write was asked for; for a 0 or a reset, when the 0 was due.
        line.append(',').append(askeds[i]).append('\n');
        spill.add(line, true);
    }
}
