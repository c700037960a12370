// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import static org.junit.jupiter.api.Assertions.assertDoesNotThrow;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import recorder.amplifier.AmpFile;
import recorder.amplifier.BrainVisionWriter;
import recorder.amplifier.EdfWriter;
import recorder.amplifier.Markers;
import recorder.amplifier.Steps;

/**
 * verify on each format, written by the writers of report --amplifier from a session whose every
 * pulse is known: the amplifier's clock offset by seconds and drifting by 40 ppm, and the file
 * either whole or with markers lost at its start, middle and end, one added, one of another code.
 * Each must cost only itself, whatever the format; MNE reads the same writers' files back in
 * jvm.recorder.mne, so that these tests do not merely agree with themselves.
 */
class VerifyTest {
    static final long OFFSET_NS = 7_300_000_000L;
    static final double DRIFT = 40e-6;
    static final int PULSES = 300;

    /** The session: pulses of random codes 10 ms long, 0.5 to 1.2 s apart, from a seed. */
    record Pulse(long ns, int code) {}

    static List<Pulse> session(int seed, boolean oneCode, boolean periodic) {
        Random r = new Random(seed);
        List<Pulse> out = new ArrayList<>();
        long t = 500_000_000L;
        for (int i = 0; i < PULSES; i++) {
            out.add(new Pulse(t, oneCode ? 1 : 1 + r.nextInt(255)));
            t += periodic ? 1_000_000_000L : 500_000_000L + r.nextInt(700_000_000);
        }
        return out;
    }

    /** A journal of version 2 of those pulses, each code and its 0 bracketed by readings 2 µs apart. */
    static Path journal(Path dir, List<Pulse> pulses, boolean certainObstacle) throws IOException {
        StringBuilder j = new StringBuilder("# tavlin journal 2\n# anchor wall_ms=1766534400000 nano_ns=1000000000000\n")
                .append(certainObstacle ? "# obstacles: certain: the kernel was built without ioperm support\n# certain-obstacle: yes\n"
                        : "# obstacles: none\n# certain-obstacle: no\n").append("seq,kind,port,value,before_ns,after_ns,thread,asked_ns\n");
        long seq = 0, base = 1_000_000_000_000L;
        for (Pulse p : pulses) {
            long t = base + p.ns();
            j.append(String.format(Locale.ROOT, "%d,code,0x378,%d,%d,%d,main,%d%n", seq++, p.code(), t, t + 2000, t));
            j.append(String.format(Locale.ROOT, "%d,zero,0x378,0,%d,%d,tavlin-pulses,%d%n", seq++, t + 10_000_000, t + 10_002_000, t + 10_000_000));
        }
        Path file = dir.resolve(certainObstacle ? "refused.csv" : "journal.csv");
        Files.writeString(file, j);
        return file;
    }

    /** The damage done on the way: lost at the start, the middle and the end, one extra, one code with bit 2 flipped. */
    static List<Pulse> damaged(List<Pulse> sent) {
        List<Pulse> out = new ArrayList<>();
        for (int i = 0; i < sent.size(); i++) {
            if (i == 0 || i == 1 || i == 150 || i == sent.size() - 1) continue;
            Pulse p = sent.get(i);
            out.add(i == 100 ? new Pulse(p.ns(), p.code() ^ 0x04) : p);
            if (i == 200) out.add(new Pulse(p.ns() + 200_000_000L, 77));
        }
        return out;
    }

    /** The amplifier's file of what arrived, on its own clock, at 2048 Hz. */
    static Path file(Path dir, String format, List<Pulse> arrived) throws IOException {
        return file(dir, format, arrived, OFFSET_NS);
    }

