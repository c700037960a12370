// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.policy;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import tavlin.internal.diag.FoundPort;
import tavlin.internal.diag.PortFinder;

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
    public static final class NeverSafe {
        final int first;
        final int last;
        public final String what;

        NeverSafe(int first, int last, String what) {
            this.first = first;
            this.last = last;
            this.what = what;
        }

        /** The range as help shows it: 0x60, or 0x20-0x21. */
        public String range() {
            return first == last ? String.format("0x%x", first) : String.format("0x%x-0x%x", first, last);
        }
    }

    /** The ranges, in address order, from packaging/never-safe-ports.tsv; help lists them from here. */
    public static final List<NeverSafe> NEVER_SAFE = NeverSafePorts.ROWS;

    /**
     * The legacy parallel ports' addresses whose hex digits are all decimal ones, as lab sheets and
     * BIOS setups give them: LPT1's and LPT2's. (0x3bc, the old monochrome card's, cannot be
     * mistyped as a decimal number.)
     */
    private static final int[] USUAL_BASES = {0x378, 0x278};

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
        if (n != null) return refusal(port, given, allow, Collections.<FoundPort>emptyList());
        return refusal(port, given, allow, PortFinder.ofThisMachine().find());
    }

    /** The same, against the ports {@code listed}; for the command line and tests. */
    public static String refusal(int port, String given, String allow, List<FoundPort> listed) {
        String subject = subject(port, given);
        NeverSafe n = neverSafe(port);
        if (n != null) {
            return "refused port " + subject + ", " + n.what + ": it is never a trigger port. Nothing was written;"
                    + " " + allow + " allows it, only for a device you know is there";
        }
        if (listed.isEmpty()) {
            String meant = familiarAsHex(given);
            if (meant == null) return null;
            // Any port goes where none is listed, but a lab sheet's "378" given bare is 0x17a, which
            // nobody means: a byte there lands on whatever sits at 0x17a, and no trigger is sent.
            return "refused port " + subject + ", which reads as " + meant + ", a parallel port's usual address, written"
                    + " without its 0x. Did you mean " + meant + "? Nothing was written; write " + meant + ", or pass " + allow
                    + String.format(" to write 0x%x itself", port);
        }
        List<String> addresses = new ArrayList<>();
        for (FoundPort p : listed) {
            if (p.address() == port) return null;
            addresses.add(String.format("0x%x", p.address()));
        }
        String ports = String.join(", ", addresses);
        for (FoundPort p : listed) {
            int offset = port - p.address();
            if (offset >= 1 && offset < REGISTERS.length) {
                return String.format("refused port %s, %s of the parallel port at 0x%x%s. Nothing was written;"
                        + " write its data register 0x%x, or pass %s for an I/O card that is not a parallel port"
                        + " (this machine lists %s)", subject, REGISTERS[offset], p.address(), EFFECTS[offset],
                        p.address(), allow, ports);
            }
        }
        String meant = meantAsHex(given, listed);
        if (meant == null) meant = familiarAsHex(given);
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
    private static String meantAsHex(String given, List<FoundPort> listed) {
        int asHex = asHex(given);
        for (FoundPort p : listed) {
            if (p.address() == asHex) return String.format("0x%x", asHex);
        }
        return null;
    }

    /** The usual parallel port address that {@code given} reads as in hex, such as 0x378 for "378"; or null. */
    private static String familiarAsHex(String given) {
        int asHex = asHex(given);
        for (int usual : USUAL_BASES) {
            if (asHex == usual) return String.format("0x%x", asHex);
        }
        return null;
    }

    /** The port that a bare decimal {@code given} names when read as hex, or -1. */
    private static int asHex(String given) {
        return given == null || !isDecimal(given) || given.length() > 4 ? -1 : Integer.parseInt(given, 16);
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
