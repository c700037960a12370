// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import tavlin.internal.base.Streams;

/**
 * Which copy of the library this class loader runs, where that may surprise: a private copy made
 * since another class loader holds the file, or a system copy that is not the jar's own. Both
 * are notes that may matter, never certain obstacles: the writes work either way, so a note has
 * no way to say otherwise. The diagnostics list them first.
 */
public final class LoadedCopy {
    /** A note: what may surprise, and what to do about it. */
    public static final class Note {
        private final String reason;
        private final String remedy;

        Note(String reason, String remedy) {
            this.reason = reason;
            this.remedy = remedy;
        }

        public String reason() {
            return reason;
        }

        public String remedy() {
            return remedy;
        }
    }

    private LoadedCopy() {}

    /** The notes for this class loader's library; none where it is not loaded. Never throws. */
    public static List<Note> ofThisClassLoader() {
        try {
            if (!Loader.attempt()) return Collections.emptyList();
            BundledLibrary bundled;
            try {
                bundled = BundledLibrary.ofThisJvm();
            } catch (IOException e) {
                bundled = null;
            }
            return notes(Loader.source(), Loader.path(), Loader.copyOf(), bundled);
        } catch (RuntimeException e) {
            // A security manager that will not let a property or file be read: nothing to say.
            return Collections.emptyList();
        }
    }

    /**
     * The notes for a library loaded from {@code source} at {@code path}, a private copy of
     * {@code copyOf} where that is not null, beside the jar's {@code bundled} copy (null where
     * there is none to read).
     *
     * <p>A file found on {@code java.library.path} is compared with the bundled copy, byte for
     * byte: the system copy comes first, and a package installed before the jar was rebuilt
     * shadows it. Copies of one build that differ only by stripping have one build ID, and count
     * as the same. A file named by {@code tavlin.library} is the one the user chose.
     */
    static List<Note> notes(String source, String path, String copyOf, BundledLibrary bundled) {
        List<Note> notes = new ArrayList<>();
        String file = copyOf != null ? copyOf : path;
        if (copyOf != null) {
            notes.add(new Note("the library is a private copy of " + copyOf + " (found through "
                    + source + "), since another class loader of this JVM holds that file; the copy, " + path
                    + ", was deleted once loaded", "nothing to do: writes work through the copy. MATLAB's javaaddpath and"
                    + " clear java each make such a class loader; with tavlin.jar on MATLAB's static class path"
                    + " (javaclasspath.txt) the library loads once"));
        }
        String differs = Loader.FROM_LIBRARY_PATH.equals(source) && bundled != null ? differs(Paths.get(file), bundled) : null;
        if (differs != null) {
            notes.add(new Note("the library loaded, " + file + " (found on java.library.path, which"
                    + " comes first), differs from the copy bundled in " + bundled.where() + " (" + bundled.entry()
                    + "), which was not loaded" + differs, "if the jar is the build you mean to run, install its own tavlin"
                    + " package, or remove the installed one (apt remove tavlin) so that the bundled copy loads, or name the"
                    + " file to load with -Dtavlin.library=PATH"));
        }
        return notes;
    }

    /**
     * Null where the file and the bundled copy are one build: the same bytes, or the same GNU build
     * ID, since the package's copy is stripped and the jar's is not. Otherwise what tells them
     * apart: "" or their build IDs. Null too where either cannot be read in full.
     */
    private static String differs(Path file, BundledLibrary bundled) {
        byte[] mine;
        byte[] loaded;
        try (InputStream in = Files.newInputStream(file)) {
            loaded = Streams.read(in);
            mine = bundled.read();
        } catch (IOException | RuntimeException e) {
            return null;
        }
        if (Arrays.equals(mine, loaded)) return null;
        String bundledId = BuildId.of(mine);
        String loadedId = BuildId.of(loaded);
        if (bundledId != null && bundledId.equals(loadedId)) return null;
        return bundledId == null || loadedId == null ? ""
                : " (GNU build ID " + loadedId + " loaded, " + bundledId + " bundled)";
    }
}
