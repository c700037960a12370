// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/** The ports found in fixture roots laid out as Linux lays out /proc and /sys. */
class PortFinderTest {
    private static final String PCIE_CARD = "sys/devices/pci0000:00/0000:00:1c.0/0000:03:00.0";
    // BAR0: the SPP/EPP block at 0xd010; BAR1: the ECP block at 0xd000; then unused BARs.
    private static final String PCIE_RESOURCE = "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"
            + "0x000000000000d000 0x000000000000d003 0x0000000000040101\n"
            + "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";

    interface Fixture {
        void lay(Path root) throws IOException;
    }

    /** name, fixture, the lines expected, and a word the nothing-found message must hold. */
    record Case(String name, Fixture fixture, List<String> lines, String hint) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("onboard_parport_pc", root -> {
                    onboard(root);
                    write(root, "proc/ioports", "0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n  0778-077a : parport0\n");
                }, List.of("0x378 onboard, parport0, driver parport_pc, ECP registers at 0x778 (from /proc/sys/dev/parport/parport0/base-addr)"), null),
                new Case("pcie_card_parport_pc", root -> {
                    pcieCard(root, "0x070102");
                    link(root, PCIE_CARD + "/driver", "../../../../bus/pci/drivers/parport_pc");
                    parport(root, "parport1", "53264\t53248\n", PCIE_CARD + "/parport1");
                }, List.of("0xd010 PCI card 1c00:3050 at 0000:03:00.0, parport1, driver parport_pc, ECP registers at 0xd000"
                        + " (from /proc/sys/dev/parport/parport1/base-addr and /sys/bus/pci/devices/0000:03:00.0/resource)"), null),
                new Case("pcie_card_no_driver", root -> pcieCard(root, "0x070102"),
                        List.of("0xd010 PCI card 1c00:3050 at 0000:03:00.0, no driver bound, guessed: its first 8-byte I/O range,"
                                + " the data register on most cards, ECP registers likely at 0xd000; load parport_pc to be sure"
                                + " (from /sys/bus/pci/devices/0000:03:00.0/resource)"), null),
                new Case("serial_and_parallel_card", root -> {
                    // A NetMos 9835 says "serial controller": two UARTs, then the parallel port and its ECP block.
                    String card = "sys/devices/pci0000:00/0000:00:1e.0/0000:04:00.0";
                    pciDevice(root, card, "0x070002", "0x9710", "0x9835",
                            "0x000000000000e000 0x000000000000e007 0x0000000000040101\n"
                                    + "0x000000000000e010 0x000000000000e017 0x0000000000040101\n"
                                    + "0x000000000000e020 0x000000000000e027 0x0000000000040101\n"
                                    + "0x000000000000e028 0x000000000000e02f 0x0000000000040101\n");
                    link(root, card + "/driver", "../../../../bus/pci/drivers/parport_serial");
                    parport(root, "parport0", "57376\t57384\n", card + "/parport0");
                }, List.of("0xe020 PCI card 9710:9835 at 0000:04:00.0, parport0, driver parport_serial, ECP registers at 0xe028"
                        + " (from /proc/sys/dev/parport/parport0/base-addr and /sys/bus/pci/devices/0000:04:00.0/resource)"), null),
                new Case("unprivileged_ioports_legacy_probe", root -> {
                    // As in the emulated PC: parport_pc probed 0x378 itself, so parport0 has no parent device.
                    parport(root, "parport0", "888\t0\n", "sys/devices/parport0");
                    Files.createDirectories(root.resolve("sys/module/parport_pc"));
                    write(root, "proc/ioports", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : parport0\n");
                }, List.of("0x378 onboard, parport0, driver parport_pc (from /proc/sys/dev/parport/parport0/base-addr)"), null),
                new Case("unprivileged_ioports_only", root ->
                        write(root, "proc/ioports", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : parport0\n"),
                        List.of(), "shows its address only to root"),
                new Case("root_ioports_only", root ->
                        write(root, "proc/ioports", "  0278-027a : parport0\n"),
                        List.of("0x278 onboard or unknown, parport0 (from /proc/ioports)"), null),
                new Case("no_port", root -> {
                    // A graphics card with an I/O range is no parallel port.
                    pciDevice(root, "sys/devices/pci0000:00/0000:00:02.0", "0x030000", "0x1234", "0x1111",
                            "0x000000000000c000 0x000000000000c007 0x0000000000040101\n");
                    Files.createDirectories(root.resolve("proc/sys/dev/parport/default"));
                    write(root, "proc/ioports", "0000-001f : dma1\n");
                }, List.of(), "USB-to-parallel adapter"),
                new Case("malformed", root -> {
                    parport(root, "parport0", "not a number\n", null);
                    parport(root, "parport1", "70000\t0\n", null);
                    pciDevice(root, "sys/devices/pci0000:00/0000:00:05.0", "0x0701zz", "0x1c00", "0x3050", "garbage\n");
                    write(root, "proc/ioports", "zzzz-yyyy : parport0\n");
                }, List.of(), "no parallel port found"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void findsThePortsTheFixtureHolds(Case c, @TempDir Path root) throws IOException {
        c.fixture().lay(root);
        PortFinder finder = new PortFinder(root);
        List<String> lines = new ArrayList<>();
        for (FoundPort p : finder.find()) lines.add(p.toString());
        assertEquals(c.lines(), lines);
        if (c.hint() != null) {
            assertTrue(finder.nothingFound().contains(c.hint()), finder.nothingFound());
        }
        for (FoundPort p : finder.find()) {
            assertEquals(String.format("0x%x %s", p.address(), p.description()), p.toString());
        }
    }

    private static void onboard(Path root) throws IOException {
        String device = "sys/devices/pnp0/00:05";
        Files.createDirectories(root.resolve(device));
        link(root, device + "/driver", "../../../bus/pnp/drivers/parport_pc");
        parport(root, "parport0", "888\t1912\n", device + "/parport0");
        Files.createDirectories(root.resolve("proc/sys/dev/parport/default"));
    }

    private static void pcieCard(Path root, String pciClass) throws IOException {
        pciDevice(root, PCIE_CARD, pciClass, "0x1c00", "0x3050", PCIE_RESOURCE);
    }

    /** A PCI device where sysfs keeps it, and its link in /sys/bus/pci/devices. */
    private static void pciDevice(Path root, String dir, String pciClass, String vendor, String device, String resource)
            throws IOException {
        write(root, dir + "/class", pciClass + "\n");
        write(root, dir + "/vendor", vendor + "\n");
        write(root, dir + "/device", device + "\n");
        write(root, dir + "/resource", resource);
        String name = Path.of(dir).getFileName().toString();
        link(root, "sys/bus/pci/devices/" + name, "../../../" + dir.substring("sys/".length()));
    }

    /** A parport's sysctl folder and, where {@code sysfsDevice} is given, its sysfs entry below that device. */
    private static void parport(Path root, String name, String baseAddr, String sysfsDevice) throws IOException {
        write(root, "proc/sys/dev/parport/" + name + "/base-addr", baseAddr);
        if (sysfsDevice != null) {
            Files.createDirectories(root.resolve(sysfsDevice));
            link(root, "sys/bus/parport/devices/" + name, "../../../" + sysfsDevice.substring("sys/".length()));
        }
    }

    private static void write(Path root, String file, String content) throws IOException {
        Path p = root.resolve(file);
        Files.createDirectories(p.getParent());
        Files.write(p, content.getBytes(StandardCharsets.US_ASCII));
    }

    private static void link(Path root, String link, String target) throws IOException {
        Path p = root.resolve(link);
        Files.createDirectories(p.getParent());
        Files.createSymbolicLink(p, Path.of(target));
    }
}
