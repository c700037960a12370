// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.List;
import tavlin.files.InputFile;
import tavlin.journalformat.JournalFormat;

/**
 * A file's lines, read for the analysis: every way it can fail is one line that names the file.
 * ended says whether the last line has its line break: a writer that was cut off leaves none.
 */
public record Text(Path file, List<String> lines, boolean ended) {
    /** Spreadsheet programs begin a UTF-8 CSV file with one. */
    private static final char BYTE_ORDER_MARK = '\uFEFF';

    public static Text read(Path file) {
        if (Files.isDirectory(file)) throw new IllegalArgumentException(file + " is a folder, not a recording or a journal");
        byte[] bytes;
        try {
            bytes = InputFile.readAll(file, "a recording or a journal");
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read " + file + ": " + why(e), e);
        }
        String text;
        try {
            text = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).decode(java.nio.ByteBuffer.wrap(bytes)).toString();
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException(file + " is not UTF-8 text: save it as CSV (UTF-8)");
        }
        if (!text.isEmpty() && text.charAt(0) == BYTE_ORDER_MARK) text = text.substring(1);
        List<String> lines = text.lines().toList();
        if (lines.isEmpty() || lines.get(0).isBlank()) {
            throw new IllegalArgumentException(file + " is empty or begins with a blank line: a recording begins "
                    + Recording.HEADER + ", a journal " + JournalFormat.MAGIC);
        }
        return new Text(file, lines, text.endsWith("\n") || text.endsWith("\r"));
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
