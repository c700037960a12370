// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import tavlin.internal.base.Streams;

/**
 * What the kernel knows of one of its parallel ports: who holds it, whether the printer driver
 * is registered on it, and, where this process may read it, whether its control register has
 * turned the data lines into inputs. The files are the parport driver's /proc/sys/dev/parport
 * entries; the register is read through /dev/port, never through the library, which only writes.
 */
final class ParportState {
    static final String SYSCTL = "proc/sys/dev/parport";
    private static final String DEV_PORT = "dev/port";
    // Control register bit 5: on a port that can tristate its data lines (a PS/2 or ECP port in
    // PS/2 mode) it makes them inputs, so a byte written to the data register never reaches the
    // pins. ppdev's PPDATADIR 1 sets it, and parport_release leaves it set for whoever comes next.
    private static final int DIRECTION = 0x20;
    // Bits 0 to 4 drive the strobe, autofeed, init and select lines and the interrupt enable.
    private static final int LINES = 0x1f;
    private static final int READ_LIMIT = 1 << 12;

    final String name;
    final int base;
    private final Path root;

    private ParportState(Path root, String name, int base) {
        this.root = root;
        this.name = name;
        this.base = base;
    }

    /** The parports that the driver's sysctl lists below {@code root}, by name; none where it cannot be read. */
    static List<ParportState> all(Path root) {
        List<ParportState> ports = new ArrayList<>();
        try (DirectoryStream<Path> dirs = Files.newDirectoryStream(root.resolve(SYSCTL), "parport[0-9]*")) {
            for (Path dir : dirs) {
                String name = dir.getFileName().toString();
                String base = read(dir.resolve("base-addr"));
                if (!name.matches("parport\\d+") || base == null) continue;
                try {
                    int address = Integer.parseInt(base.trim().split("\\s+")[0]);
                    if (address > 0 && address <= 0xFFFF - 2) ports.add(new ParportState(root, name, address));
                } catch (NumberFormatException e) {
                    // a base-addr that is no number names no port
                }
            }
        } catch (IOException | RuntimeException e) {
            return ports;
        }
        Collections.sort(ports, (a, b) -> Integer.compare(a.base, b.base));
        return ports;
    }

    /** The device that has claimed the port now, as devices/active names it; null for none or unreadable. */
    String holder() {
        String active = read(sysctl().resolve("devices/active"));
        if (active == null) return null;
        String holder = active.trim();
        return holder.isEmpty() || holder.equals("none") || holder.contains("\n") ? null : holder;
    }

    /** Whether the printer driver has registered a device of its own on the port (devices/lp). */
    boolean lpRegistered() {
        try {
            return Files.isDirectory(sysctl().resolve("devices/lp"));
        } catch (SecurityException e) {
            return false;
        }
    }

    /** What --list adds to the port's line: the holder and the printer driver, or null for neither. */
    String listNote() {
        List<String> parts = new ArrayList<>();
        String holder = holder();
        if (holder != null) parts.add("held by " + holder + holderWhat(holder));
        if (lpRegistered() && !"lp".equals(holder)) parts.add("printer driver lp registered");
        return parts.isEmpty() ? null : String.join(", ", parts);
    }

    /** The files {@link #listNote()} read, for the line's sources. */
    String listSource() {
        return "/" + SYSCTL + "/" + name + "/devices";
    }

    /** Each reason this port's state gives, tagged with its address. */
    List<Diagnostics.Finding> obstacles() {
        List<Diagnostics.Finding> found = new ArrayList<>();
        String at = String.format("the parallel port at 0x%x (%s)", base, name);
        String holder = holder();
        if (holder != null) {
            found.add(new Diagnostics.Finding(false, base, at + " is held by " + holder + holderWhat(holder)
                    + ", as /" + SYSCTL + "/" + name + "/devices/active says: Tavlin's writes still land, but so do the holder's,"
                    + " which may change the data lines or the control register between two triggers",
                    holderRemedy(holder)));
        }
        if (lpRegistered()) {
            found.add(new Diagnostics.Finding(false, base, at + " has the printer driver lp registered (/" + SYSCTL + "/" + name
                    + "/devices/lp): anything printed through its /dev/lp device drives the data lines and the strobe,"
                    + " and lp may claim the port and change its control register",
                    "unload it before the session (modprobe -r lp), and keep it from loading on the stimulus PC"
                    + " (blacklist lp in /etc/modprobe.d, and remove it from /etc/modules)"));
        }
        control(at, found);
        return found;
    }

