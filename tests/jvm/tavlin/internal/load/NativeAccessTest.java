// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;
import static tavlin.internal.load.LoaderTest.JAR;
import static tavlin.internal.load.LoaderTest.LIB;
import static tavlin.internal.load.LoaderTest.NATIVE_ACCESS;
import static tavlin.internal.load.LoaderTest.NOT_ENABLED;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import tavlin.internal.FreshJvm;
import tavlin.internal.diag.Access;

/** What the JVM itself refuses, in a fresh JVM each: native access on JDK 24 and newer, and a security manager. */
class NativeAccessTest {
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
        args.addAll(s.jar() ? List.of("-jar", JAR, "--check") : List.of("-cp", JAR, "tavlin.internal.Main", "--check"));
        FreshJvm.Result r = FreshJvm.run(args);

        if (want.loads) {
            assertTrue(r.out().startsWith("library: ") && r.out().contains("(bundled)\n"), r.toString());
            assertTrue(r.status() == 0 || r.status() == 1, r.toString());
        } else {
            assertEquals(3, r.status(), r.toString());
            assertTrue(r.out().startsWith("library: not loaded: Tavlin could not load libtavlin.so"), r.toString());
            assertEquals(1, r.out().split("java.lang.IllegalCallerException", -1).length - 1, "the bundled copy refused: " + r);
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
                + "  permission java.lang.RuntimePermission \"getProtectionDomain\";\n"
                + "};\n");
        FreshJvm.Result r = FreshJvm.run(List.of("-Djava.security.manager", "-Djava.security.policy==" + policy,
                "-Djava.library.path=" + Path.of(LIB).getParent(), "-Djava.io.tmpdir=" + tmp, "-cp", JAR, "tavlin.internal.Main", "--check"));
        assertEquals(3, r.status(), r.toString());
        assertTrue(r.out().startsWith("library: not loaded: Tavlin could not load libtavlin.so"), r.toString());
        assertTrue(r.out().contains("1. " + LIB + " (on java.library.path): java.security.AccessControlException"), r.toString());
        assertTrue(r.out().contains("2. copy bundled in the jar: java.security.AccessControlException"), r.toString());
        assertFalse((r.out() + r.err()).contains("\tat "), "a stack trace: " + r);
        // The JDK's own notice that the security manager is deprecated is all that may be on stderr.
        assertTrue(r.err().lines().allMatch(l -> l.isEmpty() || l.startsWith("WARNING: ") && l.contains("Security Manager")), r.toString());
    }}
