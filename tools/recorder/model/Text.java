// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.Arrays;
import tavlin.files.InputFile;
import tavlin.journalformat.JournalFormat;

/**
 * A file's lines, read for the analysis one at a time, never the whole file at once: a journal of
 * a long day is larger than the heap, and larger than an array can be. Each pass reads the file
 * again (lines), opened as InputFile opens every file the recorder reads, and no further than the
 * first pass read (size), so that every pass reads the same lines of a journal still being
 * written. Every way it can fail is one line that names the file.
 * ended says whether the last line has its line break: a writer that was cut off leaves none.
 * first is the first line; count the number of lines read; nul the number (from 0) of the line
 * with the first NUL byte, or -1. A file the machine made longer but never wrote there, as a
 * crash leaves it, or a sparse copy, reads as NUL bytes from there on: reading ends at the first
 * NUL, and the part of its line before it is the last line read, with no line break.
 */
public record Text(Path file, String first, int count, boolean ended, int nul, long size) {
    /** Spreadsheet programs begin a UTF-8 CSV file with one. */
    private static final byte[] BYTE_ORDER_MARK = {(byte) 0xEF, (byte) 0xBB, (byte) 0xBF};
    private static final String EXPECTED = "a recording or a journal";

    /** What a pass does with each line, numbered from 0. */
    public interface Lines {
        void line(int number, String line);
    }

    public static Text read(Path file) {
        if (Files.isDirectory(file)) throw new IllegalArgumentException(file + " is a folder, not a recording or a journal");
        String[] first = {null};
        int[] count = {0};
        long[] end = scan(file, Long.MAX_VALUE, (n, line) -> {
            if (n == 0) first[0] = line;
            count[0] = n + 1;
        });
        if (first[0] == null || first[0].isBlank()) {
            throw new IllegalArgumentException(file + " is empty or begins with a blank line: a recording begins "
                    + Recording.HEADER + ", a journal " + JournalFormat.MAGIC);
        }
        return new Text(file, first[0], count[0], end[0] == 1, (int) end[1], end[2]);
    }

    /** Every line in order, as read already: up to a NUL byte, the part of its line before it the last. */
    public void lines(Lines each) {
        long[] end = scan(file, size, each);
        if (end[2] < size) {
            throw new IllegalArgumentException(file + " is shorter than when it was first read, so it was changed or replaced"
                    + " while it was read; read a copy that nothing writes to");
        }
    }

    /**
     * Reads the file once, line by line as String.lines splits them (at \n, \r or \r\n), at most
     * limit bytes: whether the last line has its line break (1 or 0), the number of the line with a
     * NUL, or -1, and the bytes read. Reading ends at the first NUL byte: the part of its line before
     * it is the last line, one with no line break where it is not empty. The lines are split as
     * bytes, since no byte of a UTF-8 character is a line break or a NUL, and each is then decoded
     * strictly; a line longer than InputFile.MAX_LINE bytes is refused with InputFile's own words.
     */
    private static long[] scan(Path file, long limit, Lines each) {
        CharsetDecoder decoder = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
        try (InputFile opened = InputFile.open(file, EXPECTED)) {
            InputStream in = opened.bytes();
            byte[] buffer = new byte[1 << 16];
            byte[] line = new byte[256];
            int length = 0, number = 0, got;
            long read = 0;
            boolean start = true, cr = false;
            while (read < limit && (got = in.read(buffer, 0, (int) Math.min(buffer.length, limit - read))) > 0) {
                int i = 0;
                if (start) {
                    start = false;
                    if (got >= 3 && Arrays.equals(buffer, 0, 3, BYTE_ORDER_MARK, 0, 3)) i = 3;
                }
                for (; i < got; i++) {
                    byte c = buffer[i];
                    if (c == '\n' && cr) {
                        cr = false;
                        continue;
                    }
                    cr = c == '\r';
                    if (c == '\n' || c == '\r') {
                        each.line(number++, decode(decoder, line, length, file));
                        length = 0;
                    } else if (c == 0) {
                        if (length > 0) each.line(number, decode(decoder, line, length, file));
                        return new long[] {length > 0 ? 0 : 1, number, read + i};
                    } else if (length >= InputFile.MAX_LINE) {
                        throw opened.lineTooLong(number + 1);
                    } else {
                        if (length == line.length) line = Arrays.copyOf(line, Math.min(2 * length, InputFile.MAX_LINE));
                        line[length++] = c;
                    }
                }
                read += got;
            }
            if (length > 0) each.line(number, decode(decoder, line, length, file));
            return new long[] {length > 0 ? 0 : 1, -1, read};
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read " + file + ": " + why(e), e);
        }
    }

    private static String decode(CharsetDecoder decoder, byte[] line, int length, Path file) {
        boolean ascii = true;
        for (int i = 0; i < length && ascii; i++) ascii = line[i] >= 0;
        if (ascii) return new String(line, 0, length, StandardCharsets.ISO_8859_1);
        try {
            return decoder.decode(ByteBuffer.wrap(line, 0, length)).toString();
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException(file + " is not UTF-8 text: save it as CSV (UTF-8)");
        }
    }

    /** What an I/O failure was, in words: the JDK's own messages are often the path alone. */
    public static String why(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        String m = e.getMessage();
        return m == null ? e.getClass().getSimpleName() : m;
    }

    /** A line as quoted in an error: short enough for one line. */
    static String clip(String line) {
        return line.length() <= 60 ? line : line.substring(0, 57) + "...";
    }
}
