// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.nio.file.Path;
import java.util.List;
import java.util.Locale;
import recorder.amplifier.BrainVisionWriter;
import recorder.amplifier.EdfWriter;
import recorder.amplifier.Steps;
import recorder.model.Recording;

/**
 * report --amplifier: what an amplifier sampling at one rate would have recorded of a journal or
 * a recording, written in its own format, so that verify and other readers can be tried on a
 * session whose every byte is known. A byte counts from the middle of its readings (a recorder's
 * one stamp; a journal's before and after); the file begins a second before the first byte and
 * ends a second after the last, as a recording started before the experiment would.
 */
public final class Simulated {
    private static final long MARGIN_NS = 1_000_000_000L;

    private Simulated() {}

    /** Writes file (.bdf, .edf or .vhdr by its name) of port's bytes (-1: the recording's one port) at hz. */
    public static void write(String file, Recording recording, double hz, int port) {
        if (port < 0 && recording.ports.size() > 1) {
            throw new Verify.Usage("--amplifier: the bytes go to ports " + recording.ports.stream().map(p -> String.format("0x%x", p)).toList()
                    + ": name the one wired to the amplifier with --port");
        }
        int chosen = port >= 0 ? port : recording.ports.isEmpty() ? 0x378 : recording.ports.get(0);
        List<Recording.Sample> mine = recording.samples.stream().filter(s -> s.port() == chosen && s.lo() >= 0).toList();
        long[] ns = mine.stream().mapToLong(s -> s.lo() + (s.hi() - s.lo()) / 2).toArray();
        int[] values = mine.stream().mapToInt(Recording.Sample::value).toArray();
        long first = ns.length == 0 ? 0 : ns[0], last = ns.length == 0 ? 0 : ns[ns.length - 1];
        long start = first - MARGIN_NS;
        long samples = (long) Math.ceil((last + MARGIN_NS - start) * hz / 1e9);
        if (hz == Math.rint(hz)) samples = (samples + (long) hz - 1) / (long) hz * (long) hz; // whole records of 1 s
        Steps steps = Steps.of(ns, values, hz, start, samples);
        Path path = Path.of(file);
        String name = path.getFileName().toString().toLowerCase(Locale.ROOT);
        if (name.endsWith(".vhdr")) {
            Path[] beside = BrainVisionWriter.beside(path);
            // The data and markers first, so that a header is never left naming files not there.
            Output.write("--amplifier", beside[1].toString(), out -> BrainVisionWriter.data(out, steps));
            Output.write("--amplifier", beside[0].toString(), BrainVisionWriter.markers(path, steps));
            Output.write("--amplifier", file, BrainVisionWriter.header(path, steps));
        } else {
            Output.write("--amplifier", file, out -> EdfWriter.write(out, steps, name.endsWith(".bdf") ? EdfWriter.Kind.BDF : EdfWriter.Kind.EDF_ANNOTATIONS));
        }
    }
}
