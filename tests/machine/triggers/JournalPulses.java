// SPDX-License-Identifier: Apache-2.0
import tavlin.Port;

/**
 * Runs in the emulated PC as root, with -Dtavlin.journal set by scripts/record: pulses of known
 * hold through tavlin.Port.pulse, codes 1 to N, far enough apart that a recorder at any rate
 * logs each. The host sets the journal's widths beside its recorder's.
 */
public final class JournalPulses {
    private JournalPulses() {}

    public static void main(String[] args) throws Exception {
        int port = Integer.decode(args[0]), pulses = Integer.parseInt(args[1]);
        double hold = Double.parseDouble(args[2]);
        for (int code = 1; code <= pulses; code++) {
            Port.pulse(port, code, hold);
            Thread.sleep(30);
        }
        System.out.println("TAVLIN-DONE");
    }
}
