// SPDX-License-Identifier: Apache-2.0
/**
 * The journal's grammar: every line of a journal that {@code tavlin.Journal} writes, rows and
 * comment lines alike, written by {@link tavlin.journalformat.JournalFormat} and read back by
 * {@link tavlin.journalformat.JournalLine} and {@link tavlin.journalformat.JournalRow}. Tavlin's
 * journal writes through it and {@code tavlin-report} reads through it, so that a line has one
 * definition; a program that reads journals itself may use it too. It uses nothing but
 * {@code java.lang} and {@code java.util}.
 *
 * <p>A journal, as written by version {@value tavlin.journalformat.JournalFormat#VERSION}, in order:
 * <ol>
 *   <li>{@code # tavlin journal 3}, the version;</li>
 *   <li>{@code # anchor wall_ms=W nano_ns=N}: {@code System.currentTimeMillis()} read beside
 *       {@code System.nanoTime()};</li>
 *   <li>{@code # process PID@HOST, Java V, Tavlin V, class loader HEX};</li>
 *   <li>{@code # started on thread NAME};</li>
 *   <li>{@code # continues FILE}, where this file took over from another of the same process;</li>
 *   <li>{@code # other journal FILE}, one for each journal that another class loader of the same
 *       process had open when this one began;</li>
 *   <li>{@code # obstacle certain: TEXT} or {@code # obstacle may: TEXT}, one per finding of
 *       {@code tavlin.Port.obstacles()}, then {@code # certain-obstacle: yes} or {@code no};</li>
 *   <li>the CSV header {@link tavlin.journalformat.JournalFormat#header()} and one row per write,
 *       numbered by {@code seq} from 0 without a gap; among them, comment lines for a pulse that
 *       was {@code dropped} or {@code refused} at the JVM's end, or still {@code pending} when
 *       the journal stopped, and {@code # pool port=0xP beyond=N} where more pulses stood or
 *       waited on a port at once than it made in advance;</li>
 *   <li>at an orderly end: {@code # continued in FILE} where another file takes over,
 *       {@code # lost N records: WHY} where records were lost, {@code # other journal FILE} for each
 *       journal of another class loader begun since, {@code # end obstacle certain: TEXT} or
 *       {@code may: TEXT} for each finding on the ports written then, and last {@code # closed records=N last_seq=S
 *       certain-obstacle: yes|no}.</li>
 * </ol>
 * A journal of version 3 without its closing line was cut off: its JVM was killed or crashed, or
 * the session still runs. A line added to a file once it is closed (a pulse refused after the
 * shutdown hook ran) is followed by the closing line again: the last one is the file's. Versions 1 and 2 have no closing line, so nothing in them proves their end.
 */
package tavlin.journalformat;
