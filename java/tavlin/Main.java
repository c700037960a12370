package tavlin;

import java.io.PrintStream;
import java.util.List;

/** The command line: {@code java -jar tavlin.jar PORT BYTE...}. */
public final class Main {
    private static final String USAGE = "usage: java -jar tavlin.jar PORT BYTE...\n"
            + "       java -jar tavlin.jar --check | --help";

    private Main() {}

    public static void main(String[] args) {
        System.exit(run(args, System.out, System.err));
    }

    /** Runs the command line and returns its exit status: 0 done, 1 writes cannot take effect, 2 bad usage. */
    static int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 1 && (args[0].equals("--help") || args[0].equals("-h"))) {
            out.println(help());
            return 0;
        }
        if (args.length == 1 && args[0].equals("--check")) return check(out, err);
        for (String a : args) {
            if (a.startsWith("--")) return usage(err, "unknown option " + a);
        }
        if (args.length < 2) return usage(err, args.length == 0 ? "missing PORT and BYTE" : "missing BYTE");

        int port;
        int[] bytes = new int[args.length - 1];
        try {
            port = parse(args[0], 0xFFFF, "PORT");
            for (int i = 1; i < args.length; i++) bytes[i - 1] = parse(args[i], 0xFF, "BYTE");
        } catch (IllegalArgumentException e) {
            return usage(err, e.getMessage());
        }
        try {
            for (int b : bytes) Port.write(port, b);
        } catch (UnsatisfiedLinkError e) {
            err.println("tavlin: " + e.getMessage());
            return 1;
        }
        return report(Diagnostics.ofThisProcess().find(), err);
    }

    private static int check(PrintStream out, PrintStream err) {
        int status = 0;
        try {
            out.println("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")");
        } catch (UnsatisfiedLinkError e) {
            out.println("library: not loaded: " + e.getMessage());
            status = 1;
        }
        List<Diagnostics.Obstacle> found = Diagnostics.ofThisProcess().find();
        if (found.isEmpty()) out.println("no reason found why port writes from this process would have no effect");
        for (Diagnostics.Obstacle o : found) out.println(label(o) + o.text());
        return found.stream().anyMatch(Diagnostics.Obstacle::certain) ? 1 : status;
    }

    /** Certain reasons mean the writes had no effect (status 1); an uncertain one only warns. */
    private static int report(List<Diagnostics.Obstacle> found, PrintStream err) {
        for (Diagnostics.Obstacle o : found) err.println("tavlin: " + label(o) + o.text());
        return found.stream().anyMatch(Diagnostics.Obstacle::certain) ? 1 : 0;
    }

    private static String label(Diagnostics.Obstacle o) {
        return o.certain() ? "writes have no effect: " : "warning: ";
    }

    /** Decimal or 0x-hex, 0 to max; no sign, no octal, no other prefix. */
    static int parse(String text, int max, String name) {
        boolean hex = text.startsWith("0x") || text.startsWith("0X");
        String digits = hex ? text.substring(2) : text;
        if (digits.isEmpty() || !digits.chars().allMatch(c -> Character.digit(c, hex ? 16 : 10) >= 0 && c < 128)) {
            throw new IllegalArgumentException(name + " '" + text + "' is not a decimal or 0x-hex number");
        }
        long value;
        try {
            value = Long.parseLong(digits, hex ? 16 : 10);
        } catch (NumberFormatException e) {
            value = Long.MAX_VALUE;
        }
        if (value > max) {
            throw new IllegalArgumentException(String.format("%s '%s' is out of range 0 to 0x%X", name, text, max));
        }
        return (int) value;
    }

    private static int usage(PrintStream err, String problem) {
        err.println("tavlin: " + problem);
        err.println(USAGE);
        return 2;
    }

    private static String help() {
        return "Tavlin " + Version.VERSION + ": writes bytes to an x86 I/O port\n" + USAGE + "\n\n"
                + "Writes each BYTE to I/O port PORT, in order. PORT is 0 to 0xFFFF and BYTE 0 to 255, each\n"
                + "decimal or 0x-hex. Port access needs root or CAP_SYS_RAWIO; without it nothing is written.\n"
                + "  --check  print the library loaded and every reason found why writes would have no effect\n"
                + "  --help   print this text\n"
                + "Exit status: 0 written (or a reason that may not apply, printed as a warning),\n"
                + "1 a reason found why the writes had no effect, 2 bad arguments.";
    }
}
