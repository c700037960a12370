// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import tavlin.files.FolderRule;
import tavlin.internal.base.Streams;

/**
 * A copy of the library that belongs to one class loader: written to a new file in a fresh
 * owner-only directory under {@code java.io.tmpdir}, loaded, and deleted again. The folder must
 * pass {@link FolderRule}, so that nobody else can swap the fresh directory before the load. The JVM lets one
 * class loader alone load a given file, and a file nobody else has seen cannot have been planted
 * or replaced.
 */
final class PrivateCopy {
    /** Loads the copy's file; returns null once loaded, else the reason. */
    interface Load {
        String load(Path file);
    }

    private PrivateCopy() {}

    /**
     * Writes {@code in} to a private file, hands it to {@code load}, and deletes it and its folder
     * whatever the outcome: a loaded library stays mapped.
     *
     * @param what the copy's origin as the reason names it, such as the jar entry
     * @return null once loaded, else the reason it was not
     */
    static String load(InputStream in, String what, Load load) {
        String tmp = System.getProperty("java.io.tmpdir", "");
        Path base;
        try {
            base = Paths.get(tmp);
        } catch (InvalidPathException e) {
            base = null;
        }
        if (base == null || !base.isAbsolute()) {
            // Made relative to the current directory, the copy could be planted or replaced there.
            return "java.io.tmpdir is " + (tmp.isEmpty() ? "empty" : "\"" + tmp + "\"") + ", not an absolute path, so"
                    + " the copy is not extracted; set -Djava.io.tmpdir to the absolute path of a folder on a mount"
                    + " that allows executables, such as /tmp";
        }
        // Where someone else may rename the fresh folder away and put one of theirs in its
        // place, the copy could be theirs by the time it is loaded by its path.
        try {
            base = FolderRule.ofThisProcess().folder("java.io.tmpdir", tmp);
        } catch (IllegalArgumentException e) {
            return e.getMessage().replaceFirst("; [^;]*$", "") + ", so the copy is not extracted; set -Djava.io.tmpdir to a"
                    + " folder that only this process's user or root can write to, on a mount that allows executables (under"
                    + " sudo too: one that root made, mode 0700, such as one made by sudo install -d -m 700 /var/tmp/tavlin)";
        } catch (SecurityException e) {
            return e.toString();
        }
        Path dir;
        try {
            // Owner-only permissions, a name nobody can predict, and a directory that did not
            // exist before, in a folder nobody else can change: nothing in it can have been
            // planted or linked elsewhere.
            dir = Files.createTempDirectory(base, "tavlin-");
        } catch (IOException | RuntimeException e) {
            return "cannot make a directory in java.io.tmpdir (" + tmp + "): " + e;
        }
        Path file = dir.resolve(System.mapLibraryName("tavlin"));
        try {
            try (OutputStream out = Files.newOutputStream(file, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
                Streams.copy(in, out);
            }
            String reason = load.load(file);
            if (reason != null && !Loader.nativeAccessRefused() && Mounts.isNoexec(dir)) {
                return "java.io.tmpdir (" + tmp + ") is on a noexec mount, so the extracted copy cannot be"
                        + " mapped; set -Djava.io.tmpdir to a folder on a mount that allows executables, which only this"
                        + " process's user or root can write to, or a sticky one (" + reason + ")";
            }
            return reason;
        } catch (IOException | RuntimeException e) {
            return "cannot extract " + what + " to " + dir + ": " + e;
        } finally {
            try {
                Files.deleteIfExists(file);
                Files.deleteIfExists(dir);
            } catch (IOException | RuntimeException ignored) {
                // Leaves an empty private directory behind at worst; loading is what matters.
            }
        }
    }
}
