// SPDX-License-Identifier: Apache-2.0
package recorder.picture;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import recorder.ScheduledRun;
import recorder.TrialBlock;
import recorder.model.Recording;
import recorder.report.Report;

/**
 * The picture of a block of trials: the committed fixture is what its generator makes, the
 * picture answers per rate whether every marker is logged, and it stays small however many events.
 */
class PictureTest {
    private static final Report.Settings DOCS = new Report.Settings(List.of(250.0, 500.0, 1000.0, 2048.0), 5_000_000, false);

    private static Recording read(String csv, Path dir) throws Exception {
        Path file = dir.resolve("r.csv");
        Files.writeString(file, csv);
        return Recording.read(List.of(file));
    }

    /** docs/trials-300.csv is TrialBlock's output for its seed, so the picture in docs/ is made from committed data. */
    @Test
    void fixtureIsWhatItsGeneratorMakes() throws Exception {
        assertEquals(Files.readString(Path.of(System.getProperty("recorder.docs"), "trials-300.csv")), TrialBlock.csv(21, 300));
    }

    /** docs/scheduled-60hz.csv, a journal of version 2, is ScheduledRun's output for its seed. */
    @Test
    void scheduledJournalIsWhatItsGeneratorMakes() throws Exception {
        assertEquals(Files.readString(Path.of(System.getProperty("recorder.docs"), "scheduled-60hz.csv")), ScheduledRun.csv(60, 600));
    }

    /** The onsets' panel beside the widths: the lateness with --late's line, its verdict in red; a recording's says it has none. */
    @Test
    void onsetPanel(@TempDir Path dir) throws Exception {
        Path docs = Path.of(System.getProperty("recorder.docs"));
        Recording scheduled = Recording.read(List.of(docs.resolve("scheduled-60hz.csv")));
        String svg = Plot.svg(scheduled, new Report.Settings(List.of(500.0, 1000.0, 2048.0), 5_000_000, false, 1_000_000));
        String joined = svg.replaceAll("</text>\n<text[^>]*>", " ");
        assertTrue(joined.contains(" onsets: how late each of the 600 codes landed after its asked moment (after_ns), ms"), svg);
        assertTrue(joined.contains("median 0.008, p99 0.062, worst 1.487 ms"), svg);
        assertTrue(svg.contains(">--late 1 ms</text>"), svg);
        assertTrue(svg.contains("fill=\"" + Svg.MISSED + "\" font-size=\"13\">1 code landed later than --late 1 ms, the latest 1.487 ms late"), svg);
        String trials = Plot.svg(read(TrialBlock.csv(21, 300), dir), DOCS).replaceAll("</text>\n<text[^>]*>", " ");
        assertTrue(trials.contains(" A recording's stamps say when each byte arrived, not when it was asked for;"), trials);
        assertTrue(!trials.contains("median 0.0"), "no lateness made up for a recording");
    }

    /** 300 trials: codes 1 to 5 each on a row of its own; at 250 Hz a 5 ms pulse is at risk, at the other rates none is. */
    @Test
    void blockOfTrials(@TempDir Path dir) throws Exception {
        String svg = Plot.svg(read(TrialBlock.csv(21, 300), dir), DOCS);
        for (int code = 1; code <= 5; code++) assertTrue(svg.contains(String.format(">%d  0x%02x</text>", code, code)), "row of code " + code);
        assertTrue(svg.contains(">at 500, 1000 and 2048 Hz every one of the 300 markers is logged</text>"), svg);
        assertTrue(svg.contains(">at 250 Hz 298 of 300 markers may be missed (red and orange below)</text>"), svg);
        assertTrue(svg.contains(">two periods 8 ms: 2 logged, 0 may merge, 298 may be missed</text>"), svg);
        // Only one zoom for 298 places alike, and none repeats the whole range.
        assertEquals(1, count(svg, ">zoom \\d+, "), svg);
        assertTrue(svg.contains(">the first of 298 places like it"), svg);
        assertTrue(svg.contains(">hold 5 ms</text>") && svg.contains("2 beyond 12 ms: 19.100, 35.500 ms"), svg);
        // The title in two lines: the panel is a third of the width.
        assertTrue(svg.contains(">gaps: the 0 between two pulses</text>") && svg.contains(">(299), ms</text>"), svg);
        assertTrue(svg.length() < 100_000, "size " + svg.length());
    }

    /** Ten thousand events, of a few codes or of all 255, and with problems at every rate, draw in well under 1 MB. */
    @Test
    void tenThousandEventsStaySmall(@TempDir Path dir) throws Exception {
        assertTrue(Plot.svg(read(TrialBlock.csv(7, 5000), dir), DOCS).length() < 300_000);
        Random random = new Random(3);
        StringBuilder csv = new StringBuilder("time_ms,port,value\n");
        long t = 0;
        for (int i = 0; i < 5000; i++) {
            csv.append(String.format("%d.%03d,888,%d%n", t / 1000, t % 1000, 1 + random.nextInt(255)));
            t += 100 + random.nextInt(5000);
            csv.append(String.format("%d.%03d,888,0%n", t / 1000, t % 1000));
            t += 100 + random.nextInt(3000);
        }
        String svg = Plot.svg(read(csv.toString(), dir), DOCS);
        assertTrue(svg.contains(">every pulse at its onset, labelled with its code where there is room</text>"), "255 codes share one row");
        assertTrue(svg.length() < 1_000_000, "size " + svg.length());
        assertTrue(count(svg, ">zoom \\d+, ") <= Zoom.MAX, svg);
    }

