// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Recording;

/**
 * compare pairs a recording with its journal by time, so that bytes the recorder lost cost their
 * own pairs only, wherever they were lost: at the start, where pairing in order would shift every
 * pair after them, in the middle, or at the end. Each row removes pulses (a code and its 0) from a
 * recording of 300, stamped 3 ms after the journal with up to 1 ms of the host's jitter. And the
 * first write of a JVM, whose two readings can lie tens of milliseconds apart (the emulated PC
 * showed 30 ms): the byte is recorded at the end of that interval, and still pairs.
 */
class PairingTest {
    static Stream<Arguments> losses() {
        return Stream.of(
            Arguments.of("nothing lost", List.of(), false),
            Arguments.of("nothing lost, the first write slow", List.of(), true),
            Arguments.of("the first two pulses", List.of(0, 1), false),
            Arguments.of("one in the middle", List.of(150), false),
            Arguments.of("the last", List.of(299), false),
            Arguments.of("at the start, in the middle and at the end, the first write slow", List.of(0, 150, 299), true));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("losses")
    void lostBytesCostThemselves(String name, List<Integer> lost, boolean slowFirst, @TempDir Path dir) throws IOException {
        Random r = new Random(11);
        StringBuilder journal = new StringBuilder("# tavlin journal 2\n# anchor wall_ms=1766534400000 nano_ns=1000000000000\n# obstacles: none\n"
                + "# certain-obstacle: no\nseq,kind,port,value,before_ns,after_ns,thread,asked_ns\n");
        StringBuilder recording = new StringBuilder("time_ms,port,value\n");
        long t = 0, base = 1_000_000_000_000L;
        int seq = 1;
        List<String> codes = new ArrayList<>();
        for (int i = 0; i < 300; i++) {
            int code = 1 + r.nextInt(255);
            for (int k = 0; k < 2; k++) {
                long at = t + k * 5_050_000L, before = slowFirst && seq == 1 ? at - 30_000_000L : at;
                journal.append(String.format(Locale.ROOT, "%d,%s,0x378,%d,%d,%d,main,%d%n", seq++, k == 0 ? "code" : "zero", k == 0 ? code : 0,
                        base + before, base + at + 2000, base + before));
                if (!lost.contains(i)) {
                    recording.append(String.format(Locale.ROOT, "%.3f,888,%d%n", (at + 3_000_000 + r.nextInt(1_000_000)) / 1e6, k == 0 ? code : 0));
                }
            }
            if (!lost.contains(i)) codes.add(String.valueOf(code));
            t += 400_000_000L + r.nextInt(600_000_000);
        }
        Path j = Files.writeString(dir.resolve("j.csv"), journal), rec = Files.writeString(dir.resolve("r.csv"), recording);
        Compare.Pairing p = Compare.pair(Recording.read(List.of(rec)), Recording.read(List.of(j)));
        List<Compare.Row> rows = Compare.rows(p, 0x378);
        assertEquals(codes, rows.stream().map(row -> String.valueOf(row.value())).toList(), "every pulse recorded is paired with its own");
        String text = Compare.text(p, 5_000_000, false).replaceAll("\\s+", " ");
        assertTrue(text.contains(lost.isEmpty() ? "the same bytes in the same order"
                : "600 writes journalled, " + 2 * lost.size() + " JOURNALLED WRITES NEVER RECORDED"), text);
        assertTrue(text.contains(codes.size() + " pulses: " + codes.size() + " agree within the recorder's error"), text);
    }
}
