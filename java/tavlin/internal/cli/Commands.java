// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.cli;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;
import java.util.function.Supplier;
import tavlin.Port;
import tavlin.internal.base.Version;
import tavlin.internal.diag.Diagnostics;
import tavlin.internal.diag.FoundPort;
import tavlin.internal.diag.PortFinder;
import tavlin.internal.load.Loader;
import tavlin.internal.order.Holds;
import tavlin.internal.order.Pulses;
import tavlin.internal.policy.PortPolicy;

/**
 * The command line's commands: {@code java -jar tavlin.jar PORT BYTE...}, {@code --pulse} and the
 * diagnostics, each ending in one of {@link Status}.
 */
public final class Commands {
    private static final String OPTIONS = "[--any-port] [--journal FILE] ";
    static final String USAGE = "usage: java -jar tavlin.jar " + OPTIONS + "PORT BYTE...\n"
            + "       java -jar tavlin.jar " + OPTIONS + CommandLine.PULSE_GRAMMAR + " [--gap MS]\n"
            + "       java -jar tavlin.jar --check | --list | --version | --help";

    /**
     * Starts the journal that --journal names; a test puts a stand-in here. It throws
     * IllegalArgumentException or IllegalStateException, with cause and remedy, when it cannot;
     * then nothing is written.
     */
    static Consumer<String> journal = tavlin.Journal::start;
    /** Stops it; throws IllegalStateException where it failed or lost records. */
    static Runnable stopJournal = tavlin.Journal::stop;
    /** The reasons why writes would have no effect, after the one load attempt; a test puts a stand-in here. */
    static Supplier<List<Diagnostics.Finding>> obstacles = () -> Diagnostics.ofThisProcess().find();

    /**
     * The exit statuses of every command. Where several apply, the higher one is the status:
     * that is the order in which each hides what the ones below it would say.
     */
    public enum Status {
        OK(0, "nothing found wrong (a reason that may not apply is printed as a warning)"),
        REASON(1, "a certain reason found why port writes have no effect, printed with its remedy (for --list: no port found)"),
        USAGE(2, "bad arguments; nothing is written"),
        NOT_LOADED(3, "the library could not be loaded; the loader's message is printed, with no stack trace"),
        NO_OUTPUT(4, "standard output or standard error could not be written"),
        JOURNAL(5, "the --journal file failed or lost records; the writes went on, and the file ends with a line saying how many were lost, where the disk allowed");

        public final int code;
        final String meaning;

        Status(int code, String meaning) {
            this.code = code;
            this.meaning = meaning;
        }

        Status and(Status other) {
            return other.code > code ? other : this;
        }
    }

    private Commands() {}

    /**
     * Runs the command line and returns its exit status, one of {@link Status}.
     *
     * @param args as {@link #help()} describes them
     * @param out where the command's output goes
     * @param err where its errors and warnings go
     * @return the exit status
     */
    public static int run(String[] args, PrintStream out, PrintStream err) {
        return run(args, out, err, PortFinder.ofThisMachine());
    }

    /** The same, with the parallel ports that {@code finder} lists. */
    static int run(String[] args, PrintStream out, PrintStream err, PortFinder finder) {
        Status status;
        try {
            status = command(args, out, err, finder);
        } catch (RuntimeException | Error e) {
            // Out of memory or stack, or a fault of Tavlin's own: one line, as the JVM's status 1
            // for an uncaught throwable, never its trace.
            err.println("tavlin: " + unexpected(e));
            status = Status.REASON;
        }
        // PrintStream swallows write errors; a status that claims output nobody could read lies.
        boolean outLost = out.checkError();
        boolean errLost = err.checkError();
        if (outLost) err.println("tavlin: " + lost("standard output"));
        if (errLost) out.println("tavlin: " + lost("standard error"));
        return outLost || errLost ? Status.NO_OUTPUT.code : status.code;
    }

    private static Status command(String[] args, PrintStream out, PrintStream err, PortFinder finder) {
        CommandLine line;
        try {
            line = CommandLine.parse(args);
        } catch (IllegalArgumentException e) {
            return usage(err, e.getMessage());
        }
        switch (line.mode) {
            case HELP:
                out.println(help());
                return Status.OK;
            case VERSION:
                out.println("Tavlin " + Version.VERSION);
                return Status.OK;
            case CHECK:
                return check(out);
            case LIST:
                return list(finder, out, err);
            default:
                return write(line, finder, err);
        }
    }

