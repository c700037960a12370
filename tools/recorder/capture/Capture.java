// SPDX-License-Identifier: Apache-2.0
package recorder.capture;

import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.ByteBuffer;
import java.nio.channels.Pipe;
import java.nio.channels.ReadableByteChannel;
import java.nio.channels.SelectableChannel;
import java.nio.channels.SelectionKey;
import java.nio.channels.Selector;
import java.nio.channels.SocketChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import java.util.function.ToIntFunction;

/**
 * The host side of machine/run --record: one client on each of QEMU's sockets, stamping every
 * byte with System.nanoTime (CLOCK_MONOTONIC) as it arrives, until QEMU closes the socket.
 *
 * <p>One thread reads every socket through one Selector. It blocks while the ports are quiet, so
 * that the recorder does not take from the emulated PC the processor it watches; once a byte
 * came it polls for SPIN_NANOS more, so that the rest of a burst, bytes microseconds apart, is
 * read as each comes instead of sharing the stamp of one late read. Its cost is then a share of
 * one processor that grows with the bytes, never a processor per socket.
 */
public final class Capture {
    /** How long the reader polls after the last byte before it blocks again: a burst's spacing. */
    private static final long SPIN_NANOS = 200_000;
    /** How often the sockets QEMU has not made yet are looked for. */
    private static final long LOOK_MILLIS = 5;

    /** The bytes one socket delivered, with the host's nanoTime at which each read returned. */
    static final class Stream {
        final int port;
        long[] nanos = new long[1024];
        int[] values = new int[1024];
        int size;
        /** The host's nanoTime when QEMU closed the socket, or 0 while it is open. */
        long closed;
        IOException failure;

        Stream(int port) {
            this.port = port;
        }

        void add(long t, int value) {
            if (size == nanos.length) {
                nanos = Arrays.copyOf(nanos, size * 2);
                values = Arrays.copyOf(values, size * 2);
            }
            nanos[size] = t;
            values[size++] = value;
        }
    }

    /**
     * Collects from every socket at once (the recorder's record mode), until QEMU has closed each; throws the first socket's
     * failure, in the order given, once every other has ended. QEMU makes the sockets one after
     * the other, each once the one before has its client, so those not there yet are looked for
     * between reads, each for up to waitNanos from the call. portOf names each socket's port: its
     * caller owns machine/run's naming of the sockets.
     */
    public static List<Stream> collect(List<Path> sockets, ToIntFunction<Path> portOf, long waitNanos) throws IOException {
        long deadline = System.nanoTime() + waitNanos;
        List<Stream> streams = new ArrayList<>();
        List<Awaited> waiting = new ArrayList<>();
        for (Path socket : sockets) {
            Stream s = new Stream(portOf.applyAsInt(socket));
            streams.add(s);
            waiting.add(new Awaited(socket, s));
        }
        warmUp();
        try (Reader reader = new Reader()) {
            while (!waiting.isEmpty() || reader.open > 0) {
                for (Iterator<Awaited> i = waiting.iterator(); i.hasNext(); ) {
                    Awaited a = i.next();
                    try {
                        SocketChannel channel = connect(a.socket);
                        if (channel == null) continue;
                        reader.add(channel, a.stream);
                        i.remove();
                    } catch (IOException e) {
                        a.last = e;
                    }
                }
                if (!waiting.isEmpty() && System.nanoTime() >= deadline) {
                    for (Awaited a : waiting) {
                        a.stream.failure = new IOException("QEMU did not open " + a.socket + " in time"
                                + (a.last == null ? "" : " (" + a.last.getMessage() + ")"));
                    }
                    waiting.clear();
                }
                reader.pump(waiting.isEmpty() ? 0 : LOOK_MILLIS);
            }
        }
        for (Stream s : streams) {
            if (s.failure != null) throw s.failure;
        }
        return streams;
    }

