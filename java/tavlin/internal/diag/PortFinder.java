// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import tavlin.internal.base.Streams;

/**
 * Finds the machine's parallel ports from what Linux already publishes, without privilege and
 * without touching a port: the parport driver's /proc/sys entries, /proc/ioports, and the PCI
 * devices in sysfs. A source it cannot read gives fewer ports, never an exception. A port's line
 * names the device that holds it and the printer driver where the driver's entries show them.
 */
public final class PortFinder {
    private static final String PARPORT_SYSCTL = ParportState.SYSCTL;
    private static final String PCI_DEVICES = "sys/bus/pci/devices";
    // PCI class 0x0701xx: parallel controllers. Combination cards often say serial (0x0700xx) or
    // other communication (0x0780xx) instead, and show up through the parport their
    // parport_serial driver makes, whose address lies in one of the card's I/O ranges.
    private static final int CLASS_PARALLEL = 0x0701;
    private static final long IORESOURCE_IO = 0x100;
    private static final Pattern IOPORTS_LINE = Pattern.compile("^\\s*([0-9a-fA-F]+)-([0-9a-fA-F]+) : (parport\\d+)\\s*$");
    // Small files only: the largest, /proc/ioports, is a few KiB.
    private static final int READ_LIMIT = 1 << 16;

    private final Path root;

    /** Reads below {@code root} instead of /; for tests. */
    public PortFinder(Path root) {
        this.root = root;
    }

    public static PortFinder ofThisMachine() {
        return new PortFinder(Paths.get("/"));
    }

    /** One PCI device's identity and I/O ranges, as sysfs gives them. */
    private static final class PciDevice {
        final String address;
        final String id;
        final String driver;
        final int pciClass; // class and subclass, without the programming interface
        final List<long[]> ioRanges = new ArrayList<>();
        boolean claimed;

        PciDevice(String address, String id, String driver, int pciClass) {
            this.address = address;
            this.id = id;
            this.driver = driver;
            this.pciClass = pciClass;
        }

        boolean contains(long port) {
            for (long[] r : ioRanges) if (port >= r[0] && port <= r[1]) return true;
            return false;
        }

        String what() {
            return "PCI card " + id + " at " + address;
        }
    }

    /** The ports found, ordered by address, one per address. */
    public List<FoundPort> find() {
        Map<Integer, FoundPort> found = new TreeMap<>();
        List<PciDevice> pci = pciDevices();
        Map<String, Long> ioports = ioportsAddresses();
        Map<String, ParportState> states = new TreeMap<>();
        for (ParportState p : ParportState.all(root)) states.put(p.name, p);

        for (Path dir : list(PARPORT_SYSCTL)) {
            String name = dir.getFileName().toString();
            if (!name.matches("parport\\d+")) continue;
            long[] bases = numbers(read(dir.resolve("base-addr")));
            if (bases.length == 0 || bases[0] <= 0 || bases[0] > 0xFFFF) continue;
            int base = (int) bases[0];
            List<String> parts = new ArrayList<>();
            List<String> sources = new ArrayList<>();
            sources.add("/" + PARPORT_SYSCTL + "/" + name + "/base-addr");
            PciDevice card = null;
            for (PciDevice d : pci) {
                if (d.contains(base)) card = d;
            }
            String driver = parportDriver(name);
            if (card != null) {
                card.claimed = true;
                parts.add(card.what());
                sources.add("/" + PCI_DEVICES + "/" + card.address + "/resource");
                if (driver == null) driver = card.driver;
            } else {
                parts.add("onboard");
                // parport_pc's legacy probe makes a parport with no device of its own in sysfs;
                // it is the only driver that makes onboard ports, so a loaded one is this one's.
                if (driver == null && Files.isDirectory(root.resolve("sys/module/parport_pc"))) driver = "parport_pc";
            }
            parts.add(name);
            if (driver != null) parts.add("driver " + driver);
            if (bases.length > 1 && bases[1] > 0) parts.add(String.format("ECP registers at 0x%x", bases[1]));
            ParportState state = states.get(name);
            String note = state == null ? null : state.listNote();
            if (note != null) {
                parts.add(note);
                sources.add(state.listSource());
            }
            found.put(base, new FoundPort(base, String.join(", ", parts) + " (from " + String.join(" and ", sources) + ")"));
            ioports.remove(name);
        }

        // A port the driver's sysctl does not show but /proc/ioports does, which it does to root only.
        for (Map.Entry<String, Long> e : ioports.entrySet()) {
            int base = (int) (long) e.getValue();
            if (base == 0 || found.containsKey(base)) continue;
            found.put(base, new FoundPort(base, "onboard or unknown, " + e.getKey() + " (from /proc/ioports)"));
        }

        for (PciDevice d : pci) {
            // A bound driver that made no parport knows better than a guess; so does a combination
            // card's serial ranges, which come first.
            if (d.claimed || d.driver != null || d.pciClass != CLASS_PARALLEL) continue;
            FoundPort guess = guess(d);
            if (guess != null && !found.containsKey(guess.address())) found.put(guess.address(), guess);
        }
        return Collections.unmodifiableList(new ArrayList<>(found.values()));
    }

    /**
     * Why nothing was found where the files say why, else how else to find a port; for when
     * {@link #find()} is empty.
     */
    /**
     * Why this machine lists no parallel port, with how else to find one, as --list says it; for
     * the toolbox's lpt.ports, when {@link #find()} of {@link #ofThisMachine()} is empty.
     *
     * @return one line without a trailing period; never null
     */
    public static String nothingFoundHere() {
        return ofThisMachine().nothingFound();
    }

