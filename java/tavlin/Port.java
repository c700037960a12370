// SPDX-License-Identifier: Apache-2.0
package tavlin;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.List;
import java.util.concurrent.locks.LockSupport;

/**
 * Writes bytes to x86 I/O ports: the recommended entry point to Tavlin, usable from any package.
 *
 * <pre>{@code
 * import tavlin.Port;
 *
 * Port.write(0x378, 0x2A);   // LPT1's data register gets 0x2A
 * }</pre>
 *
 * <p>{@link #write(int, int)} forwards to {@code ParallelTavlin.WriteByte}, whose class lives in
 * the unnamed package and so cannot be named from here, with exactly its behaviour: no checks,
 * nothing thrown, and no effect without the privilege to change I/O-port access (root, or
 * {@code CAP_SYS_RAWIO}).
 * {@link #obstacles()} says why writes from this process would have no effect.
 *
 * <p>For MATLAB and Octave, {@code write} also takes every other pair of the number types they
 * pass. A {@code byte} or {@code short} port is read as unsigned, so that {@code uint16(0xD010)}
 * names port 0xD010; a {@code double} or {@code float} port must be a whole number from 0 to
 * 0xFFFF. A {@code boolean} value writes 1 or 0, and a {@code double} or {@code float} value is
 * truncated toward zero; one that is NaN, infinite or outside the {@code int} range, like a
 * floating-point port that names no port, throws {@link IllegalArgumentException} before
 * anything is written.
 */
public final class Port {
    /** Tavlin's version. */
    public static final String VERSION = Version.VERSION;

    private Port() {}

    /**
     * Writes the low 8 bits of {@code value} to I/O port {@code port} if the kernel grants the
     * calling thread access to it; otherwise does nothing, silently. The library is loaded on the
     * first call (see {@link Loader} for where it is looked for).
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other value is refused by the kernel
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded, with the
     *     loader's message listing every attempt; the same message each time
     */
    public static void write(int port, int value) {
        try {
            Native.WRITE_BYTE.invokeExact(port, value);
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable t) {
            throw new AssertionError("WriteByte declares no checked exception", t);
        }
    }

