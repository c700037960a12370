// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * Loads {@code libtavlin.so} for {@code ParallelTavlin}, once per class loader. The search order:
 *
 * <ol>
 *   <li>If the system property {@code tavlin.library} is set, it is the absolute path of the
 *       library, loaded with {@link System#load}. Nothing else is tried.
 *   <li>Otherwise {@code libtavlin.so} in each entry of {@code sun.boot.library.path}, then of
 *       {@code java.library.path}, as {@code System.loadLibrary} searches them, so a Debian
 *       install in {@code /usr/lib/<multiarch>/jni} is found, and comes first, as Debian's policy
 *       wants. The loader resolves the file itself and loads it with {@link System#load}, so the
 *       path it reports is the file loaded. Unlike {@code System.loadLibrary} it skips empty and
 *       relative entries, which would be searched as the current directory, and it goes on past a
 *       file that fails to load.
 *   <li>Otherwise the copy bundled in the jar this class came from, for this JVM's OS and
 *       architecture, in the folder that {@link BundledLibrary#entryFor} names for the
 *       {@link #platform}, read through the jar file itself and loaded from a private copy (below).
 *   <li>Otherwise one {@link UnsatisfiedLinkError} lists every attempt and why it failed, and
 *       every library-path entry skipped.
 * </ol>
 *
 * <p>A private copy is a new file in a fresh owner-only directory under {@code java.io.tmpdir},
 * which must be an absolute path; it is loaded, and deleted again. The JVM lets one class loader
 * alone load a given file, and MATLAB's {@code javaaddpath} or {@code clear java} loads these
 * classes again in a new one. So where the JVM says the file that step 1 or 2 found is already
 * loaded in another class loader, that step loads a private copy of the same file: its source
 * stays {@code tavlin.library} or {@code java.library.path}, its path is the copy's, and
 * {@link #copyOf()} names the file it copies.
 *
 * <p>Whatever an attempt throws counts as its reason: besides {@code UnsatisfiedLinkError}, a JDK
 * 24 or newer that refuses native access throws {@code IllegalCallerException}, and a security
 * manager {@code SecurityException}. The outcome is kept: after a failure every later request
 * throws an {@code UnsatisfiedLinkError} with the same message, and nothing is tried again.
 */
public final class Loader {
    /** The name of the system property naming the library file to load, and nothing else. */
    public static final String LIBRARY_PROPERTY = "tavlin.library";

    /**
     * Where the library was found, as {@code tavlin.Port.librarySource()} reports it: named by
     * the property (whose name this is, the same string as {@link #LIBRARY_PROPERTY} but a
     * source, not a property to read), found on a library path, or bundled in the jar.
     */
    public static final String FROM_PROPERTY = "tavlin.library";
    static final String FROM_LIBRARY_PATH = "java.library.path";
    static final String FROM_BUNDLE = "bundled";
    /** The only os.name Tavlin runs on. */
    public static final String LINUX = "Linux";
    /** Searched in this order, as System.loadLibrary searches them. */
    private static final String[] LIBRARY_PATHS = {"sun.boot.library.path", "java.library.path"};
    private static final String NO_SUCH_FILE = "no such file";
    /** How every JDK from 8 to 25 words its refusal of a file that another class loader loaded. */
    static final String HELD_ELSEWHERE = "already loaded in another classloader";

    /** How to give the unnamed module native access; the jar's manifest does it for java -jar. */
    public static final String NATIVE_ACCESS_REMEDY =
            "run java with --enable-native-access=ALL-UNNAMED, or run java -jar tavlin.jar, whose manifest enables it";
    private static final String ILLEGAL_CALLER = "java.lang.IllegalCallerException";

    private static boolean tried;
    private static String loadedPath;
    private static String loadedFrom;
    private static String copyOf;
    private static String failure;
    private static boolean nativeAccessRefused;
    private static Boolean nativeAccessEnabledAtLoad;

    private Loader() {}

    /**
     * Loads the library unless this class loader already has.
     *
     * @throws UnsatisfiedLinkError listing every attempt, when no copy could be loaded; the same
     *     message on every call
     */
    public static void load() {
        if (!attempt()) throw new UnsatisfiedLinkError(failure());
    }

    /**
     * Tries to load the library unless this class loader already has tried, and tells whether it
     * is loaded. Never throws: {@code ParallelTavlin}'s initialiser calls it, and a class whose
     * initialiser fails can never be used again, not even to report the same failure.
     *
     * @return whether this class loader has the library loaded
     */
    public static synchronized boolean attempt() {
        if (!tried) {
            try {
                // Read first: a JDK that warns about a load enables native access right after.
                nativeAccessEnabledAtLoad = nativeAccessEnabled(Loader.class);
                failure = search();
            } catch (Throwable t) {
                // Only what the attempts do not catch themselves gets here, such as a security
                // manager refusing to let a system property be read: still the one failure.
                failure = "Tavlin could not load libtavlin.so: " + reason(t);
            }
            tried = true;
        }
        return failure == null;
    }

    /** The file that was loaded; for a private copy, the file it was written to, deleted since. */
    public static synchronized String path() {
        load();
        return loadedPath;
    }

    /** Which step loaded the library: {@code tavlin.library}, {@code java.library.path} or {@code bundled}. */
    public static synchronized String source() {
        load();
        return loadedFrom;
    }

    /**
     * The file that {@link #path()} is a private copy of, since another class loader of this JVM
     * holds it; null where the library was loaded from the file found, or from the bundled copy.
     */
    static synchronized String copyOf() {
        load();
        return copyOf;
    }

    /** The message of the one failure; null while loading has not failed. */
    public static synchronized String failure() {
        return failure;
    }

    /** Whether the JVM refused native access to an attempt: JDK 24 or newer, under {@code deny}. */
    public static synchronized boolean nativeAccessRefused() {
        return nativeAccessRefused;
    }

    /**
     * What {@code Module.isNativeAccessEnabled()} said of this class's module just before the
     * load; null before Java 22, which lacks the method, and before the load attempt.
     */
    public static synchronized Boolean nativeAccessEnabledAtLoad() {
        return nativeAccessEnabledAtLoad;
    }

    /** Module.isNativeAccessEnabled() of the class's module, or null before Java 22, which lacks it. */
    static Boolean nativeAccessEnabled(Class<?> c) {
        try {
            Object module = Class.class.getMethod("getModule").invoke(c);
            return (Boolean) Class.forName("java.lang.Module").getMethod("isNativeAccessEnabled").invoke(module);
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }

    /** Runs the attempts in order; returns null once one loaded, otherwise the failure's message. */
    private static String search() {
        List<String> attempts = new ArrayList<>();
        String property = System.getProperty(LIBRARY_PROPERTY);
        if (property != null) {
            String reason = loadFile(property, FROM_PROPERTY);
            if (reason == null) return null;
            attempts.add("-D" + LIBRARY_PROPERTY + "=" + property + ": " + reason);
            attempts.add("(with " + LIBRARY_PROPERTY + " set, nothing else is tried)");
        } else {
            if (loadFromLibraryPaths(attempts)) return null;
            String reason = loadBundled();
            if (reason == null) return null;
            attempts.add("copy bundled in the jar: " + reason);
        }
        return describeFailure(attempts);
    }

    /**
     * The search of System.loadLibrary, less what it would search as the current directory: the
     * JDK reads an empty entry as ".", and a relative one from there. Each entry skipped, and each
     * file found that failed to load, is an attempt.
     *
     * @return whether a file loaded
     */
    private static boolean loadFromLibraryPaths(List<String> attempts) {
        String name = System.mapLibraryName("tavlin");
        boolean found = false;
        for (String property : LIBRARY_PATHS) {
            for (String entry : entries(System.getProperty(property, ""))) {
                String skipped = skipReason(entry);
                if (skipped != null) {
                    attempts.add(property + " entry \"" + entry + "\" skipped: " + skipped);
                    continue;
                }
                String file = Paths.get(entry, name).toString();
                String reason = loadFile(file, FROM_LIBRARY_PATH);
                if (reason == null) return true;
                if (reason.equals(NO_SUCH_FILE)) continue;
                found = true;
                attempts.add(file + " (on " + property + "): " + reason);
            }
        }
        if (!found) {
            StringBuilder sb = new StringBuilder("no ").append(name).append(" in ");
            for (int i = 0; i < LIBRARY_PATHS.length; i++) {
                sb.append(i == 0 ? "" : " or ").append(LIBRARY_PATHS[i])
                        .append(" [").append(System.getProperty(LIBRARY_PATHS[i], "")).append(']');
            }
            attempts.add(sb.toString());
        }
        return false;
    }

    /** A path property's entries, as the JDK splits them: none when it is empty, else one per separator and one more. */
    private static String[] entries(String path) {
        return path.isEmpty() ? new String[0] : path.split(File.pathSeparator, -1);
    }

    /** Why a library-path entry is not searched, or null where it is. */
    private static String skipReason(String entry) {
        if (entry.isEmpty()) return "an empty entry, which System.loadLibrary searches as the current directory";
        try {
            if (Paths.get(entry).isAbsolute()) return null;
        } catch (InvalidPathException e) {
            return "not a valid path (" + e.getMessage() + ")";
        }
        return "a relative entry, which System.loadLibrary searches from the current directory";
    }

    /**
     * Loads one file by its canonical path, which is the name the JDK hands the dynamic loader,
     * and keeps that path as the one loaded; where another class loader holds that file, loads a
     * private copy of it instead. Returns null once loaded, else the reason.
     */
    private static String loadFile(String file, String from) {
        String canonical = file;
        try {
            Path path = Paths.get(file);
            if (!path.isAbsolute()) return "not an absolute path";
            if (!Files.exists(path)) return NO_SUCH_FILE;
            canonical = path.toFile().getCanonicalPath();
            System.load(canonical);
            loadedPath = canonical;
            loadedFrom = from;
            return null;
        } catch (InvalidPathException e) {
            return "not a valid path: " + e.getMessage();
        } catch (Throwable t) {
            String reason = reason(t);
            if (!(t instanceof UnsatisfiedLinkError) || !reason.contains(HELD_ELSEWHERE)) return reason;
            String copy = loadPrivateCopy(canonical, from);
            return copy == null ? null : reason + "; a private copy of it did not load either: " + copy;
        }
    }

    /** The bundled copy, extracted to a private file; null once loaded, else the reason. */
    private static String loadBundled() {
        BundledLibrary bundled;
        try {
            bundled = BundledLibrary.ofThisJvm();
        } catch (IOException e) {
            return e.getMessage();
        }
        try (InputStream in = bundled.open()) {
            return PrivateCopy.load(in, bundled.entry(), copy -> loadCopy(copy, FROM_BUNDLE, null));
        } catch (IOException e) {
            // Closing the jar can fail after the copy loaded; loaded is loaded.
            return loadedPath != null ? null : e.getMessage();
        }
    }

    /**
     * Loads a private copy of {@code original}, which another class loader of this JVM holds:
     * the JVM refuses a second class loader the same file, not a copy of it.
     */
    private static String loadPrivateCopy(String original, String from) {
        try (InputStream in = Files.newInputStream(Paths.get(original))) {
            return PrivateCopy.load(in, original, copy -> loadCopy(copy, from, original));
        } catch (IOException | RuntimeException e) {
            return loadedPath != null ? null : "cannot read it to make a private copy: " + e;
        }
    }

    /** Loads a private copy by the name it was written under, which nothing else can know. */
    private static String loadCopy(Path copy, String from, String original) {
        try {
            String canonical = copy.toFile().getCanonicalPath();
            System.load(canonical);
            loadedPath = canonical;
            loadedFrom = from;
            copyOf = original;
            return null;
        } catch (Throwable t) {
            return reason(t);
        }
    }

    /**
     * What one attempt's throwable says. An {@code UnsatisfiedLinkError} carries the dynamic
     * loader's own words; anything else is named by its class. A JDK that refuses native access
     * throws {@code IllegalCallerException} (a class Java 8 does not have, hence the name).
     */
    static String reason(Throwable t) {
        if (t.getClass().getName().equals(ILLEGAL_CALLER)) {
            nativeAccessRefused = true;
            return "the JVM refuses native access to the unnamed module (" + t + ")";
        }
        if (t instanceof UnsatisfiedLinkError && t.getMessage() != null) return t.getMessage();
        return t.toString();
    }

    /** The bundled library's folder for an OS and architecture, or null where Tavlin does not run. */
    static String platform(String osName, String osArch) {
        return osName.equals(LINUX) ? wordSize(osArch) : null;
    }

    /** The bundled library's folder for an architecture on Linux, or null where it is not x86. */
    public static String wordSize(String osArch) {
        switch (osArch.toLowerCase(Locale.ROOT)) {
            case "amd64":
            case "x86_64":
                return "linux-x86_64";
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
                return "linux-x86";
            default:
                return null;
        }
    }

    private static String describeFailure(List<String> attempts) {
        boolean wrongWordSize = false;
        for (String a : attempts) wrongWordSize |= a.contains("ELF class") || a.contains("ELFCLASS");
        String model = System.getProperty("sun.arch.data.model", "unknown");
        StringBuilder sb = new StringBuilder("Tavlin could not load libtavlin.so (os.name=")
                .append(System.getProperty("os.name")).append(", os.arch=").append(System.getProperty("os.arch"))
                .append(", ").append(model).append("-bit JVM)");
        // A refusal is the one cause of every attempt, and the first line is all some hosts show.
        if (nativeAccessRefused) sb.append(": the JVM refuses native access; ").append(NATIVE_ACCESS_REMEDY);
        sb.append(". Attempts:");
        for (int i = 0; i < attempts.size(); i++) sb.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        if (nativeAccessRefused) return sb.toString();
        sb.append("\nTavlin runs on x86 Linux only. A 32-bit JVM needs the 32-bit library and a 64-bit JVM the 64-bit one");
        if (wrongWordSize) sb.append("; the library found was built for the other word size, which is what \"wrong ELF class\" means");
        sb.append(". Install the tavlin package, or put tavlin.jar from a full build on the class path.");
        return sb.toString();
    }
}
