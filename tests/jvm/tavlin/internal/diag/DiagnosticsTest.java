// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.stream.Stream;
import java.util.zip.GZIPOutputStream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import tavlin.internal.base.Streams;

/**
 * Each reason from a fixture root that differs from a clean machine in a file or two, and what a
 * malformed, huge or corrupt file there does: it says nothing of its reason, and never throws.
 */
class DiagnosticsTest {
    private static final String STATUS = "Name:\tjava\nCapInh:\t0000000000000000\nCapEff:\t%s\nSeccomp:\t%s\n";
    static final Map<String, String> CLEAN = Map.of(
            "proc/thread-self/status", String.format(STATUS, "000001ffffffffff", "0"),
            "proc/self/uid_map", "         0          0 4294967295\n",
            "sys/kernel/security/lockdown", "[none] integrity confidentiality\n",
            "proc/sys/kernel/osrelease", "6.1.0-test-amd64\n",
            "boot/config-6.1.0-test-amd64", "CONFIG_X86=y\nCONFIG_X86_IOPL_IOPERM=y\n");

    /** What the JVM said: java.specification.version, how the load ended, isNativeAccessEnabled() before it. */
    record Jvm(String spec, Diagnostics.Load load, Boolean nativeAccessEnabled) {}

    static final Jvm JAVA17 = new Jvm("17", Diagnostics.Load.LOADED, null);

    /** A fixture file of gzip data: {@code text} compressed, less its last {@code cut} bytes. */
    record Gzip(String text, int cut) {}

    /** A fixture file of {@code size} bytes of zeros that takes no room on disk. */
    record Sparse(long size) {}

    /**
     * name, files replaced (a null map removes every file; a value is text, its bytes, a Gzip or
     * a Sparse), os.name and os.arch (null where unreadable), the JVM, expected reasons (prefix,
     * certain).
     */
    record Case(String name, Map<String, ?> files, String os, String arch, Jvm jvm, List<String> reasons) {
        Case(String name, Map<String, ?> files, String arch, List<String> reasons) {
            this(name, files, "Linux", arch, JAVA17, reasons);
        }

        Case(String name, Map<String, ?> files, List<String> reasons) {
            this(name, files, "amd64", reasons);
        }

        Case(String name, Jvm jvm, List<String> reasons) {
            this(name, Map.of(), "Linux", "amd64", jvm, reasons);
        }

        @Override
        public String toString() {
            return name;
        }
    }

    static final String REFUSED = "certain: Java 24 refuses native access to the unnamed module, so libtavlin.so cannot be loaded;"
            + " run java with --enable-native-access=ALL-UNNAMED, or run java -jar tavlin.jar, whose manifest enables it";
    static final String NOT_ENABLED = "uncertain: native access is not enabled for the unnamed module: loading libtavlin.so will be"
            + " blocked by a future JDK unless run with --enable-native-access=ALL-UNNAMED or --illegal-native-access=allow; ";

