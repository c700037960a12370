// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;
import java.util.Map;

/**
 * Where a privileged process may make a file: a folder that nobody but this process's user, root
 * or the user who ran {@code sudo} can change, reached through nothing anyone else can change.
 *
 * <p>A path is resolved one component at a time, as the kernel does: a symbolic link is read and
 * its target walked in turn, so a {@code .} or {@code ..} after a link is judged at the link's
 * target, never at the link's own folder. Every link followed and every folder reached, the
 * target's parents included, must belong to a trusted user (above), and a folder must be writable
 * by nobody else (group or others) unless it is sticky, as {@code /tmp} is. A system link such as
 * a {@code /home} pointing elsewhere still passes; a link in another user's folder does not.
 * Where this process's user cannot be read, only root is trusted. Nothing is ever made under
 * {@code /etc}, {@code /proc} or {@code /sys}, nor under {@code /dev} other than {@code /dev/shm}.
 *
 * <p>The rule is the guard: a folder it passes cannot change under the caller, so the file is
 * then made there by its path.
 */
public final class FolderRule {
    /** As many links as the kernel follows in one path before it gives ELOOP. */
    private static final int MAX_LINKS = 40;
    private static final Path ROOT = Paths.get("/");
    private static final int TYPE = 0170000;
    private static final int LINK = 0120000;
    private static final int FOLDER = 0040000;

    private final Owners owners;

    FolderRule(Owners owners) {
        this.owners = owners;
    }

    /**
     * The rule for this process: its effective user from {@code /proc/self/status}, and where that
     * is root, the user {@code SUDO_UID} names.
     *
     * @return the rule; reading it touches no file but {@code /proc/self/status}
     */
    public static FolderRule ofThisProcess() {
        return new FolderRule(Owners.ofThisProcess());
    }

    /**
     * Judges the folder of a file to make, and gives the file in that folder as it resolves.
     *
     * @param what what the file is, for the error, such as {@code journal} or {@code --svg}
     * @param name the file's path as given, absolute or relative to the current directory
     * @return the file's absolute path, its folder resolved (no link, no {@code .} or {@code ..})
     * @throws IllegalArgumentException in one line naming the path, the component at fault and
     *     a folder to name instead: where {@code name} is no path or names no file, a component
     *     is missing or is no folder, a link or folder on the way belongs to an untrusted user,
     *     others may write to a folder that is not sticky, or the folder is a system one
     * @throws SecurityException where a security manager denies reading an owner or a link
     */
    public Path file(String what, String name) {
        Path path = absolute(what, name);
        Path leaf = path.getFileName();
        if (leaf == null || leaf.toString().equals(".") || leaf.toString().equals("..")) {
            throw new IllegalArgumentException(what + " " + name + " names a folder, not a file; name a file in it");
        }
        return folder(what, name, path.getParent()).resolve(leaf.toString());
    }

    /**
     * Judges a folder to make something in, as {@link #file} judges a file's.
     *
     * @param what what goes there, for the error, such as {@code java.io.tmpdir}
     * @param name the folder's path as given, absolute or relative to the current directory
     * @return the folder, resolved
     * @throws IllegalArgumentException as {@link #file}
     * @throws SecurityException as {@link #file}
     */
    public Path folder(String what, String name) {
        return folder(what, name, absolute(what, name));
    }

    /** Whether this process may replace an existing file that {@code uid} owns: its own user's, or the sudo user's. */
    boolean mayReplace(long uid) {
        return owners.mayReplace(uid);
    }

    /** Whose existing files may be replaced, in words. */
    String replacers() {
        return owners.replacers();
    }

    private static Path absolute(String what, String name) {
        try {
            // Never normalized: a ".." is only judged where the walk has got to.
            return Paths.get(name).toAbsolutePath();
        } catch (InvalidPathException e) {
            throw new IllegalArgumentException(what + " " + name + " is not a path: " + e.getReason());
        }
    }

