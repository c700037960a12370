// SPDX-License-Identifier: Apache-2.0
package tavlin;

import tavlin.internal.diag.FoundPort;

/**
 * One parallel port that Linux knows of, as {@link Port#parallelPorts()} found it: the address to
 * pass as {@code port}, and a description of what it is and where that was read.
 *
 * <p>Instances are immutable. Two are equal when their address and description are.
 */
public final class ParallelPort {
    private final int address;
    private final String description;

    /**
     * A port as the port finder describes it; callers get these from {@link Port#parallelPorts()}.
     *
     * @param address the data register's I/O port address, 0 to 0xFFFF
     * @param description what the port is and where that was read, never empty
     */
    public ParallelPort(int address, String description) {
        this.address = address;
        this.description = description;
    }

    /**
     * The data register's I/O port address, 0 to 0xFFFF: the value to pass as {@code port} to
     * {@link Port#write}. It is the first of the port's registers; status and control follow it.
     *
     * @return the address
     */
    public int address() {
        return address;
    }

    /**
     * What the port is (onboard, or a PCI card with its vendor:device ID and PCI address), the
     * kernel's name for it where it has one, the driver bound to it, and the files it was read
     * from. Meant for people; its wording may change between versions.
     *
     * @return the description, never empty
     */
    public String description() {
        return description;
    }

    /**
     * The line {@code java -jar tavlin.jar --list} prints for this port: the address in
     * {@code 0x%x} form, then the description.
     *
     * @return the line, without a line break
     */
    @Override
    public String toString() {
        return FoundPort.line(address, description);
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof ParallelPort)) return false;
        ParallelPort p = (ParallelPort) o;
        return address == p.address && description.equals(p.description);
    }

    @Override
    public int hashCode() {
        return 31 * address + description.hashCode();
    }
}
