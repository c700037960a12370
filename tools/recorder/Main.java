// SPDX-License-Identifier: Apache-2.0
package recorder;

import java.io.BufferedWriter;
import java.io.FileDescriptor;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import recorder.amplifier.AmpFile;
import recorder.capture.Capture;
import recorder.capture.StartMark;
import recorder.model.Columns;
import recorder.model.JournalReader;
import recorder.model.Recording;
import recorder.model.Text;
import recorder.model.Trace;
import recorder.picture.Plot;
import recorder.report.Compare;
import recorder.report.Events;
import recorder.report.Onsets;
import recorder.report.Report;
import recorder.report.Verdict;
import recorder.verify.Simulated;
import recorder.verify.Verify;
import tavlin.files.OutputFile;
import tavlin.journalformat.JournalFormat;

/**
 * scripts/record's host side. "record" is the recorder on machine/run's sockets; "report" reads
 * a recording it wrote, or tavlin.Port's journal from any machine; "compare" sets a journal
 * beside a recording of the same run. Every failure is one line on standard error, never a trace.
 */
public final class Main {
    private static final String USAGE = """
            usage: java -jar tavlin-recorder.jar record --start PORT [OPTION]... SOCKET...
                   java -jar tavlin-recorder.jar report [OPTION]... FILE...
                   java -jar tavlin-recorder.jar compare [OPTION]... RECORDING JOURNAL...
                   java -jar tavlin-recorder.jar verify [OPTION]... AMPFILE JOURNAL...
                   java -jar tavlin-recorder.jar journal-format [FILE]
              record: connects to each of machine/run --record's sockets (@SOCKET@) and
                stamps every byte with the host's monotonic clock as it arrives. The socket of
                --start PORT receives one byte as the command starts and one as it ends.
              report: reads a recording (CSV, first line time_ms,port,value) or journals of
                tavlin.Port (first line @WORDS@ N, of version 1 to @VERSION@), told apart by that
                first line; journals of one run together, both files where one ends \"# continued in FILE\".
              compare: each pulse's width by the journal and by the recorder, side by side.
              verify: the amplifier's own file (BDF, EDF/EDF+, a BrainVision .vhdr or a CSV of
                time_s,code lines, told by content) beside the session's journals: the clocks fitted,
                and each pulse matched (with its latency against the fit), missing, extra, of the
                wrong code, or outside the file.
              journal-format: the journal's format as name=value lines, to FILE or standard output.
            """.replace("@SOCKET@", Options.SOCKET_NAME).replace("@WORDS@", JournalFormat.WORDS)
            .replace("@VERSION@", String.valueOf(JournalFormat.VERSION));
    /** The installed tavlin-report's own lines, before report's options. */
    private static final String REPORT = """
            usage: tavlin-report [OPTION]... FILE...    (man tavlin-report)
                   tavlin-report verify [OPTION]... AMPFILE JOURNAL...
              Says what an EEG recorder would log of each journal of tavlin.Port or recording FILE,
              and ends with a verdict that its exit status repeats. Journals of one run together.
              verify: the amplifier's own file (BDF, EDF/EDF+, a BrainVision .vhdr or a CSV of
                time_s,code lines, told by content) beside the session's journals.
            """;
    /** The options and report's exit statuses, which both usages end with. */
    private static final String OPTIONS = """
              --rate HZ      judges by a recorder at HZ as well as at 500, 1000 and 2048 Hz
              --hold MS      the hold the program asked for, which a recording and a journal of
                             version 1 do not record: there a journal's pulse that stood shorter
                             is a problem. A journal of version 2 or later records each pulse's
                             own hold, and a pulse cut before its own ended is a problem without
                             --hold; since one program may mix holds, --hold there is no floor,
                             and only counts the pulses that asked for a hold other than MS
              --late MS      a code that landed later than MS after the moment it was asked for
                             is a problem. Without --late the bound is @LATE@ ms wherever the
                             journal records that moment (version 2 or later); a lab PC
                             scheduled as docs/lab-pc.md says kept every code within 3 ms
              --journal PATH a journal of the same run, or a folder of them, set beside the
                             recording (record: read once the command has ended)
              --csv FILE     writes the recording, one line per byte: time_ms,port,value
              --events FILE  writes every event as CSV, with what each rate makes of it
              --svg FILE     writes the picture: the events, what each rate logs, widths, gaps
                             (verify: each pulse's verdict, the latencies and their course)
              --all          prints every event and problem, not the first few
              --amplifier FILE  report: writes what an amplifier at the one --rate would record,
                             as BDF, EDF+ or BrainVision by FILE's name (.bdf, .edf, .vhdr)
              --channel LABEL   verify: the trigger signal (default: the first labelled Status,
                             Trigger, TRIG or STI 014, ignoring case; EDF+'s annotations first)
              --mask BITS    verify: the trigger bits, default 0xff, the 8 data lines
              --port PORT    verify: the journal's port wired to the amplifier, where it has several
              --responses    verify: BrainVision's Response markers count as codes too
              --quiet        prints no analysis
            report's exit status, the same with --quiet:
              0  fine: every marker sent is logged at every rate asked
              1  a file could not be read or written, or any other error, the heap run out
                 among them: one line, never a trace;  2  a bad command line
              3  problems: a marker may be missed or merge at some rate, a code is never reset or
                 written again with no reset, a journal's pulse was cut before its own hold ended
                 or stood shorter than --hold, a pulse asked for was dropped or refused at the JVM's
                 end or still pending when the journal stopped, a code landed before the moment
                 asked for or later than --late (or @LATE@ ms), or the journal is not whole: it
                 lost records, was cut off (from version 3: it has no closing line), skips or
                 repeats a seq, or goes on in a file not given
              4  no evidence: a run's journal began or ended with a certain obstacle (or does not
                 say), so no write of it may have taken effect; each run is judged alone, and the
                 worst one gives the status; no marker was sent at all (in the records read); or
                 --late was asked of a recording or a journal of version 1, which record no moment
                 asked for
            verify's exit status: 0 every pulse matched (within --late against the fit, where
              given); 1 a file that cannot be read or is broken; 2 a bad command line; 3 problems:
              missing, extra, wrong code, outside, later than --late, a journal not whole, or one
              that claims a certain obstacle while the file holds its markers; 4 no evidence: no
              trigger channel, annotations or marker, or markers that cannot be aligned unambiguously.
            """.replace("@LATE@", Trace.plain(Onsets.DEFAULT_LATE_NS));
    /** Who speaks: tavlin-report where the installed wrapper runs the recorder (its -D), else the recorder itself. */
    private static final String NAME = System.getProperty("tavlin.recorder.name", "tavlin-recorder");

