// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import tavlin.internal.base.Streams;

/** Reads the mount table, to name the cause when an extracted library cannot be mapped. */
final class Mounts {
    private Mounts() {}

    /** Whether the mount holding {@code dir} is mounted noexec, as far as /proc/self/mountinfo tells. */
    static boolean isNoexec(Path dir) {
        String table;
        Path real;
        try {
            real = dir.toRealPath();
            table = Streams.text(Paths.get("/proc/self/mountinfo"));
        } catch (IOException | RuntimeException e) {
            return false;
        }
        String best = null;
        boolean noexec = false;
        for (String line : table.split("\n")) {
            // mount ID, parent ID, major:minor, root, mount point, mount options, ...
            String[] f = line.split(" ");
            if (f.length < 6) continue;
            String point = unescape(f[4]);
            try {
                if (!real.startsWith(point) || best != null && point.length() < best.length()) continue;
            } catch (RuntimeException e) {
                continue; // a mount point this JVM cannot name as a path holds none of its files
            }
            best = point;
            noexec = Arrays.asList(f[5].split(",")).contains("noexec");
        }
        return noexec;
    }

    /**
     * A mountinfo path field as the path it stands for: the kernel writes a space, tab, newline
     * and backslash as the octal escapes {@code \040}, {@code \011}, {@code \012} and {@code \134}.
     */
    static String unescape(String field) {
        StringBuilder sb = new StringBuilder(field.length());
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && isOctal(field, i + 1) && isOctal(field, i + 2) && isOctal(field, i + 3)) {
                sb.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
                i += 3;
            } else {
                sb.append(c);
            }
        }
        return sb.toString();
    }

    private static boolean isOctal(String s, int i) {
        return i < s.length() && s.charAt(i) >= '0' && s.charAt(i) <= '7';
    }
}
