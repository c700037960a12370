// SPDX-License-Identifier: Apache-2.0
import java.util.ArrayList;
import java.util.List;

/**
 * Guest-side driver for the emulated PC's tests: writes through the real class and prints a
 * completion marker after its last call, so that a JVM that never ran cannot pass as "nothing
 * was written".
 *
 * <pre>
 *   WriteBytes PORT VALUE...           each value to PORT, in order (decimal or 0x-hex, any int)
 *   WriteBytes --ports VALUE PORT...   VALUE to each PORT
 *   WriteBytes --threads PORT T N      T threads each write N values, (thread &lt;&lt; 5) | sequence
 * </pre>
 */
public final class WriteBytes {
    public static void main(String[] args) throws InterruptedException {
        int calls;
        if (args[0].equals("--threads")) {
            calls = threads(Integer.decode(args[1]), Integer.parseInt(args[2]), Integer.parseInt(args[3]));
        } else if (args[0].equals("--ports")) {
            int value = Integer.decode(args[1]);
            for (int i = 2; i < args.length; i++) ParallelTavlin.WriteByte(Integer.decode(args[i]), value);
            calls = args.length - 2;
        } else {
            int port = Integer.decode(args[0]);
            for (int i = 1; i < args.length; i++) ParallelTavlin.WriteByte(port, Integer.decode(args[i]));
            calls = args.length - 1;
        }
        System.out.println("TAVLIN-DONE " + calls + " calls");
    }

    private static int threads(int port, int threads, int perThread) throws InterruptedException {
        List<Thread> all = new ArrayList<>();
        Object gate = new Object();
        boolean[] open = {false};
        for (int t = 0; t < threads; t++) {
            int id = t;
            Thread th = new Thread(() -> {
                synchronized (gate) {
                    while (!open[0]) {
                        try {
                            gate.wait();
                        } catch (InterruptedException e) {
                            return;
                        }
                    }
                }
                for (int i = 0; i < perThread; i++) ParallelTavlin.WriteByte(port, (id << 5) | i);
            });
            th.start();
            all.add(th);
        }
        synchronized (gate) {
            open[0] = true;
            gate.notifyAll();
        }
        for (Thread th : all) th.join();
        return threads * perThread;
    }
}
