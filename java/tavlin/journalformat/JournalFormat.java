// SPDX-License-Identifier: Apache-2.0
package tavlin.journalformat;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * The journal's format, and the writer of each of its lines: tavlin.jar's journal writes every
 * line through here, the recorder ({@code tavlin-report}) compiles this package into its own jar
 * and reads through {@link JournalLine} and {@link JournalRow}, and the build prints
 * {@link #describe()} into {@code journal-format.txt} for the scripts.
 *
 * <p>A journal is UTF-8 text, one line per record or comment, each ending in a line break: its
 * first line is {@link #MAGIC}; then comment lines starting {@code #}, which readers skip unless
 * they know them; then the CSV header {@link #header()} and one row per write. The columns, in
 * order:
 * <ul>
 *   <li>{@code seq}: the record's number, in the order the records were taken, from 0 without a
 *       gap in each file;</li>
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
 * to N by the columns that version has. Version 3 adds no column: it adds the closing line
 * ({@link #closed}), without which a journal of version 3 is not whole.
 *
 * <p>Each method that makes a line returns it without its line break, on one line: a line break
 * or carriage return in a text it is given becomes a space.
 */
public final class JournalFormat {
    /** The words every version's first line starts with; the version follows after a space. */
    public static final String WORDS = "# tavlin journal";
    /** The version this tree writes, and the newest it reads. */
    public static final int VERSION = 3;
    /** The first version whose every orderly end writes the closing line, {@link #closed}. */
    public static final int CLOSED_SINCE = 3;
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

    /**
     * The anchor line: the wall clock read beside the monotonic clock, so that a journal lines up
     * with an experiment's own wall-clock log.
     *
     * @param wallMs {@code System.currentTimeMillis()}
     * @param nanoNs {@code System.nanoTime()}, read beside it
     * @return {@code # anchor wall_ms=W nano_ns=N}
     */
    public static String anchor(long wallMs, long nanoNs) {
        return "# anchor wall_ms=" + wallMs + " nano_ns=" + nanoNs;
    }

    /**
     * The process line, which the files of one process's chain share.
     *
     * @param process the JVM's name for itself, {@code PID@HOST}
     * @param java the Java version
     * @param tavlin Tavlin's version
     * @param classLoader the class loader that wrote the journal, in hex
     * @return {@code # process PID@HOST, Java V, Tavlin V, class loader HEX}
     */
    public static String process(String process, String java, String tavlin, String classLoader) {
        return "# process " + oneLine(process) + ", Java " + oneLine(java) + ", Tavlin " + oneLine(tavlin) + ", class loader "
                + oneLine(classLoader);
    }

    /**
     * The line naming the thread that started the journal.
     *
     * @param thread the thread's name
     * @return {@code # started on thread NAME}
     */
    public static String startedOn(String thread) {
        return "# started on thread " + oneLine(thread);
    }

    /**
     * The line of a file that took over from another file of the same process.
     *
     * @param file the file it took over from
     * @return {@code # continues FILE}
     */
    public static String continues(String file) {
        return "# continues " + oneLine(file);
    }

    /**
     * The line of a file that another file of the same process took over from, before its
     * closing line.
     *
     * @param file the file that took over
     * @return {@code # continued in FILE}
     */
    public static String continuedIn(String file) {
        return "# continued in " + oneLine(file);
    }

    /**
     * A journal of another class loader of the same process (MATLAB's {@code clear java} makes
     * one): its pulses share the ports, so that one loader's code can cut another's pulse, and
     * each journal alone cannot show it. Written in the header for each open when this one
     * began, and before the closing line for each begun since.
     *
     * @param file the other journal's file
     * @return {@code # other journal FILE}
     */
    public static String otherJournal(String file) {
        return "# other journal " + oneLine(file);
    }

    /**
     * One finding of the diagnostics when the journal began.
     *
     * @param certain whether it certainly stops the writes
     * @param text the reason and its remedy
     * @return {@code # obstacle certain: TEXT} or {@code # obstacle may: TEXT}
     */
    public static String obstacle(boolean certain, String text) {
        return "# obstacle " + (certain ? "certain: " : "may: ") + oneLine(text);
    }

    /**
     * The line after the findings: whether any was certain, so that a reader knows whether the
     * journal's writes could have landed.
     *
     * @param certain whether a certain obstacle was found
     * @return {@code # certain-obstacle: yes} or {@code no}
     */
    public static String certainObstacle(boolean certain) {
        return "# certain-obstacle: " + (certain ? "yes" : "no");
    }

    /**
     * A pulse as the lines of pulses never sent name it.
     *
     * @param port the port, 0 to 0xFFFF
     * @param code the code asked for
     * @param holdNanos the hold, in nanoseconds
     * @param thread the calling thread's name
     * @return {@code pulse port=0x378 code=7 hold_ms=5.0 thread=NAME}, the name as a CSV field
     */
    public static String pulse(int port, int code, long holdNanos, String thread) {
        return "pulse port=0x" + Integer.toHexString(port) + " code=" + code + " hold_ms=" + holdNanos / 1e6 + " thread="
                + csvField(thread);
    }

    /**
     * A pulse dropped at the JVM's end before its code was written.
     *
     * @param pulse the pulse, as {@link #pulse} names it
     * @param why why it was dropped
     * @return {@code # dropped PULSE: WHY; its code was never written}
     */
    public static String dropped(String pulse, String why) {
        return "# dropped " + oneLine(pulse) + ": " + oneLine(why) + "; its code was never written";
    }

    /**
     * A pulse refused at the JVM's end; nothing of it was written.
     *
     * @param pulse the pulse, as {@link #pulse} names it
     * @param why why it was refused
     * @return {@code # refused PULSE: WHY}
     */
    public static String refused(String pulse, String why) {
        return "# refused " + oneLine(pulse) + ": " + oneLine(why);
    }

    /**
     * A pulse that stood or waited when the journal stopped: whatever of it comes after is not
     * journalled.
     *
     * @param pulse the pulse, as {@link #pulse} names it
     * @param begun whether its code was written, so that its 0 is what is to come
     * @param atNanos {@code System.nanoTime()} of its 0's moment where it had begun, else of the
     *     moment asked for its code
     * @return {@code # pending PULSE: ...}, saying which
     */
    public static String pending(String pulse, boolean begun, long atNanos) {
        return "# pending " + oneLine(pulse) + ": " + (begun ? "its code stood when the journal stopped, its 0 due at nano_ns="
                + atNanos : "it had not begun when the journal stopped, its code asked for nano_ns=" + atNanos)
                + "; what came of it is not journalled";
    }

    /**
     * More pulses stood or waited on one port at once than it made in advance, so that each
     * call beyond them allocated its own; written when the count reaches 1, 2, 4, 8 and so on.
     *
     * @param port the port, 0 to 0xFFFF
     * @param beyond how many calls allocated so far, 1 or more
     * @param made how many the port made in advance
     * @return {@code # pool port=0x378 beyond=N: ...}
     */
    public static String pool(int port, long beyond, int made) {
        return "# pool port=0x" + Integer.toHexString(port) + " beyond=" + beyond + ": more pulses stood or waited on this port"
                + " at once than the " + made + " made in advance; each call beyond them allocated its own";
    }

    /**
     * The line counting the records the journal lost, before the closing line.
     *
     * @param records how many, 0 or more
     * @param why why they were lost
     * @return {@code # lost N records: WHY}
     */
    public static String lost(long records, String why) {
        return "# lost " + records + " records: " + oneLine(why);
    }

    /**
     * One finding of the diagnostics on the ports written (a holder, the printer driver, data
     * lines set as inputs) when the journal ended, before the closing line. A certain one means
     * that from some moment, which no line says, the writes had no effect.
     *
     * @param certain whether it certainly stops the writes
     * @param text the reason and its remedy
     * @return {@code # end obstacle certain: TEXT} or {@code # end obstacle may: TEXT}
     */
    public static String endObstacle(boolean certain, String text) {
        return "# end obstacle " + (certain ? "certain: " : "may: ") + oneLine(text);
    }

    /**
     * The closing line, the last of every journal of version {@link #CLOSED_SINCE} and later that
     * ended in order: the records the file holds and the last one's number, so that a reader
     * tells a whole journal from one cut at a line boundary.
     *
     * @param records the rows the file holds, 0 or more
     * @param lastSeq the last row's {@code seq}, or -1 where there is none
     * @param certainAtEnd whether the diagnostics found a certain obstacle when the journal ended
     * @return {@code # closed records=N last_seq=S certain-obstacle: yes|no}
     */
    public static String closed(long records, long lastSeq, boolean certainAtEnd) {
        return "# closed records=" + records + " last_seq=" + lastSeq + " certain-obstacle: " + (certainAtEnd ? "yes" : "no");
    }

    /**
     * A CSV field: in double quotes, each quote doubled, where it holds a comma, a quote or a line
     * break, which becomes a space.
     *
     * @param s the text
     * @return the field
     */
    public static String csvField(String s) {
        StringBuilder b = new StringBuilder(s.length() + 2);
        appendCsvField(b, s);
        return b.toString();
    }

    /**
     * {@link #csvField} into {@code b}, allocating nothing where the field needs no quotes: the
     * journal's spill thread writes every row's thread name through it.
     *
     * @param b where the field goes
     * @param s the text
     */
    public static void appendCsvField(StringBuilder b, String s) {
        if (s.indexOf(',') < 0 && s.indexOf('"') < 0 && s.indexOf('\n') < 0 && s.indexOf('\r') < 0) {
            b.append(s);
            return;
        }
        b.append('"').append(s.replace("\"", "\"\"").replace("\r", " ").replace("\n", " ")).append('"');
    }

    /**
     * A text on one line: each line break and carriage return becomes a space.
     *
     * @param s the text
     * @return the text without line breaks
     */
    public static String oneLine(String s) {
        return s.replace('\n', ' ').replace('\r', ' ');
    }

    private static String join(List<String> names) {
        StringBuilder b = new StringBuilder();
        for (String n : names) b.append(b.length() == 0 ? "" : ",").append(n);
        return b.toString();
    }
}
