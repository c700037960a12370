// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The folder rule, walked as the kernel walks a path, for a privileged process that writes where
 * another user may have chosen the name. The suite runs as root, so "another user" is 65534 and
 * this process's user is root; a row whose setup needs root is skipped elsewhere. In each row's
 * name @T is a fresh folder of root's (mode 0700), @O one of user 65534's (mode 0755) and @W one
 * that anyone may write to, not sticky; each row is a path and where it resolves, or the words
 * of its refusal.
 */
class FolderRuleTest {
    static Stream<Arguments> paths() {
        return Stream.of(
            Arguments.of("a file in a folder of one's own", "@T/j.csv", "@T/j.csv"),
            Arguments.of("a system link on the way, root's in root's folder", "@T/root-link/j.csv", "@T/real/j.csv"),
            Arguments.of("a dot after a link is judged at its target", "@T/root-link/./j.csv", "@T/real/j.csv"),
            Arguments.of("two dots after a link go up from its target, not from the link's folder", "@T/deep-link/../j.csv", "@T/real/j.csv"),
            Arguments.of("a relative link resolves from its own folder", "@T/relative-link/j.csv", "@T/real/j.csv"),
            Arguments.of("another user's folder", "@O/j.csv", "error: the folder @O belongs to user 65534"),
            Arguments.of("another user's link, in a folder of root's", "@T/their-link/j.csv", "error: the link @T/their-link belongs to user 65534"),
            Arguments.of("another user's link, with a dot after it", "@T/their-link/./j.csv", "error: the link @T/their-link belongs to user 65534"),
            Arguments.of("root's link in another user's folder", "@O/link/j.csv", "error: the folder @O belongs to user 65534"),
            Arguments.of("a folder of root's below another user's", "@O/sub/j.csv", "error: the folder @O belongs to user 65534"),
            Arguments.of("a link that points into another user's folder", "@T/to-theirs/j.csv", "error: the folder @O belongs to user 65534"),
            Arguments.of("a folder anyone may write to, not sticky", "@W/j.csv", "error: others may write to the folder @W, which is not sticky"),
            Arguments.of("a link to /etc, from a folder of one's own", "@T/etc-link/ld.so.preload", "error: it lies in /etc, a folder of the system's own"),
            Arguments.of("a link to /etc, with a dot after it", "@T/etc-link/./ld.so.preload", "error: it lies in /etc"),
            Arguments.of("/etc itself", "/etc/j.csv", "error: it lies in /etc"),
            Arguments.of("/proc", "/proc/self/j.csv", "error: lies in /proc"),
            Arguments.of("/sys", "/sys/j.csv", "error: it lies in /sys"),
            Arguments.of("/dev", "/dev/j.csv", "error: it lies in /dev"),
            Arguments.of("/dev/shm, the one folder of /dev for files", "/dev/shm/j.csv", "/dev/shm/j.csv"),
            Arguments.of("a link loop", "@T/loop/j.csv", "error: more than 40 links on the way"),
            Arguments.of("a file on the way", "@T/real/file/j.csv", "error: @T/real/file is not a folder"),
            Arguments.of("a folder that is not there", "@T/none/j.csv", "error: the folder @T/none does not exist"),
            Arguments.of("a name that ends in two dots", "@T/real/..", "error: names a folder, not a file"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("paths")
    void resolvesAsTheKernelAndJudgesEachStep(String name, String path, String want, @TempDir Path tmp) throws Exception {
        assumeTrue(Files.getAttribute(tmp, "unix:uid").equals(0), "giving a folder away needs root");
        Path t = Files.createDirectory(tmp.resolve("t"));
        Path o = Files.createDirectory(tmp.resolve("o"));
        Path w = Files.createDirectory(tmp.resolve("w"));
        Files.setPosixFilePermissions(w, PosixFilePermissions.fromString("rwxrwxrwx"));
        Path real = Files.createDirectories(t.resolve("real/below"));
        Files.createFile(t.resolve("real/file"));
        Files.createSymbolicLink(t.resolve("root-link"), t.resolve("real"));
        Files.createSymbolicLink(t.resolve("deep-link"), real);
        Files.createSymbolicLink(t.resolve("relative-link"), Paths.get("real"));
        Files.createSymbolicLink(t.resolve("etc-link"), Paths.get("/etc"));
        Files.createSymbolicLink(t.resolve("to-theirs"), o);
        Files.createSymbolicLink(t.resolve("loop"), Paths.get("loop"));
        Files.createDirectory(o.resolve("sub"));
        Files.createSymbolicLink(o.resolve("link"), t.resolve("real"));
        Files.createSymbolicLink(t.resolve("their-link"), t.resolve("real"));
        UserPrincipal nobody = tmp.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("65534");
        for (Path p : new Path[] {o, t.resolve("their-link")}) {
            Files.getFileAttributeView(p, PosixFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).setOwner(nobody);
        }
        FolderRule rule = new FolderRule(new Owners(0L, null));
        String given = path.replace("@T", t.toString()).replace("@O", o.toString()).replace("@W", w.toString());
        if (want.startsWith("error: ")) {
            String words = want.substring(7).replace("@T", t.toString()).replace("@O", o.toString()).replace("@W", w.toString());
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> rule.file("--svg", given));
            assertTrue(e.getMessage().startsWith("--svg " + given) && e.getMessage().contains(words), e.getMessage());
            assertTrue(!e.getMessage().contains("\n"), "one line: " + e.getMessage());
        } else {
            assertEquals(Paths.get(want.replace("@T", t.toString())), rule.file("--svg", given));
        }
    }

    /**
     * Where this process's user cannot be read, only root's folders are trusted; under sudo the
     * user who ran it is trusted too, and where the process is not root no SUDO_UID counts,
     * since anyone can set it.
     */
    static Stream<Arguments> owners() {
        return Stream.of(
            Arguments.of("this process's user", new Owners(65534L, null), true),
            Arguments.of("root, the user unknown", new Owners(null, null), false),
            Arguments.of("root under sudo by that user", new Owners(0L, 65534L), true),
            Arguments.of("root under sudo by another user", new Owners(0L, 1000L), false));
    }

    @ParameterizedTest(name = "a folder of user 65534's, to {0}")
    @MethodSource("owners")
    void trustsTheFoldersOfThisUserRootAndTheSudoUser(String name, Owners owners, boolean trusted, @TempDir Path tmp) throws Exception {
        assumeTrue(Files.getAttribute(tmp, "unix:uid").equals(0), "giving a folder away needs root");
        Path theirs = Files.createDirectory(tmp.resolve("theirs"));
        Files.setAttribute(theirs, "unix:uid", 65534);
        FolderRule rule = new FolderRule(owners);
        String file = theirs.resolve("j.csv").toString();
        if (trusted) assertEquals(theirs.resolve("j.csv"), rule.file("journal", file));
        else assertTrue(assertThrows(IllegalArgumentException.class, () -> rule.file("journal", file)).getMessage().contains("belongs to user 65534"));
    }
}
