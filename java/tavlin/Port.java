package tavlin;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.List;

/**
 * Writes bytes to x86 I/O ports: the recommended entry point to Tavlin, usable from any package.
 *
 * <pre>{@code
 * import tavlin.Port;
 *
 * Port.write(0x378, 0x2A);   // LPT1's data register gets 0x2A
 * }</pre>
 *
 * <p>{@link #write} forwards to {@code ParallelTavlin.WriteByte}, whose class lives in the unnamed
 * package and so cannot be named from here, with exactly its behaviour: no checks, nothing thrown,
 * and no effect without the privilege to change I/O-port access (root, or {@code CAP_SYS_RAWIO}).
 * {@link #obstacles()} says why writes from this process would have no effect.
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
     * @throws UnsatisfiedLinkError on the first call, if the library cannot be loaded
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

    /**
     * The reasons, each with a remedy, that this process can read why port writes from the calling
     * thread would have no effect; empty when it finds none. It reads only files of /proc, /sys
     * and /boot, never touches a port, and states only what it read: a reason that may or may not
     * apply says "may".
     */
    public static List<String> obstacles() {
        return Diagnostics.ofThisProcess().texts();
    }

    /**
     * The library file this class loader loaded, loading it first if need be. A bundled copy is
     * reported as the file it was extracted to, which is deleted once loaded.
     *
     * @throws UnsatisfiedLinkError listing every attempt, if the library cannot be loaded
     */
    public static String libraryPath() {
        Native.init();
        return Loader.path();
    }

    /**
     * How the library was found, loading it first if need be: {@code "tavlin.library"} (the
     * system property), {@code "java.library.path"} or {@code "bundled"} (extracted from the jar).
     *
     * @throws UnsatisfiedLinkError listing every attempt, if the library cannot be loaded
     */
    public static String librarySource() {
        Native.init();
        return Loader.source();
    }

    /** Initialised on first use, so that diagnostics work even where the library cannot load. */
    private static final class Native {
        // A static final handle is a constant to the JIT: invokeExact compiles to the direct call.
        static final MethodHandle WRITE_BYTE = find();

        static void init() {}

        private static MethodHandle find() {
            try {
                Class<?> c = Class.forName("ParallelTavlin", true, Port.class.getClassLoader());
                return MethodHandles.publicLookup().findStatic(c, "WriteByte",
                        MethodType.methodType(void.class, int.class, int.class));
            } catch (ReflectiveOperationException e) {
                throw new LinkageError("ParallelTavlin.WriteByte(int, int) is not on the class path", e);
            }
        }
    }
}
