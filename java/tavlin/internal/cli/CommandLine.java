// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.cli;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Pattern;
import tavlin.internal.order.Holds;

/**
 * The command line's arguments, parsed and checked in full before anything is written, so that a
 * mistake late on the line never leaves half of it written.
 */
final class CommandLine {
    enum Mode { WRITE, PULSE, CHECK, LIST, HELP, VERSION }

    static final String PULSE_GRAMMAR = "--pulse PORT CODE MS [CODE MS]...";
    private static final List<String> ALONE = Arrays.asList("--check", "--list", "--help", "-h", "--version");
    // Plain decimal milliseconds: an exponent or a sign on a lab sheet is more likely a typo.
    private static final Pattern MILLIS = Pattern.compile("[0-9]+(\\.[0-9]*)?|\\.[0-9]+");

    final Mode mode;
    /** The port, and as it was written. */
    final int port;
    final String portText;
    /** The bytes to write, or the pulses' codes. */
    final int[] values;
    /** Each pulse's hold, in milliseconds. */
    final double[] holds;
    /** How long the 0 stands before each next pulse, in milliseconds; NaN for the default. */
    final double gap;
    final boolean anyPort;
    final String journal;

    private CommandLine(Mode mode, int port, String portText, int[] values, double[] holds, double gap, boolean anyPort,
            String journal) {
        this.mode = mode;
        this.port = port;
        this.portText = portText;
        this.values = values;
        this.holds = holds;
        this.gap = gap;
        this.anyPort = anyPort;
        this.journal = journal;
    }

    /**
     * The note for a --gap shorter than a hold it follows, which the order lengthens to that
     * hold; null where there is none.
     */
    String gapNote() {
        double longest = 0;
        for (int i = 0; i + 1 < holds.length; i++) longest = Math.max(longest, holds[i]);
        if (Double.isNaN(gap) || gap >= longest) return null;
        return "--gap " + fmt(gap) + " ms is shorter than the " + fmt(longest) + " ms hold before it, so that 0 stands "
                + fmt(longest) + " ms: after a pulse's 0 the port rests at least that pulse's hold, so that a recorder that"
                + " sees the code sees the 0 too";
    }

    private static String fmt(double ms) {
        return ms == Math.rint(ms) && Math.abs(ms) < 1e15 ? Long.toString((long) ms) : Double.toString(ms);
    }

    /** The gap after pulse {@code i}: --gap, else that pulse's own hold, so the 0 is as visible as the code. */
    double gapAfter(int i) {
        return Double.isNaN(gap) ? holds[i] : gap;
    }

