// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static tavlin.internal.cli.MainTest.run;
import static tavlin.internal.cli.MainTest.shown;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.function.Consumer;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import tavlin.internal.diag.Diagnostics;
import tavlin.internal.diag.PortFinder;
import tavlin.internal.order.Holds;

/**
 * The command line's port rules, against fixture roots that list parallel ports or none, and
 * --pulse's writes as tavlin.Port's write path saw them. CAP_SYS_RAWIO is dropped, so what is
 * written ends in status 1.
 */
class MainPortsTest {
    @TempDir
    static Path roots;

    /** A machine whose parport driver lists a port at each of {@code bases}, as /proc/sys/dev/parport does. */
    static PortFinder listing(String name, int... bases) throws IOException {
        Path root = roots.resolve(name);
        Files.createDirectories(root);
        for (int i = 0; i < bases.length; i++) {
            Path file = root.resolve("proc/sys/dev/parport/parport" + i + "/base-addr");
            Files.createDirectories(file.getParent());
            Files.write(file, (bases[i] + "\t0\n").getBytes(StandardCharsets.US_ASCII));
        }
        return new PortFinder(root);
    }

    static PortFinder finder(String machine) throws IOException {
        switch (machine) {
            case "lpt1+card": return listing(machine, 0x378, 0xd010);
            case "card": return listing(machine, 0xd010);
            default: return listing(machine);
        }
    }

    /**
     * A refused port: status 2, one line naming the port (in hex where it was given in decimal),
     * why, and the flag that allows it; nothing written, no usage text.
     */
    @ParameterizedTest(name = "{0}: [{1}]")
    @CsvSource(delimiter = '|', value = {
        "lpt1+card | 378 1             | refused port 378 (378 is decimal, 0x17a), which is not a parallel port this machine lists: 0x378, 0xd010 (java -jar tavlin.jar --list describes them). Did you mean 0x378? Nothing was written; write a listed port's address, or pass --any-port for an I/O card that is not a parallel port",
        "lpt1+card | 0xe010 1          | refused port 0xe010, which is not a parallel port this machine lists: 0x378, 0xd010 (java -jar tavlin.jar --list describes them). Nothing was written; write a listed port's address, or pass --any-port for an I/O card that is not a parallel port",
        "lpt1+card | 0x379 1           | refused port 0x379, the status register (base+1) of the parallel port at 0x378. Nothing was written; write its data register 0x378, or pass --any-port for an I/O card that is not a parallel port (this machine lists 0x378, 0xd010)",
        "lpt1+card | 0x37A 0x20        | refused port 0x37a, the control register (base+2) of the parallel port at 0x378, where a byte can set INIT or turn the data lines into inputs, after which no trigger reaches the pins. Nothing was written; write its data register 0x378",
        "lpt1+card | 890 4             | refused port 890 (890 is decimal, 0x37a), the control register (base+2) of the parallel port at 0x378",
        "lpt1+card | --pulse 0xd012 1 5 | refused port 0xd012, the control register (base+2) of the parallel port at 0xd010, where a byte can set INIT",
        "lpt1+card | --pulse 0x37b 1 5 | refused port 0x37b, which is not a parallel port this machine lists: 0x378, 0xd010",
        "lpt1+card | --pulse 0x64 1 5  | refused port 0x64, the keyboard controller's command port, where writing 0xFE resets the PC: it is never a trigger port. Nothing was written; --any-port allows it, only for a device you know is there",
        // A lab sheet's 378 given bare, with or without a listed port of that address.
        "card      | 278 1             | refused port 278 (278 is decimal, 0x116), which is not a parallel port this machine lists: 0xd010 (java -jar tavlin.jar --list describes them). Did you mean 0x278? Nothing was written",
        "none      | 378 1             | refused port 378 (378 is decimal, 0x17a), which reads as 0x378, a parallel port's usual address, written without its 0x. Did you mean 0x378? Nothing was written; write 0x378, or pass --any-port to write 0x17a itself",
        "none      | --pulse 278 1 5   | refused port 278 (278 is decimal, 0x116), which reads as 0x278, a parallel port's usual address",
        // With no port listed, only the never-safe ones are refused, and each is named.
        "none      | 0x64 0xFE         | refused port 0x64, the keyboard controller's command port, where writing 0xFE resets the PC",
        "none      | 100 0xFE          | refused port 100 (100 is decimal, 0x64), the keyboard controller's command port",
        "none      | 0x20 1            | refused port 0x20, the interrupt controller (8259 PIC)",
        "none      | 0x43 1            | refused port 0x43, the timer (8254 PIT)",
        "none      | 96 1              | refused port 96 (96 is decimal, 0x60), the keyboard controller's data port",
        "none      | 0x71 1            | refused port 0x71, the CMOS clock and its memory (RTC)",
        "none      | --pulse 0x92 1 5  | refused port 0x92, system control port A (fast A20 and reset), where bit 0 resets the PC",
        "none      | 0xCF9 6           | refused port 0xcf9, PCI configuration space, and the reset control register at 0xcf9",
        "none      | 0xcff 1           | refused port 0xcff, PCI configuration space",
    })
    void aRefusedPortIsStatus2AndNothingIsWritten(String machine, String line, String message) throws IOException {
        MainTest.Result r = run(finder(machine), line.split(" "));
        assertEquals(2, r.status(), r.err());
        assertTrue(r.err().startsWith("tavlin: " + message), r.err());
        assertEquals(1, r.err().lines().count(), r.err());
        assertEquals("", r.out());
        assertEquals(List.of(), r.written());
    }

