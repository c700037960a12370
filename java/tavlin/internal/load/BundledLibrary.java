// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import tavlin.internal.base.Streams;

/**
 * The copy of {@code libtavlin.so} bundled, for this JVM's OS and architecture, in the jar (or
 * class folder) that Tavlin's classes came from. It is read through the jar file itself: a
 * {@code jar:} URL cannot name a jar in a folder whose name ends in "!".
 */
final class BundledLibrary {
    /**
     * The jar's folder of bundled copies, one folder below it per platform that
     * {@link Loader#platform} names. CMakeLists.txt bundles each word size's library there, and
     * LoaderTest checks that tavlin.jar holds exactly the entries {@link #entryFor} names.
     */
    static final String FOLDER = "tavlin/native/";

    /** The entry's name in the jar, such as {@code tavlin/native/linux-x86_64/libtavlin.so}. */
    private final String entry;
    /** The local jar file or class folder; null where the class loader reads no local file. */
    private final Path source;
    /** What to name when the source is not a local file. */
    private final URL location;

    /** The bundled copy is not where it was looked for. */
    static final class Missing extends IOException {
        private static final long serialVersionUID = 1L;

        Missing(String message) {
            super(message);
        }
    }

    private BundledLibrary(String entry, Path source, URL location) {
        this.entry = entry;
        this.source = source;
        this.location = location;
    }

    /**
     * The bundled copy for this JVM, wherever Tavlin's classes came from.
     *
     * @throws IOException saying why there can be none: an OS or architecture Tavlin does not
     *     run on, or a class loader that does not tell where the class came from
     */
    static BundledLibrary ofThisJvm() throws IOException {
        String entry = entryOfThisJvm();
        URL location;
        Path source;
        try {
            location = location();
            source = location == null ? null : localFile(location);
        } catch (RuntimeException e) {
            throw new IOException("cannot tell which jar this class came from: " + e, e);
        }
        return new BundledLibrary(entry, source, location);
    }

    /** The bundled copy for this JVM in a given jar or class folder; for tests. */
    static BundledLibrary in(Path source) throws IOException {
        return new BundledLibrary(entryOfThisJvm(), source, null);
    }

    private static String entryOfThisJvm() throws IOException {
        String platform = Loader.platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        if (platform == null) {
            throw new IOException("none for os.name=" + System.getProperty("os.name") + ", os.arch=" + System.getProperty("os.arch"));
        }
        return entryFor(platform);
    }

    /** The entry of the bundled copy for a platform, such as {@code linux-x86_64}. */
    static String entryFor(String platform) {
        return FOLDER + platform + "/" + System.mapLibraryName("tavlin");
    }

    String entry() {
        return entry;
    }

    /** The jar or class folder, or the class loader's location where that is not a local file. */
    String where() {
        return source != null ? source.toString() : String.valueOf(location);
    }

    /**
     * The entry's bytes, as a stream that closes the jar with it.
     *
     * @throws Missing where the entry is missing, saying where it was looked for
     * @throws IOException where it cannot be read, saying what and from where
     */
    InputStream open() throws IOException {
        try {
            if (source != null && !Files.isDirectory(source)) {
                JarFile jar = new JarFile(source.toFile(), false);
                try {
                    JarEntry e = jar.getJarEntry(entry);
                    if (e == null) throw new Missing(entry + " is not in this jar (" + source + ")");
                    return new FilterInputStream(jar.getInputStream(e)) {
                        @Override
                        public void close() throws IOException {
                            try {
                                super.close();
                            } finally {
                                jar.close();
                            }
                        }
                    };
                } catch (IOException | RuntimeException e) {
                    jar.close();
                    throw e;
                }
            }
            if (source != null) {
                Path file = source.resolve(entry);
                if (!Files.isRegularFile(file)) throw new Missing(entry + " is not in the class folder " + source);
                return Files.newInputStream(file);
            }
            InputStream in = Loader.class.getResourceAsStream("/" + entry);
            if (in == null) throw new Missing(entry + " is not among this class loader's resources");
            return in;
        } catch (Missing e) {
            throw e;
        } catch (IOException | RuntimeException e) {
            throw new IOException("cannot read " + entry + " from " + where() + ": " + e, e);
        }
    }

    /**
     * The entry's bytes, read in memory and never written anywhere.
     *
     * @throws IOException where it is missing or unreadable, or larger than {@link Streams#LIMIT}
     */
    byte[] read() throws IOException {
        try (InputStream in = open()) {
            return Streams.read(in);
        }
    }

    /** Where this class was loaded from, or null where its class loader does not say. */
    private static URL location() {
        CodeSource cs = Loader.class.getProtectionDomain().getCodeSource();
        return cs == null ? null : cs.getLocation();
    }

    /** The local file or folder a file: URL names, or null for any other URL. */
    private static Path localFile(URL location) {
        if (!location.getProtocol().equals("file")) return null;
        try {
            return Paths.get(location.toURI());
        } catch (URISyntaxException e) {
            // A class loader given an unencoded URL, such as file:/a b/tavlin.jar: its path is the name.
            return Paths.get(location.getPath());
        }
    }
}
