package tavlin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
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
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Each load path on its own, in a fresh JVM running {@code java -cp tavlin.jar tavlin.Main --check},
 * and the class-loader cases in this one. Paths come from the build through system properties.
 */
class LoaderTest {
    static final String JAR = System.getProperty("tavlin.test.jar");
    static final String LIB = System.getProperty("tavlin.test.lib");
    static final String LIB32 = System.getProperty("tavlin.test.lib32");
    static final String PLANTED = System.getProperty("tavlin.test.planted");

    /** What a case's JVM is given, and what its --check must print. */
    record Case(String name, List<String> flags, String expectLibrary, List<String> expectText) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        String dir = Path.of(LIB).getParent().toString();
        return Stream.of(
                new Case("property", List.of("-Dtavlin.library=" + LIB, "-Djava.library.path=/nonexistent"),
                        LIB + " (tavlin.library)", List.of()),
                new Case("property_wrong_path_does_not_fall_back",
                        List.of("-Dtavlin.library=/nonexistent/libtavlin.so", "-Djava.library.path=" + dir),
                        null, List.of("1. -Dtavlin.library=/nonexistent/libtavlin.so: no such file",
                                "(with tavlin.library set, nothing else is tried)")),
                new Case("property_relative_path", List.of("-Dtavlin.library=libtavlin.so"),
                        null, List.of("-Dtavlin.library=libtavlin.so: not an absolute path")),
                new Case("property_wrong_word_size", List.of("-Dtavlin.library=" + LIB32),
                        null, List.of("wrong ELF class", "A 32-bit JVM needs the 32-bit library and a 64-bit JVM the 64-bit one",
                                "built for the other word size", "64-bit JVM")),
                new Case("library_path", List.of("-Djava.library.path=" + dir),
                        LIB + " (java.library.path)", List.of()),
                new Case("wrong_word_size_on_library_path_falls_back", List.of("-Djava.library.path=" + Path.of(LIB32).getParent()),
                        "(bundled)", List.of()),
                new Case("bundled_when_library_path_has_none", List.of("-Djava.library.path=/nonexistent"),
                        "(bundled)", List.of()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void loadsFromTheExpectedPlace(Case c, @TempDir Path tmp) throws Exception {
        List<String> flags = new ArrayList<>(c.flags());
        flags.add("-Djava.io.tmpdir=" + tmp);
        String out = check(flags, List.of(), tmp.resolve("mark"));
        String first = libraryLine(out);
        if (c.expectLibrary() == null) {
            assertTrue(first.startsWith("library: not loaded: Tavlin could not load libtavlin.so"), out);
            assertFalse(out.contains("bundled"), "fell back although it must not: " + out);
        } else if (c.expectLibrary().equals("(bundled)")) {
            assertTrue(first.startsWith("library: " + tmp.toRealPath() + "/tavlin-") || first.startsWith("library: " + tmp + "/tavlin-"), out);
            assertTrue(first.endsWith("/libtavlin.so (bundled)"), out);
        } else {
            assertEquals("library: " + c.expectLibrary(), first, out);
        }
        for (String text : c.expectText()) assertTrue(out.contains(text), "no [" + text + "] in: " + out);
        try (Stream<Path> left = Files.list(tmp)) {
            assertEquals(List.of(), left.toList(), "left behind in java.io.tmpdir");
        }
    }

    /** Files a careless loader would write to or reuse: a fixed name, links, and a planted library. */
    @Test
    void plantedFilesAreNeverLoaded(@TempDir Path tmp) throws Exception {
        Path planted = Path.of(PLANTED);
        List<Path> bait = List.of(tmp.resolve("libtavlin.so"), tmp.resolve("tavlin/libtavlin.so"),
                tmp.resolve("tavlin/native/linux-x86_64/libtavlin.so"), tmp.resolve("tavlin-" + Port.VERSION + "/libtavlin.so"));
        for (Path p : bait) {
            Files.createDirectories(p.getParent());
            Files.copy(planted, p);
        }
        Files.createSymbolicLink(tmp.resolve("libtavlin-" + Port.VERSION + ".so"), planted);
        Files.createSymbolicLink(tmp.resolve("tavlin-root"), tmp.resolve("tavlin"));
        Path mark = tmp.resolve("mark");

        String out = check(List.of("-Djava.library.path=/nonexistent", "-Djava.io.tmpdir=" + tmp), List.of(), mark);
        assertTrue(libraryLine(out).endsWith("/libtavlin.so (bundled)"), out);
        assertFalse(Files.exists(mark), "a planted library was loaded: " + out);
        for (Path p : bait) assertFalse(out.contains(p.toString() + " "), out);
    }

    @Test
    void noexecTempDirectoryIsNamedAsTheCause(@TempDir Path tmp) throws Exception {
        assumeTrue(new ProcessBuilder("unshare", "-m", "true").start().waitFor() == 0,
                "making a noexec mount needs a mount namespace (run as root)");
        Path noexec = Files.createDirectory(tmp.resolve("noexec"));
        List<String> wrap = List.of("unshare", "-m", "sh", "-c",
                "mount -t tmpfs -o noexec tavlin-noexec \"$0\" && exec \"$@\"", noexec.toString());
        String out = check(List.of("-Djava.library.path=/nonexistent", "-Djava.io.tmpdir=" + noexec), wrap, tmp.resolve("mark"));
        assertTrue(out.contains("is on a noexec mount"), out);
        assertTrue(out.contains("set -Djava.io.tmpdir to a folder on a mount that allows executables"), out);
    }

    /** This JVM loaded the build's copy from java.library.path; a second class loader cannot share it. */
    @Test
    void secondClassLoaderFallsBackToABundledCopy() throws Exception {
        assertEquals("java.library.path", Port.librarySource());
        assertEquals(LIB, Port.libraryPath());
        try (URLClassLoader other = isolatedLoader()) {
            Class<?> port = Class.forName("tavlin.Port", true, other);
            assertEquals("bundled", port.getMethod("librarySource").invoke(null));
            assertNotEquals(LIB, port.getMethod("libraryPath").invoke(null));
            port.getMethod("write", int.class, int.class).invoke(null, 0x378, 0x41);
        }
    }

    @Test
    void loadingIsOncePerClassLoaderAcrossThreads() throws Exception {
        try (URLClassLoader other = isolatedLoader()) {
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

    /** The line of --check that names the library; a JVM may print its own warnings before it. */
    private static String libraryLine(String out) {
        return out.lines().filter(l -> l.startsWith("library: ")).findFirst().orElse("");
    }

    private static URLClassLoader isolatedLoader() throws IOException {
        return new URLClassLoader(new URL[] {Path.of(JAR).toUri().toURL()}, ClassLoader.getPlatformClassLoader());
    }

    /** Runs --check in a fresh JVM and returns what it printed; it must exit 0 or 1. */
    private static String check(List<String> flags, List<String> wrap, Path mark) throws Exception {
        List<String> cmd = new ArrayList<>(wrap);
        cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        cmd.add("-Xcheck:jni");
        cmd.addAll(flags);
        cmd.addAll(List.of("-cp", JAR, "tavlin.Main", "--check"));
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        pb.environment().put("TAVLIN_PLANTED_MARK", mark.toString());
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int status = p.waitFor();
        assertTrue(status == 0 || status == 1, "status " + status + ": " + out);
        assertFalse(out.contains("WARNING"), out);
        return out;
    }
}