    public String nothingFound() {
        String hint = "load the parallel-port driver (modprobe parport_pc) and look again; for a PCI or PCIe card, "
                + "its I/O ranges are in `lspci -v`; for an onboard port, the BIOS setup shows its address and whether it is enabled. "
                + "A USB-to-parallel adapter has no I/O ports and cannot be used this way";
        String ioports = read("proc/ioports");
        if (ioports != null && Pattern.compile("^\\s*0+-0+ : parport\\d+", Pattern.MULTILINE).matcher(ioports).find()) {
            return "no parallel port address could be read: /proc/ioports names a parport but shows its address only to root; "
                    + "run this as root, or " + hint;
        }
        return "no parallel port found in /" + PARPORT_SYSCTL + ", /proc/ioports or /" + PCI_DEVICES + "; " + hint;
    }

    /**
     * A card without a parport of its own: the first 8-byte I/O range is its data register on the
     * usual designs (an SPP/EPP block of 8 ports), and a following range of 8 or 4 ports its ECP
     * block. Only a driver knows for sure, so the line says it is a guess.
     */
    private static FoundPort guess(PciDevice d) {
        for (int i = 0; i < d.ioRanges.size(); i++) {
            long[] r = d.ioRanges.get(i);
            if (r[1] - r[0] + 1 != 8 || r[0] > 0xFFFF) continue;
            StringBuilder s = new StringBuilder(d.what());
            s.append(", no driver bound");
            s.append(", guessed: its first 8-byte I/O range, the data register on most cards");
            if (i + 1 < d.ioRanges.size()) {
                long[] next = d.ioRanges.get(i + 1);
                long size = next[1] - next[0] + 1;
                if (size == 8 || size == 4) s.append(String.format(", ECP registers likely at 0x%x", next[0]));
            }
            s.append("; load parport_pc to be sure (from /" + PCI_DEVICES + "/" + d.address + "/resource)");
            return new FoundPort((int) r[0], s.toString());
        }
        return null;
    }

    /** The driver of the device a parport hangs off, from its sysfs entry, or null. */
    private String parportDriver(String name) {
        try {
            Path device = root.resolve("sys/bus/parport/devices").resolve(name).toRealPath().getParent();
            Path driver = device == null ? null : device.resolve("driver");
            if (driver == null || !Files.isSymbolicLink(driver)) return null;
            return Files.readSymbolicLink(driver).getFileName().toString();
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    private List<PciDevice> pciDevices() {
        List<PciDevice> devices = new ArrayList<>();
        for (Path dir : list(PCI_DEVICES)) {
            long[] cls = numbers(read(dir.resolve("class")));
            long[] vendor = numbers(read(dir.resolve("vendor")));
            long[] device = numbers(read(dir.resolve("device")));
            if (cls.length == 0 || vendor.length == 0 || device.length == 0) continue;
            String driver = null;
            try {
                Path link = dir.resolve("driver");
                if (Files.isSymbolicLink(link)) driver = Files.readSymbolicLink(link).getFileName().toString();
            } catch (IOException | RuntimeException e) {
                // no driver is what an unreadable link says too
            }
            PciDevice d = new PciDevice(dir.getFileName().toString(),
                    String.format("%04x:%04x", vendor[0], device[0]), driver, (int) (cls[0] >> 8));
            String resource = read(dir.resolve("resource"));
            if (resource != null) {
                for (String line : resource.split("\n")) {
                    long[] r = numbers(line);
                    if (r.length >= 3 && (r[2] & IORESOURCE_IO) != 0 && r[1] >= r[0] && r[0] > 0) {
                        d.ioRanges.add(new long[] {r[0], r[1]});
                    }
                }
            }
            devices.add(d);
        }
        return devices;
    }

    /** Each parport's lowest address in /proc/ioports; 0 where only root may see it. */
    private Map<String, Long> ioportsAddresses() {
        Map<String, Long> addresses = new TreeMap<>();
        String text = read("proc/ioports");
        if (text == null) return addresses;
        for (String line : text.split("\n")) {
            Matcher m = IOPORTS_LINE.matcher(line);
            if (!m.matches()) continue;
            long start = Long.parseLong(m.group(1), 16);
            if (start > 0xFFFF) continue;
            Long seen = addresses.get(m.group(3));
            if (seen == null || (start != 0 && (seen == 0 || start < seen))) addresses.put(m.group(3), start);
        }
        return addresses;
    }

    /** The decimal or 0x-hex numbers in {@code text}, in order; empty for null or malformed text. */
    private static long[] numbers(String text) {
        if (text == null) return new long[0];
        String[] words = text.trim().split("\\s+");
        long[] values = new long[words.length];
        try {
            for (int i = 0; i < words.length; i++) {
                String w = words[i];
                values[i] = w.startsWith("0x") ? Long.parseUnsignedLong(w.substring(2), 16) : Long.parseLong(w);
            }
        } catch (NumberFormatException e) {
            return new long[0];
        }
        return values;
    }

    private List<Path> list(String dir) {
        List<Path> entries = new ArrayList<>();
        try (DirectoryStream<Path> s = Files.newDirectoryStream(root.resolve(dir))) {
            for (Path p : s) entries.add(p);
        } catch (IOException | RuntimeException e) {
            return entries;
        }
        Collections.sort(entries);
        return entries;
    }

    private String read(String relative) {
        return read(root.resolve(relative));
    }

    /** A small file's text, or null where it is missing, unreadable or too large to be what it claims. */
    private static String read(Path file) {
        try {
            return Streams.text(file, READ_LIMIT);
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }
}