    /** What the rules allow is written, to the port as given; --any-port allows any port of 0 to 0xFFFF. */
    @ParameterizedTest(name = "{0}: [{1}]")
    @CsvSource(delimiter = '|', value = {
        "lpt1+card | 0x378 0x41             | write 0x378=41",
        "lpt1+card | 888 1                  | write 0x378=01",
        "lpt1+card | 0xD010 7 8             | write 0xd010=07, write 0xd010=08",
        "lpt1+card | --any-port 0x37a 4     | write 0x37a=04",
        "lpt1+card | 378 --any-port 5       | write 0x17a=05",
        "lpt1+card | --any-port 0xe010 1    | write 0xe010=01",
        "none      | --any-port 378 1       | write 0x17a=01",
        "none      | 377 1                  | write 0x179=01",
        "none      | 0x37a 4                | write 0x37a=04",
        "none      | 0x1f 1                 | write 0x1f=01",
        "none      | 0x44 1                 | write 0x44=01",
        "none      | 0x61 1                 | write 0x61=01",
        "none      | 0x93 1                 | write 0x93=01",
        "none      | 0xcf7 1                | write 0xcf7=01",
        "none      | 0xd00 1                | write 0xd00=01",
    })
    void anAllowedPortIsWritten(String machine, String line, String writes) throws IOException {
        MainTest.Result r = run(finder(machine), line.split(" "));
        assertEquals(1, r.status(), r.err());
        assertTrue(r.err().startsWith("tavlin: writes have no effect: "), r.err());
        assertEquals(writes, shown(r.written()));
    }

    /**
     * Each pulse is its code then its 0, the code standing at least its hold and the 0 between two
     * pulses at least the gap: --gap, or by default the hold of the code before it.
     */
    @ParameterizedTest(name = "[{0}]")
    @CsvSource(delimiter = '|', value = {
        "--pulse 0xe010 0x21 3                    | 21        | 3         | ",
        "--pulse 0xe010 0x21 3 66 1 0xff 0.5      | 21 42 FF  | 3 1 0.5   | 3 1",
        "--pulse 0xe010 1 2 1 2 1 2 --gap 4       | 01 01 01  | 2 2 2     | 4 4",
        "--gap 0 --pulse 0xe010 5 1.5 6 0         | 05 06     | 1.5 0     | 0",
        "--pulse 0xe010 7 0 8 2.5 --gap 1.25      | 07 08     | 0 2.5     | 1.25",
    })
    void pulsesStandTheirHoldsWithTheGapBetween(String line, String codes, String holds, String gaps) {
        MainTest.Result r = unobstructed(MainTest.NO_PORTS, line.split(" "));
        assertEquals(0, r.status(), r.err());
        List<MainTest.Written> w = new ArrayList<>(r.written());
        w.sort(Comparator.comparingLong(MainTest.Written::before));
        StringBuilder want = new StringBuilder();
        for (String c : codes.split(" ")) want.append(want.length() == 0 ? "" : ", ").append("code 0xe010=" + c + ", zero 0xe010=00");
        assertEquals(want.toString(), shown(w));
        String[] hold = holds.split(" ");
        String[] gap = gaps == null ? new String[0] : gaps.split(" ");
        for (int i = 0; i < hold.length; i++) {
            long stood = w.get(2 * i + 1).before() - w.get(2 * i).after();
            assertTrue(stood >= Holds.toNanos(Double.parseDouble(hold[i])), "code " + i + " stood " + stood + " ns, hold " + hold[i] + " ms");
        }
        for (int i = 0; i < gap.length; i++) {
            long zero = w.get(2 * i + 2).before() - w.get(2 * i + 1).after();
            assertTrue(zero >= Holds.toNanos(Double.parseDouble(gap[i])), "0 after code " + i + " stood " + zero + " ns, gap " + gap[i] + " ms");
        }
    }

