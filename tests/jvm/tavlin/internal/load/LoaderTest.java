// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.Port;
import tavlin.internal.FreshJvm;
import tavlin.internal.cli.Commands;

/**
 * Each load path on its own, in a fresh JVM running {@code java -cp tavlin.jar tavlin.internal.Main --check}.
 * Paths come from the build through system properties, which the other loader tests share: a
 * second class loader is {@link ClassLoaderTest}'s, the JVM's refusals {@link NativeAccessTest}'s.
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

    static final String BOOT_PATH = System.getProperty("sun.boot.library.path");
    static final String NOWHERE = "-Djava.library.path=/nonexistent";
    static final List<String> NOEXEC = List.of("is on a noexec mount", "set -Djava.io.tmpdir to a folder on a mount that allows executables");

    /**
     * One environment of a fresh JVM and what its --check must print: the flags; the folder under
     * the case's own that a copy of the jar sits in (null: the build's jar where it is); the
     * system jar, which has no bundled copy, instead of tavlin.jar; a planted libtavlin.so in the
     * working directory; and the name of a folder mounted noexec to be java.io.tmpdir. Unless
     * the flags or the mount say otherwise, java.io.tmpdir is an empty folder of its own.
     */
    record Case(String name, List<String> flags, String jarFolder, boolean systemJar, boolean planted, String noexec,
            String expectLibrary, List<String> expectText) {
        Case(String name, List<String> flags, String expectLibrary, List<String> expectText) {
            this(name, flags, null, false, false, null, expectLibrary, expectText);
        }

        Case jarIn(String folder) {
            return new Case(name, flags, folder, systemJar, planted, noexec, expectLibrary, expectText);
        }

        Case withSystemJar() {
            return new Case(name, flags, jarFolder, true, planted, noexec, expectLibrary, expectText);
        }

        Case plantedInWorkingDirectory() {
            return new Case(name, flags, jarFolder, systemJar, true, noexec, expectLibrary, expectText);
        }

        Case noexecTmpdir(String folder) {
            return new Case(name, flags, jarFolder, systemJar, planted, folder, expectLibrary, expectText);
        }

        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        String dir = Path.of(LIB).getParent().toString();
        String emptySkipped = " entry \"\" skipped: an empty entry, which System.loadLibrary searches as the current directory";
        return Stream.of(
                new Case("property", List.of("-Dtavlin.library=" + LIB, NOWHERE),
                        LIB + " (tavlin.library)", List.of()),
                new Case("property_wrong_path_does_not_fall_back",
                        List.of("-Dtavlin.library=/nonexistent/libtavlin.so", "-Djava.library.path=" + dir),
                        null, List.of("1. -Dtavlin.library=/nonexistent/libtavlin.so: no such file",
                                "(with tavlin.library set, nothing else is tried)")),
                new Case("property_relative_path", List.of("-Dtavlin.library=libtavlin.so"),
                        null, List.of("-Dtavlin.library=libtavlin.so: not an absolute path")).plantedInWorkingDirectory(),
                new Case("property_wrong_word_size", List.of("-Dtavlin.library=" + LIB32),
                        null, List.of("wrong ELF class", "A 32-bit JVM needs the 32-bit library and a 64-bit JVM the 64-bit one",
                                "built for the other word size", "64-bit JVM")),
                new Case("library_path", List.of("-Djava.library.path=" + dir),
                        LIB + " (java.library.path)", List.of()),
                new Case("wrong_word_size_on_library_path_falls_back", List.of("-Djava.library.path=" + Path.of(LIB32).getParent()),
                        "(bundled)", List.of()),
                new Case("bundled_when_library_path_has_none", List.of(NOWHERE),
                        "(bundled)", List.of()),
                // The JDK searches an empty or relative entry as the current directory, where a
                // library was planted: the loader skips them, and loads the file it names.
                new Case("empty_library_path_entry", List.of("-Djava.library.path=:" + dir),
                        LIB + " (java.library.path)", List.of()).plantedInWorkingDirectory(),
                new Case("relative_library_path_entry", List.of("-Djava.library.path=.:" + dir),
                        LIB + " (java.library.path)", List.of()).plantedInWorkingDirectory(),
                new Case("empty_boot_library_path_entry", List.of("-Dsun.boot.library.path=" + BOOT_PATH + ":", "-Djava.library.path=" + dir),
                        LIB + " (java.library.path)", List.of()).plantedInWorkingDirectory(),
                new Case("each_skipped_entry_is_an_attempt",
                        List.of("-Dsun.boot.library.path=" + BOOT_PATH + ":", "-Djava.library.path=:lib:/nonexistent:"), null,
                        List.of("1. sun.boot.library.path" + emptySkipped, "2. java.library.path" + emptySkipped,
                                "3. java.library.path entry \"lib\" skipped: a relative entry, which System.loadLibrary searches from the current directory",
                                "4. java.library.path" + emptySkipped,
                                "5. no libtavlin.so in sun.boot.library.path [", ":] or java.library.path [:lib:/nonexistent:]\n",
                                "6. copy bundled in the jar: tavlin/native/linux-x86_64/libtavlin.so is not in this jar"))
                        .withSystemJar().plantedInWorkingDirectory(),
                // java.io.tmpdir, where the bundled copy is extracted.
                new Case("empty_tmpdir", List.of(NOWHERE, "-Djava.io.tmpdir="), null,
                        List.of("2. copy bundled in the jar: java.io.tmpdir is empty, not an absolute path, so the copy is not extracted;"
                                + " set -Djava.io.tmpdir to the absolute path of a folder")),
                new Case("relative_tmpdir", List.of(NOWHERE, "-Djava.io.tmpdir=scratch"), null,
                        List.of("2. copy bundled in the jar: java.io.tmpdir is \"scratch\", not an absolute path")),
                new Case("missing_tmpdir", List.of(NOWHERE, "-Djava.io.tmpdir=/nonexistent/tmp"), null,
                        List.of("2. copy bundled in the jar: java.io.tmpdir /nonexistent/tmp: the folder /nonexistent does not exist,"
                                + " so the copy is not extracted")),
                new Case("noexec_tmpdir", List.of(NOWHERE), null, NOEXEC).noexecTmpdir("noexec"),
                // Mountinfo writes these as octal escapes.
                new Case("noexec_tmpdir_with_a_space", List.of(NOWHERE), null, NOEXEC).noexecTmpdir("no exec"),
                new Case("noexec_tmpdir_with_a_tab", List.of(NOWHERE), null, NOEXEC).noexecTmpdir("no\texec"),
                new Case("noexec_tmpdir_with_a_backslash", List.of(NOWHERE), null, NOEXEC).noexecTmpdir("no\\exec"),
                // The bundled copy is read through the jar file, whatever its path: a jar: URL
                // ends at the first "!/".
                new Case("jar_in_a_folder_ending_in_bang", List.of(NOWHERE), "(bundled)", List.of()).jarIn("y!"),
                new Case("jar_in_a_folder_with_a_space", List.of(NOWHERE), "(bundled)", List.of()).jarIn("a b"),
                new Case("jar_in_a_folder_named_hash", List.of(NOWHERE), "(bundled)", List.of()).jarIn("#"),
                new Case("jar_in_a_folder_named_percent_20", List.of(NOWHERE), "(bundled)", List.of()).jarIn("%20"),
                new Case("jar_in_a_folder_outside_ascii", List.of(NOWHERE), "(bundled)", List.of()).jarIn("j\u00fcrgen"));
    }

    /**
     * Whatever the environment: the library line names the file that /proc/self/maps shows
     * mapped, and the only one; the planted library never loads; and neither java.io.tmpdir nor
     * the working directory keeps anything.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void loadsFromTheExpectedPlace(Case c, @TempDir Path tmp) throws Exception {
        Path base = tmp.toRealPath();
        Path cwd = Files.createDirectory(base.resolve("cwd"));
        if (c.planted()) Files.copy(Path.of(PLANTED), cwd.resolve("libtavlin.so"));
        List<String> flags = new ArrayList<>(c.flags());
        Path tmpdir = null;
        if (c.noexec() != null) {
            String problem = FreshJvm.mountNamespaceProblem("a noexec mount of its own");
            assumeTrue(problem == null, problem);
            tmpdir = Files.createDirectory(base.resolve(c.noexec()));
            flags.add("-Djava.io.tmpdir=" + tmpdir);
        } else if (flags.stream().noneMatch(f -> f.startsWith("-Djava.io.tmpdir="))) {
            tmpdir = Files.createDirectory(base.resolve("tmpdir"));
            flags.add("-Djava.io.tmpdir=" + tmpdir);
        }
        String jar = c.systemJar() ? SYSTEM_JAR : JAR;
        String jarAt = c.jarFolder() == null ? jar : base + "/jars/" + c.jarFolder() + "/tavlin.jar";
        Path mark = base.resolve("mark");
        String out = check(flags, new Place(jar, jarAt, c.noexec() == null ? null : tmpdir, cwd), mark);

        String first = libraryLine(out);
        List<String> mapped = out.lines().filter(l -> l.startsWith("mapped: ")).map(l -> l.substring(8)).toList();
        if (c.expectLibrary() == null) {
            assertTrue(first.startsWith("library: not loaded: Tavlin could not load libtavlin.so"), out);
            assertEquals(List.of(), mapped, out);
            if (c.flags().get(0).startsWith("-D" + Loader.LIBRARY_PROPERTY + "=")) {
                assertFalse(out.contains("copy bundled in the jar"), "fell back although it must not: " + out);
            }
        } else {
            if (c.expectLibrary().equals("(bundled)")) {
                assertTrue(first.startsWith("library: " + tmpdir + "/tavlin-"), out);
                assertTrue(first.endsWith("/libtavlin.so (bundled)"), out);
            } else {
                assertEquals("library: " + c.expectLibrary(), first, out);
            }
            assertEquals(List.of(first.substring("library: ".length(), first.lastIndexOf(" ("))), mapped, "the file mapped: " + out);
        }
        for (String text : c.expectText()) assertTrue(out.contains(text), "no [" + text + "] in: " + out);
        assertFalse(Files.exists(mark), "the planted library was loaded: " + out);
        if (tmpdir != null && c.noexec() == null) {
            try (Stream<Path> left = Files.list(tmpdir)) {
                assertEquals(List.of(), left.toList(), "left behind in java.io.tmpdir");
            }
        }
        try (Stream<Path> left = Files.list(cwd)) {
            assertEquals(c.planted() ? List.of(cwd.resolve("libtavlin.so")) : List.of(), left.toList(), "left in the working directory");
        }
    }

    /**
     * CMakeLists.txt bundles the libraries where the loader looks: tavlin.jar holds the copy of each
     * word size the build made, at the entry BundledLibrary names for it, and no other library.
     */
    @Test
    void theJarBundlesEachLibraryWhereTheLoaderLooks() throws IOException {
        List<String> want = new ArrayList<>(List.of(BundledLibrary.entryFor(Loader.wordSize("amd64"))));
        if (LIB32 != null && !LIB32.isEmpty()) want.add(BundledLibrary.entryFor(Loader.wordSize("i686")));
        try (JarFile jar = new JarFile(JAR)) {
            assertEquals(new TreeSet<>(want), jar.stream().map(JarEntry::getName).filter(n -> n.endsWith(".so"))
                    .collect(Collectors.toCollection(TreeSet::new)));
        }
    }

    /** Files a careless loader would write to or reuse: a fixed name, links, and a planted library. */
    @Test
    void plantedFilesAreNeverLoaded(@TempDir Path tmp) throws Exception {
        Path planted = Path.of(PLANTED);
        List<Path> bait = List.of(tmp.resolve("libtavlin.so"), tmp.resolve("tavlin/libtavlin.so"),
                tmp.resolve(BundledLibrary.entryFor(Loader.wordSize("amd64"))), tmp.resolve("tavlin-" + Port.VERSION + "/libtavlin.so"));
        for (Path p : bait) {
            Files.createDirectories(p.getParent());
            Files.copy(planted, p);
        }
        Files.createSymbolicLink(tmp.resolve("libtavlin-" + Port.VERSION + ".so"), planted);
        Files.createSymbolicLink(tmp.resolve("tavlin-root"), tmp.resolve("tavlin"));
        Path mark = tmp.resolve("mark");

        String out = check(List.of(NOWHERE, "-Djava.io.tmpdir=" + tmp), new Place(JAR, JAR, null, null), mark);
        assertTrue(libraryLine(out).endsWith("/libtavlin.so (bundled)"), out);
        assertFalse(Files.exists(mark), "a planted library was loaded: " + out);
        for (Path p : bait) assertFalse(out.contains(p.toString() + " "), out);
    }

    /**
     * A java.io.tmpdir that someone else may change: they could rename the fresh folder away and
     * put one holding their own library in its place before the load. Nothing is extracted there,
     * and the reason names a folder that would pass.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"another user's folder", "a folder anyone may write to, not sticky", "a folder below another user's"})
    void aTmpdirOthersCanChangeIsNeverUsed(String kind, @TempDir Path tmp) throws Exception {
        Path base = tmp.toRealPath();
        Path tmpdir = Files.createDirectory(base.resolve("tmpdir"));
        String cause;
        if (kind.startsWith("a folder anyone")) {
            Files.setPosixFilePermissions(tmpdir, PosixFilePermissions.fromString("rwxrwxrwx"));
            cause = "others may write to the folder " + tmpdir + ", which is not sticky";
        } else {
            assumeTrue(Files.getAttribute(base, "unix:uid").equals(0), "giving a folder away needs root");
            Path theirs = kind.equals("another user's folder") ? tmpdir : base;
            Files.setAttribute(theirs, "unix:uid", 65534);
            cause = "the folder " + theirs + " belongs to user 65534";
        }
        String out = check(List.of(NOWHERE, "-Djava.io.tmpdir=" + tmpdir), new Place(JAR, JAR, null, null), base.resolve("mark"));
        assertTrue(libraryLine(out).startsWith("library: not loaded: "), out);
        for (String text : List.of("2. copy bundled in the jar: java.io.tmpdir " + tmpdir + ": " + cause,
                "so the copy is not extracted; set -Djava.io.tmpdir to a folder that only this process's user or root can write to,"
                        + " on a mount that allows executables (under sudo too: one that root made, mode 0700")) {
            assertTrue(out.contains(text), "no [" + text + "] in: " + out);
        }
        try (Stream<Path> left = Files.list(tmpdir)) {
            assertEquals(List.of(), left.toList(), "extracted into java.io.tmpdir");
        }
    }

    /** The line of --check that names the library; a JVM may print its own warnings before it. */
    private static String libraryLine(String out) {
        return out.lines().filter(l -> l.startsWith("library: ")).findFirst().orElse("");
    }

    /**
     * Where a fresh JVM runs: the jar it is given, the path it sees that jar at (a copy, made
     * there, where that differs), a folder to mount noexec (or null), and its working directory
     * (or null for this one's).
     */
    record Place(String jar, String jarAt, Path noexec, Path cwd) {}

    /**
     * Runs {@link Probe} in a fresh JVM, on the class path with native access enabled, and
     * returns what it printed: nothing on standard error, and status 0 or 1 where it loaded a
     * library, 3 where it did not.
     */
    private static String check(List<String> flags, Place at, Path mark) throws Exception {
        List<String> args = new ArrayList<>(List.of("-Xcheck:jni", NATIVE_ACCESS));
        args.addAll(flags);
        // A path outside ASCII cannot pass through this JVM's strings where it has no UTF-8
        // locale, as on a fresh machine: the shell makes the copy and the class path from octal
        // escapes, and only the JVM it starts gets the locale.
        String script = "set -e\n"
                + "if [ -n \"$TAVLIN_NOEXEC\" ]; then mount -t tmpfs -o noexec tavlin-noexec \"$TAVLIN_NOEXEC\"; fi\n"
                + "jar=$(printf \"$TAVLIN_JAR_AT\")\n"
                + "if [ \"$jar\" != \"$TAVLIN_JAR\" ]; then mkdir -p \"${jar%/*}\"; cp \"$TAVLIN_JAR\" \"$jar\"; fi\n"
                + "exec \"$@\" -cp \"$jar:$TAVLIN_PROBE_JAR\" tavlin.internal.load.LoaderTest\\$Probe\n";
        List<String> wrap = new ArrayList<>(at.noexec() == null ? List.of() : List.of("unshare", "-m"));
        wrap.addAll(List.of("sh", "-c", script, "sh"));
        Map<String, String> env = new HashMap<>(Map.of("TAVLIN_PLANTED_MARK", mark.toString(), "TAVLIN_JAR", at.jar(),
                "TAVLIN_JAR_AT", printfEscaped(at.jarAt()), "TAVLIN_NOEXEC", at.noexec() == null ? "" : at.noexec().toString(),
                "TAVLIN_PROBE_JAR", Path.of(Probe.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString()));
        if (!StandardCharsets.US_ASCII.newEncoder().canEncode(at.jarAt())) env.put("LC_ALL", "C.UTF-8");
        FreshJvm.Result r = FreshJvm.run(wrap, args, env, at.cwd(), null, null);
        boolean loaded = !r.out().startsWith("library: not loaded: ");
        assertTrue(loaded ? r.status() == 0 || r.status() == 1 : r.status() == 3, r.toString());
        // HotSpot reads a 32-bit library's header as a 64-bit one before dlopen refuses it, finds
        // no non-executable stack there, and says so; that note is the JVM's, not Tavlin's.
        String note = "OpenJDK 64-Bit Server VM warning: You have loaded library " + LIB32 + " which might have disabled stack guard.";
        String err = r.err().startsWith(note) ? r.err().lines().skip(2).collect(Collectors.joining("\n")) : r.err();
        // JDK 25 has its own word for a java.io.tmpdir that does not exist.
        err = err.replaceFirst("^WARNING: java.io.tmpdir directory does not exist\n", "");
        assertEquals("", err, r.toString());
        assertFalse(r.out().contains("WARNING"), r.toString());
        return r.out();
    }

    /** The text as a printf format that prints its UTF-8 bytes: each one but a letter, a digit or "/._-" in octal. */
    private static String printfEscaped(String text) {
        StringBuilder sb = new StringBuilder();
        for (byte b : text.getBytes(StandardCharsets.UTF_8)) {
            char c = (char) (b & 0xFF);
            if (c < 128 && (Character.isLetterOrDigit(c) || "/._-".indexOf(c) >= 0)) sb.append(c);
            else sb.append(String.format("\\%03o", b & 0xFF));
        }
        return sb.toString();
    }

    /**
     * Run in the fresh JVM: --check, then "mapped: FILE" for each libtavlin.so that
     * /proc/self/maps shows mapped executable: its code is what runs. (A load that fails on a
     * noexec mount can leave a mapping that is not executable.)
     */
    static final class Probe {
        public static void main(String[] args) throws IOException {
            int status = Commands.run(new String[] {"--check"}, System.out, System.err);
            Set<String> mapped = new TreeSet<>();
            for (String line : new String(Files.readAllBytes(Path.of("/proc/self/maps")), StandardCharsets.UTF_8).split("\n")) {
                // address, permissions, offset, device, inode, file
                String[] f = line.split(" +", 6);
                String file = f.length < 6 ? "" : f[5].replaceFirst(" \\(deleted\\)$", "");
                if (f.length == 6 && f[1].contains("x") && file.endsWith("/libtavlin.so")) mapped.add(file);
            }
            for (String file : mapped) System.out.println("mapped: " + file);
            System.exit(status);
        }
    }
}
