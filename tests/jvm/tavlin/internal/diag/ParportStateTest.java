// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A parallel port's state from fixture roots laid out as the parport driver lays out
 * /proc/sys/dev/parport, with a file standing in for /dev/port: the holder and lp in --list and
 * as warnings, and the control register's direction bit as a certain obstacle of that port alone.
 * A second port at 0xd010 is always clean, so a reason of 0x378's that leaks to it fails.
 */
class ParportStateTest {
    static final String AT = "the parallel port at 0x378 (parport0)";
    static final String INPUTS = "certain: the data lines of " + AT + " are set as inputs (its control register 0x37a reads 0x%s,"
            + " bit 5 set, which a program's PPDATADIR 1 or a bidirectional mode leaves), so a byte written to 0x378 never reaches"
            + " the pins; the program that set it should turn the data lines back to outputs (ppdev's PPDATADIR 0) before it"
            + " releases the port; to turn them back now, as root: java -jar tavlin.jar --any-port 0x37a 0x%s,";
    static final String UNREAD = "uncertain: the control register of " + AT + ", 0x37a, could not be read, so whether its data"
            + " lines are set as inputs is not known: ";
    static final String PS2 = "PCSPP,TRISTATE\n";

    /**
     * name; devices/active (null: no file); lp registered; modes (null: no file); /dev/port (an
     * Integer: the control register's value, null: no file, "dir": a folder, "short": ends
     * before base+2); the reasons expected (prefixes, 0x378's only); what --list adds to 0x378's line.
     */
    record Case(String name, String active, boolean lp, String modes, Object devPort, List<String> reasons, String listed) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("plain", "none\n", false, PS2, 0xcc, List.of(), null),
                new Case("claimed_through_ppdev", "ppdev0\n", false, PS2, 0xcc,
                        List.of("uncertain: " + AT + " is held by ppdev0 (a program that claimed it through /dev/parport0), as"
                                + " /proc/sys/dev/parport/parport0/devices/active says: Tavlin's writes still land, but so do the"
                                + " holder's, which may change the data lines or the control register between two triggers; find"
                                + " the program with fuser -v /dev/parport0"),
                        ", held by ppdev0 (a program that claimed it through /dev/parport0)"),
                new Case("inputs", "none\n", false, PS2, 0xec, List.of(String.format(INPUTS, "ec", "0c")), null),
                // The other control lines are kept: strobe and autofeed low, interrupts on.
                new Case("inputs_other_lines_kept", "none\n", false, PS2, 0xf3, List.of(String.format(INPUTS, "f3", "13")), null),
                new Case("inputs_while_claimed", "ppdev0\n", false, PS2, 0xec,
                        List.of("uncertain: " + AT + " is held by ppdev0", String.format(INPUTS, "ec", "0c")),
                        ", held by ppdev0 (a program that claimed it through /dev/parport0)"),
                // An SPP-only port ignores bit 5, and may read it as set: only a warning.
                new Case("bit5_on_a_port_without_tristate", "none\n", false, "PCSPP\n", 0xec,
                        List.of("uncertain: the data lines of " + AT + " may be set as inputs (its control register 0x37a reads 0xec,"
                                + " bit 5 set; /proc/sys/dev/parport/parport0/modes does not list TRISTATE"), null),
                new Case("bit5_modes_unreadable", "none\n", false, null, 0xec,
                        List.of("uncertain: the data lines of " + AT + " may be set as inputs (its control register 0x37a reads 0xec,"
                                + " bit 5 set; /proc/sys/dev/parport/parport0/modes could not be read"), null),
                new Case("lp_registered", "none\n", true, PS2, 0xcc,
                        List.of("uncertain: " + AT + " has the printer driver lp registered (/proc/sys/dev/parport/parport0/devices/lp):"
                                + " anything printed through its /dev/lp device drives the data lines and the strobe"),
                        ", printer driver lp registered"),
                new Case("lp_printing", "lp\n", true, PS2, 0xcc,
                        List.of("uncertain: " + AT + " is held by lp (the printer driver, printing)",
                                "uncertain: " + AT + " has the printer driver lp registered"),
                        ", held by lp (the printer driver, printing)"),
                new Case("kernel_driver_holds_it", "plip\n", false, PS2, 0xcc,
                        List.of("uncertain: " + AT + " is held by plip (a kernel driver)"), ", held by plip (a kernel driver)"),
                new Case("no_dev_port", "none\n", false, PS2, null,
                        List.of(UNREAD + "there is no /dev/port (a container without the device, or a kernel without CONFIG_DEVPORT);"
                                + " run the check as root"), null),
                new Case("dev_port_unreadable", "none\n", false, PS2, "dir", List.of(UNREAD + "reading /dev/port failed: "), null),
                new Case("dev_port_short", "none\n", false, PS2, "short", List.of(UNREAD + "reading /dev/port failed: it ended before 0x37a"),
                        null),
                // A malformed or missing active file names no holder.
                new Case("active_missing", null, false, PS2, 0xcc, List.of(), null),
                new Case("active_two_lines", "ppdev0\nlp\n", false, PS2, 0xcc, List.of(), null),
                new Case("active_empty", "", false, PS2, 0xcc, List.of(), null));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void readsThePortsStateFromTheFixture(Case c, @TempDir Path root) throws IOException {
        for (Map.Entry<String, String> e : DiagnosticsTest.CLEAN.entrySet()) PortTriggersTest.write(root, e.getKey(), e.getValue());
        String lpt = "proc/sys/dev/parport/parport0/";
        PortTriggersTest.write(root, lpt + "base-addr", "888\t1912\n");
        if (c.active() != null) PortTriggersTest.write(root, lpt + "devices/active", c.active());
        if (c.lp()) PortTriggersTest.write(root, lpt + "devices/lp/timeslice", "200\n");
        if (c.modes() != null) PortTriggersTest.write(root, lpt + "modes", c.modes());
        String pcie = "proc/sys/dev/parport/parport1/";
        PortTriggersTest.write(root, pcie + "base-addr", "53264\t53248\n");
        PortTriggersTest.write(root, pcie + "devices/active", "none\n");
        PortTriggersTest.write(root, pcie + "modes", PS2);
        devPort(root.resolve("dev/port"), c.devPort());

        List<String> got = new ArrayList<>();
        List<String> card = new ArrayList<>();
        for (Diagnostics.Finding o : new Diagnostics(root, "Linux", "amd64", "17", Diagnostics.Load.LOADED, null).find()) {
            assertTrue(o.concerns(0x378) != o.concerns(0xd010), "a reason of one port: " + o.text());
            (o.concerns(0x378) ? got : card).add((o.certain() ? "certain: " : "uncertain: ") + o.text());
        }
        assertEquals(c.reasons().size(), got.size(), "reasons: " + got);
        for (int i = 0; i < got.size(); i++) assertTrue(got.get(i).startsWith(c.reasons().get(i)), "reasons: " + got);
        // Where /dev/port cannot be read, it cannot be read for the card either.
        String unread = UNREAD.replace("0x378 (parport0)", "0xd010 (parport1)").replace("0x37a", "0xd012");
        assertEquals(c.devPort() instanceof Integer ? 0 : 1, card.size(), "the card's reasons: " + card);
        for (String r : card) assertTrue(r.startsWith(unread), r);

        // requireAccess throws for the port whose lines are inputs, and for that port only.
        Diagnostics d = new Diagnostics(root, "Linux", "amd64", "17", Diagnostics.Load.LOADED, null);
        long certain = got.stream().filter(s -> s.startsWith("certain: ")).count();
        assertEquals(certain, d.certainTexts(0x378).size(), d.certainTexts(0x378).toString());
        assertEquals(List.of(), d.certainTexts(0xd010));

        List<String> lines = new ArrayList<>();
        for (FoundPort p : new PortFinder(root).find()) lines.add(p.toString());
        String sources = c.listed() == null ? "/proc/sys/dev/parport/parport0/base-addr"
                : "/proc/sys/dev/parport/parport0/base-addr and /proc/sys/dev/parport/parport0/devices";
        assertEquals(List.of("0x378 onboard, parport0, ECP registers at 0x778" + (c.listed() == null ? "" : c.listed())
                + " (from " + sources + ")",
                "0xd010 onboard, parport1, ECP registers at 0xd000 (from /proc/sys/dev/parport/parport1/base-addr)"), lines);
    }

    /** Stands in for /dev/port: each port's byte at its own offset, as the kernel serves them. */
    private static void devPort(Path file, Object what) throws IOException {
        if (what == null) return;
        if (what.equals("dir")) {
            Files.createDirectories(file);
            return;
        }
        Files.createDirectories(file.getParent());
        try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "rw")) {
            if (what.equals("short")) {
                f.setLength(0x37a);
                return;
            }
            f.setLength(0xd013);
            f.seek(0x37a);
            f.write((Integer) what);
            f.seek(0xd012);
            f.write(0x0c);
        }
    }
}
