package tavlin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Each load path on its own, in a fresh JVM running {@code java -cp tavlin.jar tavlin.Main --check},
 * and the class-loader cases in this one. Paths come from the build through system properties.
 */
class LoaderTest {
    static final String JAR = FreshJvm.JAR;
    static final String SYSTEM_JAR = System.getProperty("tavlin.test.systemjar");
    static final String LIB = System.getProperty("tavlin.test.lib");
    static final String LIB32 = System.getProperty("tavlin.test.lib32");
    static final String PLANTED = System.getProperty("tavlin.test.planted");
    static final String NATIVE_ACCESS = "--enable-native-access=ALL-UNNAMED";
    static final String NOT_ENABLED = "warning: native access is not enabled for the unnamed module: loading libtavlin.so"
            + " will be blocked by a future JDK unless run with --enable-native-access=ALL-UNNAMED or --illegal-native-access=allow";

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

    /** What a runtime does with one way of starting tavlin.jar. */
    enum Access {
        /** Loads; neither the JDK nor --check says anything about native access. */
        SILENT(true, false, null),
        /** Loads; the JDK prints its warning, and --check warns that a future JDK will refuse. */
        JDK_WARNS(true, true, NOT_ENABLED),
        /** Loads, without the JDK's warning (--illegal-native-access=allow), and --check still warns. */
        ALLOWED(true, false, NOT_ENABLED),
        /** Refused: not loaded, status 3, and the refusal is a certain reason with its remedy. */
        REFUSED(false, false, "writes have no effect: Java " + System.getProperty("java.specification.version")
                + " refuses native access to the unnamed module");

        final boolean loads;
        final boolean jdkWarning;
        final String line;

        Access(boolean loads, boolean jdkWarning, String line) {
            this.loads = loads;
            this.jdkWarning = jdkWarning;
            this.line = line;
        }
    }

    /** One way to start the command line, and what JDK 24 and newer, and older runtimes, do with it. */
    record Start(String name, List<String> flags, boolean jar, Access restricting, Access older) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Start> starts() {
        String deny = "--illegal-native-access=deny";
        return Stream.of(
                new Start("java_jar", List.of(), true, Access.SILENT, Access.SILENT),
                new Start("java_jar_deny", List.of(deny), true, Access.SILENT, Access.SILENT),
                new Start("class_path", List.of(), false, Access.JDK_WARNS, Access.SILENT),
                new Start("class_path_enabled", List.of(NATIVE_ACCESS), false, Access.SILENT, Access.SILENT),
                new Start("class_path_allow", List.of("--illegal-native-access=allow"), false, Access.ALLOWED, Access.SILENT),
                new Start("class_path_deny", List.of(deny), false, Access.REFUSED, Access.SILENT),
                new Start("class_path_deny_enabled", List.of(deny, NATIVE_ACCESS), false, Access.SILENT, Access.SILENT));
    }