    private void control(String at, List<Diagnostics.Finding> found) {
        int address = base + 2;
        int value;
        try {
            value = readPort(root.resolve(DEV_PORT), address);
        } catch (IOException | RuntimeException e) {
            found.add(new Diagnostics.Finding(false, base, String.format("the control register of %s, 0x%x, could not be read, so"
                    + " whether its data lines are set as inputs is not known: %s", at, address, why(e)),
                    "run the check as root, which may read /dev/port; a read of the control register changes nothing on the port"));
            return;
        }
        if ((value & DIRECTION) == 0) return;
        String modes = read(sysctl().resolve("modes"));
        String seen = String.format("its control register 0x%x reads 0x%02x, bit 5 set", address, value);
        String remedy = String.format("the program that set it should turn the data lines back to outputs (ppdev's PPDATADIR 0)"
                + " before it releases the port; to turn them back now, as root: java -jar tavlin.jar --any-port 0x%x 0x%02x,"
                + " which clears bit 5 and keeps the other control lines as they are, or reload the driver"
                + " (modprobe -r lp ppdev parport_pc; modprobe parport_pc)", address, value & LINES);
        if (modes != null && modes.toUpperCase(Locale.ROOT).contains("TRISTATE")) {
            found.add(new Diagnostics.Finding(true, base, String.format("the data lines of %s are set as inputs (%s, which a"
                    + " program's PPDATADIR 1 or a bidirectional mode leaves), so a byte written to 0x%x never reaches the pins",
                    at, seen, base), remedy));
        } else {
            // A port that cannot tristate its data lines ignores the bit, and may read it as 1.
            found.add(new Diagnostics.Finding(false, base, String.format("the data lines of %s may be set as inputs (%s;"
                    + " /%s/%s/modes %s, so whether the port heeds the bit is not known)", at, seen, SYSCTL, name,
                    modes == null ? "could not be read" : "does not list TRISTATE"), "if triggers do not arrive, " + remedy));
        }
    }

    /**
     * One byte of /dev/port at {@code address}: a single one-byte positional read, which the
     * kernel does as one inb of that address and nothing else.
     */
    static int readPort(Path devPort, int address) throws IOException {
        try (FileChannel port = FileChannel.open(devPort, StandardOpenOption.READ)) {
            ByteBuffer one = ByteBuffer.allocate(1);
            if (port.read(one, address) != 1) throw new IOException(String.format("it ended before 0x%x", address));
            return one.get(0) & 0xff;
        }
    }

    private static String why(Throwable e) {
        if (e instanceof NoSuchFileException) {
            return "there is no /dev/port (a container without the device, or a kernel without CONFIG_DEVPORT)";
        }
        if (e instanceof AccessDeniedException
                || (e instanceof FileSystemException && "Operation not permitted".equals(((FileSystemException) e).getReason()))) {
            return "opening /dev/port needs root or CAP_SYS_RAWIO, and a kernel without lockdown";
        }
        if (e instanceof SecurityException) return "a security manager denied reading /dev/port";
        String reason = e instanceof FileSystemException ? ((FileSystemException) e).getReason() : e.getMessage();
        return "reading /dev/port failed: " + (reason == null ? e.getClass().getSimpleName() : reason);
    }

    private String holderWhat(String holder) {
        String n = name.substring("parport".length());
        return isPpdev(holder) ? " (a program that claimed it through /dev/parport" + n + ")"
                : holder.equals("lp") ? " (the printer driver, printing)" : " (a kernel driver)";
    }

    private String holderRemedy(String holder) {
        String n = name.substring("parport".length());
        if (isPpdev(holder)) {
            return "find the program with fuser -v /dev/parport" + n + " and end it, or have it release the port (PPRELEASE),"
                    + " before the session";
        }
        return "stop what uses " + holder + " on " + name + " before the session, or unload that driver";
    }

    /** ppdev names its device after the minor of /dev/parportN, which is N, in hex. */
    private boolean isPpdev(String holder) {
        return holder.equals("ppdev" + Integer.toHexString(Integer.parseInt(name.substring("parport".length()))));
    }

    private Path sysctl() {
        return root.resolve(SYSCTL).resolve(name);
    }

    /** A small file's text, or null where it is missing, unreadable or too large. */
    private static String read(Path file) {
        try {
            return Streams.text(file, READ_LIMIT);
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }
}