    // ---- MATLAB and Octave: one overload for every pair of the types they pass -------------------
    // Both hand Java each number as the primitive of its class: double, float (single), boolean
    // (logical), byte (int8, uint8), short (int16, uint16), int (int32, uint32), long (int64,
    // uint64); Octave keeps the unsigned ones' bit pattern. Octave takes the overload whose
    // parameter types are exactly those, and otherwise the first of Class.getMethods(), in no fixed
    // order, that it can convert them to by its own rules, which saturate and turn NaN into 0. So
    // each pair has its own overload, and all of them make the conversions below before
    // write(int, int) is reached. None takes a boolean port: a logical is never one.

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code double} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code value} is NaN, infinite or outside the {@code int} range, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code float} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code value} is NaN, infinite or outside the {@code int} range, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code boolean} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code byte} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code short} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and an {@code int} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, int value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code double} port and a {@code long} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(double port, long value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code double} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code value} is NaN, infinite or outside the {@code int} range, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code float} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code value} is NaN, infinite or outside the {@code int} range, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code boolean} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code byte} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code short} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and an {@code int} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, int value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code float} port and a {@code long} value.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(float port, long value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code double} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code float} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code boolean} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code byte} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code short} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and an {@code int} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, int value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code byte} port and a {@code long} value.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(byte port, long value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code double} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code float} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code boolean} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code byte} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code short} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and an {@code int} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, int value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code short} port and a {@code long} value.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(short port, long value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code double} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code float} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code boolean} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code byte} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code short} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with an {@code int} port and a {@code long} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(int port, long value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code double} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, double value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code float} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write, truncated toward zero; only its low 8 bits are used
     * @throws IllegalArgumentException if {@code value} is NaN, infinite or outside the {@code int}
     *     range, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, float value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code boolean} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, boolean value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code byte} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, byte value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code short} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, short value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and an {@code int} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, int value) {
        write(toPort(port), toValue(value));
    }

    /**
     * {@link #write(int, int)} with a {@code long} port and a {@code long} value.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void write(long port, long value) {
        write(toPort(port), toValue(value));
    }

    /** A port given as a floating-point number, which must name one port exactly. */
    static int toPort(double port) {
        // Written so that NaN fails too.
        if (!(port >= 0 && port <= 0xFFFF && port == Math.rint(port))) {
            throw new IllegalArgumentException("tavlin.Port: port " + port
                    + " is not a whole number from 0 to 0xFFFF; pass the port's address, such as 888 for 0x378");
        }
        return (int) port;
    }

    /** Octave passes uint8 as a byte with its bits kept: 0xE9 arrives as -23. */
    static int toPort(byte port) {
        return port & 0xFF;
    }

    /** Octave passes uint16 as a short with its bits kept: 0xD010 arrives as -12272. */
    static int toPort(short port) {
        return port & 0xFFFF;
    }

    /**
     * An int or long port: one outside the int range must not wrap onto a real port
     * (0x1_0000_0378 onto 0x378), so it becomes -1, which the kernel refuses like any port
     * outside 0 to 0xFFFF.
     */
    static int toPort(long port) {
        return port == (int) port ? (int) port : -1;
    }

    /** A floating-point value, truncated toward zero as MATLAB and Octave truncate it. */
    static int toValue(double value) {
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
        throw new IllegalArgumentException("tavlin.Port: value " + value + " " + cause
                + "; pass the byte to write, 0 to 255");
    }

    static int toValue(boolean value) {
        return value ? 1 : 0;
    }

    /** Any integer value, byte, short and int included: the low 8 bits survive the cast. */
    static int toValue(long value) {
        return (int) value;
    }

    // ---- end of the MATLAB and Octave overloads --------------------------------------------------

    // ---- pulse: a trigger code, held, then 0 -----------------------------------------------------

    /**
     * Sends a trigger pulse: writes {@code code} to {@code port} as {@link #write(int, int)} does,
     * holds it for at least {@code hold} milliseconds, writes 0, and returns. The hold runs from the
     * return of the first write to the second, on the calling thread, so the grant that thread
     * gets covers both writes; like {@code write}, it reports nothing about the grant. It sleeps
     * for most of the hold and spins for the last millisecond, since a sleep may end that much
     * late; a pulse then stands for {@code hold} plus a few microseconds, where the machine is not
     * so busy that the thread loses its processor.
     *
     * <p>An interrupt during the hold does not cut it short: the 0 is always written, and the
     * thread's interrupt flag is then set again. A hold of 0 writes the 0 right after the code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds: from 0 to about 9.2e12 (2^63
     *     nanoseconds); fractions count, 0.5 is half a millisecond
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded; nothing is
     *     written then
     */
    public static void pulse(int port, int code, double hold) {
        long nanos = toHoldNanos(hold);
        write(port, code);
        boolean interrupted = false;
        try {
            interrupted = holdFor(System.nanoTime(), nanos);
        } finally {
            write(port, 0);
            if (interrupted) Thread.currentThread().interrupt();
        }
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code double} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     {@code code} is NaN, infinite or outside the {@code int} range, or {@code hold} is negative,
     *     NaN, infinite or longer than 2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code float} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     {@code code} is NaN, infinite or outside the {@code int} range, or {@code hold} is negative,
     *     NaN, infinite or longer than 2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code boolean} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code byte} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code short} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and an {@code int} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, int code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code double} port and a {@code long} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(double port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code double} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     {@code code} is NaN, infinite or outside the {@code int} range, or {@code hold} is negative,
     *     NaN, infinite or longer than 2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code float} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF,
     *     {@code code} is NaN, infinite or outside the {@code int} range, or {@code hold} is negative,
     *     NaN, infinite or longer than 2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code boolean} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code byte} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code short} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and an {@code int} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, int code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code float} port and a {@code long} code.
     *
     * @param port the I/O port address, a whole number from 0 to 0xFFFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code port} is not a whole number from 0 to 0xFFFF, or
     *     {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before anything is
     *     written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(float port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code double} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code float} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code boolean} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code byte} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code short} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and an {@code int} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, int code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code byte} port and a {@code long} code.
     *
     * @param port the I/O port address, read as unsigned: 0 to 0xFF
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(byte port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code double} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code float} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code boolean} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code byte} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code short} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and an {@code int} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, int code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code short} port and a {@code long} code.
     *
     * @param port the I/O port address, read as unsigned: {@code (short) 0xD010} is port 0xD010
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(short port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code double} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code float} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code boolean} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code byte} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code short} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with an {@code int} port and a {@code long} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(int port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code double} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, double code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code float} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code, truncated toward zero; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code code} is NaN, infinite or outside the {@code int}
     *     range, or {@code hold} is negative, NaN, infinite or longer than 2^63 nanoseconds, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, float code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code boolean} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code {@code true} sends code 1, {@code false} code 0
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, boolean code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code byte} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, byte code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code short} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, short code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and an {@code int} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, int code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /**
     * {@link #pulse(int, int, double)} with a {@code long} port and a {@code long} code.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other port is refused and nothing is
     *     written
     * @param code the code; only its low 8 bits are used
     * @param hold how long the code stands, in milliseconds, 0 or more
     * @throws IllegalArgumentException if {@code hold} is negative, NaN, infinite or longer than
     *     2^63 nanoseconds, before anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void pulse(long port, long code, double hold) {
        pulse(toPort(port), toValue(code), hold);
    }

    /** The longest sleep end that was measured late, plus room: see docs/performance.md. */
    static final double SPIN_MILLIS = 1.0;

    /** A hold in milliseconds as whole nanoseconds, rounded up so that the pulse is never shorter. */
    static long toHoldNanos(double hold) {
        // Written so that NaN fails too; 2^63 ns is about 9.2e12 ms.
        if (!(hold >= 0 && hold < 0x1p63 / 1e6)) {
            throw new IllegalArgumentException("tavlin.Port.pulse: hold " + hold + " ms is "
                    + (Double.isNaN(hold) ? "not a number" : Double.isInfinite(hold) ? "infinite" : hold < 0 ? "negative" : "too long")
                    + "; pass how long the code stands, in milliseconds, such as 5");
        }
        return (long) Math.ceil(hold * 1e6);
    }

    /**
     * Waits until {@code nanos} after {@code start} by System.nanoTime: parks until SPIN_MILLIS
     * before the end, then spins. Clears the interrupt flag, which would end every park at once,
     * and says whether it was set at any time.
     */
    static boolean holdFor(long start, long nanos) {
        long spin = (long) (SPIN_MILLIS * 1e6);
        boolean interrupted = Thread.interrupted();
        for (long left; (left = start + nanos - System.nanoTime()) > 0; ) {
            if (left > spin) {
                LockSupport.parkNanos(left - spin);
                interrupted |= Thread.interrupted();
            }
        }
        return interrupted;
    }

    // ---- end of pulse ----------------------------------------------------------------------------

    /**
     * The reasons, each with a remedy, that this process can read why port writes from the calling
     * thread would have no effect; empty when it finds none. It reads only files of /proc, /sys
     * and /boot, and never touches a port. Whether the JVM lets the library load is one of the
     * reasons, so it loads the library first if this class loader has not tried yet; it never
     * throws. It states only what it read: a reason that may or may not apply says "may".
     *
     * @return each reason followed by its remedy, in an unmodifiable list
     */
    public static List<String> obstacles() {
        return Diagnostics.ofThisProcess().texts();
    }

    /**
     * The parallel ports this machine's Linux knows of, ordered by address: onboard ports and PCI
     * or PCIe cards, each with the address to pass as {@code port}. It reads
     * /proc/sys/dev/parport, /proc/ioports and /sys/bus/pci/devices, needs no privilege, never
     * touches a port and never loads the library. It never throws: a source it cannot read gives
     * fewer entries. A card with no driver bound is listed with a guessed address, and says so.
     * A USB-to-parallel adapter has no I/O ports and is never listed.
     *
     * @return the ports found, in an unmodifiable list; empty when none is found
     */
    public static List<ParallelPort> parallelPorts() {
        return PortFinder.ofThisMachine().find();
    }

    /**
     * The library file this class loader loaded, loading it first if need be: the name the JDK
     * handed the dynamic loader, with links resolved. A bundled copy is reported as the file it
     * was extracted to, which is deleted once loaded.
     *
     * @return the absolute, canonical path of the library file
     *
     * @throws UnsatisfiedLinkError listing every attempt, if the library could not be loaded; the
     *     same message on every call
     */
    public static String libraryPath() {
        return Loader.path();
    }

    /**
     * How the library was found, loading it first if need be: {@code "tavlin.library"} (the
     * system property), {@code "java.library.path"} or {@code "bundled"} (extracted from the jar).
     *
     * @return one of the three names above
     *
     * @throws UnsatisfiedLinkError listing every attempt, if the library could not be loaded; the
     *     same message on every call
     */
    public static String librarySource() {
        return Loader.source();
    }

    /** Initialised on the first write, so that diagnostics work even where the library cannot load. */
    private static final class Native {
        // A static final handle is a constant to the JIT: invokeExact compiles to the direct call,
        // or, where the library could not load, to the call that throws the loader's error.
        static final MethodHandle WRITE_BYTE = find(MethodType.methodType(void.class, int.class, int.class));

        private static MethodHandle find(MethodType type) {
            String failure;
            try {
                // Initialising ParallelTavlin makes the one load attempt; it never throws.
                Class<?> c = Class.forName("ParallelTavlin", true, Port.class.getClassLoader());
                failure = Loader.failure();
                if (failure == null) {
                    return MethodHandles.publicLookup().findStatic(c, "WriteByte", type);
                }
            } catch (ReflectiveOperationException | LinkageError e) {
                failure = "ParallelTavlin.WriteByte(int, int) is not on tavlin.Port's class path (" + e + ")";
            }
            try {
                MethodHandle fail = MethodHandles.lookup().findStatic(Native.class, "fail",
                        MethodType.methodType(void.class, String.class, int.class, int.class));
                return MethodHandles.insertArguments(fail, 0, failure);
            } catch (ReflectiveOperationException e) {
                throw new AssertionError("Native.fail is declared below", e);
            }
        }

        /** WRITE_BYTE where the library could not load: the same message on every call. */
        private static void fail(String failure, int port, int value) {
            throw new UnsatisfiedLinkError(failure);
        }
    }
}
