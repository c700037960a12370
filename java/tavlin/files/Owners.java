// SPDX-License-Identifier: Apache-2.0
package tavlin.files;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * Whose files and folders this process may trust: its effective user, root, and under
 * {@code sudo} the user who ran it.
 */
final class Owners {
    /** The effective user; null where it cannot be read, so that only root is trusted. */
    final Long effective;
    /** The user who ran sudo; null where this process is not root under sudo. */
    final Long sudo;

    Owners(Long effective, Long sudo) {
        this.effective = effective;
        this.sudo = sudo;
    }

    /**
     * This process's. SUDO_UID counts only where the effective user is root: anyone can set the
     * variable, and a capable {@code java} run by a student must not trust a name it chose.
     */
    static Owners ofThisProcess() {
        Long me = effectiveUid();
        Long sudo = null;
        if (me != null && me == 0) {
            String s;
            try {
                s = System.getenv("SUDO_UID");
            } catch (SecurityException e) {
                s = null;
            }
            if (s != null) {
                try {
                    sudo = Long.parseLong(s.trim());
                } catch (NumberFormatException e) {
                    sudo = null;
                }
            }
        }
        return new Owners(me, sudo);
    }

    /** Whether a folder or a link that {@code uid} owns may be trusted: nobody else's can be. */
    boolean trusts(long uid) {
        return uid == 0 || mayReplace(uid);
    }

    /** Whether an existing file that {@code uid} owns may be replaced: this user's, or the sudo user's. */
    boolean mayReplace(long uid) {
        return effective != null && uid == effective || sudo != null && uid == sudo;
    }

    /** The effective user, as the kernel's {@code Uid:} line gives it (its second field); null where unreadable. */
    static Long effectiveUid() {
        try (BufferedReader in = new BufferedReader(new InputStreamReader(
                Files.newInputStream(Paths.get("/proc/self/status")), StandardCharsets.UTF_8))) {
            for (String line; (line = in.readLine()) != null; ) {
                if (line.startsWith("Uid:")) return Long.parseLong(line.substring(4).trim().split("\\s+")[1]);
            }
        } catch (IOException | RuntimeException e) {
            // No /proc: the caller trusts root alone.
        }
        return null;
    }

    /** Who the trusted users are, in words, for an error. */
    String named() {
        return sudo != null ? "this process's user, root or the user who ran sudo (" + sudo + ")"
                : effective == null ? "root (this process's own user cannot be read from /proc/self/status)"
                : "this process's user (" + effective + ") or root";
    }

    /** Whose files may be replaced, in words. */
    String replacers() {
        return sudo != null ? "this process's user or the user who ran sudo (" + sudo + ")"
                : effective == null ? "no user (this process's own user cannot be read from /proc/self/status)"
                : "this process's user (" + effective + ")";
    }
}
