// SPDX-License-Identifier: Apache-2.0
import static org.junit.jupiter.api.Assertions.assertDoesNotThrow;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import tavlin.internal.FreshJvm;

/** The real JVM binding to the built library, on the refused path only. */
class ParallelTavlinTest {
    private static final int CAP_SYS_RAWIO = 17;

    /** These tests must never reach a real port: the capability has to be gone before any call. */
    @BeforeAll
    static void noRawIo() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/thread-self/status"))) {
            if (line.startsWith("CapEff:")) {
                long eff = Long.parseUnsignedLong(line.substring(7).trim(), 16);
                assertEquals(0, (eff >>> CAP_SYS_RAWIO) & 1, "CAP_SYS_RAWIO must be dropped, CapEff=" + line);
                return;
            }
        }
        throw new AssertionError("no CapEff in /proc/thread-self/status");
    }

    /** An overload takes the native method's road: nothing written, nothing thrown. */
    @Test
    void overloadsReachTheNativeMethodQuietly() {
        assertDoesNotThrow(() -> ParallelTavlin.WriteByte(0x378, (byte) -56));
        assertDoesNotThrow(() -> ParallelTavlin.WriteByte((short) 0xD010, 1.0));
    }

    @Test
    void methodBinds() throws Exception {
        var m = ParallelTavlin.class.getMethod("WriteByte", int.class, int.class);
        assertTrue(java.lang.reflect.Modifier.isNative(m.getModifiers()));
        assertDoesNotThrow(() -> ParallelTavlin.WriteByte(0x378, 0));
    }

    /** Ports and values in range, past 16 bits and negative: each refused here, by ioperm or the kernel. */
    private static final String[][] CASES = {
        {"0x378", "0x41"}, {"0", "0"}, {"0xFFFF", "0xFF"}, {"0xD010", "0x1FF"}, {"0x378", "-1"},
        {"-1", "1"}, {"0x10000", "1"}, {"0x10378", "1"}, {"-2147483648", "1"}, {"2147483647", "1"},
    };

    static Stream<Arguments> cases() {
        return Arrays.stream(CASES).map(c -> Arguments.of(c[0], c[1]));
    }

    @ParameterizedTest(name = "port {0}, value {1}")
    @MethodSource("cases")
    void refusedCallReturnsNormally(String port, String value) {
        assertDoesNotThrow(() -> ParallelTavlin.WriteByte(Integer.decode(port), Integer.decode(value)));
    }

    /**
     * The fresh JVM's program: each case, then two overloads, each call followed by a line once it
     * has returned. A native call that left an exception pending would throw it here instead.
     */
    public static void main(String[] args) {
        List<Runnable> calls = new ArrayList<>();
        for (String[] c : CASES) calls.add(() -> ParallelTavlin.WriteByte(Integer.decode(c[0]), Integer.decode(c[1])));
        calls.add(() -> ParallelTavlin.WriteByte(0x378, (byte) -56));
        calls.add(() -> ParallelTavlin.WriteByte((short) 0xD010, 1.0));
        for (Runnable call : calls) {
            try {
                call.run();
                System.out.println("returned");
            } catch (Throwable t) {
                System.out.println("threw " + t);
            }
        }
    }

    /**
     * What the refused path can prove, under the stand-in ioperm that stamps each call and refuses
     * it: every call asks for its own port once, as given (0x10378 is not cut to 0x378, and an
     * unsigned short stays 0xD010), returns normally with no exception pending, and writes
     * nothing after the refusal: an outb without the permission would end the JVM with SIGSEGV.
     * That the byte arrives where ioperm grants it is shown in the emulated PC.
     */
    @Test
    void eachCallAsksForItsPortOnceAndReturnsNormally() throws Exception {
        Path dir = Files.createTempDirectory("tavlin-binding-");
        try {
            Path stamps = dir.resolve("stamps");
            List<String> java = new ArrayList<>(List.of("-Xcheck:jni", "-Dtavlin.library=" + System.getProperty("tavlin.test.lib"),
                    "-cp", FreshJvm.JAR + ":" + Path.of(ParallelTavlinTest.class.getProtectionDomain().getCodeSource().getLocation().toURI()),
                    ParallelTavlinTest.class.getName()));
            // Else JDK 24 and newer warn of the library's load, and the check below would read that as JNI's.
            if (FreshJvm.RESTRICTS_JNI) java.add(0, "--enable-native-access=ALL-UNNAMED");
            FreshJvm.Result r = FreshJvm.run(List.of(), java, Map.of("LD_PRELOAD", System.getProperty("tavlin.test.stamp"),
                    "TAVLIN_STAMPS", stamps.toString()), null);
            assertEquals(0, r.status(), r::toString);
            assertEquals("returned\n".repeat(CASES.length + 2), r.out(), r::toString);
            assertTrue(!r.err().contains("WARNING"), () -> "JNI checking warned: " + r);
            List<Integer> expected = new ArrayList<>();
            for (String[] c : CASES) expected.add(Integer.decode(c[0]));
            expected.addAll(List.of(0x378, 0xD010));
            List<Integer> asked = new ArrayList<>();
            for (String line : Files.readAllLines(stamps)) asked.add(Integer.parseInt(line.split(" ")[1]));
            assertEquals(expected, asked, "the ports ioperm was asked for, one call each, in order");
        } finally {
            try (Stream<Path> files = Files.list(dir)) {
                for (Path f : files.toList()) Files.delete(f);
            }
            Files.delete(dir);
        }
    }

    @Test
    void manyThreadsAtOnce() throws Exception {
        int threads = 16;
        int calls = 20_000;
        var start = new CountDownLatch(1);
        var done = new AtomicInteger();
        var failures = new ArrayList<Throwable>();
        List<Thread> all = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int id = t;
            Thread th = new Thread(() -> {
                try {
                    start.await();
                    for (int i = 0; i < calls; i++) ParallelTavlin.WriteByte(0xD000 + id, i);
                    done.incrementAndGet();
                } catch (Throwable e) {
                    synchronized (failures) {
                        failures.add(e);
                    }
                }
            });
            th.start();
            all.add(th);
        }
        start.countDown();
        for (Thread th : all) th.join();
        assertEquals(List.of(), failures);
        assertEquals(threads, done.get());
    }
}