    /** A socket QEMU has not made yet, and why the last try to connect to it failed. */
    private static final class Awaited {
        final Path socket;
        final Stream stream;
        IOException last;

        Awaited(Path socket, Stream stream) {
            this.socket = socket;
            this.stream = stream;
        }
    }

    /** The socket's channel once QEMU listens on it, null while it does not exist yet. */
    private static SocketChannel connect(Path socket) throws IOException {
        if (!Files.exists(socket)) return null;
        SocketChannel channel = SocketChannel.open(StandardProtocolFamily.UNIX);
        try {
            channel.connect(UnixDomainSocketAddress.of(socket));
            return channel;
        } catch (IOException e) {
            channel.close();
            throw e;
        }
    }

    /** Every open channel under one Selector, each with the stream its bytes go to. */
    private static final class Reader implements AutoCloseable {
        private final Selector selector = Selector.open();
        private final ByteBuffer buffer = ByteBuffer.allocateDirect(4096);
        /** Channels not yet closed by their peer nor failed. */
        int open;

        Reader() throws IOException {}

        <C extends SelectableChannel & ReadableByteChannel> void add(C channel, Stream s) throws IOException {
            try {
                channel.configureBlocking(false);
                channel.register(selector, SelectionKey.OP_READ, s);
            } catch (IOException e) {
                channel.close();
                throw e;
            }
            open++;
        }

        /**
         * Waits up to timeoutMillis (0: until a byte or a close) for the channels, reads what
         * came, then polls until none has had a byte for SPIN_NANOS.
         */
        void pump(long timeoutMillis) throws IOException {
            if (open == 0) {
                if (timeoutMillis > 0) selector.select(timeoutMillis);
                return;
            }
            if (selector.select(this::take, timeoutMillis) == 0) return;
            long quiet = System.nanoTime();
            while (open > 0) {
                if (selector.selectNow(this::take) > 0) {
                    quiet = System.nanoTime();
                } else if (System.nanoTime() - quiet >= SPIN_NANOS) {
                    return;
                } else {
                    Thread.onSpinWait();
                }
            }
        }

        private void take(SelectionKey key) {
            Stream s = (Stream) key.attachment();
            try {
                int n = ((ReadableByteChannel) key.channel()).read(buffer);
                long t = System.nanoTime();
                if (n < 0) {
                    s.closed = t;
                    end(key);
                    return;
                }
                buffer.flip();
                while (buffer.hasRemaining()) s.add(t, buffer.get() & 0xFF);
            } catch (IOException e) {
                s.failure = e;
                end(key);
            } finally {
                buffer.clear();
            }
        }

        private void end(SelectionKey key) {
            open--;
            try {
                key.channel().close();
            } catch (IOException e) {
                Stream s = (Stream) key.attachment();
                if (s.failure == null) s.failure = e;
            }
        }

        @Override
        public void close() throws IOException {
            for (SelectionKey key : selector.keys()) key.channel().close();
            selector.close();
        }
    }

    /**
     * Reads a pipe fed byte by byte through the same Reader before QEMU's first byte, so that the
     * JIT has compiled its paths: otherwise the first bytes are read by the interpreter and a
     * compilation's deoptimisation, tens of microseconds late.
     */
    private static void warmUp() throws IOException {
        Pipe pipe = Pipe.open();
        Thread feeder = new Thread(() -> {
            try (Pipe.SinkChannel sink = pipe.sink()) {
                ByteBuffer one = ByteBuffer.allocate(1);
                for (int i = 0; i < 20_000; i++) {
                    one.clear();
                    sink.write(one);
                }
            } catch (IOException e) {
                throw new java.io.UncheckedIOException(e);
            }
        }, "recorder warm-up");
        feeder.start();
        try (Reader reader = new Reader()) {
            reader.add(pipe.source(), new Stream(-1));
            while (reader.open > 0) reader.pump(0);
        }
        try {
            feeder.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
