// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import recorder.amplifier.AmpFile;
import recorder.amplifier.Markers;
import recorder.amplifier.NoTrigger;
import recorder.model.TimePairing;

/**
 * The verdict on each pulse: the amplifier's clock fitted to the journal's (offset and drift),
 * each journalled marker paired with the file's nearest on that clock, and the rest named. The
 * latency is the amplifier's onset less the fitted time of the write (the middle of the
 * journal's two readings around it): the fit absorbs any constant delay
 * (cable, amplifier, the file's start), so a latency says how far a marker strayed from the
 * session's own rhythm, not how late it was against the wall.
 */
public final class Verify {
    public static final int FINE = 0, UNREADABLE = 1, PROBLEMS = 3, NO_EVIDENCE = 4;

    /** A bad command line: Main prints the usage after it, with status 2. */
    public static final class Usage extends RuntimeException {
        private static final long serialVersionUID = 1L;

        public Usage(String message) {
            super(message);
        }
    }

    /** What verify was asked: the files, the trigger's choice, the journal's port (-1: its one), --late (ns, -1: none) and the outputs. */
    public record Settings(Path file, List<Path> journals, AmpFile.Choice choice, int port, long lateNs, String events, String svg, boolean all,
            boolean quiet) {}

    public enum Kind {
        MATCHED("matched"), MISSING("missing"), EXTRA("extra"), WRONG_CODE("wrong-code"), OUTSIDE("outside");

        final String word;

        Kind(String word) {
            this.word = word;
        }
    }

    /**
     * One pulse's verdict: sent is the journal's marker (null for an extra marker), recorded the
     * file's (null where none arrived), latencyNs the recorded onset less the fitted one (NaN
     * where unpaired), expectedNs where the fit puts the sent marker on the file's clock (NaN
     * for an extra one).
     */
    public record Pulse(Kind kind, Sent.Marker sent, Markers.Marker recorded, double latencyNs, double expectedNs) {}

    /** The whole answer; fit is null where the markers could not be aligned, and why says so. */
    public record Result(Markers file, Sent sent, TimePairing.Fit fit, String why, List<Pulse> pulses, int status, String verdict) {
        long count(Kind kind) {
            return pulses.stream().filter(p -> p.kind() == kind).count();
        }
    }

    private Verify() {}

    /** Runs verify: its text on standard output, its CSV and picture where asked; returns the exit status. */
    public static int run(Settings s) throws IOException {
        Sent sent = Sent.read(s.journals(), s.port());
        Markers file;
        try {
            file = AmpFile.read(s.file(), s.choice());
        } catch (NoTrigger e) {
            if (!s.quiet()) System.out.println("verdict: NO EVIDENCE: " + e.getMessage());
            return NO_EVIDENCE;
        }
        Result r = of(file, sent, s.lateNs());
        if (s.events() != null) Output.write("--events", s.events(), VerifyText.events(r));
        if (s.svg() != null) Output.write("--svg", s.svg(), Picture.svg(r, s.file().getFileName().toString()));
        if (!s.quiet()) System.out.print(VerifyText.text(r, s.file(), s.all(), s.lateNs()));
        return r.status();
    }

    /** How far apart a pulse and its marker may lie on the fitted clock: three samples, and no less than 3 ms where the file has no grid. */
    static long tolerance(Markers file) {
        return Double.isNaN(file.hz()) ? 3_000_000 : Math.max(3_000_000, Math.round(3e9 / file.hz()));
    }

