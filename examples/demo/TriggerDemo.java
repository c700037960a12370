// SPDX-License-Identifier: Apache-2.0
package demo;

import java.nio.charset.StandardCharsets;
import tavlin.Port;

/**
 * Writes a message to a parallel port byte by byte, then sends a trigger pulse: a code, held,
 * then 0, the way experiment software marks an event on an EEG or physiology recorder.
 *
 * <pre>java -cp tavlin.jar:tavlin-examples.jar demo.TriggerDemo [PORT]</pre>
 */
public final class TriggerDemo {
    private static final int TRIGGER_CODE = 0x2A;
    private static final long HOLD_MILLIS = 5;

    public static void main(String[] args) {
        int port = args.length > 0 ? Integer.decode(args[0]) : 0x378;

        for (byte b : "Hello from Tavlin\n".getBytes(StandardCharsets.US_ASCII)) {
            Port.write(port, b);
        }

        // Written back to back, the code and the 0 after it would be microseconds apart, and a
        // recorder sampling at a few kHz would never see the code. So the code is held.
        Port.pulse(port, TRIGGER_CODE, HOLD_MILLIS);

        System.out.printf("sent a message and trigger 0x%02X (held %d ms) to port 0x%X%n", TRIGGER_CODE, HOLD_MILLIS, port);
        for (String reason : Port.obstacles()) System.err.println("but: " + reason);
    }
}
