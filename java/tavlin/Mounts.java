package tavlin;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

/** Reads the mount table, to name the cause when an extracted library cannot be mapped. */
final class Mounts {
    private Mounts() {}

    /** Whether the mount holding {@code dir} is mounted noexec, as far as /proc/self/mountinfo tells. */
    static boolean isNoexec(Path dir) {
        List<String> lines;
        Path real;
        try {
            real = dir.toRealPath();
            lines = Files.readAllLines(Paths.get("/proc/self/mountinfo"));
        } catch (IOException | RuntimeException e) {
            return false;
        }
        String best = null;
        boolean noexec = false;
        for (String line : lines) {
            // mount ID, parent ID, major:minor, root, mount point, mount options, ...
            String[] f = line.split(" ");
            if (f.length < 6) continue;
            String point = f[4].replace("\\040", " ");
            if (real.startsWith(point) && (best == null || point.length() >= best.length())) {
                best = point;
                noexec = Arrays.asList(f[5].split(",")).contains("noexec");
            }
        }
        return noexec;
    }
}
