package tavlin;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * Loads {@code libtavlin.so} for {@code ParallelTavlin}, once per class loader. The search order:
 *
 * <ol>
 *   <li>If the system property {@code tavlin.library} is set, it is the absolute path of the
 *       library, loaded with {@link System#load}. Nothing else is tried.
 *   <li>Otherwise {@code System.loadLibrary("tavlin")}, which searches {@code java.library.path}
 *       and so finds a Debian install in {@code /usr/lib/<multiarch>/jni}.
 *   <li>Otherwise the copy bundled in {@code tavlin.jar} for this JVM's OS and architecture,
 *       under {@code tavlin/native/linux-x86_64/} or {@code tavlin/native/linux-x86/}. It is
 *       written to a new file in a fresh owner-only directory under {@code java.io.tmpdir},
 *       loaded, and deleted again.
 *   <li>Otherwise one {@link UnsatisfiedLinkError} lists every attempt and why it failed.
 * </ol>
 *
 * <p>Whatever an attempt throws counts as its reason: besides {@code UnsatisfiedLinkError}, a JDK
 * 24 or newer that refuses native access throws {@code IllegalCallerException}, and a security
 * manager {@code SecurityException}. The outcome is kept: after a failure every later request
 * throws an {@code UnsatisfiedLinkError} with the same message, and nothing is tried again.
 *
 * <p>A library file can belong to one class loader only, so a second class loader in the same
 * JVM, finding the system copy taken, falls back to a bundled copy, which is a different file.
 */
public final class Loader {
    /** The system property naming the library file to load, and nothing else. */
    public static final String PROPERTY = "tavlin.library";

    static final String FROM_PROPERTY = "tavlin.library";
    static final String FROM_LIBRARY_PATH = "java.library.path";
    static final String FROM_BUNDLE = "bundled";

    /** How to give the unnamed module native access; the jar's manifest does it for java -jar. */
    static final String NATIVE_ACCESS_REMEDY =
            "run java with --enable-native-access=ALL-UNNAMED, or run java -jar tavlin.jar, whose manifest enables it";
    private static final String ILLEGAL_CALLER = "java.lang.IllegalCallerException";

    private static boolean tried;
    private static String loadedPath;
    private static String loadedFrom;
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

    /** The file that was loaded; for a bundled copy, the extracted file, deleted since. */
    static synchronized String path() {
        load();
        return loadedPath;
    }

    /** Which step loaded the library: {@code tavlin.library}, {@code java.library.path} or {@code bundled}. */
    static synchronized String source() {
        load();
        return loadedFrom;
    }

    /** The message of the one failure; null while loading has not failed. */
    static synchronized String failure() {
        return failure;
    }

    /** Whether the JVM refused native access to an attempt: JDK 24 or newer, under {@code deny}. */
    static synchronized boolean nativeAccessRefused() {
        return nativeAccessRefused;
    }

    /**
     * What {@code Module.isNativeAccessEnabled()} said of this class's module just before the
     * load; null before Java 22, which lacks the method, and before the load attempt.
     */
    static synchronized Boolean nativeAccessEnabledAtLoad() {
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
        boolean wrongWordSize;

        String property = System.getProperty(PROPERTY);
        if (property != null) {
            String reason = loadFile(property, FROM_PROPERTY);
            if (reason == null) return null;
            attempts.add("-D" + PROPERTY + "=" + property + ": " + reason);
            attempts.add("(with " + PROPERTY + " set, nothing else is tried)");
            wrongWordSize = isWrongWordSize(reason);
        } else {
            String reason = loadFromLibraryPath();
            if (reason == null) return null;
            attempts.add("System.loadLibrary(\"tavlin\") on java.library.path ["
                    + System.getProperty("java.library.path", "") + "]: " + reason);
            wrongWordSize = isWrongWordSize(reason);
            reason = loadBundled();
            if (reason == null) return null;
            attempts.add("copy bundled in the jar: " + reason);
        }
        return describeFailure(attempts, wrongWordSize);
    }

    private static boolean isWrongWordSize(String reason) {
        return reason.contains("ELF class") || reason.contains("ELFCLASS");
    }

    private static String loadFile(String file, String from) {
        Path path;
        try {
            path = Paths.get(file);
        } catch (InvalidPathException e) {
            return "not a valid path: " + e.getMessage();
        }
        if (!path.isAbsolute()) return "not an absolute path";
        if (!Files.exists(path)) return "no such file";
        try {
            System.load(file);
        } catch (Throwable t) {
            return reason(t);
        }
        loadedPath = file;
        loadedFrom = from;
        return null;
    }

    private static String loadFromLibraryPath() {
        try {
            System.loadLibrary("tavlin");
        } catch (Throwable t) {
            return reason(t);
        }
        // loadLibrary loads the first match on the path; the same search names the file.
        String name = System.mapLibraryName("tavlin");
        String found = "(on java.library.path)";
        for (String dir : System.getProperty("java.library.path", "").split(java.io.File.pathSeparator)) {
            try {
                if (!dir.isEmpty() && Files.exists(Paths.get(dir, name))) {
                    found = Paths.get(dir, name).toAbsolutePath().toString();
                    break;
                }
            } catch (InvalidPathException e) {
                // loadLibrary skipped such an entry too.
            }
        }
        loadedPath = found;
        loadedFrom = FROM_LIBRARY_PATH;
        return null;
    }

    private static String loadBundled() {
        String platform = platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        if (platform == null) {
            return "none for os.name=" + System.getProperty("os.name") + ", os.arch=" + System.getProperty("os.arch");
        }
        String resource = "native/" + platform + "/" + System.mapLibraryName("tavlin");
        URL url = Loader.class.getResource(resource);
        if (url == null) return "tavlin/" + resource + " is not in this jar";
        Path dir;
        try {
            // Owner-only permissions, a name nobody can predict, and a directory that did not
            // exist before: nothing in it can have been planted or linked elsewhere.
            dir = Files.createTempDirectory("tavlin-");
        } catch (IOException | RuntimeException e) {
            return "cannot make a directory in java.io.tmpdir (" + System.getProperty("java.io.tmpdir") + "): " + e;
        }
        Path file = dir.resolve(System.mapLibraryName("tavlin"));
        try {
            try (InputStream in = url.openStream();
                    OutputStream out = Files.newOutputStream(file, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
                Streams.copy(in, out);
            }
            String reason = loadFile(file.toString(), FROM_BUNDLE);
            if (reason != null && !nativeAccessRefused && Mounts.isNoexec(dir)) {
                return "java.io.tmpdir (" + System.getProperty("java.io.tmpdir") + ") is on a noexec mount, so the"
                        + " extracted copy cannot be mapped; set -Djava.io.tmpdir to a folder on a mount that"
                        + " allows executables (" + reason + ")";
            }
            return reason;
        } catch (IOException | RuntimeException e) {
            return "cannot extract tavlin/" + resource + " to " + dir + ": " + e;
        } finally {
            try {
                Files.deleteIfExists(file);
                Files.deleteIfExists(dir);
            } catch (IOException | RuntimeException ignored) {
                // Leaves an empty private directory behind at worst; loading is what matters.
            }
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
        if (!osName.equals("Linux")) return null;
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

    private static String describeFailure(List<String> attempts, boolean wrongWordSize) {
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
