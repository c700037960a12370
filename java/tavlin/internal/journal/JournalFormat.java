// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * Internal: the journal's format, written here once. tavlin.jar's writer reads it from here, the
 * recorder (tools/recorder) compiles this one file into its own jar, and the build prints it with
 * the recorder's {@code journal-format} into {@code journal-format.txt} for the scripts. So it uses
 * nothing but java.lang and java.util, and stays Java 8.
 *
 * <p>A journal is UTF-8 text: its first line is {@link #MAGIC}; then comment lines starting
 * {@code #}, which readers skip unless they know them (the anchor, the process, the diagnostics'
 * findings, notes between rows); then the CSV header {@link #header()} and one row per write.
 * The columns, in order:
 * <ul>
 *   <li>{@code seq}: the record's number, in the order the records were taken, from 0;</li>
 *   <li>{@code kind}: one of {@link #KINDS};</li>
 *   <li>{@code port}: the port in hex, {@code 0x378};</li>
 *   <li>{@code value}: the byte written, 0 to 255 in decimal;</li>
 *   <li>{@code before_ns}, {@code after_ns}: {@code System.nanoTime()} just before the native
 *       call and just after it returned, so that the byte landed between them;</li>
 *   <li>{@code thread}: the writing thread's name, in double quotes where it holds a comma, a
 *       quote or a line break;</li>
 *   <li>{@code asked_ns} (from version 2): {@code System.nanoTime()} of the moment the write was
 *       asked for: the call for {@code write}, {@code pulse} and {@code startPulse}, the moment
 *       given to {@code startPulseAt}, and for a 0 or a reset the moment it was due.</li>
 * </ul>
 * A new version only ever appends columns, so that a reader of version N reads every version up
 * to N by the columns that version has, and a reader that takes columns by name reads them all.
 */
public final class JournalFormat {
    /** The words every version's first line starts with; the version follows after a space. */
    public static final String WORDS = "# tavlin journal";
    /** The version this tree writes, and the newest it reads. */
    public static final int VERSION = 2;
    /** The first line of every journal this tree writes; a reader tells a journal from a recording by it. */
    public static final String MAGIC = WORDS + " " + VERSION;

    /** A plain {@code Port.write}. */
    public static final String WRITE = "write";
    /** A pulse's code. */
    public static final String CODE = "code";
    /** A pulse's 0. */
    public static final String ZERO = "zero";
    /** The 0 the shutdown hook writes where a pulse's code still stands. */
    public static final String RESET = "reset";
    /** Every kind, in the order of {@code Writes.Kind}. */
    public static final List<String> KINDS = Collections.unmodifiableList(Arrays.asList(WRITE, CODE, ZERO, RESET));

    private static final String[] NAMES = {"seq", "kind", "port", "value", "before_ns", "after_ns", "thread", "asked_ns"};
    /** The version that added each of NAMES. */
    private static final int[] SINCE = {1, 1, 1, 1, 1, 1, 1, 2};

    /** The columns of the version this tree writes. */
    public static final List<String> COLUMNS = columns(VERSION);

    private JournalFormat() {}

    /**
     * The columns of a version, in order.
     *
     * @param version 1 to {@link #VERSION}
     * @return the column names, unmodifiable
     * @throws IllegalArgumentException for a version outside 1 to {@link #VERSION}
     */
    public static List<String> columns(int version) {
        if (version < 1 || version > VERSION) {
            throw new IllegalArgumentException("journal version " + version + " is not 1 to " + VERSION);
        }
        List<String> names = new ArrayList<>();
        for (int i = 0; i < NAMES.length; i++) {
            if (SINCE[i] <= version) names.add(NAMES[i]);
        }
        return Collections.unmodifiableList(names);
    }

    /**
     * The CSV header line of the version this tree writes.
     *
     * @return the column names joined by commas
     */
    public static String header() {
        return join(COLUMNS);
    }

    /**
     * The format as "name=value" lines, for scripts: {@code words}, {@code version},
     * {@code magic}, {@code columns} and {@code kinds}, the last two joined by commas.
     *
     * @return the lines, each ending in a line break
     */
    public static String describe() {
        return "words=" + WORDS + "\nversion=" + VERSION + "\nmagic=" + MAGIC + "\ncolumns=" + header() + "\nkinds=" + join(KINDS) + "\n";
    }

    private static String join(List<String> names) {
        StringBuilder b = new StringBuilder();
        for (String n : names) b.append(b.length() == 0 ? "" : ",").append(n);
        return b.toString();
    }
}
