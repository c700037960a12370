// SPDX-License-Identifier: Apache-2.0
package recorder;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The recorder's command as root runs it among files that another user could have put there: it writes
 * through no link, reads nothing but a regular file, and quotes no line of a file that is no
 * recording or journal. Each is status 1 and one line, the root-only file unchanged and no link's
 * target made. In the arguments @T is that folder, @F the fixture recording; in it, secret is a
 * root-only file (mode 0600), to-secret a link to it, dangling a link to @T/made, fifo a FIFO.
 */
class UntrustedFilesTest {
    static Stream<Arguments> commands() {
        return Stream.of(
            Arguments.of("an SVG that is a link to a root-only file", "report --svg @T/to-secret @F",
                "tavlin-recorder: --svg @T/to-secret is a symbolic link, and an output is never written through one"),
            Arguments.of("events to a dangling link", "report --events @T/dangling @F",
                "tavlin-recorder: --events @T/dangling is a symbolic link"),
            Arguments.of("a CSV to a dangling link", "report --csv @T/dangling @F", "tavlin-recorder: --csv @T/dangling is a symbolic link"),
            Arguments.of("the journal's format to a link", "journal-format @T/to-secret", "tavlin-recorder: journal-format @T/to-secret is a symbolic link"),
            Arguments.of("a FIFO as the recording, which would hang a reader", "report @T/fifo",
                "tavlin-recorder: @T/fifo is a FIFO (a named pipe), not a regular file: a recording or a journal is a regular file"),
            Arguments.of("/dev/zero as the recording, which never ends", "report /dev/zero", "tavlin-recorder: /dev/zero is a character device"),
            Arguments.of("a link to a root-only file that is no recording: its first line is not quoted", "report @T/to-secret",
                "tavlin-recorder: @T/to-secret is neither a recording (first line time_ms,port,value) nor a tavlin journal"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("commands")
    void refusesInOneLine(String name, String command, String message, @TempDir Path dir) throws Exception {
        Path secret = Files.writeString(dir.resolve("secret"), "root:$y$j9T$hash-of-the-password:19000:0:99999:7:::\n");
        Files.setPosixFilePermissions(secret, PosixFilePermissions.fromString("rw-------"));
        Files.createSymbolicLink(dir.resolve("to-secret"), secret);
        Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("made"));
        assertEquals(0, new ProcessBuilder("mkfifo", dir.resolve("fifo").toString()).inheritIO().start().waitFor());
        List<String> args = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-cp",
                Path.of(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString(), "recorder.Main"));
        Path fixture = Path.of(System.getProperty("recorder.fixtures")).resolve("run-recording.csv");
        for (String a : command.split(" ")) args.add(a.replace("@T", dir.toString()).replace("@F", fixture.toString()));
        Process p = new ProcessBuilder(args).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        // A reader stuck on the FIFO would never end: generous for a busy machine, far short of never.
        assertTrue(p.waitFor(120, TimeUnit.SECONDS), "still running after 120 s: " + command);
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(1, p.exitValue(), err);
        assertTrue(err.startsWith(message.replace("@T", dir.toString())) && err.lines().count() == 1, err);
        assertFalse(err.contains("hash-of-the-password"), "quotes the file: " + err);
        assertEquals("root:$y$j9T$hash-of-the-password:19000:0:99999:7:::\n", Files.readString(secret));
        assertFalse(Files.exists(dir.resolve("made")), "made the dangling link's target");
        try (Stream<Path> left = Files.list(dir)) {
            assertEquals(List.of("dangling", "fifo", "secret", "to-secret"), left.map(f -> f.getFileName().toString()).sorted().toList());
        }
    }
}