    /** Refuses the port or the journal before the first byte, then writes or pulses. */
    private static Status write(CommandLine line, PortFinder finder, PrintStream err) {
        if (!line.anyPort) {
            String refusal = PortPolicy.refusal(line.port, line.portText, "--any-port", finder.find());
            if (refusal != null) {
                err.println("tavlin: " + refusal);
                return Status.USAGE;
            }
        }
        if (line.journal != null) {
            try {
                journal.accept(line.journal);
            } catch (IllegalArgumentException | IllegalStateException e) {
                err.println("tavlin: --journal " + line.journal + ": " + e.getMessage() + "; nothing was written");
                return Status.USAGE;
            }
        }
        Status status = Status.OK;
        // Pulses take seconds, and a certain reason makes them all for nothing: it is said before
        // the first one, and none is sent. A library that cannot load is the pulse's own status 3.
        List<Diagnostics.Finding> found = line.mode == CommandLine.Mode.PULSE ? concerning(line.port) : null;
        boolean blocked = found != null && Loader.attempt() && found.stream().anyMatch(Diagnostics.Finding::certain);
        try {
            if (blocked) {
                err.println("tavlin: no pulse was sent, since a certain reason stops every write to " + String.format("0x%x", line.port) + ":");
            } else if (line.mode == CommandLine.Mode.PULSE) {
                String note = line.gapNote();
                if (note != null) err.println("tavlin: " + note);
                pulses(line);
            } else {
                for (int b : line.values) Port.write(line.port, b);
            }
        } catch (UnsatisfiedLinkError e) {
            err.println("tavlin: " + e.getMessage());
            status = Status.NOT_LOADED;
        }
        if (!blocked) found = concerning(line.port);
        status = status.and(report(found, err, "tavlin: "));
        if (line.journal != null) {
            // Stopped here rather than at exit, so that its failure has a status of its own.
            try {
                stopJournal.run();
            } catch (IllegalStateException e) {
                err.println("tavlin: --journal " + line.journal + ": " + e.getMessage());
                status = status.and(Status.JOURNAL);
            }
        }
        return status;
    }

    private static List<Diagnostics.Finding> concerning(int port) {
        List<Diagnostics.Finding> found = new ArrayList<>();
        for (Diagnostics.Finding o : obstacles.get()) {
            if (o.concerns(port)) found.add(o);
        }
        return found;
    }

    /**
     * Each pulse as Port.pulse holds it; the 0 between two stands the gap, counted from the 0's
     * write. The order rehearses first, as requireAccess has it do before a session, so that the
     * first code is not late by the classes and code a JVM's first pulse loads and runs.
     */
    private static void pulses(CommandLine line) {
        Pulses.shared().prepare();
        for (int i = 0; i < line.values.length; i++) {
            Port.pulse(line.port, line.values[i], line.holds[i]);
            if (i + 1 < line.values.length) Holds.waitUntil(true, System.nanoTime() + Holds.toNanos(line.gapAfter(i)), () -> false);
        }
    }

    private static Status check(PrintStream out) {
        Status status = Status.OK;
        try {
            out.println("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")");
        } catch (UnsatisfiedLinkError e) {
            out.println("library: not loaded: " + e.getMessage());
            status = Status.NOT_LOADED;
        }
        List<Diagnostics.Finding> found = Diagnostics.ofThisProcess().find();
        if (found.isEmpty()) out.println("no reason found why port writes from this process would have no effect");
        return status.and(report(found, out, ""));
    }

    /** Finding a port needs no privilege and no native code, so the library is never loaded. */
    private static Status list(PortFinder finder, PrintStream out, PrintStream err) {
        List<FoundPort> ports = finder.find();
        for (FoundPort p : ports) out.println(p);
        if (!ports.isEmpty()) return Status.OK;
        err.println("tavlin: " + finder.nothingFound());
        return Status.REASON;
    }

