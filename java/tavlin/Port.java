// SPDX-License-Identifier: Apache-2.0
package tavlin;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import tavlin.internal.base.Version;
import tavlin.internal.diag.Access;
import tavlin.internal.diag.Diagnostics;
import tavlin.internal.diag.FoundPort;
import tavlin.internal.diag.PortFinder;
import tavlin.internal.journal.JournalFile;
import tavlin.internal.load.Loader;
import tavlin.internal.order.Pulses;
import tavlin.internal.order.Writes;

/**
 * Writes bytes and trigger pulses to x86 I/O ports: Tavlin's entry point for Java code.
 *
 * <pre>{@code
 * import tavlin.Port;
 *
 * Port.write(0x378, 0x2A);       // LPT1's data register gets 0x2A
 * Port.pulse(0x378, 7, 5.0);     // trigger code 7, held 5 ms, then 0
 * }</pre>
 *
 * <p>A write asks the kernel for access to the one port named and, if access is granted, writes
 * the byte. Without the privilege to change I/O-port access (root, or {@code CAP_SYS_RAWIO}) it
 * has no effect and says nothing: {@link #obstacles()} tells why writes from this process would
 * have no effect.
 *
 * <p>Pulses and writes keep one order per port, whichever threads call them: a pulse's code
 * stands for at least its hold, then its 0 is written; a pulse that finds another on its port
 * goes after it, in call order, starting no earlier than a hold after the other's 0; a write
 * waits for the 0 of a pulse that stands. The order holds within one class loader: after
 * MATLAB's {@code clear java}, pulses of the classes loaded before and after are not ordered
 * against each other. {@code ParallelTavlin}'s methods are the raw path, outside this order.
 *
 * <p>The library is loaded on the first call that needs it, or by {@link #requireAccess(int)}. Where it cannot be loaded, every such
 * call throws {@link UnsatisfiedLinkError} with the loader's message, the same each time, listing
 * where it looked; {@code java -jar tavlin.jar --check} prints the same. (A direct call of
 * {@code ParallelTavlin.WriteByte}, any overload, gets the JVM's own error instead, which names
 * only the unbound native method.) Where another class loader of this JVM already holds the
 * library file, as after MATLAB's {@code javaaddpath} or {@code clear java}, a private copy of it
 * is loaded, and {@link #obstacles()} says so.
 *
 * <p>MATLAB and Octave users call the toolbox (the {@code lpt} functions), which converts their
 * numbers by documented rules and calls these methods with exactly these parameter types.
 */
public final class Port {
    /** Tavlin's version, as {@code MAJOR.MINOR.PATCH}. */
    public static final String VERSION = Version.VERSION;

    static {
        // -Dtavlin.journal=FILE: every write of this class loader, from the first, is journalled.
        JournalFile.startFromProperty();
    }

    private Port() {}

    /**
     * Writes the low 8 bits of {@code value} to I/O port {@code port} if the kernel grants the
     * calling thread access to it; otherwise does nothing, silently. Where one of Tavlin's pulses
     * stands on the port, or was called before this write and waits there, it first waits for
     * their 0s, so that it cuts no pulse short.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @param value the byte to write; only its low 8 bits are used, so 0x1FF writes 0xFF
     * @throws IllegalArgumentException if {@code port} is outside 0 to 0xFFFF; nothing is written
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded, with the
     *     loader's message listing every attempt
     */
    public static void write(int port, int value) {
        long asked = Writes.askedNow();
        Arguments.port(port);
        // A journalled flood of plain writes waits for the file here, holding nothing a pulse needs.
        Writes.awaitRoom();
        Pulses.shared().write(port, value, asked);
    }

    /**
     * Refuses a logical port. It exists only for MATLAB and Octave, which would otherwise pass
     * {@code true} as port 1 when no closer method fits.
     *
     * @param port a logical, which never names a port
     * @param value ignored
     * @throws IllegalArgumentException always; nothing is written
     */
    public static void write(boolean port, int value) {
        throw Arguments.logicalPort(port);
    }

