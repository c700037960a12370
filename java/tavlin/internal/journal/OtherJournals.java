// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Properties;
import java.util.Set;
import tavlin.journalformat.JournalFormat;

/**
 * Internal: the journals that the other class loaders of this process have open beside this
 * one's (MATLAB's {@code clear java} makes a class loader with a journal of its own). Their pulses
 * share the ports, so a code of one can cut another's pulse, which neither journal shows alone:
 * each names the others that were open while it was, those open when it began in its header and
 * those begun since in its last lines. A journal that had closed before this one began is not
 * named: none of its records can overlap this one's. The JVM's system properties are one object
 * for every class loader, so the list lives there, one line "open|closed LOADER FILE" per
 * journal in the order begun, under {@link #PROPERTY}; a program neither sets nor reads it.
 * Guarded by JournalFile's lock, as the journal that is on.
 */
final class OtherJournals {
    static final String PROPERTY = "tavlin.internal.journals";
    /** This class loader, as the list and the process line name it. */
    static final String LOADER = Integer.toHexString(System.identityHashCode(OtherJournals.class.getClassLoader()));
    private static final String OPEN = "open ", CLOSED = "closed ";
    /** The other class loaders' journals that the journal on now has named. */
    private static final Set<String> NAMED = new LinkedHashSet<>();

    private OtherJournals() {}

    /** Adds {@code file}, the journal being made, to the process's list; returns the other class loaders' journals open now. */
    static List<String> opened(Path file) {
        NAMED.clear();
        List<String> others = new ArrayList<>();
        String me = LOADER + " " + JournalFormat.oneLine(file.toString());
        String list = change(before -> before + OPEN + me + "\n");
        if (list == null) return others;
        for (String line : list.split("\n")) {
            if (line.startsWith(OPEN) && !line.equals(OPEN + me) && !mine(line.substring(OPEN.length()))) others.add(file(line));
        }
        NAMED.addAll(others);
        return others;
    }

    /** Marks {@code file} closed in the process's list, and returns the lines naming the journals begun since the last call. */
    static String closed(Path file) {
        String me = LOADER + " " + JournalFormat.oneLine(file.toString());
        String list = change(before -> ("\n" + before).replace("\n" + OPEN + me + "\n", "\n" + CLOSED + me + "\n").substring(1));
        StringBuilder lines = new StringBuilder();
        if (list == null) return lines.toString();
        boolean after = false;
        for (String line : list.split("\n")) {
            String entry = line.substring(line.indexOf(' ') + 1);
            if (entry.equals(me)) after = true;
            else if (after && !mine(entry) && NAMED.add(file(line))) lines.append('\n').append(JournalFormat.otherJournal(file(line)));
        }
        return lines.toString();
    }

    /** The list after {@code how} changed it, under the properties' own lock; null where a security manager guards them. */
    private static String change(java.util.function.UnaryOperator<String> how) {
        try {
            Properties all = System.getProperties();
            synchronized (all) {
                String now = how.apply(all.getProperty(PROPERTY, ""));
                all.setProperty(PROPERTY, now);
                return now;
            }
        } catch (SecurityException e) {
            return null;
        }
    }

    private static boolean mine(String entry) {
        return entry.startsWith(LOADER + " ");
    }

    private static String file(String line) {
        String entry = line.substring(line.indexOf(' ') + 1);
        return entry.substring(entry.indexOf(' ') + 1);
    }
}