    /** The usage of the command that was run: tavlin-report's speaks of it alone. */
    private static String usage() {
        return NAME.equals("tavlin-report") ? REPORT + OPTIONS
                : USAGE + OPTIONS + "record and compare exit 0 once they have done their work, whatever their analysis says.\n";
    }

    private Main() {}

    public static void main(String[] args) {
        System.setOut(Console.of(FileDescriptor.out, "stdout.encoding"));
        System.setErr(Console.of(FileDescriptor.err, "stderr.encoding"));
        try {
            int status = run(args);
            if (status != 0) System.exit(status);
        } catch (Options.Usage | Verify.Usage e) {
            if (!e.getMessage().isEmpty()) System.err.println(NAME + ": " + e.getMessage());
            System.err.print(usage());
            System.exit(2);
        } catch (IllegalArgumentException | IllegalStateException | UncheckedIOException e) {
            System.err.println(NAME + ": " + e.getMessage());
            System.exit(1);
        } catch (IOException e) {
            System.err.println(NAME + ": " + Text.why(e));
            System.exit(1);
        } catch (InterruptedException e) {
            System.err.println(NAME + ": interrupted");
            System.exit(1);
        } catch (RuntimeException | Error e) {
            // An Error too, such as OutOfMemoryError: one line and status 1, never a trace, even
            // where the line itself cannot be printed.
            try {
                System.err.println(NAME + ": " + unexpected(e));
            } finally {
                System.exit(1);
            }
        }
    }

    /**
     * A throwable that no command expects, in one line: the JVM's memory or stack where it ran
     * out of them, with the option that gives more, else where it was thrown, for a report.
     */
    static String unexpected(Throwable e) {
        if (e instanceof OutOfMemoryError) {
            long mib = Runtime.getRuntime().maxMemory() >> 20;
            return "out of memory (" + e + ") with at most " + mib + " MiB of heap; give java more, such as"
                    + " JAVA_TOOL_OPTIONS=-Xmx" + Math.max(2 * mib, 1024) + "m";
        }
        // A page of a mapped column that the disk has no room for faults when it is written.
        if (e instanceof InternalError && Columns.spilledIn() != null) {
            return "no room for a long journal's columns in " + Columns.spilledIn() + " (" + e.getMessage() + "); " + Columns.ROOM;
        }
        if (e instanceof StackOverflowError) return "out of stack (" + e + "); give java more, such as JAVA_TOOL_OPTIONS=-Xss16m";
        StackTraceElement[] at = e.getStackTrace();
        return "internal error, please report it: " + e + (at.length > 0 ? " at " + at[0] : "");
    }

