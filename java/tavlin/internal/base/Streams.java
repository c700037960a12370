// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.base;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/** Stream copying and bounded reading, which Java 8 lacks (transferTo and readAllBytes came with 9). */
public final class Streams {
    /**
     * The most any file that Tavlin reads may hold. A kernel config is a few hundred KiB, the mount
     * table of a busy container a few hundred more; anything larger is not what it claims to be.
     */
    public static final int LIMIT = 4 << 20;

    private Streams() {}

    public static void copy(InputStream in, OutputStream out) throws IOException {
        byte[] buffer = new byte[8192];
        for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    }

    /** All of {@code in}, read at most {@link #LIMIT} bytes at a time; more than that is an IOException. */
    public static byte[] read(InputStream in) throws IOException {
        return read(in, LIMIT);
    }

    /** All of {@code in}; more than {@code limit} bytes is an IOException. */
    public static byte[] read(InputStream in, int limit) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        for (int n; (n = in.read(buffer)) != -1; ) {
            if (out.size() + n > limit) throw new IOException("more than " + limit + " bytes");
            out.write(buffer, 0, n);
        }
        return out.toByteArray();
    }

    /** A file's text as UTF-8, each malformed byte read as U+FFFD; more than {@link #LIMIT} bytes is an IOException. */
    public static String text(Path file) throws IOException {
        return text(file, LIMIT);
    }

    /** A file's text as {@link #text(Path)} reads it, with a smaller {@code limit} in bytes. */
    public static String text(Path file, int limit) throws IOException {
        try (InputStream in = Files.newInputStream(file)) {
            return new String(read(in, limit), StandardCharsets.UTF_8);
        }
    }

    public static String text(InputStream in) throws IOException {
        return new String(read(in), StandardCharsets.UTF_8);
    }
}
