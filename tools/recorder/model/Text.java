// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.io.IOException;
import java.io.InputStreamReader;
import java.io.Reader;
import java.io.UncheckedIOException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import tavlin.journalformat.JournalFormat;

/**
 * A file's lines, read for the analysis one at a time, never the whole file at once: a journal of
 * a long day is larger than the heap, and larger than an array can be. Each pass reads the file
 * again (lines): files are files. Every way it can fail is one line that names the file.
 * ended says whether the last line has its line break: a writer that was cut off leaves none.
 * first is the first line; count the number of lines read; nul the number (from 0) of the line
 * with the first NUL character, or -1. A file the machine made longer but never wrote there, as a
 * crash leaves it, or a sparse copy, reads as NUL bytes from there on: reading ends at the first
 * NUL, and the part of its line before it is the last line read, with no line break.
 */
public record Text(Path file, String first, int count, boolean ended, int nul) {
    /** Spreadsheet programs begin a UTF-8 CSV file with one. */
    private static final char BYTE_ORDER_MARK = '\uFEFF';
    /** No journal's or recording's line comes near this; a longer one is no text of theirs, and is not held. */
    static final int LONGEST_LINE = 1 << 20;

    /** What a pass does with each line, numbered from 0. */
    public interface Lines {
        void line(int number, String line);
    }

    public static Text read(Path file) {
        if (Files.isDirectory(file)) throw new IllegalArgumentException(file + " is a folder, not a recording or a journal");
        String[] first = {null};
        int[] count = {0};
        int[] end = scan(file, (n, line) -> {
            if (n == 0) first[0] = line;
            count[0] = n + 1;
        });
        if (first[0] == null || first[0].isBlank()) {
            throw new IllegalArgumentException(file + " is empty or begins with a blank line: a recording begins "
                    + Recording.HEADER + ", a journal " + JournalFormat.MAGIC);
        }
        return new Text(file, first[0], count[0], end[0] == 1, end[1]);
    }

    /** Every line in order, as read already: up to a NUL character, the part of its line before it the last. */
    public void lines(Lines each) {
        scan(file, each);
    }

    /**
     * Reads the file once, line by line as String.lines splits them (at \n, \r or \r\n): whether
     * the last line has its line break (1 or 0), and the number of the line with a NUL, or -1.
     * Reading ends at the first NUL character: the part of its line before it is the last line, one
     * with no line break where it is not empty. A line longer than LONGEST_LINE is refused.
     */
    private static int[] scan(Path file, Lines each) {
        var decoder = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
        try (Reader in = new InputStreamReader(Files.newInputStream(file), decoder)) {
            char[] buffer = new char[1 << 16];
            StringBuilder line = new StringBuilder();
            int number = 0, got;
            boolean start = true, cr = false;
            while ((got = in.read(buffer)) > 0) {
                for (int i = 0; i < got; i++) {
                    char c = buffer[i];
                    if (start) {
                        start = false;
                        if (c == BYTE_ORDER_MARK) continue;
                    }
                    if (c == '\n' && cr) {
                        cr = false;
                        continue;
                    }
                    cr = c == '\r';
                    if (c == '\n' || c == '\r') {
                        each.line(number++, line.toString());
                        line.setLength(0);
                    } else if (c == '\0') {
                        if (line.length() > 0) each.line(number, line.toString());
                        return new int[] {line.length() > 0 ? 0 : 1, number};
                    } else if (line.length() >= LONGEST_LINE) {
                        throw new IllegalArgumentException(file + " line " + (number + 1) + " is longer than " + (LONGEST_LINE >> 10)
                                + " KiB, which no line of a recording or a journal is: it is no such file");
                    } else {
                        line.append(c);
                    }
                }
            }
            if (line.length() > 0) each.line(number, line.toString());
            return new int[] {line.length() > 0 ? 0 : 1, -1};
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException(file + " is not UTF-8 text: save it as CSV (UTF-8)");
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read " + file + ": " + why(e), e);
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
