// SPDX-License-Identifier: Apache-2.0
/**
 * Writes a byte to an x86 I/O port, such as a PC parallel port's data register.
 *
 * <p>Each call asks the kernel for access to the one port named and, when access is granted,
 * writes the low 8 bits of {@code value} to it. Without the privilege to change I/O-port access
 * (root, or {@code CAP_SYS_RAWIO}) the call has no effect and reports nothing: no exception, no
 * result, no message. {@link tavlin.Port#obstacles()} tells why writes would have no effect.
 *
 * <p>Code in a named package cannot name this class; it uses {@link tavlin.Port#write(int, int)},
 * which forwards here. The class stays in the unnamed package because the native method binds by
 * its JNI name, {@code Java_ParallelTavlin_WriteByte}.
 *
 * <p>The class loads {@code libtavlin.so} when it is initialised, once per class loader, in the
 * order that {@link tavlin.Loader} describes: the {@code tavlin.library} property, then
 * {@code java.library.path}, then the copy bundled in {@code tavlin.jar}.
 */
public final class ParallelTavlin {
    static {
        // A failed load must not fail this initialiser: the JVM would then answer every later
        // call with NoClassDefFoundError. Left unbound, WriteByte throws UnsatisfiedLinkError on
        // every call instead, and tavlin.Port keeps the loader's message.
        tavlin.Loader.attempt();
    }

    private ParallelTavlin() {}

    /**
     * Writes the low 8 bits of {@code value} to I/O port {@code port}, if the kernel grants the
     * calling thread access to that port; otherwise does nothing, silently.
     *
     * @param port the I/O port address, 0 to 0xFFFF; any other value is refused by the kernel
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded. The JVM
     *     throws it, naming this method; {@link tavlin.Port#libraryPath()} throws the loader's
     *     own, which lists every attempt and why it failed, and so does
     *     {@code java -jar tavlin.jar --check}.
     */
    public static native void WriteByte(int port, int value);

    // MATLAB and Octave pick an overload by the types of the values they pass (double, logical,
    // int8 and uint8 as byte, and so on), and Octave finds none for a uint8 without one of its
    // own. These are plain Java methods: the one native method keeps its JNI short name.

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, boolean)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, byte)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, short)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and an {@code int} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, int)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, int)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, int value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code double} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(double, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(double, long)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(double port, long value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, boolean)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, byte)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, short)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and an {@code int} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, int)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, int)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, int value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code float} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(float, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(float, long)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(float port, long value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(byte, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(byte, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and an {@code int} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, int)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, int value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code byte} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(byte, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(byte port, long value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(short, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(short, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and an {@code int} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, int)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, int value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code short} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(short, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(short port, long value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(int, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(int, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with an {@code int} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(int, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(int port, long value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code double} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, double)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(long, double)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, double value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code float} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, float)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws IllegalArgumentException where {@link tavlin.Port#write(long, float)} throws it, before
     *     anything is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, float value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code boolean} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, boolean)} converts them.
     *
     * @param port the I/O port address
     * @param value {@code true} writes 1, {@code false} writes 0
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, boolean value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code byte} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, byte)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, byte value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code short} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, short)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, short value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and an {@code int} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, int)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, int value) {
        tavlin.Port.write(port, value);
    }

    /**
     * {@link #WriteByte(int, int)} with a {@code long} port and a {@code long} value, for MATLAB and
     * Octave, which pass that pair: converted as {@link tavlin.Port#write(long, long)} converts them.
     *
     * @param port the I/O port address
     * @param value the byte to write
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded
     */
    public static void WriteByte(long port, long value) {
        tavlin.Port.write(port, value);
    }
}