    static Stream<Case> cases() {
        return Stream.of(
                new Case("clean", Map.of(), "amd64", List.of()),
                new Case("clean_i386", Map.of(), "i386", List.of()),
                new Case("nothing_readable", null, "amd64", List.of()),
                new Case("no_cap_sys_rawio", Map.of("proc/thread-self/status", String.format(STATUS, "000001fffffdffff", "0")),
                        "amd64", List.of("certain: the calling thread lacks CAP_SYS_RAWIO")),
                new Case("user_namespace", Map.of("proc/self/uid_map", "         0       1000          1\n"),
                        "amd64", List.of("certain: the process runs in a user namespace")),
                new Case("lockdown", Map.of("sys/kernel/security/lockdown", "none [integrity] confidentiality\n"),
                        "amd64", List.of("certain: kernel lockdown is active (integrity)")),
                new Case("no_ioperm_in_boot_config", Map.of("boot/config-6.1.0-test-amd64", "CONFIG_X86=y\n# CONFIG_X86_IOPL_IOPERM is not set"),
                        "amd64", List.of("certain: the kernel was built without ioperm support")),
                new Case("no_ioperm_in_proc_config_gz", Map.of("proc/config.gz", new Gzip("# CONFIG_X86_IOPL_IOPERM is not set\n", 0)),
                        "amd64", List.of("certain: the kernel was built without ioperm support")),
                new Case("old_kernel_without_the_symbol", Map.of("boot/config-6.1.0-test-amd64", "CONFIG_X86=y\n"),
                        "amd64", List.of()),
                new Case("not_x86", Map.of(), "aarch64", List.of("certain: the architecture is aarch64, not x86")),
                new Case("seccomp_filter", Map.of("proc/thread-self/status", String.format(STATUS, "000001ffffffffff", "2")),
                        "amd64", List.of("uncertain: a seccomp filter is active and may block ioperm")),
                // JNI is restricted from Java 24 on; before, nothing about native access is a reason.
                new Case("java8", new Jvm("1.8", Diagnostics.Load.LOADED, null), List.of()),
                new Case("java23_without_native_access", new Jvm("23", Diagnostics.Load.LOADED, false), List.of()),
                new Case("java24_refused", new Jvm("24", Diagnostics.Load.REFUSED, false), List.of(REFUSED)),
                new Case("java25_loaded_without_native_access", new Jvm("25", Diagnostics.Load.LOADED, false), List.of(NOT_ENABLED)),
                new Case("java26_loaded_without_native_access", new Jvm("26", Diagnostics.Load.LOADED, false), List.of(NOT_ENABLED)),
                new Case("java25_loaded_with_native_access", new Jvm("25", Diagnostics.Load.LOADED, true), List.of()),
                // The loader's own message tells why; the JVM's rules were not what stopped it.
                new Case("java25_failed_otherwise", new Jvm("25", Diagnostics.Load.FAILED, false), List.of()),
                new Case("unreadable_spec_version", new Jvm("", Diagnostics.Load.LOADED, false), List.of()),
                new Case("properties_unreadable", Map.of(), null, null, new Jvm(null, Diagnostics.Load.LOADED, false), List.of()),
                // The operating system is looked at: port I/O here is Linux's ioperm.
                new Case("macos_x86_64", Map.of(), "Mac OS X", "x86_64", JAVA17, List.of("certain: the operating system is Mac OS X, not Linux")),
                new Case("windows_amd64", Map.of(), "Windows 11", "amd64", JAVA17, List.of("certain: the operating system is Windows 11, not Linux")),
                new Case("freebsd_aarch64", Map.of(), "FreeBSD", "aarch64", JAVA17,
                        List.of("certain: the operating system is FreeBSD, not Linux", "certain: the architecture is aarch64, not x86")),
                // Malformed or hostile input says nothing of its own reason, and never throws.
                new Case("cap_eff_empty", Map.of("proc/thread-self/status", String.format(STATUS, "", "0")), List.of()),
                new Case("cap_eff_not_hex", Map.of("proc/thread-self/status", String.format(STATUS, "ffffzzzz", "0")), List.of()),
                new Case("cap_eff_17_digits", Map.of("proc/thread-self/status", String.format(STATUS, "10000000000000000", "0")), List.of()),
                new Case("cap_eff_negative", Map.of("proc/thread-self/status", String.format(STATUS, "-1", "0")), List.of()),
                new Case("boot_config_of_3_gib", Map.of("boot/config-6.1.0-test-amd64", new Sparse(3L << 30)), List.of()),
                new Case("proc_config_gz_over_the_limit", Map.of("proc/config.gz", new Gzip("#".repeat(Streams.LIMIT + 1), 0),
                        "boot/config-6.1.0-test-amd64", IOPERM_UNSET), List.of(NO_IOPERM)),
                // A corrupt /proc/config.gz is no config: the one Debian installs in /boot stands in.
                new Case("proc_config_gz_not_gzip", Map.of("proc/config.gz", IOPERM_UNSET, "boot/config-6.1.0-test-amd64", IOPERM_UNSET),
                        List.of(NO_IOPERM)),
                new Case("proc_config_gz_truncated", Map.of("proc/config.gz", new Gzip("CONFIG_X86=y\n".repeat(1000), 10),
                        "boot/config-6.1.0-test-amd64", IOPERM_UNSET), List.of(NO_IOPERM)),
                new Case("proc_config_gz_wins_over_boot", Map.of("proc/config.gz", new Gzip("CONFIG_X86_IOPL_IOPERM=y\n", 0),
                        "boot/config-6.1.0-test-amd64", IOPERM_UNSET), List.of()),
                // A byte that is not UTF-8 costs that one character, not the file.
                new Case("boot_config_not_utf8", Map.of("boot/config-6.1.0-test-amd64",
                        ("CONFIG_LOCALVERSION=\"\u00ff\"\n" + IOPERM_UNSET).getBytes(StandardCharsets.ISO_8859_1)), List.of(NO_IOPERM)));
    }

    static final String IOPERM_UNSET = "CONFIG_X86=y\n# CONFIG_X86_IOPL_IOPERM is not set\n";
    static final String NO_IOPERM = "certain: the kernel was built without ioperm support";

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void findsExactlyTheReasonsInTheFixture(Case c, @TempDir Path root) throws IOException {
        if (c.files() != null) {
            Map<String, Object> files = new TreeMap<>(CLEAN);
            files.putAll(c.files());
            for (var e : files.entrySet()) write(root.resolve(e.getKey()), e.getValue());
        }
        List<Diagnostics.Finding> found = new Diagnostics(root, c.os(), c.arch(), c.jvm().spec(), c.jvm().load(),
                c.jvm().nativeAccessEnabled()).find();
        List<String> got = found.stream().map(o -> (o.certain() ? "certain: " : "uncertain: ") + o.text()).toList();
        assertEquals(c.reasons().size(), got.size(), "reasons: " + got);
        for (int i = 0; i < got.size(); i++) {
            String want = c.reasons().get(i);
            assertEquals(want, got.get(i).substring(0, Math.min(want.length(), got.get(i).length())), "reasons: " + got);
        }
        for (Diagnostics.Finding o : found) assertEquals(false, o.remedy().isBlank(), "a remedy for " + o.reason());
    }

    @ParameterizedTest(name = "\"{0}\" -> {1}")
    @CsvSource({"1.8, 8", "9, 9", "11, 11", "24, 24", "25, 25", "1.4.2, 4", "'', 0", "ea, 0"})
    void featureReleaseOfAJavaVersion(String version, int feature) {
        assertEquals(feature, Diagnostics.feature(version));
    }

    private static void write(Path file, Object content) throws IOException {
        Files.createDirectories(file.getParent());
        if (content instanceof Gzip gz) {
            var packed = new ByteArrayOutputStream();
            try (OutputStream out = new GZIPOutputStream(packed)) {
                out.write(gz.text().getBytes(StandardCharsets.UTF_8));
            }
            Files.write(file, Arrays.copyOf(packed.toByteArray(), packed.size() - gz.cut()));
        } else if (content instanceof Sparse sparse) {
            try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "rw")) {
                f.setLength(sparse.size());
            }
        } else if (content instanceof byte[] raw) {
            Files.write(file, raw);
        } else {
            Files.writeString(file, (String) content);
        }
    }
}
