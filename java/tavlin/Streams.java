package tavlin;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/** Stream copying that Java 8 lacks (InputStream.transferTo and readAllBytes came with 9). */
final class Streams {
    private Streams() {}

    static void copy(InputStream in, OutputStream out) throws IOException {
        byte[] buffer = new byte[8192];
        for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    }
}