    /** The same, the amplifier's clock offsetNs from the journal's: a negative offset starts the file after the first pulses. */
    static Path file(Path dir, String format, List<Pulse> arrived, long offsetNs) throws IOException {
        int n = arrived.size();
        long[] ns = new long[2 * n];
        int[] values = new int[2 * n];
        for (int i = 0; i < n; i++) {
            ns[2 * i] = offsetNs + Math.round((1 + DRIFT) * arrived.get(i).ns());
            values[2 * i] = arrived.get(i).code();
            ns[2 * i + 1] = ns[2 * i] + 10_000_000;
        }
        long samples = (ns[2 * n - 1] / 1_000_000_000L + 2) * 2048;
        Steps steps = Steps.of(ns, values, 2048, 0, samples);
        switch (format) {
            case "vhdr" -> {
                Path h = dir.resolve("amp.vhdr");
                Path[] beside = BrainVisionWriter.beside(h);
                Files.writeString(h, BrainVisionWriter.header(h, steps));
                Files.writeString(beside[0], BrainVisionWriter.markers(h, steps));
                try (OutputStream out = Files.newOutputStream(beside[1])) {
                    BrainVisionWriter.data(out, steps);
                }
                return h;
            }
            case "csv" -> {
                StringBuilder c = new StringBuilder("time_s,code\n");
                for (int i = 0; i < n; i++) c.append(String.format(Locale.ROOT, "%.6f,%d%n", ns[2 * i] / 1e9, values[2 * i]));
                return Files.writeString(dir.resolve("amp.csv"), c);
            }
            default -> {
                Path f = dir.resolve("amp." + format);
                try (OutputStream out = Files.newOutputStream(f)) {
                    EdfWriter.write(out, steps, format.equals("bdf") ? EdfWriter.Kind.BDF
                            : format.equals("edf") ? EdfWriter.Kind.EDF_ANNOTATIONS : EdfWriter.Kind.EDF_TRIGGER);
                }
                return f;
            }
        }
    }

    static Verify.Result verify(Path file, Path journal, AmpFile.Choice choice) throws IOException {
        return Verify.of(AmpFile.read(file, choice), Sent.read(List.of(journal), -1), -1);
    }

    static final AmpFile.Choice PLAIN = new AmpFile.Choice(null, AmpFile.Choice.DATA_LINES, false);

    static Stream<Arguments> formats() {
        return Stream.of("bdf", "edf", "trigger.edf", "vhdr", "csv").map(Arguments::of);
    }

    /** A whole file: every pulse matched, the clock's drift found within 2 ppm, the residuals within a sample. */
    @ParameterizedTest(name = "{0}, whole")
    @MethodSource("formats")
    void whole(String format, @TempDir Path dir) throws IOException {
        List<Pulse> sent = session(3, false, false);
        Verify.Result r = verify(file(dir, format, sent), journal(dir, sent, false), PLAIN);
        assertEquals(Verify.FINE, r.status(), r.verdict());
        assertEquals(PULSES, r.count(Verify.Kind.MATCHED));
        assertEquals(DRIFT * 1e6, r.fit().drift() * 1e6, 2, "drift in ppm");
        double worst = r.pulses().stream().mapToDouble(p -> Math.abs(p.latencyNs())).max().orElseThrow();
        assertTrue(worst <= 1e9 / 2048, "worst residual " + worst + " ns is within a sample");
        String text = VerifyText.text(r, dir.resolve("amp"), false, -1);
        assertTrue(text.contains("pulses: 300 matched, 0 wrong code, 0 missing, 0 extra, 0 outside the file"), text);
        assertTrue(text.contains("drifting +40."), text);
    }

    /**
     * Lost at the start, the middle and the end, one extra and one wrong code: each costs itself,
     * the seqs named are the pulses lost, and the wrong code says which bit and what it suggests.
     */
    @ParameterizedTest(name = "{0}, damaged")
    @MethodSource("formats")
    void damage(String format, @TempDir Path dir) throws IOException {
        List<Pulse> sent = session(4, false, false);
        Verify.Result r = verify(file(dir, format, damaged(sent)), journal(dir, sent, false), PLAIN);
        assertEquals(Verify.PROBLEMS, r.status(), r.verdict());
        assertEquals(List.of(295L, 4L, 1L, 1L), List.of(r.count(Verify.Kind.MATCHED), r.count(Verify.Kind.MISSING), r.count(Verify.Kind.WRONG_CODE),
                r.count(Verify.Kind.EXTRA)));
        assertEquals(List.of(0L, 2L, 300L, 598L), r.pulses().stream().filter(p -> p.kind() == Verify.Kind.MISSING).map(p -> p.sent().seq()).toList());
        Verify.Pulse wrong = r.pulses().stream().filter(p -> p.kind() == Verify.Kind.WRONG_CODE).findFirst().orElseThrow();
        assertEquals(200L, wrong.sent().seq());
        String text = VerifyText.text(r, dir.resolve("amp"), true, -1);
        assertTrue(text.replaceAll("\n +", " ").contains("bits differ: bit 2 (D2, pin 4)"), text);
        String events = VerifyText.events(r);
        assertTrue(events.startsWith(VerifyText.COLUMNS + "\n"), events);
        assertTrue(events.lines().anyMatch(l -> l.startsWith("missing,") && l.split(",", -1)[6].equals("300")), events);
        assertTrue(events.lines().anyMatch(l -> l.startsWith("extra,,77,,")), events);
        String svg = Picture.svg(r, "amp");
        assertTrue(svg.contains(">missing 4</text>") && svg.contains(">wrong-code 1</text>") && svg.contains(">extra 1</text>"), svg);
        assertTrue(assertDoesNotThrow(() -> javax.xml.parsers.DocumentBuilderFactory.newInstance().newDocumentBuilder()
                .parse(new java.io.ByteArrayInputStream(svg.getBytes(StandardCharsets.UTF_8)))) != null);
    }

