// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static tavlin.internal.load.LoaderTest.JAR;
import static tavlin.internal.load.LoaderTest.LIB;
import static tavlin.internal.load.LoaderTest.NATIVE_ACCESS;
import static tavlin.internal.load.LoaderTest.NOWHERE;
import static tavlin.internal.load.LoaderTest.SYSTEM_JAR;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.MethodSource;
import tavlin.Port;
import tavlin.internal.FreshJvm;

/**
 * Tavlin's classes loaded again in a new class loader, as MATLAB's javaaddpath and clear java do.
 * The JVM lets one class loader alone load a given file; this JVM's class path already holds the
 * build's library, found on java.library.path, so every class loader made here meets that refusal.
 */
class ClassLoaderTest {
    /** The emulated PC's driver: one class loader after another over a jar, each writing its value. */
    static final String DRIVER = System.getProperty("tavlin.test.driver");

    /** What the copy note of Diagnostics starts with, for a copy of {@code file} found through {@code source}. */
    static String copyNote(String file, String source) {
        return "the library is a private copy of " + file + " (found through " + source + "), since another class"
                + " loader of this JVM holds that file";
    }

    /** A second class loader over tavlin.jar loads a private copy of the file the first holds, not its own bundled copy. */
    @Test
    void aSecondClassLoaderLoadsAPrivateCopyOfTheSameFile() throws Exception {
        assertEquals("java.library.path", Port.librarySource());
        assertEquals(LIB, Port.libraryPath());
        try (URLClassLoader other = isolatedLoader(JAR)) {
            Class<?> port = Class.forName("tavlin.Port", true, other);
            assertEquals("java.library.path", port.getMethod("librarySource").invoke(null));
            Path copy = Path.of((String) port.getMethod("libraryPath").invoke(null));
            assertEquals(Path.of(System.getProperty("java.io.tmpdir")).toRealPath(), copy.getParent().getParent(), copy::toString);
            assertTrue(copy.getParent().getFileName().toString().matches("tavlin-[0-9]+"), copy::toString);
            assertFalse(Files.exists(copy.getParent()), "the copy and its folder are deleted once loaded: " + copy);
            List<?> obstacles = (List<?>) port.getMethod("obstacles").invoke(null);
            List<?> notes = obstacles.stream().filter(o -> o.toString().startsWith(copyNote(LIB, "java.library.path"))).toList();
            assertEquals(1, notes.size(), obstacles::toString);
            assertTrue(notes.get(0).toString().contains("the copy, " + copy + ", was deleted once loaded"), notes::toString);
            port.getMethod("write", int.class, int.class).invoke(null, 0x378, 0x41);
        }
    }

    /** One load path, and the jar that the driver's class loaders are made over. */
    record LoadPath(String name, List<String> flags, String jar, String source) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<LoadPath> loadPaths() {
        return Stream.of(
                new LoadPath("bundled", List.of(NOWHERE), JAR, "bundled"),
                new LoadPath("java_library_path", List.of("-Djava.library.path=" + Path.of(LIB).getParent()), SYSTEM_JAR,
                        "java.library.path"),
                new LoadPath("tavlin_library", List.of("-Dtavlin.library=" + LIB, NOWHERE), SYSTEM_JAR, "tavlin.library"));
    }

    /**
     * Two class loaders, one after the other, in a fresh JVM where the first holds the file: the
     * second loads, its write returns normally, and it says that it runs a private copy. A
     * bundled copy is private to each class loader anyway, and says nothing.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("loadPaths")
    void twoClassLoadersOneAfterTheOther(LoadPath p, @TempDir Path tmp) throws Exception {
        Path tmpdir = tmp.toRealPath();
        List<String> args = new ArrayList<>(List.of("-Xcheck:jni", NATIVE_ACCESS, "-Djava.io.tmpdir=" + tmpdir));
        args.addAll(p.flags());
        args.addAll(List.of("-cp", DRIVER, "TwoLoaders", p.jar(), "0x378", "0x21", "0x22"));
        FreshJvm.Result r = FreshJvm.run(args);
        assertEquals(0, r.status(), r.toString());
        assertEquals("", r.err(), r.toString());
        List<String> lines = r.out().lines().toList();

        String copyPattern = "library: " + tmpdir + "/tavlin-[0-9]+/libtavlin\\.so \\(" + p.source().replace(".", "\\.") + "\\)";
        String first = libraryLine(lines, 1);
        String second = libraryLine(lines, 2);
        if (p.source().equals("bundled")) {
            assertTrue(first.matches(copyPattern), r.toString());
        } else {
            assertEquals("library: " + LIB + " (" + p.source() + ")", first, r.toString());
        }
        assertTrue(second.matches(copyPattern), r.toString());
        assertNotEquals(first, second, r.toString());
        String copy = second.substring("library: ".length(), second.lastIndexOf(" ("));

        for (int n = 1; n <= 2; n++) {
            String prefix = "loader " + n + ": obstacle: the library is a private copy of ";
            List<String> notes = lines.stream().filter(l -> l.startsWith(prefix)).toList();
            if (n == 1 || p.source().equals("bundled")) {
                assertEquals(List.of(), notes, r.toString());
            } else {
                assertEquals(1, notes.size(), r.toString());
                assertTrue(notes.get(0).startsWith("loader 2: obstacle: " + copyNote(LIB, p.source()) + "; the copy, " + copy + ","),
                        r.toString());
            }
        }
        assertTrue(lines.contains("loader 1: wrote 0x21"), r.toString());
        assertTrue(lines.contains("loader 2: wrote 0x22"), r.toString());
        assertEquals("TAVLIN-DONE 2 loaders", lines.get(lines.size() - 1), r.toString());
        try (Stream<Path> left = Files.list(tmpdir)) {
            assertEquals(List.of(), left.toList(), "left behind in java.io.tmpdir");
        }
    }

    @Test
    void loadingIsOncePerClassLoaderAcrossThreads() throws Exception {
        try (URLClassLoader other = isolatedLoader(JAR)) {
            Method path = Class.forName("tavlin.Port", false, other).getMethod("libraryPath");
            ExecutorService pool = Executors.newFixedThreadPool(16);
            try {
                List<Callable<Object>> calls = new ArrayList<>();
                for (int i = 0; i < 16; i++) calls.add(() -> path.invoke(null));
                List<Object> paths = new ArrayList<>();
                for (Future<Object> f : pool.invokeAll(calls)) paths.add(f.get());
                assertEquals(1, paths.stream().distinct().count(), "paths: " + paths);
            } finally {
                pool.shutdown();
            }
        }
    }

    /** Each call that needs the library, twice, in a class loader where it cannot load. */
    enum Call {
        WRITE_BYTE, WRITE_BYTE_OVERLOAD, PORT_WRITE, LIBRARY_PATH, LIBRARY_SOURCE;