    /** Runs the command; returns report's verdict as its exit status (Verdict), 0 for the other commands. */
    static int run(String[] args) throws IOException, InterruptedException {
        if (args.length == 0) throw new Options.Usage("");
        String mode = args[0];
        // Asked for anywhere on the line, as a lab types it after the options it wonders about.
        if (List.of(args).contains("--help") || List.of(args).contains("-h")) {
            System.out.print(usage());
            return 0;
        }
        if (mode.equals("journal-format")) {
            if (args.length > 2) throw new Options.Usage("journal-format takes at most a file");
            if (args.length == 2) write("journal-format", Options.output("journal-format", args[1]), JournalFormat.describe());
            else System.out.print(JournalFormat.describe());
            return 0;
        }
        Options o = Options.parse(args);
        // Refused before a recording is made or read, not after: the rule of tavlin.files.
        for (String[] out : new String[][] {{"--csv", o.csv}, {"--svg", o.svg}, {"--events", o.events}, {"--amplifier", o.amplifier}})
            if (out[1] != null) OutputFile.check(out[0], out[1]);
        if (mode.equals("verify")) {
            return Verify.run(new Verify.Settings(Path.of(o.rest.get(0)), o.rest.subList(1, o.rest.size()).stream().map(Path::of).toList(),
                    new AmpFile.Choice(o.channel, o.mask, o.responses), o.port, o.late, o.events, o.svg, o.all, o.quiet));
        }
        Recording recording;
        if (mode.equals("record")) {
            recording = StartMark.of(Capture.collect(o.rest.stream().map(Path::of).toList(), Options::portOf, 120_000_000_000L), o.start);
        } else if (mode.equals("compare")) {
            recording = Recording.read(List.of(Path.of(o.rest.get(0))));
            o.journals.addAll(o.rest.subList(1, o.rest.size()));
        } else {
            recording = Recording.read(o.rest.stream().map(Path::of).toList());
        }
        List<String> journals = o.journals;
        String csv = o.csv, svg = o.svg, events = o.events;
        long hold = o.hold, late = o.late;
        boolean quiet = o.quiet, all = o.all;
        List<Double> rates = o.rates;
        if (csv != null) {
            // Refused as before any file is made: a journal is its own CSV.
            if (recording.source != Recording.Source.RECORDER) recording.csv();
            write("--csv", csv, recording::csv);
        }
        if (o.amplifier != null) Simulated.write(o.amplifier, recording, o.rates.get(o.rates.size() - 1), o.port);
        Compare.Pairing beside = null;
        if (!journals.isEmpty()) {
            if (recording.source == Recording.Source.JOURNAL) throw new IllegalArgumentException("--journal sets a journal beside a recording, and this is a journal itself");
            List<Path> files = journals(journals, mode.equals("record"));
            if (!files.isEmpty()) beside = Compare.pair(recording, Recording.read(files));
            else if (mode.equals("compare")) throw new IllegalArgumentException("no journal in " + String.join(", ", journals));
        }
        Report.Settings settings = new Report.Settings(rates, hold, all, late);
        Verdict verdict = Verdict.of(recording, settings);
        if (events != null) {
            Compare.Pairing pairing = beside;
            write("--events", events, out -> Events.write(out, recording, settings.rates(), pairing));
        }
        if (svg != null) write("--svg", svg, Plot.svg(recording, settings, verdict));
        // scripts/record reads record's status as the recorder's own: a verdict there would read as its failure.
        int status = mode.equals("report") ? verdict.status : 0;
        if (quiet) return status;
        if (!mode.equals("compare")) Report.write(System.out::append, recording, settings, verdict);
        if (beside != null) {
            if (!mode.equals("compare")) System.out.println("the journal of the same run, beside the recording");
            System.out.print(Compare.text(beside, hold, all));
        }
        return status;
    }

    /**
     * The journal files that PATHS name, a folder standing for every journal (*.csv) in it. After a
     * recording, a folder the command wrote no journal into is no error: not every command journals.
     */
    private static List<Path> journals(List<String> paths, boolean afterRecording) throws IOException {
        List<Path> files = new ArrayList<>();
        for (String name : paths) {
            Path path = Path.of(name);
            if (!Files.isDirectory(path)) {
                files.add(path);
                continue;
            }
            try (Stream<Path> inside = Files.list(path)) {
                for (Path f : inside.sorted().toList()) {
                    try {
                        if (Files.isRegularFile(f) && f.toString().endsWith(".csv") && JournalReader.is(Text.read(f))) files.add(f);
                    } catch (IllegalArgumentException | UncheckedIOException e) {
                        // An empty file is a journal whose JVM died before its first line.
                        if (!afterRecording) throw e;
                        System.err.println(NAME + ": skipped " + f + ": " + e.getMessage());
                    }
                }
            }
        }
        return files;
    }

    private static void write(String what, String file, String text) {
        try {
            OutputFile.write(what, file, text);
        } catch (IOException e) {
            throw new UncheckedIOException(e.getMessage(), e);
        }
    }

    /** What a command writes into a file, as it goes. */
    private interface Output {
        void to(Writer out) throws IOException;
    }

    /** Writes a file as its text is made, so that a long day's is never held whole; whole or not at all, as any output. */
    private static void write(String what, String file, Output text) {
        try {
            OutputFile.write(what, file, bytes -> {
                Writer out = new BufferedWriter(new OutputStreamWriter(bytes, StandardCharsets.UTF_8), 1 << 16);
                text.to(out);
                out.flush();
            });
        } catch (IOException e) {
            throw new UncheckedIOException(e.getMessage(), e);
        }
    }
}