    /**
     * The manifest, the flags and the loader's handling of a refusal. Every start goes through
     * -XX:+IgnoreUnrecognizedVMOptions, with which runtimes older than 24 ignore the newer flags,
     * as the README's one command line for every runtime relies on.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("starts")
    void nativeAccessAsTheRuntimeRulesIt(Start s, @TempDir Path tmp) throws Exception {
        Access want = FreshJvm.RESTRICTS_JNI ? s.restricting() : s.older();
        List<String> args = new ArrayList<>(List.of("-Xcheck:jni", "-XX:+IgnoreUnrecognizedVMOptions",
                "-Djava.library.path=/nonexistent", "-Djava.io.tmpdir=" + tmp));
        args.addAll(s.flags());
        args.addAll(s.jar() ? List.of("-jar", JAR, "--check") : List.of("-cp", JAR, "tavlin.Main", "--check"));
        FreshJvm.Result r = FreshJvm.run(args);

        if (want.loads) {
            assertTrue(r.out().startsWith("library: ") && r.out().contains("(bundled)\n"), r.toString());
            assertTrue(r.status() == 0 || r.status() == 1, r.toString());
        } else {
            assertEquals(3, r.status(), r.toString());
            assertTrue(r.out().startsWith("library: not loaded: Tavlin could not load libtavlin.so"), r.toString());
            assertEquals(2, r.out().split("java.lang.IllegalCallerException", -1).length - 1, "both attempts refused: " + r);
            assertTrue(r.out().contains(Loader.NATIVE_ACCESS_REMEDY), r.toString());
        }
        List<String> about = r.out().lines().filter(l -> l.contains("native access")
                && (l.startsWith("warning: ") || l.startsWith("writes have no effect: "))).toList();
        if (want.line == null) {
            assertEquals(List.of(), about, r.toString());
        } else {
            assertEquals(1, about.size(), r.toString());
            assertTrue(about.get(0).startsWith(want.line), r.toString());
        }

        List<String> err = r.err().lines().filter(l -> !l.isEmpty()).toList();
        if (want.jdkWarning) {
            assertEquals(FreshJvm.JDK_WARNING, err.get(0), r.toString());
            assertEquals(4, err.size(), "the JDK's four lines and nothing else: " + r);
            assertTrue(err.stream().allMatch(l -> l.startsWith("WARNING: ")), r.toString());
        } else {
            assertEquals(List.of(), err, r.toString());
        }
        assertFalse(r.out().contains("\tat "), "a stack trace: " + r);
    }

    /**
     * A load attempt that throws something other than UnsatisfiedLinkError is a failed attempt
     * too. Before JDK 24 a security manager refusing loadLibrary throws SecurityException; JDK 24
     * removed the security manager, and its IllegalCallerException is the deny case above.
     */
    @Test
    void aSecurityExceptionIsAFailedAttempt(@TempDir Path tmp) throws Exception {
        assumeTrue(Runtime.version().feature() < 24, "JDK 24 and newer have no security manager");
        Path policy = Files.writeString(tmp.resolve("no-libraries.policy"), "grant {\n"
                + "  permission java.util.PropertyPermission \"*\", \"read\";\n"
                + "  permission java.io.FilePermission \"<<ALL FILES>>\", \"read,write,delete\";\n"
                + "  permission java.lang.RuntimePermission \"exitVM.*\";\n"
                + "};\n");
        FreshJvm.Result r = FreshJvm.run(List.of("-Djava.security.manager", "-Djava.security.policy==" + policy,
                "-Djava.library.path=/nonexistent", "-Djava.io.tmpdir=" + tmp, "-cp", JAR, "tavlin.Main", "--check"));
        assertEquals(3, r.status(), r.toString());
        assertTrue(r.out().startsWith("library: not loaded: Tavlin could not load libtavlin.so"), r.toString());
        assertTrue(r.out().contains("1. System.loadLibrary(\"tavlin\") on java.library.path [/nonexistent]: java.security.AccessControlException"), r.toString());
        assertTrue(r.out().contains("2. copy bundled in the jar: java.security.AccessControlException"), r.toString());
        assertFalse((r.out() + r.err()).contains("\tat "), "a stack trace: " + r);
        // The JDK's own notice that the security manager is deprecated is all that may be on stderr.
        assertTrue(r.err().lines().allMatch(l -> l.isEmpty() || l.startsWith("WARNING: ") && l.contains("Security Manager")), r.toString());
    }

    /** Each call that needs the library, twice, in a class loader where it cannot load. */
    enum Call {
        WRITE_BYTE, PORT_WRITE, LIBRARY_PATH, LIBRARY_SOURCE;