    /** Certain reasons mean the writes had no effect (status 1); an uncertain one only warns. */
    private static Status report(List<Diagnostics.Finding> found, PrintStream to, String prefix) {
        Status status = Status.OK;
        for (Diagnostics.Finding o : found) {
            to.println(prefix + (o.certain() ? "writes have no effect: " : "warning: ") + o.text());
            if (o.certain()) status = Status.REASON;
        }
        return status;
    }

    /** Said on the other stream, where that one can still be written. */
    static String lost(String stream) {
        return stream + " could not be written, so what this command printed there is lost;"
                + " check where it goes (a full disk, a closed pipe)";
    }

    private static Status usage(PrintStream err, String problem) {
        err.println("tavlin: " + problem);
        err.println(USAGE);
        return Status.USAGE;
    }

    /** The help text; it names no library, and printing it never loads one. */
    static String help() {
        StringBuilder sb = new StringBuilder("Tavlin ").append(Version.VERSION).append(": writes bytes and trigger pulses to an x86 I/O port\n")
                .append(USAGE).append("\n\n")
                .append("Asks the kernel for access to I/O port PORT and writes each BYTE to it, in order. PORT is\n")
                .append("0 to 0xFFFF and BYTE 0 to 255, each decimal or 0x-hex: 378 is decimal, the port 0x17a.\n")
                .append("Port access needs root or CAP_SYS_RAWIO; without it nothing is written, and nothing tells\n")
                .append("whether it was granted, so the reasons the process can read are printed instead.\n")
                .append("  " + CommandLine.PULSE_GRAMMAR + "\n")
                .append("             trigger pulses, in order: each CODE (1 to 255, decimal or 0x-hex) stands at\n")
                .append("             least MS milliseconds (such as 5 or 0.5), then 0 is written; where a certain\n")
                .append("             reason stops every write, none is sent, and the reasons are printed (status 1)\n")
                .append("  --gap MS   the 0 between two pulses stands at least MS milliseconds; by default as long\n")
                .append("             as the code before it, so a recorder that sees the code sees the 0 too\n")
                .append("             (one at 500 Hz needs 2 ms of each)\n")
                .append("  --any-port write to PORT even where the port rules below refuse it: for an I/O card that\n")
                .append("             is not a parallel port, or one --list does not find\n")
                .append("  --journal FILE  record every write, with the clock readings around it, in FILE, a new file\n")
                .append("  --check    print the library loaded and every reason found why writes would have no effect\n")
                .append("  --list     print the parallel ports found, one a line, starting with the address to pass as PORT\n")
                .append("  --version  print Tavlin's version\n")
                .append("  --help     print this text\n")
                .append("Port rules, unless --any-port: where --list finds parallel ports, PORT must be the address\n")
                .append("it prints for one, its data register; base+1 and base+2 are its status and control registers,\n")
                .append("where a byte can turn the data lines into inputs. Where it finds none, any other port is\n")
                .append("written. These are never written, listed or not:\n");
        for (PortPolicy.NeverSafe n : PortPolicy.NEVER_SAFE) {
            sb.append(String.format("  %-12s %s%n", n.range(), n.what));
        }
        sb.append("A refused port is status 2, and nothing is written.\n")
                .append("Exit status, for every command; where several apply, the highest:\n");
        for (Status s : Status.values()) sb.append("  ").append(s.code).append("  ").append(s.meaning).append('\n');
        return sb.substring(0, sb.length() - 1);
    }

    /**
     * A throwable that no command expects, in one line: the JVM's memory or stack where it ran
     * out of them, with the option that gives more, else where it was thrown, for a report.
     */
    static String unexpected(Throwable e) {
        if (e instanceof OutOfMemoryError) {
            long mib = Runtime.getRuntime().maxMemory() >> 20;
            return "out of memory (" + e + ") with at most " + mib + " MiB of heap; give java more, such as -Xmx"
                    + Math.max(2 * mib, 1024) + "m";
        }
        if (e instanceof StackOverflowError) return "out of stack (" + e + "); give java more, such as -Xss16m";
        StackTraceElement[] at = e.getStackTrace();
        return "internal error, please report it: " + e + (at.length > 0 ? " at " + at[0] : "");
    }
}
