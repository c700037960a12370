package tavlin;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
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
 * <p>A library file can belong to one class loader only, so a second class loader in the same
 * JVM, finding the system copy taken, falls back to a bundled copy, which is a different file.
 */
public final class Loader {
    /** The system property naming the library file to load, and nothing else. */
    public static final String PROPERTY = "tavlin.library";

    static final String FROM_PROPERTY = "tavlin.library";
    static final String FROM_LIBRARY_PATH = "java.library.path";
    static final String FROM_BUNDLE = "bundled";

    private static String loadedPath;
    private static String loadedFrom;
    private static String failure;

    private Loader() {}

    /**
     * Loads the library unless this class loader already has; called by {@code ParallelTavlin}.
     *
     * @throws UnsatisfiedLinkError listing every attempt, when no copy could be loaded
     */
    public static synchronized void load() {
        if (loadedPath != null) return;
        if (failure != null) throw new UnsatisfiedLinkError(failure);
        List<String> attempts = new ArrayList<>();
        boolean wrongWordSize = false;

        String property = System.getProperty(PROPERTY);
        if (property != null) {
            String reason = tryLoad(property, FROM_PROPERTY);
            if (reason == null) return;
            attempts.add("-D" + PROPERTY + "=" + property + ": " + reason);
            attempts.add("(with " + PROPERTY + " set, nothing else is tried)");
            wrongWordSize = reason.contains("ELF class") || reason.contains("ELFCLASS");
        } else {
            String reason = tryLoadLibrary();
            if (reason == null) return;
            attempts.add("System.loadLibrary(\"tavlin\") on java.library.path ["
                    + System.getProperty("java.library.path", "") + "]: " + reason);
            wrongWordSize = reason.contains("ELF class") || reason.contains("ELFCLASS");
            reason = tryBundled();
            if (reason == null) return;
            attempts.add("copy bundled in the jar: " + reason);
        }
        failure = describeFailure(attempts, wrongWordSize);
        throw new UnsatisfiedLinkError(failure);
    }

    /** The file that was loaded; for a bundled copy, the extracted file, deleted since. */
    static synchronized String path() {
        return loadedPath;
    }

    /** Which step loaded the library: {@code tavlin.library}, {@code java.library.path} or {@code bundled}. */
    static synchronized String source() {
        return loadedFrom;
    }

    private static String tryLoad(String file, String from) {
        Path path;
        try {
            path = Path.of(file);
        } catch (InvalidPathException e) {
            return "not a valid path: " + e.getMessage();
        }
        if (!path.isAbsolute()) return "not an absolute path";
        if (!Files.exists(path)) return "no such file";
        try {
            System.load(file);
        } catch (UnsatisfiedLinkError e) {
            return e.getMessage();
        }
        loadedPath = file;
        loadedFrom = from;
        return null;
    }

    private static String tryLoadLibrary() {
        try {
            System.loadLibrary("tavlin");
        } catch (UnsatisfiedLinkError e) {
            return e.getMessage();
        }
        // loadLibrary loads the first match on the path; the same search names the file.
        String name = System.mapLibraryName("tavlin");
        String found = "(on java.library.path)";
        for (String dir : System.getProperty("java.library.path", "").split(java.io.File.pathSeparator)) {
            try {
                if (!dir.isEmpty() && Files.exists(Path.of(dir, name))) {
                    found = Path.of(dir, name).toAbsolutePath().toString();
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

    private static String tryBundled() {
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
                in.transferTo(out);
            }
            String reason = tryLoad(file.toString(), FROM_BUNDLE);
            if (reason != null && Mounts.isNoexec(dir)) {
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
            } catch (IOException ignored) {
                // Leaves an empty private directory behind at worst; loading is what matters.
            }
        }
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
                .append(", ").append(model).append("-bit JVM). Attempts:");
        for (int i = 0; i < attempts.size(); i++) sb.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        sb.append("\nTavlin runs on x86 Linux only. A 32-bit JVM needs the 32-bit library and a 64-bit JVM the 64-bit one");
        if (wrongWordSize) sb.append("; the library found was built for the other word size, which is what \"wrong ELF class\" means");
        sb.append(". Install the tavlin package, or put tavlin.jar from a full build on the class path.");
        return sb.toString();
    }
}
