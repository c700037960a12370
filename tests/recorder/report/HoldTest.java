// SPDX-License-Identifier: Apache-2.0
package recorder.report;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.model.Recording;
import recorder.picture.Plot;
import recorder.picture.Svg;

/**
 * A pulse that did not stand its hold, by the journal's own clock: in a journal of version 2 each
 * pulse's hold is its 0's asked_ns minus the code's after_ns, so a 0 before that (the JVM's end
 * resetting a long pulse) is a problem without --hold, and --hold, which one program's mixed holds
 * would make wrong for most of its pulses, is no floor there; in one of version 1 it still is. The
 * picture is drawn from the same verdict: green only where the status is 0, and it names what the
 * text names, a dropped pulse included.
 */
class HoldTest {
    private static final String FIVES = "code 1 0 2 0, zero 0 5012 5014 5002, code 2 100000 100002 100000, zero 0 105012 105014 105002";

    /** Rows: the writes as OnsetTest.journal takes them, --hold in ms or -1, the pulses never sent, the status, words the verdict holds. */
    static Stream<Arguments> holds() {
        return Stream.of(
            Arguments.of("a 3 s pulse reset 1000.5 ms after its code, without --hold", "code 9 0 2 0, reset 0 1000502 1000504 3000002", -1,
                List.of(), Verdict.PROBLEMS, "1 pulse was cut before its own hold ended: 9 (0x09) at 0.000 ms stood 1000.500 to 1000.504 ms"
                    + " of its hold of 3000 ms: reset to 0 at the JVM's end, which cut it"),
            Arguments.of("the same with --hold 3000 says it once", "code 9 0 2 0, reset 0 1000502 1000504 3000002", 3000, List.of(),
                Verdict.PROBLEMS, "1 pulse was cut before its own hold ended: 9 (0x09)"),
            Arguments.of("a reset after the hold ended cuts nothing", "code 9 0 2 0, reset 0 5010 5012 5002", -1, List.of(), Verdict.FINE,
                "fine: every one of the 1 markers"),
            Arguments.of("mixed holds, each stood its own: --hold 3000 flags none of the 5 ms pulses",
                FIVES + ", code 7 200000 200002 200000, zero 0 3200012 3200014 3200002", 3000, List.of(), Verdict.FINE,
                "fine: every one of the 3 markers"),
            Arguments.of("mixed holds with --hold 5: no floor either way", FIVES + ", code 7 200000 200002 200000, zero 0 3200012 3200014 3200002",
                5, List.of(), Verdict.FINE, "fine: every one of the 3 markers"),
            Arguments.of("a journal of version 1 knows no hold: --hold is the floor", "code 1 0 2 -, zero 0 4512 4514 -", 5, List.of(),
                Verdict.PROBLEMS, "1 pulse stood shorter than the hold of 5 ms"),
            Arguments.of("and without --hold it is not judged", "code 1 0 2 -, zero 0 4512 4514 -", -1, List.of(), Verdict.FINE, "fine"),
            Arguments.of("pulses that stood, but one dropped at the JVM's end", FIVES, -1,
                List.of("dropped pulse port=0x378 code=5 hold_ms=5.0 thread=main: the JVM began to shut down before it started"),
                Verdict.PROBLEMS, "1 pulse asked for was never sent: dropped pulse port=0x378 code=5"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("holds")
    void cutPulses(String name, String writes, long holdMs, List<String> unsent, int status, String words) {
        Recording r = OnsetTest.journal(writes, unsent);
        Report.Settings settings = new Report.Settings(List.of(500.0, 1000.0), holdMs < 0 ? -1 : holdMs * 1_000_000, false);
        Verdict v = Verdict.of(r, settings);
        assertEquals(status, v.status, v.text);
        assertTrue(v.text.contains(words), v.text);
        String report = Report.of(r, settings, v);
        assertTrue(report.lines().allMatch(l -> l.length() <= Report.WIDTH), report);
        String svg = Plot.svg(r, settings, v), joined = svg.replaceAll("</text>\n<text[^>]*>", " ");
        assertEquals(v.fine(), svg.contains(Svg.GOOD), "green exactly where the verdict is fine: " + v.text + "\n" + svg);
        if (status == Verdict.PROBLEMS && words.contains("cut")) assertTrue(joined.contains("cut before its own hold ended"), svg);
        for (String u : unsent) assertTrue(joined.contains(u), svg);
        assertFalse(!unsent.isEmpty() && !joined.contains("DROPPED"), svg);
    }
}