    /** The lanes mark every marker once, in the colour of its fate; a merged one in orange. */
    @Test
    void lanesColourEachFate(@TempDir Path dir) throws Exception {
        String svg = Plot.svg(read("time_ms,port,value\n0,888,3\n5,888,0\n5.3,888,3\n10.3,888,0\n20,888,4\n23,888,0\n", dir),
                new Report.Settings(List.of(1000.0), -1, false));
        assertTrue(svg.contains(">two periods 2 ms: 2 logged, 1 may merge, 0 may be missed</text>"), svg);
        List<String> lanes = new ArrayList<>();
        Matcher m = Pattern.compile("<path d=\"([^\"]*)\" fill=\"none\" stroke=\"(#[0-9a-f]+)\" stroke-width=\"(1.2|2.4)\"/>").matcher(svg);
        while (m.find() && lanes.size() < 2) lanes.add(m.group(2) + " " + m.group(1).split("M").length);
        assertEquals(List.of(Svg.LOGGED + " 3", Svg.MERGED + " 2"), lanes, "two grey marks and one orange in the overview's lane");
    }

    /**
     * The committed pictures, a journal's with no evidence, and the cases that crowd a picture
     * most: no text overlaps another, on its baseline or any other, none runs past the picture's
     * edge, and no line, tick or bar crosses a text, by a generous estimate of each text's box
     * (Layout). Where lines stand too close to carry their labels, the labels move or are named
     * under the panel; zoom markers close together share one label.
     */
    @Test
    void noTextOverprintsAnother(@TempDir Path dir) throws Exception {
        Path docs = Path.of(System.getProperty("recorder.docs")), fixtures = Path.of(System.getProperty("recorder.fixtures"));
        Report.Settings plain = new Report.Settings(List.of(500.0, 1000.0, 2048.0), -1, false);
        Map<String, String> pictures = new LinkedHashMap<>();
        pictures.put("trials", Plot.svg(Recording.read(List.of(docs.resolve("trials-300.csv"))), DOCS));
        pictures.put("demo", Plot.svg(Recording.read(List.of(docs.resolve("demo-recording.csv"))), plain));
        pictures.put("scheduled", Plot.svg(Recording.read(List.of(docs.resolve("scheduled-60hz.csv"))),
                new Report.Settings(List.of(500.0, 1000.0, 2048.0), 5_000_000, false, 1_000_000)));
        pictures.put("refused journal", Plot.svg(Recording.read(List.of(fixtures.resolve("refused-journal.csv"))),
                new Report.Settings(List.of(1000.0), 10_000_000, false)));
        // Gaps a few tenths of a millisecond apart around a second: long tick labels close together.
        StringBuilder gaps = new StringBuilder("time_ms,port,value\n");
        long t = 0;
        for (int k = 0; k < 12; k++) {
            gaps.append(String.format("%d.%03d,888,%d%n", t / 1000, t % 1000, 1 + k % 3)).append(String.format("%d.%03d,888,0%n", (t + 5000) / 1000, (t + 5000) % 1000));
            t += 5000 + 1_000_300 + 53 * k;
        }
        pictures.put("gaps about a second", Plot.svg(read(gaps.toString(), dir), plain));
        // Two problems of different kinds half a second apart on a 300 s axis: two zooms whose markers meet.
        pictures.put("zooms close together", Plot.svg(read("time_ms,port,value\n0,888,1\n5,888,0\n100000,888,2\n100001,888,0\n100500,888,3\n"
                + "100505,888,3\n100510,888,0\n300000,888,1\n300005,888,0\n", dir), plain));
        for (Map.Entry<String, String> picture : pictures.entrySet()) {
            assertEquals(List.of(), Layout.faults(picture.getValue(), Plot.WIDTH), picture.getKey());
        }
        assertTrue(pictures.get("zooms close together").contains(">1, 2</text>"), "the two zooms' markers share one label");
    }

    /**
     * A journal of up to 40 pulses labels every one with its width, each row's last too, and its
     * time line spans the data, not a command that ran on after it.
     */
    @Test
    void everyFewPulsesCarryTheirWidths(@TempDir Path dir) throws Exception {
        StringBuilder csv = new StringBuilder("time_ms,port,value\n");
        for (int k = 0; k < 12; k++) csv.append(k * 400).append(",888,").append(1 + k % 3).append('\n').append(k * 400 + 5).append(",888,0\n");
        Path file = dir.resolve("r.csv");
        Files.writeString(file, csv);
        Recording data = Recording.read(List.of(file));
        // As scripts/record hands it over: the command ended 40 s after its last byte.
        Recording recorded = new Recording(data.ports, data.samples, 44_000_000_000L);
        String svg = Plot.svg(recorded, new Report.Settings(List.of(1000.0), 5_000_000, false));
        assertEquals(12, count(svg, ">5\\.000 ms</text>"), svg);
        assertTrue(svg.contains("port 0x378: 12 pulses, codes 1 to 3 over 4405.000 ms"), svg);
        assertEquals(List.of(), Layout.faults(svg, Plot.WIDTH));
    }

    /** A refused journal that holds no write says so, not that a recorder's log follows. */
    @Test
    void nothingToShowSaysSo(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("empty.csv");
        Files.write(file, Files.readAllLines(Path.of(System.getProperty("recorder.fixtures"), "refused-journal.csv")).stream()
                .filter(l -> l.startsWith("#") || l.startsWith("seq,")).toList());
        String svg = Plot.svg(Recording.read(List.of(file)), new Report.Settings(List.of(1000.0), -1, false));
        assertTrue(svg.contains(", and the journal holds no write.</text>") && svg.contains(">nothing was written to any port</text>"), svg);
        assertTrue(!svg.contains("Below is what a recorder would log"), svg);
    }

    private static int count(String text, String regex) {
        Matcher m = Pattern.compile(regex).matcher(text);
        int n = 0;
        while (m.find()) n++;
        return n;
    }
}
