// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import tavlin.Port;

/**
 * What tavlin.Port refuses before anything is written, and requireAccess in this JVM, which runs
 * without CAP_SYS_RAWIO.
 */
class PortTriggersTest {
    interface Call {
        void run(int port, int code, double hold);
    }

    /** startPulseAt at the call's moment, or with "+2h" two hours ahead, past the hour it takes. */
    static Call call(String name) {
        return switch (name) {
            case "pulse" -> Port::pulse;
            case "startPulse" -> Port::startPulse;
            case "startPulseAt" -> (p, c, h) -> Port.startPulseAt(p, c, h, System.nanoTime());
            case "startPulseAt+2h" -> (p, c, h) -> Port.startPulseAt(p, c, h, System.nanoTime() + 7_200_000_000_000L);
            default -> throw new IllegalArgumentException(name);
        };
    }

    @ParameterizedTest(name = "{0}(0x{1}, {2}, {3}) -> {4}")
    @CsvSource(delimiter = '|', value = {
        "pulse      | 378   | 0   | 5   | tavlin.Port: code 0 is outside 1 to 255",
        "startPulse | 378   | 0   | 5   | tavlin.Port: code 0 is outside 1 to 255",
        "pulse      | 378   | 256 | 5   | tavlin.Port: code 256 is outside 1 to 255",
        "startPulse | 378   | 256 | 5   | tavlin.Port: code 256 is outside 1 to 255",
        "startPulse | 378   | 301 | 5   | tavlin.Port: code 301 is outside 1 to 255",
        "startPulse | 378   | -1  | 5   | tavlin.Port: code -1 is outside 1 to 255",
        "startPulse | 10000 | 1   | 5   | tavlin.Port: port 65536 (0x10000) is outside 0 to 0xFFFF",
        "startPulse | 378   | 1   | -1  | tavlin.Port.startPulse: hold -1.0 ms is negative",
        "startPulse | 378   | 1   | NaN | tavlin.Port.startPulse: hold NaN ms is not a number",
        "pulse      | 378   | 1   | Infinity | tavlin.Port.pulse: hold Infinity ms is infinite",
        "startPulseAt | 378 | 0   | 5   | tavlin.Port: code 0 is outside 1 to 255",
        "startPulseAt | 10000 | 1 | 5   | tavlin.Port: port 65536 (0x10000) is outside 0 to 0xFFFF",
        "startPulseAt | 378 | 1   | -1  | tavlin.Port.startPulseAt: hold -1.0 ms is negative",
        "startPulseAt+2h | 378 | 1 | 5 | tavlin.Port.startPulseAt: the moment",
    })
    void refusedBeforeAnythingIsWritten(String name, String port, int code, double hold, String message) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> call(name).run(Integer.parseInt(port, 16), code, hold));
        assertTrue(e.getMessage().startsWith(message), e.getMessage());
    }

    @Test
    void aLogicalPortIsRefused() {
        assertThrows(IllegalArgumentException.class, () -> Port.startPulse(true, 1, 5));
        assertThrows(IllegalArgumentException.class, () -> Port.startPulseAt(true, 1, 5, System.nanoTime()));
    }

    @Test
    void requireAccessWithoutTheCapabilityThrowsNamingItAndItsRemedy() {
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> Port.requireAccess(0x378));
        String m = e.getMessage();
        assertTrue(m.startsWith("tavlin.Port.requireAccess: writes to port 0x378 from this thread would have no effect: (1) "), m);
        assertTrue(m.contains("lacks CAP_SYS_RAWIO") && m.contains("run as root"), m);
        assertTrue(m.indexOf('\n') < 0, "one line: " + m);
    }

    @Test
    void requireAccessChecksThePortFirst() {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> Port.requireAccess(-1));
        assertTrue(e.getMessage().contains("port -1 (0xffffffff) is outside 0 to 0xFFFF"), e.getMessage());
    }

    /** A machine that is fine but for a seccomp filter: a "may", which requireAccess lets pass. */
    @Test
    void onlyCertainObstaclesCount(@TempDir Path root) throws IOException {
        write(root, "proc/thread-self/status", "Name:\tjava\nCapEff:\t000001ffffffffff\nSeccomp:\t2\n");
        write(root, "proc/self/uid_map", "         0          0 4294967295\n");
        Diagnostics d = new Diagnostics(root, "Linux", "amd64", "17", Diagnostics.Load.LOADED, null);
        assertEquals(1, d.texts().size(), d.texts().toString());
        assertTrue(d.texts().get(0).contains("seccomp filter is active and may block ioperm"));
        assertEquals(List.of(), d.certainTexts(0x378));

        write(root, "proc/thread-self/status", "Name:\tjava\nCapEff:\t0000000000000000\nSeccomp:\t2\n");
        List<String> certain = d.certainTexts(0x378);
        assertEquals(1, certain.size(), certain.toString());
        assertTrue(Access.message(0x378, certain).contains("(1) the calling thread lacks CAP_SYS_RAWIO"));
    }

    static void write(Path root, String relative, String text) throws IOException {
        Path p = root.resolve(relative);
        Files.createDirectories(p.getParent());
        Files.writeString(p, text);
    }
}