    /**
     * Parses the whole line.
     *
     * @throws IllegalArgumentException naming the argument at fault and what it should be
     */
    static CommandLine parse(String[] args) {
        if (args.length == 1 && ALONE.contains(args[0])) {
            Mode mode = args[0].equals("--check") ? Mode.CHECK : args[0].equals("--list") ? Mode.LIST
                    : args[0].equals("--version") ? Mode.VERSION : Mode.HELP;
            return new CommandLine(mode, 0, null, null, null, Double.NaN, false, null);
        }
        boolean pulse = false;
        boolean anyPort = false;
        String journal = null;
        String gapText = null;
        List<String> words = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            String a = args[i];
            if (ALONE.contains(a)) throw new IllegalArgumentException(a + " takes no other argument");
            switch (a) {
                case "--pulse":
                    once(pulse, a);
                    if (!words.isEmpty()) throw new IllegalArgumentException("--pulse comes before its PORT: " + PULSE_GRAMMAR);
                    pulse = true;
                    break;
                case "--any-port":
                    once(anyPort, a);
                    anyPort = true;
                    break;
                case "--gap":
                    once(gapText != null, a);
                    gapText = operand(args, i++, "MS");
                    break;
                case "--journal":
                    once(journal != null, a);
                    journal = operand(args, i++, "FILE");
                    break;
                default:
                    if (a.startsWith("--")) throw new IllegalArgumentException("unknown option " + a);
                    words.add(a);
            }
        }
        if (gapText != null && !pulse) throw new IllegalArgumentException("--gap is for --pulse, the time between its pulses");
        if (words.isEmpty()) throw new IllegalArgumentException(pulse ? "--pulse needs PORT CODE MS" : "missing PORT and BYTE");
        if (words.size() == 1) throw new IllegalArgumentException(pulse ? "missing CODE and MS after PORT: " + PULSE_GRAMMAR : "missing BYTE");
        String portText = words.get(0);
        int port = parse(portText, 0xFFFF, "PORT");
        List<String> rest = words.subList(1, words.size());
        if (!pulse) {
            int[] bytes = new int[rest.size()];
            for (int i = 0; i < bytes.length; i++) bytes[i] = parse(rest.get(i), 0xFF, "BYTE");
            return new CommandLine(Mode.WRITE, port, portText, bytes, null, Double.NaN, anyPort, journal);
        }
        if (rest.size() % 2 != 0) {
            throw new IllegalArgumentException("CODE '" + rest.get(rest.size() - 1) + "' has no MS after it: " + PULSE_GRAMMAR);
        }
        int[] codes = new int[rest.size() / 2];
        double[] holds = new double[codes.length];
        for (int i = 0; i < codes.length; i++) {
            String code = rest.get(2 * i);
            codes[i] = (int) number(code, "CODE");
            if (codes[i] < 1 || codes[i] > 255) {
                throw new IllegalArgumentException("CODE '" + code + "' is out of range 1 to 255:"
                        + (codes[i] == 0 ? " a pulse of 0 is no pulse" : " a larger code would lose its high bits and mark another condition"));
            }
            holds[i] = millis(rest.get(2 * i + 1), "MS");
        }
        double gap = gapText == null ? Double.NaN : millis(gapText, "--gap MS");
        return new CommandLine(Mode.PULSE, port, portText, codes, holds, gap, anyPort, journal);
    }

    private static void once(boolean seen, String option) {
        if (seen) throw new IllegalArgumentException(option + " given twice");
    }

    /** The operand of the option at {@code i}; a following option means it was forgotten. */
    private static String operand(String[] args, int i, String name) {
        if (i + 1 >= args.length || args[i + 1].startsWith("--")) {
            throw new IllegalArgumentException(args[i] + " needs " + name + " after it");
        }
        return args[i + 1];
    }

    /** Decimal or 0x-hex, 0 to max; no sign, no octal, no other prefix. */
    static int parse(String text, int max, String name) {
        long value = number(text, name);
        if (value > max) {
            throw new IllegalArgumentException(String.format("%s '%s' is out of range 0 to 0x%X", name, text, max));
        }
        return (int) value;
    }

    /** A decimal or 0x-hex number, capped at Integer.MAX_VALUE so that any range check refuses a huge one. */
    private static long number(String text, String name) {
        boolean hex = text.startsWith("0x") || text.startsWith("0X");
        String digits = hex ? text.substring(2) : text;
        if (digits.isEmpty() || !digits.chars().allMatch(c -> Character.digit(c, hex ? 16 : 10) >= 0 && c < 128)) {
            throw new IllegalArgumentException(name + " '" + text + "' is not a decimal or 0x-hex number");
        }
        try {
            return Math.min(Long.parseLong(digits, hex ? 16 : 10), Integer.MAX_VALUE);
        } catch (NumberFormatException e) {
            return Integer.MAX_VALUE;
        }
    }

    /** Milliseconds, decimal with an optional fraction, as long as Port.pulse can hold. */
    private static double millis(String text, String name) {
        if (!MILLIS.matcher(text).matches()) {
            throw new IllegalArgumentException(name + " '" + text + "' is not a number of milliseconds such as 5 or 0.5");
        }
        double ms = Double.parseDouble(text);
        try {
            Holds.toNanos(ms);
        } catch (IllegalArgumentException e) {
            throw new IllegalArgumentException(name + " '" + text + "' is too long: at most about 9.2e12 ms");
        }
        return ms;
    }
}
