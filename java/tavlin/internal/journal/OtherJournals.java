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
 * Internal: the journals that the other class loaders of this process started (MATLAB's
 * {@code clear java} makes a class loader with a journal of its own). Their pulses share the
 * ports, so a code of one can cut another's pulse, which neither journal shows alone: each names
 * the others, those started before it in its header and those started since in its last lines.
 * The JVM's system properties are one object for every class loader, so the list lives there,
 * one line "LOADER FILE" per journal, under {@link #PROPERTY}; a program neither sets nor reads it.
 * Guarded by JournalFile's lock, as the journal that is on.
 */
final class OtherJournals {
    static final String PROPERTY = "tavlin.internal.journals";
    /** This class loader, as the list and the process line name it. */
    static final String LOADER = Integer.toHexString(System.identityHashCode(OtherJournals.class.getClassLoader()));
    /** The other class loaders' journals that the journal on now has named. */
    private static final Set<String> NAMED = new LinkedHashSet<>();

    private OtherJournals() {}

    /**
     * Adds {@code file}, the journal being made, to the process's list, and returns the other
     * class loaders' journals before it; their lock makes the read and the write one step.
     */
    static List<String> opened(Path file) {
        NAMED.clear();
        List<String> others = new ArrayList<>();
        try {
            Properties all = System.getProperties();
            synchronized (all) {
                String before = all.getProperty(PROPERTY, "");
                others.addAll(othersIn(before));
                all.setProperty(PROPERTY, before + LOADER + " " + JournalFormat.oneLine(file.toString()) + "\n");
            }
        } catch (SecurityException e) {
            // A security manager that guards the properties: the journal names no other.
        }
        NAMED.addAll(others);
        return others;
    }

    /** The lines naming the other class loaders' journals started since the last call, each after a line break. */
    static String since() {
        StringBuilder lines = new StringBuilder();
        try {
            for (String f : othersIn(System.getProperty(PROPERTY, ""))) {
                if (NAMED.add(f)) lines.append('\n').append(JournalFormat.otherJournal(f));
            }
        } catch (SecurityException e) {
            // As in opened.
        }
        return lines.toString();
    }

    private static List<String> othersIn(String list) {
        List<String> others = new ArrayList<>();
        for (String line : list.split("\n")) {
            int space = line.indexOf(' ');
            if (space > 0 && !line.substring(0, space).equals(LOADER)) others.add(line.substring(space + 1));
        }
        return others;
    }
}
