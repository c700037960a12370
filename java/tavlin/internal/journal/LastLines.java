// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.BitSet;
import java.util.Collections;
import java.util.List;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;

/**
 * Internal: the last lines of one {@link JournalBuffer}'s file, which say how it ended: the
 * caller's last comment, the count of the records lost, the ports' state, and the closing line.
 * Written on the spill thread alone, once the spill has ended or failed and stopped.
 */
final class LastLines {
    private final JournalBuffer buffer;
    private final SpillFile spill;
    /** The ports the spill has written records of: the ones whose state the closing line tells. */
    private final BitSet portsWritten;
    /** What the closing lines say of the ports' state; the spill thread reads it before its last lines. */
    private List<String> endObstacles = Collections.emptyList();
    /** The closing line tailText made last; the spill thread's alone. */
    private String closingMade;
    /** The closing line the file ends with, once written; null before, or where it could not be. */
    private volatile String closedLine;

    LastLines(JournalBuffer buffer, SpillFile spill, BitSet portsWritten) {
        this.buffer = buffer;
        this.spill = spill;
        this.portsWritten = portsWritten;
    }

    /** The closing line the file ends with, or null: see {@link JournalBuffer#closedLine()}. */
    String closedLine() {
        return closedLine;
    }

    /**
     * Writes {@code lastLine} and the count of the lost after the last whole record, and closes
     * the file; on the spill thread, once the spill has ended or failed and stopped.
     *
     * @return null where every record is in the file, else why not
     */
    String write(String lastLine) {
        // The ports' state is read here, on the spill thread, once it has written every record.
        endObstacles = endObstacles();
        String why = null;
        try {
            why = why(buffer.failure(), buffer.lost());
            boolean written = spill.tail(tailText(lastLine, why));
            if (!written) {
                // The disk is full: a few of the last records make room for the line that counts
                // them with the others, since a count says more than they do, and a journal
                // without it would read as whole. First the room the lines take, which the
                // file's last block gives back; then a block and more, where the file system
                // wants a new one.
                long[] rooms = {tailText(lastLine, why).length + 32, 4096 + 512};
                for (int k = 0; k < rooms.length; k++) {
                    if (!spill.cutBack(rooms[k])) continue;
                    why = why(buffer.failure(), buffer.lost());
                    if (written = spill.tail(tailText(lastLine, why))) break;
                }
            }
            if (written) closedLine = closingMade;
        } catch (IOException | RuntimeException e) {
            if (why == null) why = "its last lines could not be written (" + e + ")";
        } finally {
            try {
                spill.close();
            } catch (IOException e) {
                if (why == null) why = "it could not be closed (" + e + ")";
            }
        }
        return why;
    }

    /** Why the file is not whole, given the spill's failure (or null) and the records lost; null where it is. */
    static String why(Throwable failure, long lost) {
        if (failure != null) return "its spill failed (" + failure + "), and " + lost + " records were lost from then on";
        return lost == 0 ? null : lost + " records were dropped: the journal's buffer was full to its last slot, which plain"
                + " writes leave to pulses, so pulses outran the file";
    }

    /**
     * The last lines: {@code lastLine}, the count of the records lost where any were, the certain
     * obstacles found at the end, and the closing line, which says the file ended in order.
     */
    private byte[] tailText(String lastLine, String why) {
        StringBuilder t = new StringBuilder();
        if (lastLine != null) t.append(lastLine).append('\n');
        if (why != null) t.append(JournalFormat.lost(buffer.lost(), why)).append('\n');
        boolean certain = false;
        for (String o : endObstacles) {
            t.append(o).append('\n');
            certain |= JournalLine.read(o).certain();
        }
        // The file's records are numbered from 0 without a gap: a record lost never had its number written.
        long records = spill.records();
        closingMade = JournalFormat.closed(records, records - 1, certain);
        t.append(closingMade).append('\n');
        return t.toString().getBytes(StandardCharsets.UTF_8);
    }

    /** The ports' state as the journal ends; a failure to find it is no obstacle found. */
    private List<String> endObstacles() {
        try {
            List<String> found = JournalBuffer.endState.apply(portsWritten);
            return found == null ? Collections.<String>emptyList() : found;
        } catch (RuntimeException | Error e) {
            return Collections.emptyList();
        }
    }
}
