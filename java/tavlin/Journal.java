// SPDX-License-Identifier: Apache-2.0
package tavlin;

import java.nio.file.Path;
import tavlin.internal.journal.JournalFile;

/**
 * A journal of every write that {@link Port} makes, for timing evidence from the machine that runs
 * the experiment. Off unless asked for:
 *
 * <pre>{@code
 * Journal.start("/home/lab/session-12-journal.csv");
 * // ... the session: Port.pulse, Port.startPulse, Port.write ...
 * Journal.stop();
 * }</pre>
 *
 * <p>or {@code java -Dtavlin.journal=FILE ...}, which starts it at the first use of {@code Port}.
 * Each record holds the port, the value, a sequence number, the writing thread, what the write
 * was ({@code write}, a pulse's {@code code} or {@code zero}, or the shutdown hook's
 * {@code reset}), and the two {@code System.nanoTime()} readings just before the native call and
 * just after it returned, which bracket the write. The file starts with a wall-clock anchor,
 * {@code System.currentTimeMillis()} read beside {@code nanoTime()}, and with what
 * {@link Port#obstacles()} found: where a certain obstacle was found, no byte of the journal can
 * have reached the port. {@code java -jar tavlin-recorder.jar report FILE} reads it.
 *
 * <p>Records go into a buffer made once, with no allocation per write; Tavlin's thread
 * "tavlin-journal" writes them to the file every 100 ms, so the writing thread never does file
 * I/O, and a crash loses at most the last 100 ms. The journal never delays a pulse: where plain
 * writes outrun the file (over 65,536 in 100 ms) a plain write waits for room, before it takes
 * anything a pulse needs, and the last 4,096 slots are kept for the records of pulses, which
 * never wait; where even those are full, a record is dropped and counted. Tavlin's shutdown hook
 * writes the rest out at exit, after resetting the ports where a pulse still stands.
 *
 * <p>Where the file fails (a full disk) or its thread does (an {@code OutOfMemoryError}), the
 * journal closes: one line on standard error names the file and the cause, records are dropped
 * and counted from then on, and no write waits for them. {@link Port#requireAccess(int)} then
 * throws, {@link Port#obstacles()} lists it, {@link #stop()} throws, and the file ends, where the
 * disk allows, with a comment line {@code # lost N records: WHY}.
 *
 * <p>The file is always made new: never written over and never opened through a link. Its folder
 * must not be a link, must belong to this process's user, root, or the user who ran sudo
 * ({@code SUDO_UID}), and may be writable by others only where it is sticky, as /tmp is: a
 * privileged process writes it. Where {@code -Dtavlin.journal} started a journal, as
 * {@code scripts/record} does, {@link #start(String)} takes over from it, and each file names
 * the other in a comment line. A second class loader
 * of the same JVM (MATLAB's {@code clear java}) has a journal of its own; from the system
 * property it takes {@code FILE-2}, then {@code FILE-3}, where the name is taken. Each journal
 * names the other class loaders' journals of its process that were open beside it ({@code # other journal FILE}), since a
 * pulse of one can cut another's and only both files together show it.
 * {@code ParallelTavlin}'s methods are the raw path and are never journalled.
 */
public final class Journal {
    /** The system property that starts the journal: {@code tavlin.journal}. */
    public static final String PROPERTY = JournalFile.PROPERTY;

    private Journal() {}

    /**
     * Starts journalling every write of {@link Port} into a new file.
     *
     * Where the journal that {@code -Dtavlin.journal} names is on, or would start at the first
     * use of {@link Port}, this one takes over from it: that file ends with
     * {@code # continued in FILE}, and a line on standard error says so.
     *
     * <p>An interrupt of the calling thread, before or during the call, neither cuts it short nor
     * is lost: the thread is still interrupted when it returns.
     *
     * @param file the file to make; its folder must exist, be no link, belong to this process's
     *     user, root or the user who ran sudo, and be writable by others only where it is sticky
     * @throws IllegalArgumentException if {@code file} is not a path, exists, is a link, or lies in
     *     a folder that does not exist, is a link, belongs to someone else, or that others may
     *     write to without its sticky bit; the message names a folder to use instead
     * @throws IllegalStateException if this program's own journal is already on, or the file
     *     cannot be made
     */
    public static void start(String file) {
        JournalFile.startByProgram(file);
    }

    /**
     * Stops the journal and writes out every record taken; does nothing where none is on. It
     * first waits for the pulses that stand or wait to write their 0s, for at most 1 s (the
     * shutdown hook's limit), so that each code it recorded has its 0 in the file; a pulse still
     * standing or scheduled after that is named in a {@code # pending pulse} line. The file then
     * ends with its closing lines: the ports' state as the diagnostics find it, and
     * {@code # closed records=N last_seq=S certain-obstacle: yes|no}, without which a journal is
     * not whole ({@code tavlin.journalformat}). An interrupt of the calling thread, as an
     * executor's {@code shutdownNow} or a cancelled task leaves it, cuts neither wait short and
     * costs no record; the thread is still interrupted when it returns.
     *
     * @throws IllegalStateException if the journal failed or lost records, naming the file, the
     *     cause and how many; the records until then are in it
     */
    public static void stop() {
        JournalFile.stop();
    }

    /**
     * The journal's file.
     *
     * @return the absolute path of the journal that is on, or null where none is
     */
    public static String file() {
        Path f = JournalFile.file();
        return f == null ? null : f.toString();
    }
}
