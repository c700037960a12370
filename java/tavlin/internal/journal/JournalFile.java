// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.BitSet;
import java.util.List;
import tavlin.files.FolderRule;
import tavlin.internal.base.Version;
import tavlin.internal.diag.Diagnostics;
import tavlin.internal.order.Pulses;
import tavlin.internal.order.Shutdown;
import tavlin.internal.order.Writes;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: the journal's file, and the one journal of this class loader. The file is made anew,
 * never opened where it exists, never through a link, and never in a folder that someone else
 * may write to: a privileged process writes it, at a path that someone else may have named.
 *
 * <p>Every line is {@link JournalFormat}'s; those this class chooses are the ones before the
 * header (a wall-clock anchor, where the writes ran, what the diagnostics found) and, through
 * {@link JournalBuffer}, the ports' state at the end, in the lines before the closing one.
 */
public final class JournalFile {
    /** How many numbered names the property tries when the name it gives is taken. */
    private static final int NUMBERED = 99;

    /** The system property that starts a journal at the first use of {@code tavlin.Port}. */
    public static final String PROPERTY = "tavlin.journal";

    private static JournalBuffer buffer;
    private static Path file;
    /** The file the shutdown hook stopped the journal of, for a line that comes after: see noteAtExit. */
    private static Path closedAtExit;
    /** The closing line of the journal stopped last, which a line noted after it repeats; null where it has none. */
    private static String closingLine;
    /** Whether the journal that is on was started by the system property, not by the program. */
    private static boolean byProperty;
    private static boolean hooked;
    /** Why the property's journal could not start; null where it did, or none was asked for. */
    private static String propertyFailure;
    /** Why the last journal stopped without every record, once its stop has said so. */
    private static String stoppedFailure;

    private JournalFile() {}

    /**
     * Starts the journal that the system property names, if it is set and no journal is on. It
     * never throws, since the first use of {@code tavlin.Port} calls it: a failure is printed
     * once, on one line, and {@link #propertyFailure()} keeps it for {@code requireAccess}.
     */
    public static synchronized void startFromProperty() {
        String name;
        try {
            name = System.getProperty(PROPERTY);
        } catch (SecurityException e) {
            return;
        }
        if (name == null || buffer != null || propertyFailure != null) return;
        boolean interrupted = Thread.interrupted();
        try {
            Path made = open(name, true, null);
            byProperty = true;
            if (!made.getFileName().equals(Paths.get(name).getFileName())) {
                System.err.println("tavlin: " + name + " exists already, so the journal goes to " + made);
            }
        } catch (RuntimeException e) {
            propertyFailure = "the journal that -D" + PROPERTY + " names was not started: " + e.getMessage();
            System.err.println("tavlin: " + propertyFailure);
        } finally {
            keepInterrupt(interrupted);
        }
    }

    /**
     * Why the journal that the system property names could not start.
     *
     * @return the reason and its remedy, or null where it started or none was asked for
     */
    public static synchronized String propertyFailure() {
        return propertyFailure;
    }

    /**
     * The journal's problems: the one the system property named and that could not start, and
     * one that failed or lost records. Port.obstacles lists them; requireAccess throws on them.
     *
     * @return each problem with its remedy; empty where there is none
     */
    public static synchronized List<String> problems() {
        List<String> found = new ArrayList<>();
        if (propertyFailure != null) found.add(propertyFailure);
        String failed = failure();
        if (failed != null) found.add(failed);
        return found;
    }

    /**
     * Why the journal lost records: its spill failed while it is on, or the last one stopped
     * without every record.
     *
     * @return the file, the cause and what was lost, or null where nothing was
     */
    public static synchronized String failure() {
        if (buffer != null && buffer.failure() != null) {
            return "the journal " + file + " failed (" + buffer.failure() + "), and its records are dropped from then on;"
                    + " the writes still reach the ports; free room where " + file.getParent() + " lies, or name a journal"
                    + " on another disk";
        }
        return stoppedFailure;
    }

    /**
     * The program's own {@code Journal.start}. Where the system property's journal is on (as under
     * {@code scripts/record}), this one takes over from it: that file ends with a line
     * {@code # continued in FILE}, and this one starts with {@code # continues FILE}, so a reader
     * of the first finds the second. The property's journal is started first where it has not
     * been yet, so that the pointer is there whichever comes first.
     *
     * @param name the file to make
     * @return the file made
     * @throws IllegalArgumentException as {@link #start(String, boolean)}
     * @throws IllegalStateException where the program has started a journal that is still on
     */
    public static synchronized Path startByProgram(String name) {
        startFromProperty();
        if (buffer == null || !byProperty) return start(name, false);
        boolean interrupted = Thread.interrupted();
        try {
            JournalBuffer old = buffer;
            Path oldFile = file;
            String since = OtherJournals.closed(oldFile);
            Path made = open(name, false, oldFile);
            byProperty = false;
            String lost = old.close(2000, JournalFormat.continuedIn(made.toString()) + since);
            System.err.println("tavlin: Journal.start(" + made + ") takes over from the journal that -D" + PROPERTY + " started in "
                    + oldFile + "; that file ends with a line naming this one" + (lost == null ? "" : "; " + lost));
            return made;
        } finally {
            keepInterrupt(interrupted);
        }
    }

