// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import tavlin.internal.load.Loader;

/**
 * Internal: the one way {@code tavlin.Port} reaches {@code ParallelTavlin.WriteByte(int, int)}, a
 * class of the unnamed package that named packages cannot name. Initialised on the first write,
 * so that the diagnostics work even where the library cannot load.
 */
public final class NativePort {
    // A static final handle is a constant to the JIT: invokeExact compiles to the direct call,
    // or, where the library could not load, to the call that throws the loader's error.
    private static final MethodHandle WRITE_BYTE = find(MethodType.methodType(void.class, int.class, int.class));

    private NativePort() {}

    /**
     * {@code ParallelTavlin.WriteByte(port, value)}: the low 8 bits of value to the port where the
     * kernel grants access, silently nothing where it does not.
     *
     * @param port the I/O port address
     * @param value the byte to write; only its low 8 bits are used
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded, with the
     *     loader's message listing every attempt
     */
    public static void write(int port, int value) {
        try {
            WRITE_BYTE.invokeExact(port, value);
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable t) {
            throw new AssertionError("WriteByte declares no checked exception", t);
        }
    }

    private static MethodHandle find(MethodType type) {
        String failure;
        try {
            // Initialising ParallelTavlin makes the one load attempt; it never throws.
            Class<?> c = Class.forName("ParallelTavlin", true, NativePort.class.getClassLoader());
            failure = Loader.failure();
            if (failure == null) {
                return MethodHandles.publicLookup().findStatic(c, "WriteByte", type);
            }
        } catch (ReflectiveOperationException | LinkageError e) {
            failure = "ParallelTavlin.WriteByte(int, int) is not on tavlin.Port's class path (" + e + ")";
        }
        try {
            MethodHandle fail = MethodHandles.lookup().findStatic(NativePort.class, "fail",
                    MethodType.methodType(void.class, String.class, int.class, int.class));
            return MethodHandles.insertArguments(fail, 0, failure);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError("NativePort.fail is declared below", e);
        }
    }

    /** WRITE_BYTE where the library could not load: the same message on every call. */
    private static void fail(String failure, int port, int value) {
        throw new UnsatisfiedLinkError(failure);
    }
}
