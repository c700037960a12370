// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import java.io.ByteArrayOutputStream;
import java.io.Closeable;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Objects;

/**
 * The one opener of every file the tools read: a regular file, judged on the file opened, read
 * no further than the size it had then, with each line bounded but never the file. So a FIFO
 * cannot hang the reader, {@code /dev/zero} cannot fill its memory, and a multi-gigabyte data
 * file is still read. Errors name the file and what was expected, and quote nothing of it.
 *
 * <p>The file's type is read before the open, following links, and again after it: a file
 * swapped for another in between is refused. A FIFO swapped in just before the open still makes
 * the open wait for a writer, which Java cannot open without; it reads nothing meanwhile.
 */
public final class InputFile implements Closeable {
    /** The longest line read, in bytes, without its line break: far past any journal's or recording's row. */
    public static final int MAX_LINE = 64 * 1024;

    private final Path file;
    private final String expected;
    private final FileChannel channel;
    private final InputStream in;
    private final long size;
    private boolean ended = true;
    private long line;

    private InputFile(Path file, String expected, FileChannel channel, long size) {
        this.file = file;
        this.expected = expected;
        this.channel = channel;
        this.size = size;
        this.in = new java.io.BufferedInputStream(new Bounded(Channels.newInputStream(channel), size), 1 << 16);
    }

    /**
     * Opens a file to read.
     *
     * @param file the file; a link is followed
     * @param expected what it should be, for the error, such as {@code a recording or a journal}
     * @return the open file, at its start
     * @throws IllegalArgumentException in one line, where it is a folder, a FIFO, a device, a
     *     socket or anything else but a regular file, or was swapped while it was opened
     * @throws IOException where it cannot be opened, such as {@code NoSuchFileException}
     */
    public static InputFile open(Path file, String expected) throws IOException {
        Object key = regular(file, expected);
        FileChannel channel = FileChannel.open(file, StandardOpenOption.READ);
        try {
            // The size the opened file has (fstat on its descriptor), read before the second look.
            long size = channel.size();
            if (!Objects.equals(key, regular(file, expected))) {
                throw new IllegalArgumentException(file + " was replaced by another file while it was opened; "
                        + expected + " is a file that nothing changes while it is read");
            }
            return new InputFile(file, expected, channel, size);
        } catch (IOException | RuntimeException e) {
            channel.close();
            throw e;
        }
    }

    /**
     * The whole of a text file, each line at most {@link #MAX_LINE} bytes long.
     *
     * @param file the file; a link is followed
     * @param expected what it should be, as {@link #open} says
     * @return its bytes
     * @throws IllegalArgumentException as {@link #open}, or where a line is longer, or the file
     *     is larger than one array holds
     * @throws IOException as {@link #open}, or where it cannot be read
     */
    public static byte[] readAll(Path file, String expected) throws IOException {
        try (InputFile f = open(file, expected)) {
            if (f.size > Integer.MAX_VALUE - 8) {
                throw new IllegalArgumentException(file + " holds " + f.size + " bytes, more than can be read whole;"
                        + " split it into files under 2 GiB");
            }
            ByteArrayOutputStream out = new ByteArrayOutputStream((int) Math.min(f.size, 1 << 20));
            int run = 0;
            for (int b; (b = f.in.read()) != -1; ) {
                run = b == '\n' || b == '\r' ? 0 : run + 1;
                if (run > MAX_LINE) throw f.tooLong(f.lineOf(out) + 1);
                out.write(b);
            }
            return out.toByteArray();
        }
    }