    /**
     * Starts the journal into {@code name}, which must not exist yet.
     *
     * @param name the file to make
     * @param numbered whether a taken name is followed by NAME-2, NAME-3 and so on, as for the
     *     system property, which a second class loader of the same JVM reads again
     * @return the file made
     * @throws IllegalArgumentException if the name is not a path, its folder does not exist, is a
     *     link or may be replaced by others, or the file exists
     * @throws IllegalStateException if a journal is already on in this class loader, or the file
     *     cannot be made
     */
    public static synchronized Path start(String name, boolean numbered) {
        if (buffer != null) {
            throw new IllegalStateException("the journal is already on, into " + file + "; stop it first");
        }
        boolean interrupted = Thread.interrupted();
        try {
            Path made = open(name, numbered, null);
            byProperty = false;
            return made;
        } finally {
            keepInterrupt(interrupted);
        }
    }

    /**
     * Gives back the interrupt that a start or a stop put aside: their work reads files and waits,
     * which an interrupt would cut short (a {@code FileChannel} even closes itself), and the
     * interrupt is the caller's, for its own code to see once the journal is done.
     */
    private static void keepInterrupt(boolean interrupted) {
        if (interrupted) Thread.currentThread().interrupt();
    }

    /** Makes the file, writes its header and puts its buffer in place of the one that is on. */
    private static Path open(String name, boolean numbered, Path continues) {
        Path path = safePath(name);
        FileChannel out = null;
        for (int n = 1; out == null; n++) {
            Path candidate = n == 1 ? path : numbered(path, n);
            try {
                out = FileChannel.open(candidate, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE, StandardOpenOption.READ,
                        LinkOption.NOFOLLOW_LINKS);
                path = candidate;
            } catch (FileAlreadyExistsException e) {
                if (!numbered || n >= NUMBERED) {
                    throw new IllegalArgumentException("journal " + candidate + " exists already; a journal is never"
                            + " written over: name a new file");
                }
            } catch (IOException | SecurityException e) {
                throw new IllegalStateException("cannot make the journal " + candidate + ": " + e.getMessage()
                        + "; name a file in a folder this process may write to");
            }
        }
        JournalBuffer made;
        try {
            made = new JournalBuffer(path, out, header(continues, OtherJournals.opened(path)).getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            try {
                out.close();
            } catch (IOException ignored) {
                // The header's failure is the one to report.
            }
            throw new IllegalStateException("cannot write the journal " + path + ": " + e.getMessage()
                    + "; free room where " + path.getParent() + " lies, or name a file on another disk");
        }
        buffer = made;
        file = path;
        stoppedFailure = null;
        Writes.sink(made);
        Writes.exitNotes(JournalFile::noteAtExit);
        if (!hooked) {
            Shutdown.afterResets(JournalFile::stopAtExit);
            hooked = true;
        }
        return path;
    }

    /**
     * Stops the journal, writing out every record taken; does nothing where none is on. It first
     * waits for the pulses that stand or wait to write their 0s, for at most the shutdown hook's
     * limit, so that the journal holds the 0 of every code it holds.
     *
     * @throws IllegalStateException if the journal failed or lost records; the file holds every
     *     record until then and, where the disk allows, a last line saying how many were lost
     */
    public static synchronized void stop() {
        closedAtExit = null;
        if (buffer == null) return;
        boolean interrupted = Thread.interrupted();
        try {
            interrupted |= awaitPulsesEnded();
            Pulses pulses = Pulses.sharedIfMade();
            // A pulse scheduled beyond the wait, or a hold longer than it: the journal says it
            // stopped before them, rather than leaving them out.
            if (pulses != null) pulses.notePending();
            Writes.sink(null);
            JournalBuffer b = buffer;
            String others = OtherJournals.closed(file);
            buffer = null;
            file = null;
            byProperty = false;
            String lost = b.close(2000, others.isEmpty() ? null : others.substring(1));
            closingLine = b.closedLine();
            if (lost != null) {
                stoppedFailure = lost;
                throw new IllegalStateException(lost);
            }
        } finally {
            keepInterrupt(interrupted);
        }
    }

    /** The hook's stop, which keeps the file's name for a pulse refused after it: {@link #noteAtExit}. */
    private static synchronized void stopAtExit() {
        Path f = file;
        try {
            stop();
        } finally {
            closedAtExit = f;
        }
    }

    /**
     * A comment line once the JVM is ending, written out at once: into the journal that is on, or
     * else at the end of the one the shutdown hook closed, since a program's own hook may still
     * call Port after Tavlin's has run. There the closing line follows it again, so that the file
     * still ends whole: the last closing line is the file's.
     *
     * @param line the whole line, as {@code JournalFormat} makes it, on one line
     */
    static synchronized void noteAtExit(String line) {
        if (buffer != null) {
            buffer.note(line);
            buffer.flush(1000);
        } else if (closedAtExit != null) {
            String tail = line + "\n" + (closingLine == null ? "" : closingLine + "\n");
            try {
                Files.write(closedAtExit, tail.getBytes(StandardCharsets.UTF_8), StandardOpenOption.APPEND, LinkOption.NOFOLLOW_LINKS);
            } catch (IOException | RuntimeException e) {
                System.err.println("tavlin: " + (line.startsWith("# ") ? line.substring(2) : line) + " (the journal " + closedAtExit + " could not take this line: " + e + ")");
            }
        }
    }

    /**
     * Waits for the pulses that stand or wait to write their 0s, for at most the shutdown hook's
     * limit in all, however often the thread is interrupted meanwhile.
     *
     * @return whether it was
     */
    private static boolean awaitPulsesEnded() {
        Pulses pulses = Pulses.sharedIfMade();
        if (pulses == null) return false;
        long end = System.nanoTime() + Shutdown.LIMIT_NANOS;
        boolean interrupted = false;
        do {
            pulses.awaitPulsesEnded(Math.max(0, end - System.nanoTime()));
            // It returns early, with the flag set again, where an interrupt cut its wait.
        } while (Thread.interrupted() && (interrupted = true) && end - System.nanoTime() > 0);
        return interrupted;
    }

    /**
     * Writes out and flushes what the journal holds, waiting up to 1 s: for where no hook of
     * Tavlin's will do it at the JVM's end. Does nothing where no journal is on.
     */
    public static synchronized void flush() {
        if (buffer != null) buffer.flush(1000);
    }

    /**
     * The file of the journal that is on, or null.
     *
     * @return the path, or null where no journal is on
     */
    public static synchronized Path file() {
        return file;
    }

    /**
     * Refuses a file that someone else could plant or swap: its folder must pass the folder rule
     * ({@link FolderRule}), and the file must not exist (it is made with CREATE_NEW, never through
     * a link): a journal is never written over any file.
     */
    private static Path safePath(String name) {
        Path path = FolderRule.ofThisProcess().file("journal", name);
        if (Files.isSymbolicLink(path)) {
            throw new IllegalArgumentException("journal " + path + " is a symbolic link, and a journal is never written"
                    + " through one; name a new file");
        }
        return path;
    }

    /**
     * The diagnostics' findings now on the ports written (all of them, where none was), as the
     * lines before the closing one: what the ports' state was when the journal ended.
     */
    static List<String> endState(BitSet ports) {
        List<String> lines = new ArrayList<>();
        for (Diagnostics.Finding o : Diagnostics.ofThisProcess().find()) {
            boolean concerns = ports.isEmpty();
            for (int p = ports.nextSetBit(0); p >= 0 && !concerns; p = ports.nextSetBit(p + 1)) concerns = o.concerns(p);
            if (concerns) lines.add(JournalFormat.endObstacle(o.certain(), o.text()));
        }
        return lines;
    }

    private static Path numbered(Path path, int n) {
        String name = path.getFileName().toString();
        int dot = name.lastIndexOf('.');
        String numbered = dot > 0 ? name.substring(0, dot) + "-" + n + name.substring(dot) : name + "-" + n;
        return path.resolveSibling(numbered);
    }

    private static String header(Path continues, List<String> others) {
        StringBuilder h = new StringBuilder(JournalFormat.MAGIC).append('\n');
        // Read together, so that the journal lines up with an experiment's own wall-clock log.
        long nano = System.nanoTime();
        long wall = System.currentTimeMillis();
        h.append(JournalFormat.anchor(wall, nano)).append('\n');
        h.append(JournalFormat.process(ManagementFactory.getRuntimeMXBean().getName(), String.valueOf(System.getProperty("java.version")),
                Version.VERSION, OtherJournals.LOADER)).append('\n');
        h.append(JournalFormat.startedOn(Thread.currentThread().getName())).append('\n');
        if (continues != null) h.append(JournalFormat.continues(continues.toString())).append('\n');
        for (String o : others) h.append(JournalFormat.otherJournal(o)).append('\n');
        List<Diagnostics.Finding> found = Diagnostics.ofThisProcess().find();
        boolean certain = false;
        for (Diagnostics.Finding o : found) {
            certain |= o.certain();
            h.append(JournalFormat.obstacle(o.certain(), o.text())).append('\n');
        }
        h.append(JournalFormat.certainObstacle(certain)).append('\n');
        return h.append(JournalFormat.header()).append('\n').toString();
    }
}
