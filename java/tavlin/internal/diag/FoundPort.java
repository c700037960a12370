// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

/**
 * Internal: one parallel port as {@link PortFinder} found it, which {@code Port.parallelPorts}
 * hands out as a {@code tavlin.ParallelPort}: the finder is below the API and does not use it.
 */
public final class FoundPort {
    private final int address;
    private final String description;

    public FoundPort(int address, String description) {
        this.address = address;
        this.description = description;
    }

    /** The data register's address, 0 to 0xFFFF. */
    public int address() {
        return address;
    }

    /** What the port is and where that was read, never empty. */
    public String description() {
        return description;
    }

    /** The line {@code --list} prints, as ParallelPort's toString. */
    @Override
    public String toString() {
        return line(address, description);
    }

    /** A port's line: the address in hex, a space, and the description. */
    public static String line(int address, String description) {
        return String.format("0x%x %s", address, description);
    }
}
