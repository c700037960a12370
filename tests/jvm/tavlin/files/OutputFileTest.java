// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The writer of every output, as root writes an output that someone else named: never through a
 * link, never over another user's file, and over a file of the user's own only whole, with its
 * owner and mode kept. The suite runs as root; 65534 stands for the user who ran sudo.
 */
class OutputFileTest {
    private static final FolderRule UNDER_SUDO = new FolderRule(new Owners(0L, 65534L));

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"a link to a root-only file", "a dangling link", "another user's file", "a FIFO"})
    void refusesAFileItWouldWriteThroughOrOver(String kind, @TempDir Path dir) throws Exception {
        assumeTrue(Files.getAttribute(dir, "unix:uid").equals(0), "giving a file away needs root");
        Path secret = dir.resolve("secret");
        Files.writeString(secret, "keep");
        Files.setPosixFilePermissions(secret, PosixFilePermissions.fromString("rw-------"));
        Path out = dir.resolve("out.svg");
        String cause;
        switch (kind) {
            case "a link to a root-only file" -> {
                Files.createSymbolicLink(out, secret);
                cause = "is a symbolic link, and an output is never written through one";
            }
            case "a dangling link" -> {
                Files.createSymbolicLink(out, dir.resolve("made-by-the-link"));
                cause = "is a symbolic link";
            }
            case "another user's file" -> {
                Files.writeString(out, "theirs");
                Files.setAttribute(out, "unix:uid", 1000);
                cause = "exists and belongs to user 1000, and only a file of this process's user or the user who ran sudo (65534) is replaced";
            }
            default -> {
                assertEquals(0, new ProcessBuilder("mkfifo", out.toString()).inheritIO().start().waitFor());
                cause = "exists and is not a regular file";
            }
        }
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> OutputFile.write(UNDER_SUDO, "--svg", out.toString(), o -> o.write("<svg/>".getBytes(StandardCharsets.UTF_8))));
        assertTrue(e.getMessage().startsWith("--svg " + out) && e.getMessage().contains(cause), e.getMessage());
        assertEquals("keep", Files.readString(secret));
        try (Stream<Path> left = Files.list(dir)) {
            assertEquals(List.of("out.svg", "secret"), left.map(f -> f.getFileName().toString()).sorted().collect(Collectors.toList()),
                    "nothing made, the link's target included");
        }
    }

    /** The sudo user's own file is replaced whole, still theirs, with its mode; a new file is 0644. */
    @Test
    void replacesTheUsersOwnFileKeepingItsOwnerAndMode(@TempDir Path dir) throws Exception {
        assumeTrue(Files.getAttribute(dir, "unix:uid").equals(0), "giving a file away needs root");
        Path out = dir.resolve("ev.csv");
        Files.writeString(out, "old text, longer than the new one");
        Files.setAttribute(out, "unix:uid", 65534);
        Files.setPosixFilePermissions(out, PosixFilePermissions.fromString("rw-r-----"));
        Object before = Files.getAttribute(out, "unix:ino");
        assertEquals(out, OutputFile.write(UNDER_SUDO, "--events", out.toString(), o -> o.write("new".getBytes(StandardCharsets.UTF_8))));
        assertEquals("new", Files.readString(out));
        assertEquals(65534, Files.getAttribute(out, "unix:uid"));
        assertEquals("rw-r-----", PosixFilePermissions.toString(Files.getPosixFilePermissions(out)));
        assertFalse(before.equals(Files.getAttribute(out, "unix:ino")), "a new file renamed into place, not the old one truncated");
        Path fresh = dir.resolve("fresh.csv");
        OutputFile.write(UNDER_SUDO, "--csv", fresh.toString(), o -> o.write('x'));
        assertEquals("rw-r--r--", PosixFilePermissions.toString(Files.getPosixFilePermissions(fresh)));
        // A body that fails half-way leaves the file it would have replaced as it was.
        assertThrows(java.io.IOException.class, () -> OutputFile.write(UNDER_SUDO, "--amplifier", out.toString(), o -> {
            o.write("half".getBytes(StandardCharsets.UTF_8));
            throw new java.io.IOException("disk full");
        }));
        assertEquals("new", Files.readString(out));
        try (Stream<Path> left = Files.list(dir)) {
            assertEquals(List.of("ev.csv", "fresh.csv"), left.map(f -> f.getFileName().toString()).sorted().collect(Collectors.toList()),
                    "no part file left beside them");
        }
    }
}