    /**
     * Sends a trigger pulse and returns once it is over: writes {@code code} to {@code port} as
     * {@link #write(int, int)} does, holds it for at least {@code hold} milliseconds, writes 0,
     * and returns when the 0 is written. It is {@link #startPulse(int, int, double)} followed by
     * the wait for its 0, and takes its place in the port's order as that does: after any pulse
     * that stands or waits on the port, starting no earlier than a hold after that pulse's 0.
     *
     * <p>An interrupt during the wait does not cut the pulse short: the 0 is always written, and
     * the thread's interrupt flag is still set when the call returns.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @param code the trigger code, 1 to 255: 0 would be no pulse, and a larger code would lose
     *     its high bits and mark another condition
     * @param hold how long the code stands, in milliseconds: from 0 to about 9.2e12 (2^63
     *     nanoseconds); fractions count, 0.5 is half a millisecond
     * @return the onset: {@link System#nanoTime()} taken just after the code's write returned
     * @throws IllegalArgumentException if {@code port} is outside 0 to 0xFFFF, {@code code}
     *     outside 1 to 255, or {@code hold} negative, NaN, infinite or longer than 2^63
     *     nanoseconds; nothing is written then
     * @throws IllegalStateException if the JVM is shutting down: Tavlin's shutdown hook has begun,
     *     or could not be registered any more (the first pulse came from a shutdown hook), or the
     *     hook began before this pulse's turn came and dropped it, its code and 0 not fitting
     *     within the hook's 1 s; its code was not written then. Any other
     *     {@link Error} than {@link UnsatisfiedLinkError}, such as a {@link StackOverflowError}
     *     thrown by the write call itself, leaves it unknown whether the code went out: the 0 then
     *     follows after the hold, and the journal's {@code code} row tells; do not resend on it
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded; nothing is
     *     written then
     */
    public static long pulse(int port, int code, double hold) {
        return Pulses.shared().pulse(Arguments.port(port), Arguments.code(code), Arguments.holdNanos("pulse", hold), true);
    }

    /**
     * Refuses a logical port, as {@link #write(boolean, int)} does.
     *
     * @param port a logical, which never names a port
     * @param code ignored
     * @param hold ignored
     * @return never
     * @throws IllegalArgumentException always; nothing is written
     */
    public static long pulse(boolean port, int code, double hold) {
        throw Arguments.logicalPort(port);
    }

    /**
     * Starts a trigger pulse and returns at once: the code stands for at least {@code hold}
     * milliseconds, then 0 is written, while the caller goes on. It never waits.
     *
     * <p>Where the port is free, it writes {@code code} on the calling thread, as
     * {@link #write(int, int)} does, and returns {@link System#nanoTime()} taken just after that
     * write returned. Where a pulse of Tavlin's stands or waits on the port, or ended less than
     * its own hold ago, it queues this one behind them in call order and returns the planned
     * onset: a hold after the last one's 0, the earliest this code can be written. Tavlin's own
     * thread, named {@code tavlin-pulses}, writes the 0 of every pulse and every queued code. A
     * loop whose holds are longer than its trials so falls behind visibly, in the planned onsets,
     * rather than blocking.
     *
     * <p>{@code tavlin-pulses} is a daemon platform thread, one for all ports, started by
     * {@link #requireAccess(int)} or else by the first pulse, from the calling thread: on Linux a
     * new thread inherits its creator's capabilities, so it can write wherever that thread could.
     * A shutdown hook lets the codes that stand run out their holds, and writes the queued and
     * scheduled pulses whose code and 0 both fit, for up to 1 s in all, then writes 0 where one
     * still stands; from its first moment it refuses new pulses and drops the queued ones that
     * would not fit, each with a line on standard error, so that it never starts a pulse it could
     * cut.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @param code the trigger code, 1 to 255: 0 would be no pulse, and a larger code would lose
     *     its high bits and mark another condition
     * @param hold how long the code stands, in milliseconds: from 0 to about 9.2e12 (2^63
     *     nanoseconds); fractions count, 0.5 is half a millisecond
     * @return the onset by {@link System#nanoTime()}: just after the code's write returned, or
     *     where the pulse was queued, the earliest time it can be written; behind holds that reach
     *     past what a long can count, {@link Long#MAX_VALUE}, never a wrapped negative value
     * @throws IllegalArgumentException if {@code port} is outside 0 to 0xFFFF, {@code code}
     *     outside 1 to 255, or {@code hold} negative, NaN, infinite or longer than 2^63
     *     nanoseconds; nothing is written then
     * @throws IllegalStateException if the JVM is shutting down: Tavlin's shutdown hook has begun,
     *     or could not be registered any more (the first pulse came from a shutdown hook); nothing
     *     is written then. An {@link Error} is as for {@link #pulse(int, int, double)}
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded; nothing is
     *     written then
     */
    public static long startPulse(int port, int code, double hold) {
        return Pulses.shared().pulse(Arguments.port(port), Arguments.code(code), Arguments.holdNanos("startPulse", hold), false);
    }

