// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.lang.management.ManagementFactory;
import java.nio.channels.Channels;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.util.List;
import java.util.Set;

/**
 * Internal: the journal's file, and the one journal of this class loader. The file is made anew,
 * never opened where it exists, never through a link, and never in a folder that someone else
 * may write to: a privileged process writes it, at a path that someone else may have named.
 *
 * <p>The format, version 1: comment lines starting {@code #} (the format, a wall-clock anchor,
 * where the writes ran, and what the diagnostics found), then CSV with the header
 * {@link #COLUMNS}. {@code before_ns} and {@code after_ns} are the raw {@code System.nanoTime()}
 * readings just before the native call and just after it returned.
 */
public final class JournalFile {
    /** The first line of every journal; a reader tells a journal from a recording by it. */
    public static final String MAGIC = "# tavlin journal 1";
    /** The CSV header line. */
    public static final String COLUMNS = "seq,kind,port,value,before_ns,after_ns,thread";
    /** How many numbered names the property tries when the name it gives is taken. */
    private static final int NUMBERED = 99;

    /** The system property that starts a journal at the first use of {@code tavlin.Port}. */
    public static final String PROPERTY = "tavlin.journal";

    private static JournalBuffer buffer;
    private static Path file;
    private static boolean hooked;
    /** Why the property's journal could not start; null where it did, or none was asked for. */
    private static String propertyFailure;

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
        if (name == null || buffer != null) return;
        try {
            Path made = start(name, true);
            if (!made.equals(Paths.get(name).toAbsolutePath())) {
                System.err.println("tavlin: " + name + " exists already, so the journal goes to " + made);
            }
        } catch (RuntimeException e) {
            propertyFailure = "the journal that -D" + PROPERTY + " names was not started: " + e.getMessage();
            System.err.println("tavlin: " + propertyFailure);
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
     * Starts the journal into {@code name}, which must not exist yet.
     *
     * @param name the file to make
     * @param numbered whether a taken name is followed by NAME-2, NAME-3 and so on, as for the
     *     system property, which a second class loader of the same JVM reads again
     * @return the file made
     * @throws IllegalArgumentException if the name is not a path, its folder does not exist or
     *     others may write to it, or the file exists
     * @throws IllegalStateException if a journal is already on in this class loader, or the file
     *     cannot be made
     */
    public static synchronized Path start(String name, boolean numbered) {
        if (buffer != null) {
            throw new IllegalStateException("the journal is already on, into " + file + "; stop it first");
        }
        Path path = safePath(name);
        Writer out = null;
        for (int n = 1; out == null; n++) {
            Path candidate = n == 1 ? path : numbered(path, n);
            try {
                out = new BufferedWriter(new OutputStreamWriter(Channels.newOutputStream(Files.newByteChannel(candidate,
                        StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)),
                        StandardCharsets.UTF_8), 1 << 16);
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
        try {
            out.write(header());
            out.flush();
        } catch (IOException e) {
            throw new IllegalStateException("cannot write the journal " + path + ": " + e.getMessage());
        }
        buffer = new JournalBuffer(out);
        file = path;
        Writes.sink(buffer);
        if (!hooked) {
            Shutdown.afterResets(JournalFile::stop);
            hooked = true;
        }
        return path;
    }

    /**
     * Stops the journal, writing out every record taken; does nothing where none is on.
     *
     * @throws IllegalStateException if the file could not be written; its records until then are
     *     in it
     */
    public static synchronized void stop() {
        if (buffer == null) return;
        Writes.sink(null);
        JournalBuffer b = buffer;
        Path f = file;
        buffer = null;
        file = null;
        try {
            b.close(2000);
        } catch (IOException e) {
            throw new IllegalStateException("the journal " + f + " could not be written: " + e.getMessage());
        }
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

    /** A CSV field: quoted where it holds a comma, a quote or a line break. */
    static String csvField(String s) {
        if (s.indexOf(',') < 0 && s.indexOf('"') < 0 && s.indexOf('\n') < 0 && s.indexOf('\r') < 0) return s;
        return '"' + s.replace("\"", "\"\"").replace("\r", " ").replace("\n", " ") + '"';
    }

    private static Path safePath(String name) {
        Path path;
        try {
            path = Paths.get(name).toAbsolutePath();
        } catch (InvalidPathException e) {
            throw new IllegalArgumentException("journal " + name + " is not a path: " + e.getReason());
        }
        Path folder = path.getParent();
        if (folder == null || !Files.isDirectory(folder)) {
            throw new IllegalArgumentException("journal " + path + ": the folder " + folder + " does not exist; make it first");
        }
        try {
            Set<PosixFilePermission> p = Files.getPosixFilePermissions(folder);
            if (p.contains(PosixFilePermission.GROUP_WRITE) || p.contains(PosixFilePermission.OTHERS_WRITE)) {
                throw new IllegalArgumentException("journal " + path + ": others may write to the folder " + folder
                        + " and so replace or plant the file; name a file in a folder only its owner can write to");
            }
        } catch (IOException | UnsupportedOperationException e) {
            throw new IllegalArgumentException("journal " + path + ": cannot read who may write to " + folder + ": " + e);
        }
        return path;
    }

    private static Path numbered(Path path, int n) {
        String name = path.getFileName().toString();
        int dot = name.lastIndexOf('.');
        String numbered = dot > 0 ? name.substring(0, dot) + "-" + n + name.substring(dot) : name + "-" + n;
        return path.resolveSibling(numbered);
    }

    private static String header() {
        StringBuilder h = new StringBuilder(MAGIC).append('\n');
        // Read together, so that the journal lines up with an experiment's own wall-clock log.
        long nano = System.nanoTime();
        long wall = System.currentTimeMillis();
        h.append("# anchor wall_ms=").append(wall).append(" nano_ns=").append(nano).append('\n');
        h.append("# process ").append(csvLine(ManagementFactory.getRuntimeMXBean().getName()))
                .append(", Java ").append(System.getProperty("java.version"))
                .append(", Tavlin ").append(Version.VERSION)
                .append(", class loader ").append(Integer.toHexString(System.identityHashCode(JournalFile.class.getClassLoader())))
                .append('\n');
        h.append("# started on thread ").append(csvLine(Thread.currentThread().getName())).append('\n');
        List<Diagnostics.Obstacle> found = Diagnostics.ofThisProcess().find();
        boolean certain = false;
        for (Diagnostics.Obstacle o : found) {
            certain |= o.certain();
            h.append("# obstacle ").append(o.certain() ? "certain: " : "may: ").append(csvLine(o.text())).append('\n');
        }
        h.append("# certain-obstacle: ").append(certain ? "yes" : "no").append('\n');
        return h.append(COLUMNS).append('\n').toString();
    }

    private static String csvLine(String s) {
        return s.replace('\n', ' ').replace('\r', ' ');
    }
}
