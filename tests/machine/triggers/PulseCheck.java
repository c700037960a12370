// SPDX-License-Identifier: Apache-2.0
import tavlin.Port;

/**
 * Runs in the emulated PC as root: sends pulses with known holds through tavlin.Port.pulse and
 * prints, for each, how long the call took by this JVM's System.nanoTime. The host checks the
 * bytes that arrived and that no call took less than its hold.
 */
public final class PulseCheck {
    public static void main(String[] args) throws Exception {
        int port = Integer.decode(args[0]);
        double[] holds = {0, 0.25, 1, 2.5, 5, 10};
        for (int i = 0; i < holds.length; i++) {
            long t = System.nanoTime();
            Port.pulse(port, i + 1, holds[i]);
            report(i + 1, holds[i], System.nanoTime() - t);
        }
        long t = System.nanoTime();
        Port.pulse(port, 0xC8, 3.0);
        report(0xC8, 3.0, System.nanoTime() - t);
        // A hold the call refuses writes nothing at all.
        for (double bad : new double[] {-1, Double.NaN, Double.POSITIVE_INFINITY}) {
            try {
                Port.pulse(port, 0x77, bad);
                System.out.println("FAIL: hold " + bad + " was accepted");
            } catch (IllegalArgumentException expected) {
                System.out.println("refused: " + expected.getMessage());
            }
        }
        // Interrupted during the hold: the hold runs its length, the 0 is written, the flag is set
        // again. The flag is raised first, so that the hold's first sleep is the one it cuts short;
        // an interrupt from another thread could land after the pulse under emulation's scheduling.
        Thread.currentThread().interrupt();
        t = System.nanoTime();
        Port.pulse(port, 0x99, 20);
        long took = System.nanoTime() - t;
        boolean flag = Thread.interrupted();
        report(0x99, 20, took);
        System.out.println("interrupt flag after the interrupted pulse: " + flag);
        System.out.println("TAVLIN-DONE");
    }

    private static void report(int code, double hold, long nanos) {
        System.out.printf("pulse %02x hold %.3f ms took %.6f ms%n", code, hold, nanos / 1e6);
    }
}