        Object invoke(ClassLoader loader) throws ReflectiveOperationException {
            Class<?> port = Class.forName("tavlin.Port", false, loader);
            switch (this) {
                case WRITE_BYTE:
                    return Class.forName("ParallelTavlin", false, loader).getMethod("WriteByte", int.class, int.class).invoke(null, 0x378, 1);
                case WRITE_BYTE_OVERLOAD:
                    return Class.forName("ParallelTavlin", false, loader).getMethod("WriteByte", double.class, double.class)
                            .invoke(null, 888.0, 1.0);
                case PORT_WRITE:
                    return port.getMethod("write", int.class, int.class).invoke(null, 0x378, 1);
                case LIBRARY_PATH:
                    return port.getMethod("libraryPath").invoke(null);
                default:
                    return port.getMethod("librarySource").invoke(null);
            }
        }
    }

    /**
     * One failure, the same every time: an experiment that catches it on trial 1 gets the same
     * error on trial 2, never NoClassDefFoundError; so do the other calls. The build's library
     * belongs to this JVM's class path, the system jar has no bundled copy, and the private copy
     * is refused, since java.io.tmpdir is empty while the class loader makes its one attempt.
     */
    @ParameterizedTest(name = "{0}")
    @EnumSource(Call.class)
    void aFailedLoadFailsTheSameWayEveryTime(Call first) throws Exception {
        assertEquals("java.library.path", Port.librarySource(), "this class loader holds the build's library");
        String tmpdir = System.getProperty("java.io.tmpdir");
        List<String> loaderMessages = new ArrayList<>();
        List<String> writeByteMessages = new ArrayList<>();
        try (URLClassLoader other = isolatedLoader(SYSTEM_JAR)) {
            List<Call> calls = new ArrayList<>(List.of(first, first));
            for (Call c : Call.values()) if (c != first) calls.add(c);
            System.setProperty("java.io.tmpdir", "");
            try {
                for (Call c : calls) {
                    Throwable t = assertThrows(InvocationTargetException.class, () -> c.invoke(other)).getCause();
                    assertEquals(UnsatisfiedLinkError.class, t.getClass(), () -> c + " after " + first + ": " + stackTrace(t));
                    (c == Call.WRITE_BYTE || c == Call.WRITE_BYTE_OVERLOAD ? writeByteMessages : loaderMessages).add(t.getMessage());
                }
            } finally {
                System.setProperty("java.io.tmpdir", tmpdir);
            }
            // Diagnostics still work there.
            Class.forName("tavlin.Port", false, other).getMethod("obstacles").invoke(null);
        }
        assertEquals(1, loaderMessages.stream().distinct().count(), "messages: " + loaderMessages);
        String message = loaderMessages.get(0);
        assertTrue(message.startsWith("Tavlin could not load libtavlin.so"), message);
        assertTrue(message.contains("\n  1. " + LIB + " (on java.library.path): Native Library " + LIB
                + " already loaded in another classloader; a private copy of it did not load either: java.io.tmpdir is empty,"
                + " not an absolute path, so the copy is not extracted;"), message);
        assertTrue(message.contains("\n  2. copy bundled in the jar: tavlin/native/linux-x86_64/libtavlin.so is not in this jar"), message);
        // A call of a native method runs none of Tavlin's code: the JVM names the unbound method,
        // for an overload too, which calls it.
        assertEquals(1, writeByteMessages.stream().distinct().count(), "messages: " + writeByteMessages);
        assertTrue(writeByteMessages.get(0).equals("'void ParallelTavlin.WriteByte(int, int)'")
                || writeByteMessages.get(0).equals("ParallelTavlin.WriteByte(II)V"), writeByteMessages.get(0));
    }

    /** Class loader N's library line, without its "loader N: " prefix. */
    private static String libraryLine(List<String> lines, int loader) {
        String prefix = "loader " + loader + ": ";
        return lines.stream().filter(l -> l.startsWith(prefix + "library: ")).map(l -> l.substring(prefix.length()))
                .findFirst().orElse("");
    }

    private static String stackTrace(Throwable t) {
        java.io.StringWriter w = new java.io.StringWriter();
        t.printStackTrace(new java.io.PrintWriter(w));
        return w.toString();
    }

    static URLClassLoader isolatedLoader(String jar) throws IOException {
        return new URLClassLoader(new URL[] {Path.of(jar).toUri().toURL()}, ClassLoader.getPlatformClassLoader());
    }
}