    /**
     * Refuses a logical port, as {@link #write(boolean, int)} does.
     *
     * @param port a logical, which never names a port
     * @param code ignored
     * @param hold ignored
     * @return never
     * @throws IllegalArgumentException always; nothing is written
     */
    public static long startPulse(boolean port, int code, double hold) {
        throw Arguments.logicalPort(port);
    }

    /**
     * How far ahead {@link #startPulseAt(int, int, double, long)} takes a moment: one hour, in
     * nanoseconds. A frame loop asks a frame or a few ahead; a moment hours away is almost surely
     * on another clock, such as seconds since boot from another source, the wall clock or
     * milliseconds, and would hold the port, and every write called after it, until then.
     */
    public static final long MAX_AHEAD_NANOS = 3_600_000_000_000L;

    /**
     * Starts a trigger pulse at a moment and returns at once: the code is written as soon as
     * possible after {@link System#nanoTime()} reaches {@code atNanos}, stands for at least
     * {@code hold} milliseconds, then 0 is written, as {@link #startPulse(int, int, double)}
     * holds it. It never waits, whatever the moment.
     *
     * <p>The moment is on {@code System.nanoTime()}'s clock, the clock of every onset this class
     * returns; a frame loop maps its predicted flip time to it (docs/frame-onsets.md). Tavlin's
     * thread {@code tavlin-pulses} writes the code: it sleeps until shortly before the moment, by
     * a lead it measures from how late its own sleeps end (50 µs to 1 ms), and spins for the
     * rest, so that the code goes out within microseconds after it on a machine that gives it a
     * processor.
     *
     * <p>The pulse takes its place in the port's order when this is called, as any pulse does:
     * <ul>
     * <li>A moment already past, on a free port, is written at once, on the calling thread.</li>
     * <li>A moment the order cannot honour, because a pulse called before this one still stands
     * or waits there, or the 0 after one has not yet stood that pulse's hold, starts as soon as
     * the order allows, late; the journal's {@code asked_ns} holds the moment, so its lateness is
     * on record.</li>
     * <li>A pulse or a plain {@link #write(int, int)} called after this one on the same port goes
     * after it, in call order: a write waits until its 0 has been written, so a write called
     * while a scheduled pulse waits for its moment blocks until that moment plus the hold.
     * Writes to other ports do not wait.</li>
     * </ul>
     * The shutdown hook writes a scheduled pulse whose code and 0 fit within its limit, 1 s, and
     * drops one that would not, as it does every queued one.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @param code the trigger code, 1 to 255, as for {@link #startPulse(int, int, double)}
     * @param hold how long the code stands, in milliseconds: from 0 to about 9.2e12 (2^63
     *     nanoseconds); fractions count
     * @param atNanos the moment, by {@link System#nanoTime()}: any moment in the past, down to
     *     {@link Long#MIN_VALUE}, which is written at once (a moment more than an hour past is
     *     journalled as one hour past), or up to {@link #MAX_AHEAD_NANOS} (one hour) ahead of the
     *     call
     * @return the onset it can promise, by {@link System#nanoTime()}: where the code was written
     *     at once, the moment just after its write returned; else the earliest the code can be
     *     written, which is {@code atNanos} where the order allows it and later where it does not,
     *     at most {@link Long#MAX_VALUE}.
     *     The real onset follows within the time {@code tavlin-pulses} takes to run, a few
     *     microseconds on a free processor; the journal's {@code code} row holds it
     * @throws IllegalArgumentException if {@code port} is outside 0 to 0xFFFF, {@code code}
     *     outside 1 to 255, {@code hold} negative, NaN, infinite or longer than 2^63 nanoseconds,
     *     or {@code atNanos} more than {@link #MAX_AHEAD_NANOS} ahead; nothing is written then
     * @throws IllegalStateException as for {@link #startPulse(int, int, double)}: the JVM is
     *     shutting down; nothing is written then. An {@link Error} is as for
     *     {@link #pulse(int, int, double)}
     * @throws UnsatisfiedLinkError on every call, if the library could not be loaded; nothing is
     *     written then
     */
    public static long startPulseAt(int port, int code, double hold, long atNanos) {
        long now = System.nanoTime();
        Arguments.port(port);
        Arguments.code(code);
        long nanos = Arguments.holdNanos("startPulseAt", hold);
        return Pulses.shared().pulseAt(port, code, nanos, Arguments.moment(atNanos, now));
    }

    /**
     * Refuses a logical port, as {@link #write(boolean, int)} does.
     *
     * @param port a logical, which never names a port
     * @param code ignored
     * @param hold ignored
     * @param atNanos ignored
     * @return never
     * @throws IllegalArgumentException always; nothing is written
     */
    public static long startPulseAt(boolean port, int code, double hold, long atNanos) {
        throw Arguments.logicalPort(port);
    }