    static Result of(Markers file, Sent sent, long lateNs) {
        List<Sent.Marker> sm = sent.markers;
        List<Markers.Marker> fm = file.markers();
        long[] ta = sm.stream().mapToLong(Sent.Marker::atNs).toArray(), spread = sm.stream().mapToLong(Sent.Marker::spreadNs).toArray(), tb = fm.stream().mapToLong(Markers.Marker::ns).toArray();
        int[] ca = sm.stream().mapToInt(Sent.Marker::code).toArray(), cb = fm.stream().mapToInt(Markers.Marker::code).toArray();
        List<String> problems = new ArrayList<>();
        if (sent.journal.journal.gaps().size() > 0) problems.add("the journal is not whole: " + String.join("; ", sent.journal.journal.gaps()));
        if (!sent.journal.journal.unsent().isEmpty()) {
            problems.add(sent.journal.journal.unsent().size() + " pulse(s) asked for were never sent: " + String.join("; ", sent.journal.journal.unsent()));
        }
        if (!sent.journal.journal.pending().isEmpty()) {
            problems.add(sent.journal.journal.pending().size() + " pulse(s) still stood or waited when the journal stopped, so their end is"
                    + " not journalled: " + String.join("; ", sent.journal.journal.pending()));
        }
        if (sm.isEmpty() || fm.isEmpty()) {
            String what = sm.isEmpty() ? String.format("no marker (a code other than 0) is journalled on port 0x%x", sent.port)
                    : "the file holds no marker (" + file.source() + ")";
            return new Result(file, sent, null, what, List.of(), NO_EVIDENCE, "NO EVIDENCE: " + what + tail(problems));
        }
        TimePairing.Result paired = TimePairing.pair(ta, spread, ca, tb, cb, tolerance(file), true, false);
        if (paired.fit() == null) {
            return new Result(file, sent, null, paired.ambiguous(), List.of(), NO_EVIDENCE,
                    "NO EVIDENCE: the markers cannot be aligned unambiguously: " + paired.ambiguous() + tail(problems));
        }
        TimePairing.Fit fit = paired.fit();
        List<Pulse> pulses = new ArrayList<>();
        for (int i = 0; i < ta.length; i++) {
            double expected = fit.at(ta[i]);
            int m = paired.toB()[i];
            if (m >= 0) {
                pulses.add(new Pulse(ca[i] == cb[m] ? Kind.MATCHED : Kind.WRONG_CODE, sm.get(i), fm.get(m), tb[m] - expected, expected));
            } else {
                boolean outside = expected < 0 || file.lengthNs() >= 0 && expected > file.lengthNs();
                pulses.add(new Pulse(outside ? Kind.OUTSIDE : Kind.MISSING, sm.get(i), null, Double.NaN, expected));
            }
        }
        for (int m = 0; m < tb.length; m++) if (paired.toA()[m] < 0) pulses.add(new Pulse(Kind.EXTRA, null, fm.get(m), Double.NaN, Double.NaN));
        pulses.sort((x, y) -> Double.compare(onFile(x), onFile(y)));
        Result partial = new Result(file, sent, fit, null, pulses, FINE, "");
        long matched = partial.count(Kind.MATCHED), wrong = partial.count(Kind.WRONG_CODE), missing = partial.count(Kind.MISSING),
                extra = partial.count(Kind.EXTRA), outside = partial.count(Kind.OUTSIDE);
        List<String> found = new ArrayList<>();
        if (missing > 0) found.add(missing + " missing");
        if (wrong > 0) found.add(wrong + " with the wrong code");
        if (extra > 0) found.add(extra + " extra marker" + (extra == 1 ? "" : "s"));
        if (outside > 0) found.add(outside + " outside the file (sent before it began or after it ended, so not recorded)");
        long late = lateNs < 0 ? 0 : pulses.stream().filter(p -> p.latencyNs() > lateNs).count();
        if (late > 0) found.add(late + " later than --late " + recorder.model.Trace.plain(lateNs) + " ms against the fit");
        if (Boolean.TRUE.equals(sent.journal.journal.certain()) && matched + wrong > 0) {
            found.add("A CONTRADICTION: the journal says tavlin.Port found a certain obstacle, so that no write could take effect, yet the file holds "
                    + (matched + wrong) + " of its markers; the journal's obstacle check is wrong on this PC, or the file is of another session");
        }
        found.addAll(problems);
        int status = found.isEmpty() ? FINE : PROBLEMS;
        String verdict = found.isEmpty() ? String.format("fine: every one of the %d markers sent is in the file with its code%s", matched,
                lateNs >= 0 ? ", none later than --late " + recorder.model.Trace.plain(lateNs) + " ms against the fit" : "")
                : "PROBLEMS: of " + sm.size() + " markers sent, " + matched + " arrived as sent; " + String.join("; ", found);
        return new Result(file, sent, fit, null, pulses, status, verdict);
    }

    private static String tail(List<String> problems) {
        return problems.isEmpty() ? "" : "; and " + String.join("; ", problems);
    }

    /** Where a pulse sits on the file's clock, to list them in order. */
    static double onFile(Pulse p) {
        return p.recorded() != null ? p.recorded().ns() : p.expectedNs();
    }
}