    private Path folder(String what, String name, Path path) {
        Deque<String> todo = new ArrayDeque<>();
        for (Path part : path) todo.addLast(part.toString());
        Path at = ROOT;
        judge(what, name, ROOT, attributes(what, name, ROOT));
        int links = 0;
        while (!todo.isEmpty()) {
            String part = todo.pollFirst();
            if (part.isEmpty() || part.equals(".")) continue;
            if (part.equals("..")) {
                // The folder above the one reached, which the walk has already judged.
                at = at.getParent() == null ? ROOT : at.getParent();
                continue;
            }
            Path next = at.resolve(part);
            Map<String, Object> a = attributes(what, name, next);
            int mode = (Integer) a.get("mode");
            if ((mode & TYPE) == LINK) {
                if (++links > MAX_LINKS) throw refused(what, name, "more than " + MAX_LINKS + " links on the way, a loop", "name the folder itself");
                long owner = uid(a);
                if (!owners.trusts(owner)) {
                    throw refused(what, name, "the link " + next + " belongs to user " + owner + ", not to " + owners.named()
                            + ", and that user could point it elsewhere", "name the folder it points to");
                }
                Path target;
                try {
                    target = Files.readSymbolicLink(next);
                } catch (IOException | UnsupportedOperationException e) {
                    throw refused(what, name, "cannot read the link " + next + " (" + e + ")", "name the folder it points to");
                }
                List<String> parts = new ArrayList<>();
                for (Path p : target) parts.add(p.toString());
                for (int i = parts.size() - 1; i >= 0; i--) todo.addFirst(parts.get(i));
                if (target.isAbsolute()) at = ROOT;
                continue;
            }
            if ((mode & TYPE) != FOLDER) throw refused(what, name, next + " is not a folder", "name a file in a folder");
            judge(what, name, next, a);
            at = next;
        }
        if (at.startsWith("/etc") || at.startsWith("/proc") || at.startsWith("/sys")
                || at.startsWith("/dev") && !at.startsWith("/dev/shm")) {
            throw refused(what, name, "it lies in " + at + ", a folder of the system's own, where nothing of Tavlin's is ever made",
                    "name a folder of your own");
        }
        return at;
    }

    private void judge(String what, String name, Path folder, Map<String, Object> a) {
        long owner = uid(a);
        int mode = (Integer) a.get("mode");
        if (!owners.trusts(owner)) {
            throw refused(what, name, "the folder " + folder + " belongs to user " + owner + ", not to " + owners.named()
                    + ", and that user could replace what is made there", "name a folder of your own");
        }
        if ((mode & 0022) != 0 && (mode & 01000) == 0) {
            throw refused(what, name, "others may write to the folder " + folder + ", which is not sticky, and so could"
                    + " replace or plant what is made there", "name a folder only its owner can write to, or a sticky one");
        }
    }

    private static Map<String, Object> attributes(String what, String name, Path p) {
        try {
            return Files.readAttributes(p, "unix:mode,uid", LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException e) {
            throw new IllegalArgumentException(what + " " + name + ": the folder " + p + " does not exist; make it first");
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException e) {
            throw refused(what, name, "cannot read who owns " + p + " and may write to it (" + e + ")", "name a folder of a local disk");
        }
    }

    private static long uid(Map<String, Object> a) {
        return ((Integer) a.get("uid")) & 0xFFFFFFFFL;
    }

    private static IllegalArgumentException refused(String what, String name, String cause, String remedy) {
        return new IllegalArgumentException(what + " " + name + ": " + cause + "; " + remedy + instead());
    }

    /** The folders to name instead: the user's home and /tmp, where they exist. */
    static String instead() {
        String home;
        try {
            home = System.getProperty("user.home");
        } catch (SecurityException e) {
            home = null;
        }
        return home != null && !home.isEmpty() && Files.isDirectory(Paths.get(home)) ? ", such as " + home + " or /tmp"
                : ", such as /tmp";
    }
}
