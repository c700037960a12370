// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.WritableByteChannel;
import java.nio.charset.StandardCharsets;

/**
 * The journal's file as the spill thread writes it: whole lines only, with the count of the whole
 * records it holds, so that a write that fails part-way or a full disk cuts it back to its last
 * whole record, and the last line can say how many were lost. Only the spill thread touches it,
 * from the header to the close, so that no caller's interrupt can close its channel.
 */
final class SpillFile {
    private final FileChannel channel;
    /** The channel the lines go through: {@code channel}, or a test's that fails. */
    private final WritableByteChannel out;
    /** Whole lines only, so that a failed write can be cut back to the last whole record. */
    private final ByteBuffer bytes = ByteBuffer.allocate(1 << 16);
    private int linesInBytes;
    /** The file's length up to the last whole record written, and how many records that holds. */
    private long kept;
    private long keptRecords;
    private long headerEnd;

    /** Writes through {@code out} into {@code channel}, a new file, once {@link #header} has written its header. */
    SpillFile(FileChannel channel, WritableByteChannel out) {
        this.channel = channel;
        this.out = out;
    }

    /** Writes the file's first lines, which no cut ever reaches; before any other line. */
    void header(byte[] text) throws IOException {
        ByteBuffer b = ByteBuffer.wrap(text);
        while (b.hasRemaining()) channel.write(b);
        kept = channel.position();
        headerEnd = kept;
    }

    /** The records the file holds in whole lines. */
    long records() {
        return keptRecords;
    }

    /**
     * Adds one line, a record or a note ("# ..."), which counts as no record; allocates nothing
     * where the line is ASCII.
     */
    void add(StringBuilder line, boolean record) throws IOException {
        int n = line.length();
        boolean ascii = true;
        for (int k = 0; k < n && ascii; k++) ascii = line.charAt(k) < 0x80;
        byte[] utf8 = ascii ? null : line.toString().getBytes(StandardCharsets.UTF_8);
        int size = ascii ? n : utf8.length;
        if (bytes.remaining() < size) writeOut();
        if (bytes.remaining() < size) {
            // A line longer than the buffer: a thread with a very long name.
            writeFully(ByteBuffer.wrap(utf8 != null ? utf8 : line.toString().getBytes(StandardCharsets.UTF_8)), record ? 1 : 0);
            return;
        }
        if (ascii) {
            for (int k = 0; k < n; k++) bytes.put((byte) line.charAt(k));
        } else {
            bytes.put(utf8);
        }
        if (record) linesInBytes++;
    }

    /** Writes out the lines added so far. */
    void writeOut() throws IOException {
        bytes.flip();
        try {
            writeFully(bytes, linesInBytes);
        } finally {
            bytes.clear();
            linesInBytes = 0;
        }
    }

    /** Writes whole lines; where the write fails part-way, cuts the file back to its last whole line. */
    private void writeFully(ByteBuffer b, int lines) throws IOException {
        int start = b.position();
        try {
            while (b.hasRemaining()) out.write(b);
        } catch (IOException | RuntimeException | Error e) {
            int whole = start;
            int wholeLines = 0;
            for (int k = start; k < b.position(); k++) {
                if (b.get(k) == '\n') {
                    // A note ("# ...") is a line of the file but no record.
                    if (b.get(whole) != '#') wholeLines++;
                    whole = k + 1;
                }
            }
            kept += whole - start;
            keptRecords += wholeLines;
            try {
                channel.truncate(kept);
            } catch (IOException | RuntimeException ignored) {
                // The cut is tried again where close() writes the last line.
            }
            throw e;
        }
        kept += b.limit() - start;
        keptRecords += lines;
    }

    /** Writes {@code text}, the last lines, after the last whole record; false, and cut back, where they do not fit. */
    boolean tail(byte[] text) throws IOException {
        ByteBuffer b = ByteBuffer.wrap(text);
        try {
            channel.position(kept);
            while (b.hasRemaining()) channel.write(b);
            return true;
        } catch (IOException e) {
            channel.truncate(kept);
            return false;
        }
    }

    /**
     * Cuts the file back to the end of the last whole record at least {@code room} bytes before
     * its end, to make room for the last lines; false where the header would be cut.
     */
    boolean cutBack(long room) throws IOException {
        long cut = lineBefore(kept - room);
        if (cut < 0) return false;
        keptRecords -= countLines(cut, kept);
        channel.truncate(cut);
        kept = cut;
        return true;
    }

    /** The end of the last whole record at or before {@code at}, after the header; -1 where there is none. */
    private long lineBefore(long at) throws IOException {
        if (at <= headerEnd) return -1;
        ByteBuffer one = ByteBuffer.allocate(1);
        for (long p = at; p > headerEnd; p--) {
            one.clear();
            if (channel.read(one, p - 1) == 1 && one.get(0) == '\n') return p;
        }
        return -1;
    }

    private long countLines(long from, long to) throws IOException {
        ByteBuffer b = ByteBuffer.allocate((int) (to - from));
        while (b.hasRemaining() && channel.read(b, from + b.position()) > 0) {
            // Read until the buffer is full.
        }
        long n = 0;
        for (int k = 0; k < b.position(); k++) if (b.get(k) == '\n') n++;
        return n;
    }

    void close() throws IOException {
        channel.close();
    }
}
