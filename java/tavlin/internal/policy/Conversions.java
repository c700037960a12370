// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.policy;

/**
 * Internal: how a number that MATLAB or Octave passes becomes a port or a value. Both hosts hand
 * Java each number as the primitive of its class: double, float (single), boolean (logical), byte
 * (int8, uint8), short (int16, uint16), int (int32, uint32), long (int64, uint64), and Octave keeps
 * the unsigned ones' bit pattern. {@code ParallelTavlin}'s generated overloads call these, and
 * their API pages state each type's rule from {@code java/templates/overloads.tsv}, the row beside their
 * template: a rule changed here is changed there too.
 *
 * <p>The toolbox's M code ({@code +lpt/+impl/port.m} and {@code byte.m}) checks the same arguments
 * before Java sees them, and is stricter: for ports both refuse a logical, a fraction and anything
 * outside 0 to 0xFFFF, but the toolbox also refuses a negative int8 or int16, which reaches Java as
 * the same bits as a uint8 or uint16 and so here reads as unsigned; for values the toolbox refuses
 * a fraction and anything outside 0 to 255 (256 would write 0), where these truncate toward zero
 * and keep the low 8 bits, as {@code ParallelTavlin.WriteByte} always has. A table test in the
 * emulated PC ({@code tests/machine/octave_writes.m}) writes every pair of classes both ways.
 */
public final class Conversions {
    private Conversions() {}

    /**
     * A floating-point port must name a port exactly.
     *
     * @param port the port as the host passed it
     * @return the port, 0 to 0xFFFF
     * @throws IllegalArgumentException if it is not a whole number from 0 to 0xFFFF
     */
    public static int port(double port) {
        return port(port, Double.toString(port));
    }

    /**
     * A single-precision port, reported as the host gave it rather than widened to double.
     *
     * @param port the port as the host passed it
     * @return the port, 0 to 0xFFFF
     * @throws IllegalArgumentException if it is not a whole number from 0 to 0xFFFF
     */
    public static int port(float port) {
        return port(port, Float.toString(port));
    }

    private static int port(double port, String given) {
        // Written so that NaN fails too.
        if (!(port >= 0 && port <= 0xFFFF && port == Math.rint(port))) {
            throw new IllegalArgumentException("port " + given
                    + " is not a whole number from 0 to 0xFFFF; pass the port's address, such as 888 for 0x378");
        }
        return (int) port;
    }

    /**
     * Octave passes uint8 as a byte with its bits kept: 0xE9 arrives as -23.
     *
     * @param port the port as the host passed it
     * @return the port read as unsigned, 0 to 0xFF
     */
    public static int port(byte port) {
        return port & 0xFF;
    }

    /**
     * Octave passes uint16 as a short with its bits kept: 0xD010 arrives as -12272.
     *
     * @param port the port as the host passed it
     * @return the port read as unsigned, 0 to 0xFFFF
     */
    public static int port(short port) {
        return port & 0xFFFF;
    }

    /**
     * An int port is passed on whole: the kernel refuses one outside 0 to 0xFFFF.
     *
     * @param port the port as the host passed it
     * @return the same port
     */
    public static int port(int port) {
        return port;
    }

    /**
     * A long port the int range cannot hold becomes -1, which the kernel refuses, rather than
     * its low 32 bits, which could name a real port.
     *
     * @param port the port as the host passed it
     * @return the port, or -1 where it is outside the int range
     */
    public static int port(long port) {
        return port == (int) port ? (int) port : -1;
    }

    /**
     * A logical is never a port: MATLAB would otherwise turn {@code true} into port 1.
     *
     * @param port the logical the host passed
     * @return never
     * @throws IllegalArgumentException always
     */
    public static int port(boolean port) {
        throw new IllegalArgumentException(logicalPort(port));
    }

    /**
     * Why a logical is refused as a port, here and by {@code tavlin.Port}'s logical overloads.
     *
     * @param port the logical the host passed
     * @return one line naming it and the remedy, without a trailing period
     */
    public static String logicalPort(boolean port) {
        return "port " + port + " is a logical, not a port address; pass the port's address, such as 888 for 0x378";
    }

    /**
     * A floating-point value, truncated toward zero as MATLAB and Octave truncate it.
     *
     * @param value the value as the host passed it
     * @return the value; only its low 8 bits are written
     * @throws IllegalArgumentException if it is NaN, infinite or outside the int range
     */
    public static int value(double value) {
        return value(value, Double.toString(value));
    }

    /**
     * A single-precision value, truncated toward zero, and reported as the host gave it.
     *
     * @param value the value as the host passed it
     * @return the value; only its low 8 bits are written
     * @throws IllegalArgumentException if it is NaN, infinite or outside the int range
     */
    public static int value(float value) {
        return value(value, Float.toString(value));
    }

    private static int value(double value, String given) {
        String cause;
        if (Double.isNaN(value)) {
            cause = "is not a number";
        } else if (Double.isInfinite(value)) {
            cause = "is infinite";
        } else if (value <= -2147483649.0 || value >= 2147483648.0) {
            cause = "is outside the int range";
        } else {
            return (int) value;
        }
        throw new IllegalArgumentException("value " + given + " " + cause + "; pass the byte to write, 0 to 255");
    }

    /**
     * A logical value writes 1 or 0.
     *
     * @param value the logical the host passed
     * @return 1 for true, 0 for false
     */
    public static int value(boolean value) {
        return value ? 1 : 0;
    }

    /**
     * Any integer value, byte, short and int included: the low 8 bits survive the cast.
     *
     * @param value the value as the host passed it
     * @return the value's low 32 bits, whose low 8 bits are written
     */
    public static int value(long value) {
        return (int) value;
    }
}
