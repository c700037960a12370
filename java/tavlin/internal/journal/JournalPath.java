// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import tavlin.internal.base.Streams;

/**
 * Internal: where a journal may be made. A privileged process writes it, at a path that someone
 * else may have named, so the path must be one that nobody else can plant or swap.
 */
final class JournalPath {
    private JournalPath() {}

    /**
     * Refuses a file that someone else could plant or swap: the file must not exist (it is made
     * with CREATE_NEW, never through a link), and its folder must be no link, belong to this
     * process's user, root or the user who ran sudo, and be writable by others only where it is
     * sticky, as /tmp is, so that they cannot remove or rename what this process made. Links
     * further up the path are the machine's own layout.
     */
    static Path safe(String name) {
        Path path;
        try {
            path = Paths.get(name).toAbsolutePath();
        } catch (InvalidPathException e) {
            throw new IllegalArgumentException("journal " + name + " is not a path: " + e.getReason());
        }
        Path folder = path.getParent();
        if (folder == null || !Files.isDirectory(folder)) {
            throw new IllegalArgumentException("journal " + path + ": the folder " + folder + " does not exist; make it first");
        }
        if (Files.isSymbolicLink(path)) {
            throw new IllegalArgumentException("journal " + path + " is a symbolic link, and a journal is never written"
                    + " through one; name a new file");
        }
        if (Files.isSymbolicLink(folder)) {
            throw new IllegalArgumentException("journal " + path + ": the folder " + folder + " is a symbolic link, which"
                    + " whoever may change it could point elsewhere; name the file in the folder it points to" + instead());
        }
        int mode;
        long owner;
        try {
            mode = (Integer) Files.getAttribute(folder, "unix:mode", LinkOption.NOFOLLOW_LINKS);
            owner = ((Integer) Files.getAttribute(folder, "unix:uid", LinkOption.NOFOLLOW_LINKS)) & 0xFFFFFFFFL;
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException | ClassCastException | SecurityException e) {
            throw new IllegalArgumentException("journal " + path + ": cannot read who owns " + folder + " and may write"
                    + " to it (" + e + "); name a file in a folder of a local disk" + instead());
        }
        Long me = effectiveUid();
        String sudo = System.getenv("SUDO_UID");
        boolean trusted = owner == 0 || me == null || owner == me || sudo != null && sudo.trim().equals(Long.toString(owner));
        if (!trusted) {
            throw new IllegalArgumentException("journal " + path + ": the folder " + folder + " belongs to user " + owner
                    + ", not to this process's user, root or the user who ran sudo, and that user could replace the file;"
                    + " name a file in a folder of your own" + instead());
        }
        boolean othersWrite = (mode & 0022) != 0;
        boolean sticky = (mode & 01000) != 0;
        if (othersWrite && !sticky) {
            throw new IllegalArgumentException("journal " + path + ": others may write to the folder " + folder + ", which is"
                    + " not sticky, and so could replace or plant the file; name a file in a folder only its owner can write"
                    + " to, or in a sticky one" + instead());
        }
        return path;
    }

    /** The folders to name instead: the user's home and /tmp, where they exist. */
    private static String instead() {
        String home;
        try {
            home = System.getProperty("user.home");
        } catch (SecurityException e) {
            home = null;
        }
        return home != null && !home.isEmpty() && Files.isDirectory(Paths.get(home)) ? ", such as " + home + " or /tmp"
                : ", such as /tmp";
    }

    /** This process's effective user, from /proc/self/status; null where it cannot be read. */
    private static Long effectiveUid() {
        try {
            for (String line : Streams.text(Paths.get("/proc/self/status")).split("\n")) {
                if (line.startsWith("Uid:")) return Long.parseLong(line.substring(4).trim().split("\\s+")[1]);
            }
        } catch (IOException | RuntimeException e) {
            // No /proc: the owner rule cannot be judged, and the mode rule still holds.
        }
        return null;
    }
}
