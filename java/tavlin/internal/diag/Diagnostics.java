// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Optional;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.zip.GZIPInputStream;
import tavlin.internal.base.Streams;
import tavlin.internal.load.LoadedCopy;
import tavlin.internal.load.Loader;

/**
 * Finds, from what the process can read, why its port writes would have no effect. Every reason
 * comes from a file it read, from what the JVM told, or from a parallel port's control register
 * read through /dev/port; where a file is missing, unreadable, larger than {@link Streams#LIMIT}
 * or malformed, or the JVM cannot tell, it says nothing of that reason, except for the control
 * register, where not knowing is itself worth a warning. It never throws: it runs where the
 * library could not load, to say why.
 */
public final class Diagnostics {
    private static final int CAP_SYS_RAWIO = 17;
    // Kernels before 5.5 have no such symbol and always grant ioperm: only "not set" is a reason.
    private static final Pattern IOPERM_UNSET = Pattern.compile("^# CONFIG_X86_IOPL_IOPERM is not set$", Pattern.MULTILINE);

    // JEP 472: from Java 24 on, loading a JNI library needs native access, or warns without it.
    private static final int FIRST_JNI_RESTRICTING_SPEC = 24;
    private static final Pattern FEATURE = Pattern.compile("(?:1\\.)?(\\d{1,4})");

    /**
     * One finding: a certain obstacle, or, where {@code certain} is false, a note on something
     * that may or may not stop the writes (or, as a private copy's, matters without stopping them);
     * {@code port} is the one port it concerns, or {@link #ANY_PORT} where it concerns them all.
     */
    public static final class Finding {
        static final int ANY_PORT = -1;
        private final boolean certain;
        private final int port;
        private final String reason;
        private final String remedy;

        public Finding(boolean certain, String reason, String remedy) {
            this(certain, ANY_PORT, reason, remedy);
        }

        Finding(boolean certain, int port, String reason, String remedy) {
            this.certain = certain;
            this.port = port;
            this.reason = reason;
            this.remedy = remedy;
        }

        /** Whether it stands in the way of writes to {@code port}. */
        public boolean concerns(int port) {
            return this.port == ANY_PORT || this.port == port;
        }

        public boolean certain() {
            return certain;
        }

        public String reason() {
            return reason;
        }

        String remedy() {
            return remedy;
        }

        public String text() {
            return reason + "; " + remedy;
        }
    }

    /** How the load attempt ended: what the JVM's native-access rules are judged by. */
    enum Load {
        LOADED,
        /** The JVM threw IllegalCallerException: native access is denied. */
        REFUSED,
        /** Failed for a reason the loader's own message gives. */
        FAILED
    }

    private final Path root;
    private final String osName;
    private final String arch;
    private final String specVersion;
    private final Load load;
    private final Boolean nativeAccessEnabled;
    private final List<Finding> loadedCopy;

    /**
     * Reads below {@code root} instead of /, and takes the rest for what this JVM says; for
     * tests. {@code osName}, {@code arch} and {@code specVersion} are the JVM's properties, null
     * where they cannot be read. {@code nativeAccessEnabled} is what
     * {@code Module.isNativeAccessEnabled()} said before the load, null where the runtime lacks
     * it (before Java 22).
     */
    Diagnostics(Path root, String osName, String arch, String specVersion, Load load, Boolean nativeAccessEnabled) {
        this(root, osName, arch, specVersion, load, nativeAccessEnabled, Collections.<Finding>emptyList());
    }

    private Diagnostics(Path root, String osName, String arch, String specVersion, Load load, Boolean nativeAccessEnabled,
            List<Finding> loadedCopy) {
        this.root = root;
        this.osName = osName;
        this.arch = arch;
        this.specVersion = specVersion;
        this.load = load;
        this.nativeAccessEnabled = nativeAccessEnabled;
        this.loadedCopy = loadedCopy;
    }

    /** This process, after its one load attempt, which this makes if it has not happened yet. */
    public static Diagnostics ofThisProcess() {
        Load load = Loader.attempt() ? Load.LOADED : Loader.nativeAccessRefused() ? Load.REFUSED : Load.FAILED;
        return new Diagnostics(Paths.get("/"), property("os.name"), property("os.arch"),
                property("java.specification.version"), load, Loader.nativeAccessEnabledAtLoad(), notes(LoadedCopy.ofThisClassLoader()));
    }

    /** Which copy of the library runs, as findings that may matter and never stop the writes. */
    public static List<Finding> notes(List<LoadedCopy.Note> notes) {
        List<Finding> found = new ArrayList<>();
        for (LoadedCopy.Note n : notes) found.add(new Finding(false, n.reason(), n.remedy()));
        return found;
    }

    /** A system property, or null where it is not set or a security manager will not tell. */
    private static String property(String name) {
        try {
            return System.getProperty(name);
        } catch (SecurityException e) {
            return null;
        }
    }

    /**
     * Only the reasons that certainly stop the writes to {@code port}, each with its remedy: those
     * that may or may not apply, and those of other ports, are left out.
     */
    public List<String> certainTexts(int port) {
        List<String> texts = new ArrayList<>();
        for (Finding o : find()) {
            if (o.certain() && o.concerns(port)) texts.add(o.text());
        }
        return Collections.unmodifiableList(texts);
    }

    public List<String> texts() {
        List<String> texts = new ArrayList<>();
        for (Finding o : find()) texts.add(o.text());
        return Collections.unmodifiableList(texts);
    }

