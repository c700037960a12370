// SPDX-License-Identifier: Apache-2.0
package recorder.capture;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.locks.LockSupport;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import recorder.model.Recording;
import recorder.model.Trace;

/**
 * The recorder against a stand-in for QEMU: sockets made one at a time, each once the one before
 * has its client, as QEMU's server=on,wait=on does, then bytes interleaved across them. One thread
 * reads them all, so a byte of one port must never be lost or land in another's stream. Then the
 * start mark, which turns those raw stamps into a recording.
 */
class CaptureTest {
    private static final int[] PORTS = {0x378, 0xe0f1, 0xe0f2, 0xe0ff};
    /** QEMU's sockets appear within seconds of the recorder's start; this is for a busy host. */
    private static final long WAIT_NANOS = 120_000_000_000L;

    @Test
    void everyByteOfEverySocketInItsOrder(@TempDir Path dir) throws Exception {
        List<Path> sockets = new ArrayList<>();
        for (int port : PORTS) sockets.add(dir.resolve(String.format("port-0x%x.sock", port)));
        // Made in the reverse of the order given: the recorder must not rely on QEMU's.
        List<Path> made = new ArrayList<>(sockets);
        Collections.reverse(made);
        CompletableFuture<int[][]> sent = CompletableFuture.supplyAsync(() -> qemu(made, 3000));
        List<Capture.Stream> streams = Capture.collect(sockets, socket -> PORTS[sockets.indexOf(socket)], WAIT_NANOS);
        int[][] want = sent.get();
        for (int i = 0; i < PORTS.length; i++) {
            Capture.Stream s = streams.get(i);
            int k = PORTS.length - 1 - i;
            assertEquals(PORTS[i], s.port);
            assertNull(s.failure);
            assertArrayEquals(want[k], Arrays.copyOf(s.values, s.size), "port 0x" + Integer.toHexString(s.port));
            for (int j = 1; j < s.size; j++) assertTrue(s.nanos[j - 1] <= s.nanos[j], "stamps out of order at byte " + j);
            assertTrue(s.size > 0 && s.closed >= s.nanos[s.size - 1], "closed before its last byte");
        }
    }

    @Test
    void aSocketQemuNeverMadeIsNamed(@TempDir Path dir) throws Exception {
        Path made = dir.resolve("port-0x378.sock"), never = dir.resolve("port-0xe0ff.sock");
        try (ServerSocketChannel server = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            // Listening before the recorder starts, so that only the other socket can run out of time.
            server.bind(UnixDomainSocketAddress.of(made));
            CompletableFuture<Void> qemu = CompletableFuture.runAsync(() -> {
                try (SocketChannel client = server.accept()) {
                    client.write(ByteBuffer.wrap(new byte[] {0x2a, 0}));
                } catch (IOException e) {
                    throw new java.io.UncheckedIOException(e);
                }
            });
            IOException e = assertThrows(IOException.class, () -> Capture.collect(List.of(made, never), socket -> socket == made ? 0x378 : 0xe0ff, 1_000_000_000L));
            assertEquals("QEMU did not open " + never + " in time", e.getMessage());
            qemu.get();
        }
    }

    /** The recorder's raw stamps: the start port's first byte divides before from during, and its second ends the recording. */
    @Test
    void startMarkDividesTheFirmwaresBytesFromTheCommands() {
        Capture.Stream lpt = stream(0x378, 1_000_000, 0xAA, 20_000_000_000L, 0x2A, 20_005_061_400L, 0x00);
        Capture.Stream start = stream(0xe0ff, 19_000_000_000L, 1, 20_500_000_000L, 1);
        Recording r = StartMark.of(List.of(lpt, start), 0xe0ff);
        assertEquals(List.of(0x378), r.ports);
        assertEquals("time_ms,port,value\n-19999.000,888,170\n0.000,888,42\n5.061,888,0\n", r.csv());
        assertEquals(500_000_000, r.end);
    }

    /** A command stopped by the timeout has no end mark: its last level stands until QEMU closed the socket, not 0 ms. */
    @Test
    void unendedCommandRunsUntilTheSocketCloses() {
        Capture.Stream lpt = stream(0x378, 20_000_000_000L, 0x2A);
        Capture.Stream start = stream(0xe0ff, 19_000_000_000L, 1);
        start.closed = 45_000_000_000L;
        Trace trace = StartMark.of(List.of(lpt, start), 0xe0ff).trace(0x378);
        assertEquals("25000.000", trace.runs().get(0).stood());
        assertEquals(List.of(Trace.Problem.NEVER_RESET), trace.at(1000).flags().stream().map(Trace.Flag::problem).toList());
    }

    /**
     * Makes each socket once the one before has its client, then writes n bytes to them in a
     * fixed random order, some back to back and some after a pause, and closes them: the bytes
     * each socket was sent, in the order given.
     */
    private static int[][] qemu(List<Path> sockets, int n) {
        List<SocketChannel> clients = new ArrayList<>();
        try {
            for (Path socket : sockets) {
                try (ServerSocketChannel server = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
                    server.bind(UnixDomainSocketAddress.of(socket));
                    clients.add(server.accept());
                }
            }
            java.util.Random random = new java.util.Random(24);
            int[][] sent = new int[sockets.size()][n];
            int[] count = new int[sockets.size()];
            ByteBuffer one = ByteBuffer.allocate(1);
            for (int i = 0; i < n; i++) {
                int k = random.nextInt(sockets.size()), value = random.nextInt(256);
                one.clear().put(0, (byte) value);
                clients.get(k).write(one);
                sent[k][count[k]++] = value;
                if (random.nextInt(8) == 0) LockSupport.parkNanos(random.nextInt(500_000));
            }
            for (SocketChannel c : clients) c.close();
            for (int k = 0; k < sent.length; k++) sent[k] = Arrays.copyOf(sent[k], count[k]);
            return sent;
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    private static Capture.Stream stream(int port, long... pairs) {
        Capture.Stream s = new Capture.Stream(port);
        for (int i = 0; i < pairs.length; i += 2) s.add(pairs[i], (int) pairs[i + 1]);
        return s;
    }
}
