// SPDX-License-Identifier: Apache-2.0
package tavlin;

import java.nio.file.Path;
import tavlin.internal.JournalFile;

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
 * "tavlin-journal" writes them to the file and flushes it every 100 ms, so the writing thread
 * never does file I/O, and a crash loses at most the last 100 ms. Where writes outrun the file
 * (over 65,536 in 100 ms) a write waits for room rather than lose a record. Tavlin's shutdown
 * hook writes the rest out at exit, after resetting the ports where a pulse still stands.
 *
 * <p>The file is always made new: never written over, never opened through a link, and never in
 * a folder that others may write to, since a privileged process writes it. A second class loader
 * of the same JVM (MATLAB's {@code clear java}) has a journal of its own; from the system
 * property it takes {@code FILE-2}, then {@code FILE-3}, where the name is taken.
 * {@code ParallelTavlin}'s methods are the raw path and are never journalled.
 */
public final class Journal {
    /** The system property that starts the journal: {@code tavlin.journal}. */
    public static final String PROPERTY = JournalFile.PROPERTY;

    private Journal() {}

    /**
     * Starts journalling every write of {@link Port} into a new file.
     *
     * @param file the file to make; its folder must exist and be writable by its owner only
     * @throws IllegalArgumentException if {@code file} is not a path, exists, or lies in a folder
     *     that does not exist or that others may write to
     * @throws IllegalStateException if a journal is already on, or the file cannot be made
     */
    public static void start(String file) {
        JournalFile.startByProgram(file);
    }

    /**
     * Stops the journal and writes out every record taken; does nothing where none is on.
     *
     * @throws IllegalStateException if the file could not be written; the records until then are
     *     in it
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
