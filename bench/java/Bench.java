// SPDX-License-Identifier: Apache-2.0
import java.lang.management.ManagementFactory;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * The Java side of scripts/bench, one path per JVM: the harness forks several of these. Each
 * sizes its batches to about 50 ms, warms up until the JIT has compiled the loop, and prints the
 * time per call of each measured batch. Every loop's result goes to a volatile sink, so nothing
 * can be dropped as dead code.
 *
 * <pre>
 *   Bench direct|forwarder|devport PORT BATCHES   ns per call, one line per batch
 *   Bench alloc PORT                              bytes allocated by 10^6 warmed-up calls
 * </pre>
 */
public final class Bench {
    private static final long BATCH_NANOS = 50_000_000L;
    private static final int WARMUP_BATCHES = 20;
    static volatile int sink;

    private interface Loop {
        int run(int port, int calls, int value) throws Exception;
    }

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        int port = Integer.decode(args[1]);
        if (mode.equals("alloc")) {
            alloc(port);
            return;
        }
        Loop loop;
        switch (mode) {
            case "direct":
                loop = Bench::direct;
                break;
            case "forwarder":
                loop = Bench::forwarder;
                break;
            case "devport":
                loop = devport();
                break;
            default:
                throw new IllegalArgumentException("unknown path " + mode);
        }
        int batches = Integer.parseInt(args[2]);
        int calls = 1_000;
        while (true) {
            long t = System.nanoTime();
            sink = loop.run(port, calls, sink);
            if (System.nanoTime() - t >= BATCH_NANOS / 4 || calls >= 1 << 28) break;
            calls *= 2;
        }
        calls *= 4;
        for (int i = 0; i < WARMUP_BATCHES; i++) sink = loop.run(port, calls, sink);
        for (int i = 0; i < batches; i++) {
            long t = System.nanoTime();
            sink = loop.run(port, calls, sink);
            System.out.printf("%.3f%n", (System.nanoTime() - t) / (double) calls);
        }
    }

    private static int direct(int port, int calls, int value) {
        for (int i = 0; i < calls; i++) ParallelTavlin.WriteByte(port, value + i);
        return value + calls;
    }

    private static int forwarder(int port, int calls, int value) {
        for (int i = 0; i < calls; i++) tavlin.Port.write(port, value + i);
        return value + calls;
    }

    /** The pure-Java peer: a one-byte positional write to /dev/port, at the port's offset. */
    private static Loop devport() throws Exception {
        FileChannel channel = FileChannel.open(Path.of("/dev/port"), StandardOpenOption.WRITE);
        ByteBuffer one = ByteBuffer.allocateDirect(1);
        return (port, calls, value) -> {
            for (int i = 0; i < calls; i++) {
                one.put(0, (byte) (value + i)).clear();
                channel.write(one, port);
            }
            return value + calls;
        };
    }

    private static void alloc(int port) {
        var threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        int calls = 1_000_000;
        for (int round = 0; round < 10; round++) {
            sink = direct(port, calls, sink);
            sink = forwarder(port, calls, sink);
        }
        long a = threads.getCurrentThreadAllocatedBytes();
        long b = threads.getCurrentThreadAllocatedBytes();
        sink = direct(port, calls, sink);
        long c = threads.getCurrentThreadAllocatedBytes();
        sink = forwarder(port, calls, sink);
        long d = threads.getCurrentThreadAllocatedBytes();
        long overhead = b - a;
        System.out.printf("direct %d%nforwarder %d%n", c - b - overhead, d - c - overhead);
    }
}
