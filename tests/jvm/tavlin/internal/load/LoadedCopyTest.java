// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static tavlin.internal.load.LoaderTest.JAR;
import static tavlin.internal.load.LoaderTest.LIB;
import static tavlin.internal.load.LoaderTest.NATIVE_ACCESS;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.function.UnaryOperator;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import tavlin.internal.FreshJvm;
import tavlin.internal.base.Streams;
import tavlin.internal.diag.Diagnostics;

/**
 * The notes on which copy of the library runs: a system copy that differs from the jar's own,
 * compared byte for byte, and a private copy made since another class loader holds the file.
 */
class LoadedCopyTest {
    static final String ENTRY = BundledLibrary.entryFor(Loader.platform(System.getProperty("os.name"), System.getProperty("os.arch")));

    /** How the bundled copy is made from the build's library; null: the jar has none. */
    record Bundled(String name, UnaryOperator<byte[]> from) {
        @Override
        public String toString() {
            return name;
        }
    }

    static final Bundled EQUAL = new Bundled("equal", b -> b);
    /** Another link of the same size: one byte of its build ID changed. */
    static final Bundled OTHER_BUILD = new Bundled("other_build", b -> {
        byte[] c = b.clone();
        c[buildIdAt(c)] ^= 1;
        return c;
    });

    /**
     * One case: the source and paths the loader reports, the bundled copy beside it, whether a
     * note says they differ (null: no such note, "": one that names no build IDs, else the
     * build IDs it names), and whether a note says the library is a private copy.
     */
    record Case(String name, String source, String path, String copyOf, Bundled bundled, String differs, boolean copy) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() throws IOException {
        String copy = "/tmp/tavlin-1/libtavlin.so";
        byte[] lib = Files.readAllBytes(Path.of(LIB));
        String ids = " (GNU build ID " + hex(lib, buildIdAt(lib)) + " loaded, " + hex(OTHER_BUILD.from().apply(lib), buildIdAt(lib))
                + " bundled)";
        // The package's copy is stripped; stripping keeps the build ID, which says it is one link.
        Bundled stripped = new Bundled("stripped", b -> strip(Path.of(LIB)));
        Bundled noBuildId = new Bundled("no_build_id", b -> {
            byte[] c = b.clone();
            c[buildIdAt(c) - 8] = 0x7F;
            return c;
        });
        Bundled none = new Bundled("none", null);
        // Past Streams.LIMIT nothing is compared, so nothing is said.
        Bundled huge = new Bundled("huge", b -> Arrays.copyOf(b, Streams.LIMIT + 1));
        String path = Loader.FROM_LIBRARY_PATH;
        return Stream.of(
                new Case("equal", path, LIB, null, EQUAL, null, false),
                new Case("stripped", path, LIB, null, stripped, null, false),
                new Case("other_build", path, LIB, null, OTHER_BUILD, ids, false),
                new Case("different_bytes_and_no_build_id", path, LIB, null, noBuildId, "", false),
                new Case("no_bundled_copy", path, LIB, null, none, null, false),
                new Case("bundled_too_large_to_compare", path, LIB, null, huge, null, false),
                // The user named the file: what it is beside the jar's own is the user's choice.
                new Case("named_by_tavlin_library", Loader.FROM_PROPERTY, LIB, null, OTHER_BUILD, null, false),
                new Case("bundled_loaded", Loader.FROM_BUNDLE, copy, null, OTHER_BUILD, null, false),
                // A private copy is compared as the file it copies.
                new Case("private_copy_equal", path, copy, LIB, EQUAL, null, true),
                new Case("private_copy_of_another_build", path, copy, LIB, OTHER_BUILD, ids, true),
                new Case("private_copy_of_tavlin_library", Loader.FROM_PROPERTY, copy, LIB, OTHER_BUILD, null, true));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void notesSayWhichCopyRuns(Case c, @TempDir Path tmp) throws Exception {
        Path jar = jarWith(tmp.resolve("lib.jar"), null, c.bundled());
        List<Diagnostics.Finding> notes = Diagnostics.notes(LoadedCopy.notes(c.source(), c.path(), c.copyOf(), BundledLibrary.in(jar)));
        List<String> want = new ArrayList<>();
        if (c.copy()) {
            want.add(ClassLoaderTest.copyNote(LIB, c.source()) + "; the copy, " + c.path() + ", was deleted once loaded");
        }
        if (c.differs() != null) want.add(differs(jar) + c.differs());
        assertEquals(want, notes.stream().map(Diagnostics.Finding::reason).toList());
        assertTrue(notes.stream().noneMatch(Diagnostics.Finding::certain), "a note, never a certain obstacle");
    }