        Object invoke(ClassLoader loader) throws ReflectiveOperationException {
            Class<?> port = Class.forName("tavlin.Port", false, loader);
            switch (this) {
                case WRITE_BYTE:
                    return Class.forName("ParallelTavlin", false, loader).getMethod("WriteByte", int.class, int.class).invoke(null, 0x378, 1);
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
     * error on trial 2, never NoClassDefFoundError; so do the other calls. The system jar has no
     * bundled copy, and the build's library belongs to this JVM's class path, so nothing loads.
     */
    @ParameterizedTest(name = "{0}")
    @EnumSource(Call.class)
    void aFailedLoadFailsTheSameWayEveryTime(Call first) throws Exception {
        assertEquals("java.library.path", Port.librarySource(), "this class loader holds the build's library");
        try (URLClassLoader other = isolatedLoader(SYSTEM_JAR)) {
            List<Call> calls = new ArrayList<>(List.of(first, first));
            for (Call c : Call.values()) if (c != first) calls.add(c);
            List<String> loaderMessages = new ArrayList<>();
            List<String> writeByteMessages = new ArrayList<>();
            for (Call c : calls) {
                Throwable t = assertThrows(InvocationTargetException.class, () -> c.invoke(other)).getCause();
                assertEquals(UnsatisfiedLinkError.class, t.getClass(), () -> c + " after " + first + ": " + stackTrace(t));
                (c == Call.WRITE_BYTE ? writeByteMessages : loaderMessages).add(t.getMessage());
            }
            assertEquals(1, loaderMessages.stream().distinct().count(), "messages: " + loaderMessages);
            String message = loaderMessages.get(0);
            assertTrue(message.startsWith("Tavlin could not load libtavlin.so"), message);
            assertTrue(message.contains("already loaded in another classloader"), message);
            assertTrue(message.contains("tavlin/native/linux-x86_64/libtavlin.so is not in this jar"), message);
            // A call of a native method runs none of Tavlin's code: the JVM names the unbound method.
            assertEquals(1, writeByteMessages.stream().distinct().count(), "messages: " + writeByteMessages);
            assertTrue(writeByteMessages.get(0).contains("ParallelTavlin.WriteByte"), writeByteMessages.get(0));
            // Diagnostics still work there.
            Class.forName("tavlin.Port", false, other).getMethod("obstacles").invoke(null);
        }
    }

    private static String stackTrace(Throwable t) {
        java.io.StringWriter w = new java.io.StringWriter();
        t.printStackTrace(new java.io.PrintWriter(w));
        return w.toString();
    }

    /** The line of --check that names the library; a JVM may print its own warnings before it. */
    private static String libraryLine(String out) {
        return out.lines().filter(l -> l.startsWith("library: ")).findFirst().orElse("");
    }

    private static URLClassLoader isolatedLoader() throws IOException {
        return isolatedLoader(JAR);
    }

    private static URLClassLoader isolatedLoader(String jar) throws IOException {
        return new URLClassLoader(new URL[] {Path.of(jar).toUri().toURL()}, ClassLoader.getPlatformClassLoader());
    }

    /**
     * Runs --check in a fresh JVM, on the class path with native access enabled, and returns what
     * it printed: nothing on standard error, and status 0 or 1 where it loaded a library, 3 where
     * it did not.
     */
    private static String check(List<String> flags, List<String> wrap, Path mark) throws Exception {
        List<String> args = new ArrayList<>(List.of("-Xcheck:jni", NATIVE_ACCESS));
        args.addAll(flags);
        args.addAll(List.of("-cp", JAR, "tavlin.Main", "--check"));
        FreshJvm.Result r = FreshJvm.run(wrap, args, Map.of("TAVLIN_PLANTED_MARK", mark.toString()), null);
        boolean loaded = !r.out().startsWith("library: not loaded: ");
        assertTrue(loaded ? r.status() == 0 || r.status() == 1 : r.status() == 3, r.toString());
        // HotSpot reads a 32-bit library's header as a 64-bit one before dlopen refuses it, finds
        // no non-executable stack there, and says so; that note is the JVM's, not Tavlin's.
        String note = "OpenJDK 64-Bit Server VM warning: You have loaded library " + LIB32 + " which might have disabled stack guard.";
        String err = r.err().startsWith(note) ? r.err().lines().skip(2).collect(Collectors.joining("\n")) : r.err();
        assertEquals("", err, r.toString());
        assertFalse(r.out().contains("WARNING"), r.toString());
        return r.out();
    }
}
