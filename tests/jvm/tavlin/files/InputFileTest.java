// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The opener of every input: a regular file only, no line past 64 KiB but no bound on the file,
 * and a file another names only beside it. Each refusal is one line that quotes nothing of the
 * file.
 */
class InputFileTest {
    private static final String EXPECTED = "a recording or a journal";

    static Stream<Arguments> notRegular() {
        return Stream.of(
            Arguments.of("a FIFO, which would hang a reader", "@T/fifo", "is a FIFO (a named pipe), not a regular file"),
            Arguments.of("/dev/zero, which never ends", "/dev/zero", "/dev/zero is a character device, not a regular file"),
            Arguments.of("a link to /dev/zero", "@T/zero-link", "is a character device"),
            Arguments.of("a folder", "@T", "is a folder, not a regular file"),
            Arguments.of("a line longer than 64 KiB", "@T/long", "@T/long line 2 is longer than 65536 bytes, which no line of " + EXPECTED + " is"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("notRegular")
    void refusesInOneLine(String name, String file, String words, @TempDir Path dir) throws Exception {
        assertEquals(0, new ProcessBuilder("mkfifo", dir.resolve("fifo").toString()).inheritIO().start().waitFor());
        Files.createSymbolicLink(dir.resolve("zero-link"), Paths.get("/dev/zero"));
        byte[] longLine = new byte[InputFile.MAX_LINE + 1];
        Arrays.fill(longLine, (byte) 's');
        Files.write(dir.resolve("long"), ("short\n" + new String(longLine, StandardCharsets.US_ASCII) + "\n").getBytes(StandardCharsets.US_ASCII));
        Path path = Paths.get(file.replace("@T", dir.toString()));
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> InputFile.readAll(path, EXPECTED));
        assertTrue(e.getMessage().contains(words.replace("@T", dir.toString())), e.getMessage());
        assertTrue(!e.getMessage().contains("\n") && !e.getMessage().contains("sss"), "one line, quoting nothing: " + e.getMessage());
        try (InputFile f = path.equals(dir.resolve("long")) ? InputFile.open(path, EXPECTED) : null) {
            if (f == null) return;
            assertEquals("short", f.line());
            assertTrue(assertThrows(IllegalArgumentException.class, f::line).getMessage().contains("line 2 is longer"));
        }
    }

    /** A data file far past what one array holds is opened and read to its end: the bound is a line's, never the file's. */
    @Test
    void aFileOfAnySizeIsRead(@TempDir Path dir) throws Exception {
        Path big = dir.resolve("big.eeg");
        long size = 3L << 30; // sparse: no disk for the zeros
        try (RandomAccessFile f = new RandomAccessFile(big.toFile(), "rw")) {
            f.setLength(size - 1);
            f.seek(size - 1);
            f.write(42);
        }
        try (InputFile f = InputFile.open(big, "a data file")) {
            assertEquals(size, f.size());
            assertEquals(size - 1, f.bytes().skip(size - 1));
            assertEquals(42, f.bytes().read());
            assertEquals(-1, f.bytes().read());
        }
    }

    /** Lines as written by any editor: LF, CRLF or CR, a last line without its break. */
    @Test
    void readsLinesAndWhetherTheLastEnded(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("x.vhdr");
        Files.write(file, "a\r\nb\rc\nd".getBytes(StandardCharsets.UTF_8));
        List<String> lines = new ArrayList<>();
        try (InputFile f = InputFile.open(file, "a header")) {
            for (String l; (l = f.line()) != null; ) lines.add(l + (f.ended() ? "" : " (cut)"));
        }
        assertEquals(List.of("a", "b", "c", "d (cut)"), lines);
    }

    static Stream<Arguments> named() {
        return Stream.of(
            Arguments.of("a name beside it", "run.vmrk", "@T/run.vmrk"),
            Arguments.of("a path up", "../run.vmrk", "error: names its marker file as '../run.vmrk', which is not a file in its own folder"),
            Arguments.of("an absolute path", "/etc/shadow", "error: as '/etc/shadow', which is not a file in its own folder"),
            Arguments.of("a Windows path", "C:\\data\\run.vmrk", "error: which is not a file in its own folder"),
            Arguments.of("a link beside it to a file elsewhere", "elsewhere.vmrk", "error: a link to a file in another folder"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("named")
    void aFileAnotherNamesLiesBesideIt(String name, String named, String want, @TempDir Path dir) throws Exception {
        Path header = dir.resolve("run.vhdr");
        Files.createSymbolicLink(dir.resolve("elsewhere.vmrk"), Paths.get("/etc/hostname"));
        if (want.startsWith("error: ")) {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> InputFile.beside(header, named, "its marker file"));
            assertTrue(e.getMessage().startsWith(header.toString()) && e.getMessage().contains(want.substring(7)), e.getMessage());
        } else {
            assertEquals(Paths.get(want.replace("@T", dir.toString())), InputFile.beside(header, named, "its marker file"));
        }
    }
}