    /** Journals that are not whole, or whose end is not journalled, and what verify says of each. */
    static Stream<Arguments> notWhole() {
        return Stream.of(
            Arguments.of("lost records", (UnaryOperator<String>) t -> t + "# lost 3 records: No space left on device\n", "lost 3 records"),
            Arguments.of("version 3 without its closing line", (UnaryOperator<String>) t -> t.replace("# tavlin journal 2", "# tavlin journal 3"),
                "has no closing line"),
            Arguments.of("a seq repeated", (UnaryOperator<String>) t -> t.replaceFirst("\n4,code,", "\n3,code,"), "without a gap or a repeat"),
            Arguments.of("a pulse pending at the stop", (UnaryOperator<String>) t -> t + "# pending pulse port=0x378 code=9 hold_ms=5.0"
                + " thread=main: it had not begun when the journal stopped, its code asked for nano_ns=1\n", "still stood or waited"));
    }

    /** A journal that is not whole: a problem, however well the rest arrived. */
    @ParameterizedTest(name = "{0}")
    @MethodSource("notWhole")
    void journalNotWhole(String name, UnaryOperator<String> damage, String says, @TempDir Path dir) throws IOException {
        List<Pulse> sent = session(10, false, false);
        Path j = journal(dir, sent, false);
        Files.writeString(j, damage.apply(Files.readString(j)));
        Verify.Result r = verify(file(dir, "bdf", sent), j, PLAIN);
        assertEquals(Verify.PROBLEMS, r.status(), r.verdict());
        assertTrue(r.verdict().contains("300 arrived as sent; ") && r.verdict().contains(says), r.verdict());
    }

    /** A file begun after the first pulses holds none of them: those are outside it, a problem of their own. */
    @Test
    void pulsesBeforeTheFileAreOutside(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(12, false, false);
        long start = sent.get(5).ns() - 100_000_000L;
        Verify.Result r = verify(file(dir, "bdf", sent, -start), journal(dir, sent, false), PLAIN);
        assertEquals(Verify.PROBLEMS, r.status(), r.verdict());
        assertEquals(List.of(295L, 5L, 0L), List.of(r.count(Verify.Kind.MATCHED), r.count(Verify.Kind.OUTSIDE), r.count(Verify.Kind.MISSING)));
        assertTrue(r.verdict().contains("5 outside the file (sent before it began or after it ended, so not recorded)"), r.verdict());
    }

    /** --late bounds each latency against the fit: a bound below the sampling's own half sample is broken by some. */
    @Test
    void lateAgainstTheFit(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(13, false, false);
        Path bdf = file(dir, "bdf", sent), j = journal(dir, sent, false);
        Verify.Result loose = Verify.of(AmpFile.read(bdf, PLAIN), Sent.read(List.of(j), -1), 1_000_000);
        assertEquals(Verify.FINE, loose.status(), loose.verdict());
        assertTrue(loose.verdict().endsWith("none later than --late 1 ms against the fit"), loose.verdict());
        Verify.Result tight = Verify.of(AmpFile.read(bdf, PLAIN), Sent.read(List.of(j), -1), 100_000);
        long later = tight.pulses().stream().filter(p -> p.latencyNs() > 100_000).count();
        assertTrue(later > 0 && tight.status() == Verify.PROBLEMS && tight.verdict().contains(later + " later than --late 0.1 ms"), tight.verdict());
    }

    /** A session of one code at a fixed rhythm fits any shift by whole periods: no evidence, saying so. */
    @Test
    void periodicIsNoEvidence(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(5, true, true);
        Verify.Result r = verify(file(dir, "bdf", sent.subList(1, sent.size())), journal(dir, sent, false), PLAIN);
        assertEquals(Verify.NO_EVIDENCE, r.status());
        assertTrue(r.verdict().contains("cannot be aligned unambiguously") && r.verdict().contains("periodic"), r.verdict());
    }

