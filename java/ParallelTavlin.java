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
}