    /**
     * The next line, as UTF-8, without its line break ({@code \n}, {@code \r\n} or {@code \r}).
     *
     * @return the line, or null at the end of the file
     * @throws IllegalArgumentException where the line is longer than {@link #MAX_LINE} bytes or
     *     is not UTF-8; the message names the line's number, not its text
     * @throws IOException where the file cannot be read
     */
    public String line() throws IOException {
        ByteArrayOutputStream b = new ByteArrayOutputStream(128);
        int c = in.read();
        if (c == -1) return null;
        line++;
        ended = false;
        for (; c != -1; c = in.read()) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == '\r') {
                ended = true;
                in.mark(1);
                if (in.read() != '\n') in.reset();
                break;
            }
            if (b.size() >= MAX_LINE) throw tooLong(line);
            b.write(c);
        }
        try {
            return StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).decode(ByteBuffer.wrap(b.toByteArray())).toString();
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException(file + " line " + line + " is not UTF-8 text: " + expected + " is");
        }
    }

    /**
     * Whether the last line that {@link #line} gave had its line break: a writer that was cut
     * off leaves none.
     *
     * @return true where it had, and before the first line
     */
    public boolean ended() {
        return ended;
    }

    /**
     * The file's bytes from where reading stands, for a binary file; reads no further than the
     * size the file had when it was opened.
     *
     * @return the stream, which this file closes
     */
    public InputStream bytes() {
        return in;
    }

    /**
     * The opened file's channel, for reads at a position, such as an EEG file's records. Reads
     * through it are not bounded by {@link #size}; the file is a regular one.
     *
     * @return the channel, which this file closes
     */
    public FileChannel channel() {
        return channel;
    }

    /**
     * The size the file had when it was opened, and the most that is read of it.
     *
     * @return the size in bytes, 0 or more
     */
    public long size() {
        return size;
    }

    @Override
    public void close() throws IOException {
        channel.close();
    }

    /**
     * The file that another names, such as the marker or data file a BrainVision header names:
     * it must lie in the same folder as the one that names it, as a plain name, never a path nor
     * a link to elsewhere.
     *
     * @param naming the file that names it, such as the header
     * @param named the name as written there
     * @param what what the named file is, for the error, such as {@code its marker file}
     * @return the named file, in the folder of {@code naming}
     * @throws IllegalArgumentException where the name holds a folder ({@code /} or {@code \}),
     *     is {@code .} or {@code ..}, or is a link to a file in another folder
     */
    public static Path beside(Path naming, String named, String what) {
        String name = named.trim();
        Path folder = naming.toAbsolutePath().getParent();
        if (name.isEmpty() || name.equals(".") || name.equals("..") || name.indexOf('/') >= 0 || name.indexOf('\\') >= 0
                || name.indexOf('\0') >= 0 || folder == null) {
            throw new IllegalArgumentException(naming + " names " + what + " as '" + name + "', which is not a file in its own"
                    + " folder; put the file beside " + naming.getFileName() + " and name it there alone");
        }
        Path file;
        try {
            file = folder.resolve(name);
        } catch (InvalidPathException e) {
            throw new IllegalArgumentException(naming + " names " + what + " as '" + name + "', which is not a file name");
        }
        if (Files.isSymbolicLink(file)) {
            try {
                if (!file.toRealPath().getParent().equals(folder.toRealPath())) {
                    throw new IllegalArgumentException(naming + " names " + what + " " + file + ", a link to a file in another"
                            + " folder; put the file itself beside " + naming.getFileName());
                }
            } catch (IOException e) {
                // A dangling link: the open names it as a missing file.
            }
        }
        return file;
    }

    /** The file's identity where it is a regular file; refuses anything else. */
    private static Object regular(Path file, String expected) throws IOException {
        int mode;
        Object key;
        try {
            mode = (Integer) Files.getAttribute(file, "unix:mode");
            key = Files.readAttributes(file, java.nio.file.attribute.BasicFileAttributes.class).fileKey();
        } catch (NoSuchFileException e) {
            throw e;
        } catch (UnsupportedOperationException | IllegalArgumentException e) {
            throw new IOException("cannot read what " + file + " is (" + e + ")");
        }
        String kind;
        switch (mode & 0170000) {
            case 0100000:
                return key;
            case 0040000:
                kind = "a folder";
                break;
            case 0010000:
                kind = "a FIFO (a named pipe)";
                break;
            case 0020000:
                kind = "a character device";
                break;
            case 0060000:
                kind = "a block device";
                break;
            case 0140000:
                kind = "a socket";
                break;
            default:
                kind = "not a regular file";
        }
        throw new IllegalArgumentException(file + " is " + kind + ", not a regular file: " + expected + " is a regular file");
    }

    private IllegalArgumentException tooLong(long at) {
        return new IllegalArgumentException(file + " line " + at + " is longer than " + MAX_LINE + " bytes, which no line of "
                + expected + " is; name " + expected);
    }

    private long lineOf(ByteArrayOutputStream read) {
        long n = 0;
        for (byte x : read.toByteArray()) if (x == '\n') n++;
        return n;
    }

    /** Reads no more than the size the file had when opened. */
    private static final class Bounded extends InputStream {
        private final InputStream in;
        private long left;

        Bounded(InputStream in, long left) {
            this.in = in;
            this.left = left;
        }

        @Override
        public int read() throws IOException {
            if (left <= 0) return -1;
            int b = in.read();
            if (b >= 0) left--;
            return b;
        }

        @Override
        public int read(byte[] b, int off, int len) throws IOException {
            if (left <= 0) return -1;
            int n = in.read(b, off, (int) Math.min(len, left));
            if (n > 0) left -= n;
            return n;
        }
    }
}
