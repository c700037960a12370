// SPDX-License-Identifier: Apache-2.0
package recorder;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The recorder's command line, the one place its options are checked. Main runs what it parses;
 * scripts/record runs this file on its own, through the JDK's source launcher, before it builds or
 * boots anything ({@code java tools/recorder/Options.java record --start PORT ... SOCKET...}), so
 * that a bad option is refused at once, in the recorder's words, with status 2. For that it names
 * no other class of the recorder: the launcher compiles this one file.
 */
final class Options {
    /** The name machine/run gives the socket of a recorded port, with the port in hex. */
    static final String SOCKET_NAME = "port-0xNNNN.sock";
    private static final Pattern SOCKET = Pattern.compile("port-(0x[0-9a-fA-F]{1,4})\\.sock");
    /** A plain decimal number, as a lab writes a rate or a hold; no sign, no hex, no spaces. */
    private static final Pattern NUMBER = Pattern.compile("([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?");

    /** Thrown for a bad command line: Main prints the usage after the message. */
    static final class Usage extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Usage(String message) {
            super(message);
        }
    }

    final String mode;
    final List<Double> rates = new ArrayList<>(List.of(500.0, 1000.0, 2048.0));
    final List<String> rest = new ArrayList<>(), journals = new ArrayList<>();
    String csv, svg, events, amplifier, channel;
    int start = -1, port = -1, mask = 0xFF, ratesGiven;
    boolean responses;
    long hold = -1, late = -1;
    boolean quiet, all;

    private Options(String mode) {
        this.mode = mode;
    }

    /** Checks the one line on its own: status 0 where Main would take it, 2 and one line where not. */
    public static void main(String[] args) {
        try {
            parse(args);
        } catch (Usage e) {
            System.err.println("tavlin-recorder: " + e.getMessage());
            System.exit(2);
        }
    }

    /** The command line ARGS, every option and every socket's name checked. */
    static Options parse(String[] args) {
        if (args.length == 0) throw new Usage("");
        if (!List.of("record", "report", "compare", "verify").contains(args[0])) throw new Usage("unknown command " + args[0]);
        Options o = new Options(args[0]);
        for (int i = 1; i < args.length; i++) {
            switch (args[i]) {
                case "--rate" -> {
                    o.rates.add(rate(value(args, ++i)));
                    o.ratesGiven++;
                }
                case "--amplifier" -> o.amplifier = output("--amplifier", value(args, ++i));
                case "--channel" -> o.channel = value(args, ++i);
                case "--mask" -> o.mask = mask(value(args, ++i));
                case "--port" -> o.port = port("--port", value(args, ++i));
                case "--responses" -> o.responses = true;
                case "--hold" -> o.hold = millis("--hold", value(args, ++i), "a hold");
                case "--late" -> o.late = millis("--late", value(args, ++i), "a bound on lateness");
                case "--journal" -> o.journals.add(value(args, ++i));
                case "--csv" -> o.csv = output("--csv", value(args, ++i));
                case "--svg" -> o.svg = output("--svg", value(args, ++i));
                case "--events" -> o.events = output("--events", value(args, ++i));
                case "--start" -> o.start = port("--start", value(args, ++i));
                case "--all" -> o.all = true;
                case "--quiet" -> o.quiet = true;
                default -> {
                    if (args[i].startsWith("--")) throw new Usage("unknown option " + args[i]);
                    o.rest.add(args[i]);
                }
            }
        }
        if (o.mode.equals("record")) {
            if (o.start < 0 || o.rest.isEmpty()) throw new Usage("record needs --start PORT and the sockets");
            for (String socket : o.rest) portOf(Path.of(socket));
        } else if (o.mode.equals("compare") && o.rest.size() < 2) {
            throw new Usage("compare needs a recording and at least one journal");
        } else if (o.mode.equals("verify") && o.rest.size() < 2) {
            throw new Usage("verify needs the amplifier's file and at least one journal");
        } else if (o.rest.isEmpty()) {
            throw new Usage("report needs a recording or journal file");
        }
        if (o.amplifier != null && (!o.mode.equals("report") || o.ratesGiven != 1)) {
            throw new Usage("--amplifier " + o.amplifier + " simulates one amplifier: give report exactly one --rate, such as --rate 2048");
        }
        if (o.amplifier != null && !o.amplifier.toLowerCase(java.util.Locale.ROOT).matches(".*\\.(bdf|edf|vhdr)")) {
            throw new Usage("--amplifier " + o.amplifier + ": name a .bdf, .edf or .vhdr file; its name says which format to write");
        }
        return o;
    }

    /** The trigger bits to read: 1 to 0xffffff, in hex or decimal. */
    private static int mask(String text) {
        try {
            int mask = Integer.decode(text);
            if (mask > 0 && mask <= 0xFFFFFF) return mask;
        } catch (NumberFormatException e) {
            // said below
        }
        throw new Usage("--mask " + text + " is not a mask of trigger bits from 0x1 to 0xffffff, such as 0xff for the 8 data lines");
    }

    /** The port whose bytes come through SOCKET, which machine/run named for it. */
    static int portOf(Path socket) {
        Matcher m = SOCKET.matcher(socket.getFileName().toString());
        if (!m.matches()) throw new Usage(socket + " is not named " + SOCKET_NAME + ", as machine/run names its sockets");
        return Integer.decode(m.group(1));
    }

    private static double rate(String text) {
        double hz = number(text);
        if (!(hz > 0 && hz <= 1e6)) throw new Usage("--rate " + text + " is not a sampling rate in Hz from above 0 to 1000000, such as 1000");
        return hz;
    }

    /** A duration of 0 to an hour in milliseconds, as nanoseconds. */
    private static long millis(String option, String text, String what) {
        double ms = number(text);
        if (!(ms >= 0 && ms <= 3.6e6)) throw new Usage(option + " " + text + " is not " + what + " in milliseconds, such as 5");
        return Math.round(ms * 1e6);
    }

    /** The number text says, or NaN. */
    private static double number(String text) {
        return NUMBER.matcher(text).matches() ? Double.parseDouble(text) : Double.NaN;
    }

    private static int port(String option, String text) {
        try {
            int port = Integer.decode(text);
            if (port >= 0 && port <= 0xFFFF) return port;
        } catch (NumberFormatException e) {
            // said below
        }
        throw new Usage(option + " " + text + " is not a port from 0 to 0xffff");
    }

    /** Refuses at once an output the analysis could not write in the end, so that nothing is recorded in vain. */
    static String output(String option, String file) {
        Path path = Path.of(file).toAbsolutePath();
        Path folder = path.getParent();
        if (Files.isDirectory(path)) throw new Usage(option + " " + file + " is a folder; name a file in it");
        if (folder == null || !Files.isDirectory(folder)) throw new Usage(option + " " + file + ": no folder " + folder + "; create it first");
        if (!Files.isWritable(folder)) throw new Usage(option + " " + file + ": the folder " + folder + " is not writable");
        return file;
    }

    private static String value(String[] args, int i) {
        if (i >= args.length) throw new Usage(args[i - 1] + " needs a value");
        return args[i];
    }
}
