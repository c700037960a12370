// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * A new JVM of the runtime that runs the tests, for what only a fresh process shows: the load
 * paths, the native-access rules, the manifest, exit statuses. Paths come from the build.
 */
public final class FreshJvm {
    public static final String JAR = System.getProperty("tavlin.test.jar");
    public static final String JAVA = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    /** JDK 24 and newer restrict JNI (JEP 472): warnings by default, refusal under deny. */
    public static final boolean RESTRICTS_JNI = Runtime.version().feature() >= 24;
    /** The JDK's own warning when a class-path program loads a library without native access. */
    public static final String JDK_WARNING = "WARNING: A restricted method in java.lang.System has been called";

    public record Result(int status, String out, String err) {
        @Override
        public String toString() {
            return "status " + status + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    private FreshJvm() {}

    /**
     * Runs {@code wrap java javaArgs} in {@code dir} (this process's directory if null), with
     * {@code env} added to the environment, and standard output and error going to
     * {@code stdout} and {@code stderr} if not null (then {@link Result#out} or
     * {@link Result#err} is empty).
     */
    public static Result run(List<String> wrap, List<String> javaArgs, Map<String, String> env, Path dir, Path stdout, Path stderr)
            throws IOException, InterruptedException {
        List<String> cmd = new ArrayList<>(wrap);
        cmd.add(JAVA);
        cmd.addAll(javaArgs);
        // Files, not pipes: nothing has to drain two pipes at once, and /dev/full can stand in.
        Path out = Files.createTempFile("tavlin-test-", ".out");
        Path err = Files.createTempFile("tavlin-test-", ".err");
        try {
            ProcessBuilder pb = new ProcessBuilder(cmd).redirectOutput((stdout != null ? stdout : out).toFile())
                    .redirectError((stderr != null ? stderr : err).toFile());
            if (dir != null) pb.directory(dir.toFile());
            pb.environment().putAll(env);
            int status = pb.start().waitFor();
            return new Result(status, Files.readString(out, StandardCharsets.UTF_8), Files.readString(err, StandardCharsets.UTF_8));
        } finally {
            Files.delete(out);
            Files.delete(err);
        }
    }

    public static Result run(List<String> wrap, List<String> javaArgs, Map<String, String> env, Path stdout)
            throws IOException, InterruptedException {
        return run(wrap, javaArgs, env, null, stdout, null);
    }

    public static Result run(List<String> javaArgs) throws IOException, InterruptedException {
        return run(List.of(), javaArgs, Map.of(), null);
    }

    /**
     * Null where {@code unshare -m --propagation private} works here, else why a test that mounts
     * in a namespace of its own for {@code what} cannot run, with the remedy, for its skip: not
     * root, or a / that is no mount point (a plain chroot), where unshare cannot make it private.
     */
    public static String mountNamespaceProblem(String what) throws IOException, InterruptedException {
        Process p = new ProcessBuilder("unshare", "-m", "--propagation", "private", "true").redirectErrorStream(true).start();
        String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).strip().replace('\n', ' ');
        if (p.waitFor() == 0) return null;
        return what + " needs a private mount namespace, and unshare -m says: " + said
                + " (run as root, on a system whose / is a mount point; in a plain chroot, bind-mount its folder onto itself first)";
    }
}