    /**
     * Fails loudly, before a session, where writes to {@code port} from the calling thread would
     * certainly have no effect; call it once before the first trial. It loads the library,
     * starts what the first pulse would otherwise start (Tavlin's pulse thread, with this
     * thread's capabilities, and the shutdown hook), and runs everything a pulse runs once, on
     * this thread and on Tavlin's, as a dry cycle on port -1, which the kernel refuses even for
     * root and the journal skips: the first trigger is then as prompt as any other. It takes a few
     * milliseconds, reads what {@link #obstacles()} reads and writes nothing to any port. An obstacle that only
     * may apply, such as a seccomp filter, does not make it throw: {@link #obstacles()} lists
     * those too.
     *
     * @param port the I/O port address, 0 to 0xFFFF
     * @throws IllegalArgumentException if {@code port} is outside 0 to 0xFFFF
     * @throws IllegalStateException listing each certain obstacle with its remedy, such as the
     *     calling thread lacking {@code CAP_SYS_RAWIO}, the library failing to load, or this
     *     parallel port's data lines set as inputs by its control register; also where
     *     {@code -Dtavlin.journal} named a journal that could not be started, or the journal has
     *     failed or lost records
     */
    public static void requireAccess(int port) {
        Access.require(Arguments.port(port), JournalFile.problems());
    }

    /**
     * The reasons, each with a remedy, that this process can read why port writes from the calling
     * thread would have no effect; empty when it finds none. It reads only files of /proc, /sys
     * and /boot, the library file and the jar, and, for each parallel port that Linux's parport
     * driver lists, its control register (base+2) through /dev/port, a read that changes nothing
     * on the port; it writes to no port. Where the register cannot be read (without root or
     * {@code CAP_SYS_RAWIO}), it says so and why. A reason that concerns one port names it: the
     * device that holds the port, the printer driver registered on it, data lines set as
     * inputs. Whether the JVM lets the
     * library load is one of the reasons, so it loads the library first if this class loader has
     * not tried yet; it never throws. It states only what it read: a reason that may or may not
     * apply says "may". It also notes which copy of the library runs where that may surprise: a
     * private copy, or a library from {@code java.library.path} that differs from the jar's own.
     * Last come the journal's problems: one that {@code -Dtavlin.journal} named and that could not
     * start, and one whose file failed or that lost records ({@link Journal}).
     *
     * @return each reason followed by its remedy, in an unmodifiable list
     */
    public static List<String> obstacles() {
        List<String> all = new ArrayList<>(Diagnostics.ofThisProcess().texts());
        all.addAll(JournalFile.problems());
        return Collections.unmodifiableList(all);
    }

    /**
     * The parallel ports this machine's Linux knows of, ordered by address: onboard ports and PCI
     * or PCIe cards, each with the address to pass as {@code port}. It reads
     * /proc/sys/dev/parport, /proc/ioports and /sys/bus/pci/devices, needs no privilege, never
     * touches a port and never loads the library. It never throws: a source it cannot read gives
     * fewer entries. A card with no driver bound is listed with a guessed address, and says so.
     * A port that a program or a kernel driver holds now, or that has the printer driver
     * {@code lp} registered, says that too.
     * A USB-to-parallel adapter has no I/O ports and is never listed.
     *
     * @return the ports found, in an unmodifiable list; empty when none is found
     */
    public static List<ParallelPort> parallelPorts() {
        List<ParallelPort> ports = new ArrayList<>();
        for (FoundPort p : PortFinder.ofThisMachine().find()) ports.add(new ParallelPort(p.address(), p.description()));
        return Collections.unmodifiableList(ports);
    }

    /**
     * The library file this class loader loaded, loading it first if need be: the name the JDK
     * handed the dynamic loader, with links resolved. A private copy, the bundled one or a copy of
     * a file that another class loader holds, is reported as the file it was written to, which is
     * deleted once loaded.
     *
     * @return the absolute, canonical path of the library file
     * @throws UnsatisfiedLinkError listing every attempt, if the library could not be loaded; the
     *     same message on every call
     */
    public static String libraryPath() {
        return Loader.path();
    }

    /**
     * How the library was found, loading it first if need be: {@code "tavlin.library"} (the
     * system property), {@code "java.library.path"} or {@code "bundled"} (extracted from the jar).
     * A private copy of a file that another class loader holds keeps the name of the step that found it.
     *
     * @return one of the three names above
     * @throws UnsatisfiedLinkError listing every attempt, if the library could not be loaded; the
     *     same message on every call
     */
    public static String librarySource() {
        return Loader.source();
    }
}