    /** The command line where nothing stands in the way of a write, as on a lab PC run as root. */
    static MainTest.Result unobstructed(PortFinder finder, String... args) {
        Supplier<List<Diagnostics.Finding>> real = Commands.obstacles;
        try {
            Commands.obstacles = List::of;
            return run(finder, args);
        } finally {
            Commands.obstacles = real;
        }
    }

    /**
     * Where a certain reason stops every write, --pulse sends nothing and says so, with the reason,
     * status 1; its journal is started and stopped all the same, for the report's "no evidence".
     * Here without CAP_SYS_RAWIO the real diagnostics find one; an uncertain one only warns.
     */
    @Test
    void aCertainReasonStopsThePulsesBeforeTheFirst() throws IOException {
        Consumer<String> builtStart = Commands.journal;
        Runnable builtStop = Commands.stopJournal;
        List<String> journal = new ArrayList<>();
        try {
            Commands.journal = file -> journal.add("start " + file);
            Commands.stopJournal = () -> journal.add("stop");
            MainTest.Result r = run(listing("blocked", 0x378), "--journal", "j.csv", "--pulse", "0x378", "1", "500", "2", "500");
            assertEquals(1, r.status(), r.err());
            assertEquals(List.of(), r.written());
            List<String> lines = r.err().lines().toList();
            assertEquals("tavlin: no pulse was sent, since a certain reason stops every write to 0x378:", lines.get(0), r.err());
            assertTrue(lines.stream().skip(1).anyMatch(l -> l.startsWith("tavlin: writes have no effect: ")), r.err());
            assertEquals(List.of("start j.csv", "stop"), journal);

            Supplier<List<Diagnostics.Finding>> real = Commands.obstacles;
            try {
                Commands.obstacles = () -> List.of(new Diagnostics.Finding(false, "a reason that may not apply", "its remedy"));
                MainTest.Result warned = run(listing("warned", 0x378), "--pulse", "0x378", "1", "0");
                assertEquals(0, warned.status(), warned.err());
                assertEquals("code 0x378=01, zero 0x378=00", shown(warned.written()));
                assertEquals("tavlin: warning: a reason that may not apply; its remedy\n", warned.err());
            } finally {
                Commands.obstacles = real;
            }
        } finally {
            Commands.journal = builtStart;
            Commands.stopJournal = builtStop;
        }
    }

    /** --journal starts the journal once the line and the port are accepted, before the first write. */
    @Test
    void theJournalStartsBeforeTheFirstWriteAndOnlyThen() throws IOException {
        Consumer<String> built = Commands.journal;
        List<String> started = new ArrayList<>();
        long[] startedAt = new long[1];
        try {
            Commands.journal = file -> {
                started.add(file);
                startedAt[0] = System.nanoTime();
            };
            PortFinder lpt1 = listing("journal", 0x378);
            MainTest.Result ok = unobstructed(lpt1, "--journal", "/tmp/j.csv", "--pulse", "0x378", "3", "1");
            assertEquals(0, ok.status(), ok.err());
            assertEquals(List.of("/tmp/j.csv"), started);
            assertEquals("code 0x378=03, zero 0x378=00", shown(ok.written()));
            assertTrue(startedAt[0] < ok.written().get(0).before(), "the journal started after the first write");

            started.clear();
            MainTest.Result plain = run(lpt1, "0x378", "1", "--journal", "j2.csv");
            assertEquals(List.of("j2.csv"), started);
            assertTrue(startedAt[0] < plain.written().get(0).before(), "the journal started after the first write");

            started.clear();
            for (String refused : List.of("0x37a 1", "0x378 256", "0x64 1", "--pulse 0x378 1")) {
                MainTest.Result r = run(lpt1, ("--journal x.csv " + refused).split(" "));
                assertEquals(2, r.status(), r.err());
            }
            assertEquals(List.of(), started, "a journal started for a line that writes nothing");

            Commands.journal = file -> {
                throw new IllegalArgumentException("the folder /srv is writable by others; journal to a folder of your own");
            };
            MainTest.Result r = run(lpt1, "--journal", "/srv/j.csv", "0x378", "1");
            assertEquals(new MainTest.Result(2, "", "tavlin: --journal /srv/j.csv: the folder /srv is writable by others;"
                    + " journal to a folder of your own; nothing was written\n", List.of()), r);
        } finally {
            Commands.journal = built;
        }
    }
}