    /**
     * After an install, a jar rebuilt since loads the system copy, which comes first: --check
     * says that it differs from the jar's own, and which one was loaded, and warns only.
     */
    @Test
    void checkSaysWhenTheSystemCopyDiffersFromTheBundledOne(@TempDir Path tmp) throws Exception {
        Path changed = jarWith(tmp.resolve("tavlin.jar"), Path.of(JAR), OTHER_BUILD);
        FreshJvm.Result same = check(JAR, tmp);
        FreshJvm.Result differing = check(changed.toString(), tmp);

        String library = "library: " + LIB + " (java.library.path)";
        assertEquals(library, same.out().lines().findFirst().orElse(""), same.toString());
        assertEquals(library, differing.out().lines().findFirst().orElse(""), differing.toString());
        assertFalse(same.out().contains("differs from the copy bundled"), same.toString());
        List<String> warned = differing.out().lines().filter(l -> l.contains("differs from the copy bundled")).toList();
        byte[] lib = Files.readAllBytes(Path.of(LIB));
        String ids = " (GNU build ID " + hex(lib, buildIdAt(lib)) + " loaded, " + hex(OTHER_BUILD.from().apply(lib), buildIdAt(lib))
                + " bundled)";
        assertEquals(List.of("warning: " + differs(changed) + ids + "; if the jar is the build you mean to run, install its own"
                + " tavlin package, or remove the installed one (apt remove tavlin) so that the bundled copy loads, or name"
                + " the file to load with -Dtavlin.library=PATH"), warned, differing.toString());
        assertEquals(same.status(), differing.status(), "a note changes no exit status: " + differing);
        assertEquals("", differing.err(), differing.toString());
    }

    private static FreshJvm.Result check(String jar, Path tmp) throws Exception {
        return FreshJvm.run(List.of(NATIVE_ACCESS, "-Djava.library.path=" + Path.of(LIB).getParent(), "-Djava.io.tmpdir=" + tmp,
                "-cp", jar, "tavlin.internal.Main", "--check"));
    }

    private static String differs(Path jar) {
        return "the library loaded, " + LIB + " (found on java.library.path, which comes first), differs from the copy"
                + " bundled in " + jar + " (" + ENTRY + "), which was not loaded";
    }

    /**
     * Where the GNU build ID's 20 bytes start: after the note header that ld writes for it,
     * namesz 4, descsz 20, type 3 (NT_GNU_BUILD_ID), and the name "GNU".
     */
    static int buildIdAt(byte[] elf) {
        byte[] header = {4, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 'G', 'N', 'U', 0};
        for (int i = 0; i + header.length + 20 <= elf.length; i++) {
            if (Arrays.equals(elf, i, i + header.length, header, 0, header.length)) return i + header.length;
        }
        throw new AssertionError("no GNU build ID note");
    }

    static String hex(byte[] elf, int at) {
        StringBuilder sb = new StringBuilder();
        for (int i = at; i < at + 20; i++) sb.append(String.format("%02x", elf[i] & 0xFF));
        return sb.toString();
    }

    /** The library as binutils' strip leaves it, as CPack strips the package's copy. */
    static byte[] strip(Path lib) {
        try {
            Path out = Files.createTempFile("tavlin-stripped-", ".so");
            try {
                Process p = new ProcessBuilder("strip", "-o", out.toString(), lib.toString()).inheritIO().start();
                assertEquals(0, p.waitFor(), "strip failed");
                byte[] stripped = Files.readAllBytes(out);
                assertTrue(stripped.length < Files.size(lib), "strip removed nothing");
                return stripped;
            } finally {
                Files.delete(out);
            }
        } catch (IOException | InterruptedException e) {
            throw new AssertionError("cannot strip " + lib, e);
        }
    }

    /** The build ID of either word size's library is the one ld wrote, and stripping keeps it. */
    @Test
    void buildIdOfEitherWordSize() throws IOException {
        for (String lib : new String[] {LIB, LoaderTest.LIB32}) {
            if (lib == null || lib.isEmpty()) continue;
            byte[] elf = Files.readAllBytes(Path.of(lib));
            assertEquals(hex(elf, buildIdAt(elf)), BuildId.of(elf), lib);
            assertEquals(hex(elf, buildIdAt(elf)), BuildId.of(strip(Path.of(lib))), lib + ", stripped");
        }
        assertEquals(null, BuildId.of(Arrays.copyOf(Files.readAllBytes(Path.of(LIB)), 0x40)), "cut short");
    }

    /**
     * A jar at {@code to} holding the entries of {@code base} (none if null) but the bundled
     * library, and the bundled library made from the build's, unless {@code bundled} makes none.
     */
    static Path jarWith(Path to, Path base, Bundled bundled) throws IOException {
        try (OutputStream file = Files.newOutputStream(to); JarOutputStream out = new JarOutputStream(file)) {
            if (base != null) {
                try (JarFile in = new JarFile(base.toFile())) {
                    for (Enumeration<JarEntry> e = in.entries(); e.hasMoreElements(); ) {
                        JarEntry entry = e.nextElement();
                        if (entry.getName().equals(ENTRY)) continue;
                        out.putNextEntry(new JarEntry(entry.getName()));
                        try (InputStream data = in.getInputStream(entry)) {
                            data.transferTo(out);
                        }
                        out.closeEntry();
                    }
                }
            }
            if (bundled.from() != null) {
                out.putNextEntry(new JarEntry(ENTRY));
                out.write(bundled.from().apply(Files.readAllBytes(Path.of(LIB))));
                out.closeEntry();
            }
        }
        return to;
    }
}
