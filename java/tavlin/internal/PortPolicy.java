// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import tavlin.ParallelPort;

/**
 * Internal: the ports that the command line and the MATLAB/Octave toolbox refuse unless told to
 * write anywhere. A mistyped port can land anywhere, and a few addresses reset or hang a PC, so
 * those ask for the port to be named as its user meant it. {@code tavlin.Port} itself writes any
 * port it is given.
 *
 * <p>Two rules: a never-safe port (a PC's own controllers) is always refused; and where the
 * machine lists parallel ports, any port other than one of their data registers is refused. The
 * never-safe ports are one table, packaging/never-safe-ports.tsv, which the toolbox's own copy in
 * +lpt/+impl/port.m and the docs' tables are checked against (build.never_safe).
 */
public final class PortPolicy {
    /** A range of ports that no trigger belongs on, and why. */
    static final class NeverSafe {
        final int first;
        final int last;
        final String what;

        NeverSafe(int first, int last, String what) {
            this.first = first;
            this.last = last;
            this.what = what;
        }

        /** The range as help shows it: 0x60, or 0x20-0x21. */
        String range() {
            return first == last ? String.format("0x%x", first) : String.format("0x%x-0x%x", first, last);
        }
    }

    /** The ranges, in address order, from packaging/never-safe-ports.tsv; help lists them from here. */
    static final List<NeverSafe> NEVER_SAFE = NeverSafePorts.ROWS;

    /** The registers after a parallel port's data register, and what a byte does there. */
    private static final String[] REGISTERS = {null, "the status register (base+1)", "the control register (base+2)"};
    private static final String[] EFFECTS = {null, "",
        ", where a byte can set INIT or turn the data lines into inputs, after which no trigger reaches the pins"};

    private PortPolicy() {}

    /**
     * Why a port is never safe to write a trigger to, or null for any other port. Such a port is
     * one of the PC's own controllers, where a stray byte can reset or hang the machine.
     *
     * @param port the I/O port address
     * @return one line naming the port in hex and what it is, such as "0x64 is the keyboard
     *     controller's command port, where writing 0xFE resets the PC"; or null
     */
    public static String neverSafeReason(int port) {
        NeverSafe n = neverSafe(port);
        return n == null ? null : String.format("0x%x is %s", port, n.what);
    }

    /**
     * Why this machine's port rules refuse a port, or null where they allow it: a never-safe port
     * is refused; where the machine lists parallel ports, so is any port that is not one of their
     * data registers. Reads the lists as {@link PortFinder#ofThisMachine()} does.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @param given the port as its user wrote it, such as "378", so that a decimal number meant
     *     as hex can be pointed out; null names the port in hex only
     * @param allow how the user allows any port, such as "--any-port" or "'AnyPort', true"
     * @return the message, naming the port, the reason and the remedy, without a trailing period;
     *     or null
     */
    public static String refusal(int port, String given, String allow) {
        NeverSafe n = neverSafe(port);
        if (n != null) return refusal(port, given, allow, Collections.<ParallelPort>emptyList());
        return refusal(port, given, allow, PortFinder.ofThisMachine().find());
    }

    /** The same, against the ports {@code listed}; for the command line and tests. */
    static String refusal(int port, String given, String allow, List<ParallelPort> listed) {
        String subject = subject(port, given);
        NeverSafe n = neverSafe(port);
        if (n != null) {
            return "refused port " + subject + ", " + n.what + ": it is never a trigger port. Nothing was written;"
                    + " " + allow + " allows it, only for a device you know is there";
        }
        if (listed.isEmpty()) return null;
        List<String> addresses = new ArrayList<>();
        for (ParallelPort p : listed) {
            if (p.address() == port) return null;
            addresses.add(String.format("0x%x", p.address()));
        }
        String ports = String.join(", ", addresses);
        for (ParallelPort p : listed) {
            int offset = port - p.address();
            if (offset >= 1 && offset < REGISTERS.length) {
                return String.format("refused port %s, %s of the parallel port at 0x%x%s. Nothing was written;"
                        + " write its data register 0x%x, or pass %s for an I/O card that is not a parallel port"
                        + " (this machine lists %s)", subject, REGISTERS[offset], p.address(), EFFECTS[offset],
                        p.address(), allow, ports);
            }
        }
        String meant = meantAsHex(given, listed);
        return "refused port " + subject + ", which is not a parallel port this machine lists: " + ports
                + " (java -jar tavlin.jar --list describes them)." + (meant == null ? "" : " Did you mean " + meant + "?")
                + " Nothing was written; write a listed port's address, or pass " + allow
                + " for an I/O card that is not a parallel port";
    }

    /** "0x37a", or "378 (378 is decimal, 0x17a)" where a bare decimal number was given. */
    private static String subject(int port, String given) {
        if (given == null || !isDecimal(given)) return String.format("0x%x", port);
        return String.format("%s (%s is decimal, 0x%x)", given, given, port);
    }

    /** The listed port whose address reads as {@code given} in hex, as lab sheets write it; or null. */
    private static String meantAsHex(String given, List<ParallelPort> listed) {
        if (given == null || !isDecimal(given) || given.length() > 4) return null;
        int asHex = Integer.parseInt(given, 16);
        for (ParallelPort p : listed) {
            if (p.address() == asHex) return String.format("0x%x", asHex);
        }
        return null;
    }

    private static boolean isDecimal(String text) {
        if (text.isEmpty()) return false;
        for (int i = 0; i < text.length(); i++) {
            if (text.charAt(i) < '0' || text.charAt(i) > '9') return false;
        }
        return true;
    }

    private static NeverSafe neverSafe(int port) {
        for (NeverSafe n : NEVER_SAFE) {
            if (port >= n.first && port <= n.last) return n;
        }
        return null;
    }
}
