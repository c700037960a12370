// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import java.io.BufferedOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;

/**
 * The one writer of every file the tools write for their user: a report's picture, its events,
 * a recording's CSV, the journal's format. The folder must pass the {@link FolderRule}; the file
 * itself is never a link; an existing file is replaced only where it belongs to this process's
 * user or, under {@code sudo}, to the user who ran it, and then whole: the text goes to a new
 * file beside it, which is renamed into its place with the old file's owner, group and mode. A
 * new file is made with mode 0644. The journal is stricter still and never replaces any file.
 */
public final class OutputFile {
    /** What writes a file's content, such as an EEG file's samples, in one go. */
    public interface Body {
        /**
         * Writes the whole content.
         *
         * @param out the new file beside the one to replace; not to be closed here
         * @throws IOException where the content cannot be written; the file is then left as it was
         */
        void writeTo(OutputStream out) throws IOException;
    }

    private OutputFile() {}

    /**
     * Writes {@code text} as UTF-8 to the file {@code name}, as {@link #write(String, String, byte[])}.
     *
     * @param what the option or command that names the file, for the error, such as {@code --svg}
     * @param name the file, absolute or relative to the current directory
     * @param text the whole file
     * @return the file written, its folder resolved
     * @throws IllegalArgumentException as {@link #write(String, String, byte[])}
     * @throws IOException as {@link #write(String, String, byte[])}
     */
    public static Path write(String what, String name, String text) throws IOException {
        return write(what, name, text.getBytes(StandardCharsets.UTF_8));
    }

    /**
     * Writes {@code bytes} to the file {@code name}, whole or not at all.
     *
     * @param what the option or command that names the file, for the error, such as {@code --svg}
     * @param name the file, absolute or relative to the current directory
     * @param bytes the whole file
     * @return the file written, its folder resolved
     * @throws IllegalArgumentException in one line, where the folder fails the {@link FolderRule},
     *     or the file is a link, is no regular file, or belongs to another user
     * @throws IOException where the file cannot be written, its message naming the file and the
     *     cause; the file that was there is then left as it was
     */
    public static Path write(String what, String name, byte[] bytes) throws IOException {
        return write(FolderRule.ofThisProcess(), what, name, out -> out.write(bytes));
    }

    /**
     * Writes what {@code body} writes to the file {@code name}, whole or not at all: for binary
     * data too large to hold, such as an EEG file. Where {@code body} throws, nothing changes.
     *
     * @param what the option or command that names the file, for the error, such as {@code --amplifier}
     * @param name the file, absolute or relative to the current directory
     * @param body what writes the content, once
     * @return the file written, its folder resolved
     * @throws IllegalArgumentException as {@link #write(String, String, byte[])}
     * @throws IOException as {@link #write(String, String, byte[])}, or as {@code body} throws it
     */
    public static Path write(String what, String name, Body body) throws IOException {
        return write(FolderRule.ofThisProcess(), what, name, body);
    }

    /**
     * Judges the file {@code name} as {@link #write(String, String, byte[])} would, writing
     * nothing: for a tool to refuse an output before it does its work.
     *
     * @param what the option or command that names the file, for the error, such as {@code --svg}
     * @param name the file, absolute or relative to the current directory
     * @return the file, its folder resolved
     * @throws IllegalArgumentException as {@link #write(String, String, byte[])}
     */
    public static Path check(String what, String name) {
        FolderRule rule = FolderRule.ofThisProcess();
        Path file = rule.file(what, name);
        existing(what, name, file, rule);
        return file;
    }

    static Path write(FolderRule rule, String what, String name, Body body) throws IOException {
        Path file = rule.file(what, name);
        PosixFileAttributes old = existing(what, name, file, rule);
        Path part = Files.createTempFile(file.getParent(), "." + file.getFileName() + ".", ".part");
        boolean moved = false;
        try {
            try (OutputStream out = new BufferedOutputStream(Files.newOutputStream(part, StandardOpenOption.WRITE,
                    LinkOption.NOFOLLOW_LINKS), 1 << 16)) {
                body.writeTo(out);
            }
            PosixFileAttributeView view = Files.getFileAttributeView(part, PosixFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
            if (old == null) {
                view.setPermissions(PosixFilePermissions.fromString("rw-r--r--"));
            } else {
                // Owner first: a chown clears the set-user-ID bits that the mode may restore.
                if (!old.owner().equals(view.readAttributes().owner())) view.setOwner(old.owner());
                if (!old.group().equals(view.readAttributes().group())) view.setGroup(old.group());
                view.setPermissions(old.permissions());
            }
            Files.move(part, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            moved = true;
            return file;
        } catch (IOException e) {
            throw new IOException("cannot write " + what + " " + file + ": " + why(e), e);
        } finally {
            if (!moved) Files.deleteIfExists(part);
        }
    }

    /** The attributes of the file to replace; null where there is none. */
    private static PosixFileAttributes existing(String what, String name, Path file, FolderRule rule) {
        PosixFileAttributes a;
        try {
            a = Files.readAttributes(file, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException e) {
            return null;
        } catch (IOException | UnsupportedOperationException | SecurityException e) {
            throw new IllegalArgumentException(what + " " + name + ": cannot read what " + file + " is (" + e + "); name a new file");
        }
        if (a.isSymbolicLink()) {
            throw new IllegalArgumentException(what + " " + name + " is a symbolic link, and an output is never written through"
                    + " one; remove it or name a new file");
        }
        if (!a.isRegularFile()) {
            throw new IllegalArgumentException(what + " " + name + " exists and is not a regular file; name a new file");
        }
        long owner;
        try {
            owner = ((Integer) Files.getAttribute(file, "unix:uid", LinkOption.NOFOLLOW_LINKS)) & 0xFFFFFFFFL;
        } catch (IOException | RuntimeException e) {
            throw new IllegalArgumentException(what + " " + name + ": cannot read who owns " + file + " (" + e + "); name a new file");
        }
        if (!rule.mayReplace(owner)) {
            throw new IllegalArgumentException(what + " " + name + " exists and belongs to user " + owner + ", and only a file of "
                    + rule.replacers() + " is replaced; name a new file");
        }
        return a;
    }

    /** An I/O failure in words: the JDK's own messages are often the path alone. */
    static String why(IOException e) {
        if (e instanceof NoSuchFileException) return "no such file";
        if (e instanceof AccessDeniedException) return "permission denied";
        return e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage();
    }
}