    /** A journal that says no write could take effect, beside a file that holds its markers, is a contradiction. */
    @Test
    void certainObstacleWithMarkersIsAContradiction(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(6, false, false);
        Verify.Result r = verify(file(dir, "bdf", sent), journal(dir, sent, true), PLAIN);
        assertEquals(Verify.PROBLEMS, r.status());
        assertTrue(r.verdict().contains("A CONTRADICTION: the journal says tavlin.Port found a certain obstacle"), r.verdict());
    }

    /** The lines above the mask: constantly high is an 8-line cable's pull-ups; changing is said too, with when. */
    @Test
    void linesAboveTheMask(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(7, false, false);
        Markers bdf = AmpFile.read(file(dir, "bdf", sent), PLAIN);
        assertTrue(String.join(" ", bdf.notes()).contains("bits 8 to 15 throughout (0xff00 set, masked off with 0xff): the pull-ups"), bdf.notes().toString());
        List<Pulse> high = new ArrayList<>(sent);
        high.set(10, new Pulse(sent.get(10).ns(), sent.get(10).code() | 0x200));
        Markers edf = AmpFile.read(file(dir, "trigger.edf", high), PLAIN);
        assertTrue(String.join(" ", edf.notes()).contains("the lines above the mask change while the file records (bit 9, first at"), edf.notes().toString());
        assertEquals(sent.stream().map(Pulse::code).toList(), edf.markers().stream().map(Markers.Marker::code).toList());
        Markers all = AmpFile.read(dir.resolve("amp.bdf"), new AmpFile.Choice(null, 0xFFFF, false));
        assertEquals(sent.get(0).code() | EdfWriter.PULL_UPS, all.markers().get(0).code());
    }

    /** What the files cannot give: each one line naming the file, the cause and the remedy; a file without a trigger is no evidence. */
    @Test
    void refusals(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(8, false, false);
        Path bdf = file(dir, "bdf", sent), j = journal(dir, sent, false);
        Path cut = dir.resolve("cut.bdf");
        Files.write(cut, java.util.Arrays.copyOf(Files.readAllBytes(bdf), 300));
        assertTrue(assertThrows(IllegalArgumentException.class, () -> AmpFile.read(cut, PLAIN)).getMessage().contains("is cut inside its header"));
        Path edf = file(dir, "trigger.edf", sent);
        byte[] b = Files.readAllBytes(edf);
        byte[] photo = "Photo  ".getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(photo, 0, b, 256 + 16, photo.length);
        Files.write(edf, b);
        String none = assertThrows(recorder.amplifier.NoTrigger.class, () -> AmpFile.read(edf, PLAIN)).getMessage();
        assertTrue(none.contains("has no trigger channel (a signal labelled Status, Trigger, TRIG, STI 014, ignoring case)")
                && none.contains("its signals are 'Fp1', 'Photo'"), none);
        assertEquals(Verify.NO_EVIDENCE, Verify.run(new Verify.Settings(edf, List.of(j), PLAIN, -1, -1, null, null, false, true)));
        assertEquals(PULSES, AmpFile.read(edf, new AmpFile.Choice("Photo", 0xFF, false)).markers().size());
        Path vhdr = file(dir, "vhdr", sent);
        Files.writeString(vhdr, Files.readString(vhdr).replace("MarkerFile=amp.vmrk", "MarkerFile=../amp.vmrk"));
        assertTrue(assertThrows(IllegalArgumentException.class, () -> AmpFile.read(vhdr, PLAIN)).getMessage()
                .contains("which is not a file in its own folder"));
        Path other = Files.writeString(dir.resolve("other.txt"), "hello\n");
        assertTrue(assertThrows(IllegalArgumentException.class, () -> AmpFile.read(other, PLAIN)).getMessage().startsWith(other + " is none of BDF"));
    }

    /** BrainVision's Response markers are another input's: left out unless asked for. */
    @Test
    void responsesOnlyWhenAsked(@TempDir Path dir) throws IOException {
        List<Pulse> sent = session(9, false, false);
        Path vhdr = file(dir, "vhdr", sent);
        Path vmrk = dir.resolve("amp.vmrk");
        Files.writeString(vmrk, Files.readString(vmrk) + "Mk999=Response,R  3,20000,1,0\r\n");
        Verify.Result r = verify(vhdr, journal(dir, sent, false), PLAIN);
        assertEquals(Verify.FINE, r.status(), r.verdict());
        assertTrue(r.file().notes().contains("1 Response marker is left out (--responses reads them)"), r.file().notes().toString());
        assertEquals(PULSES + 1, AmpFile.read(vhdr, new AmpFile.Choice(null, 0xFF, true)).markers().size());
    }
}