    public List<Finding> find() {
        // Which copy runs comes first, as the library line comes first in --check.
        List<Finding> found = new ArrayList<>(loadedCopy);
        boolean linux = osName == null || osName.equals(Loader.LINUX);
        if (!linux) {
            found.add(new Finding(true, "the operating system is " + osName + ", not Linux, and Tavlin asks Linux's ioperm for port access",
                    "run on x86 or x86-64 Linux"));
        }
        if (arch != null && Loader.wordSize(arch) == null) {
            found.add(new Finding(true, "the architecture is " + arch + ", not x86, so it has no I/O ports",
                    "run on an x86 or x86-64 machine"));
        }
        // Another system's /proc, where it has one, is not Linux's: nothing there is read.
        if (!linux) return found;
        kernelConfig().filter(c -> IOPERM_UNSET.matcher(c).find()).ifPresent(c ->
                found.add(new Finding(true, "the kernel was built without ioperm support (CONFIG_X86_IOPL_IOPERM is not set)",
                        "boot a kernel built with CONFIG_X86_IOPL_IOPERM=y, such as Debian's linux-image-amd64")));
        read("sys/kernel/security/lockdown").map(Diagnostics::selected).filter(m -> !m.isEmpty() && !m.equals("none"))
                .ifPresent(mode -> found.add(new Finding(true, "kernel lockdown is active (" + mode + "), which forbids port access",
                        "boot without lockdown; Secure Boot turns it on, so disable Secure Boot or boot with lockdown=none where the kernel allows it")));
        read("proc/self/uid_map").filter(m -> !isInitialUserNamespace(m)).ifPresent(m ->
                found.add(new Finding(true, "the process runs in a user namespace, where the kernel does not grant port access whatever CapEff says",
                        "run the program outside the user namespace; rootless containers cannot grant CAP_SYS_RAWIO")));
        Optional<String> status = read("proc/thread-self/status");
        status.flatMap(s -> field(s, "CapEff")).filter(hex -> hex.matches("[0-9a-fA-F]{1,16}")).ifPresent(hex -> {
            long eff = Long.parseUnsignedLong(hex, 16);
            if ((eff >>> CAP_SYS_RAWIO & 1) == 0) {
                found.add(new Finding(true, "the calling thread lacks CAP_SYS_RAWIO in its effective set",
                        "run as root, or grant CAP_SYS_RAWIO (for example AmbientCapabilities=CAP_SYS_RAWIO in a systemd service)"));
            }
        });
        status.flatMap(s -> field(s, "Seccomp")).filter("2"::equals).ifPresent(s ->
                found.add(new Finding(false, "a seccomp filter is active and may block ioperm",
                        "if writes do not arrive, allow the ioperm system call in the filter (a container's seccomp profile)")));
        if (specVersion != null && feature(specVersion) >= FIRST_JNI_RESTRICTING_SPEC) nativeAccess(found);
        // Last, as they concern one port each: its holder, the printer driver, its data lines' direction.
        for (ParportState p : ParportState.all(root)) found.addAll(p.obstacles());
        return found;
    }

    /**
     * Only the outcome tells whether native access is denied or merely warned about: the mode
     * ({@code --illegal-native-access}) cannot be read, and a module without native access loads
     * libraries under {@code warn} and {@code allow} alike.
     */
    private void nativeAccess(List<Finding> found) {
        if (load == Load.REFUSED) {
            found.add(new Finding(true, "Java " + specVersion + " refuses native access to the unnamed module,"
                    + " so libtavlin.so cannot be loaded", Loader.NATIVE_ACCESS_REMEDY));
        } else if (load == Load.LOADED && Boolean.FALSE.equals(nativeAccessEnabled)) {
            found.add(new Finding(false, "native access is not enabled for the unnamed module: loading libtavlin.so"
                    + " will be blocked by a future JDK unless run with --enable-native-access=ALL-UNNAMED or"
                    + " --illegal-native-access=allow", "add the first to the java command line (java -jar tavlin.jar"
                    + " needs neither: its manifest enables native access)"));
        }
    }

    /** The feature release of a java.specification.version: "1.8" is 8, "25" is 25; 0 if unreadable. */
    static int feature(String specVersion) {
        Matcher m = FEATURE.matcher(specVersion);
        return m.lookingAt() ? Integer.parseInt(m.group(1)) : 0;
    }

    /** The running kernel's config: /proc/config.gz, or where that is missing or corrupt, Debian's /boot/config-RELEASE. */
    private Optional<String> kernelConfig() {
        try (InputStream gz = Files.newInputStream(root.resolve("proc/config.gz")); InputStream in = new GZIPInputStream(gz)) {
            return Optional.of(Streams.text(in));
        } catch (IOException | RuntimeException e) {
            return read("proc/sys/kernel/osrelease").map(String::trim)
                    .flatMap(release -> read("boot/config-" + release));
        }
    }

    private Optional<String> read(String relative) {
        try {
            return Optional.of(Streams.text(root.resolve(relative)));
        } catch (IOException | RuntimeException e) {
            return Optional.empty();
        }
    }

    private static Optional<String> field(String status, String name) {
        for (String line : status.split("\n")) {
            if (line.startsWith(name + ":")) return Optional.of(line.substring(name.length() + 1).trim());
        }
        return Optional.empty();
    }

    /** The bracketed word of a sysfs choice such as "none [integrity] confidentiality". */
    private static String selected(String choices) {
        int open = choices.indexOf('[');
        int close = choices.indexOf(']', open + 1);
        return open < 0 || close < 0 ? "" : choices.substring(open + 1, close);
    }

    /** The initial user namespace maps every ID to itself: the single line "0 0 4294967295". */
    private static boolean isInitialUserNamespace(String uidMap) {
        return uidMap.trim().split("\\s+").length == 3 && uidMap.trim().matches("0\\s+0\\s+4294967295");
    }
}
