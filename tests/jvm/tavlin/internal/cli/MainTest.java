// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.Port;
import tavlin.internal.FreshJvm;
import tavlin.internal.diag.Diagnostics;
import tavlin.internal.diag.FoundPort;
import tavlin.internal.diag.PortFinder;
import tavlin.internal.order.Writes;

/**
 * The command line, in-process and in fresh JVMs. CAP_SYS_RAWIO is dropped here, so good input
 * ends in status 1.
 */
class MainTest {
    static final String README = System.getProperty("tavlin.test.readme");
    static final String PLANTED = System.getProperty("tavlin.test.planted");

    static final String USAGE = "usage: java -jar tavlin.jar [--any-port] [--journal FILE] PORT BYTE...";
    /** A machine that lists no parallel port, whatever this one has. */
    static final PortFinder NO_PORTS = new PortFinder(Path.of("/nonexistent-root"));

    /** One write that went through tavlin.Port's write path, whether or not the kernel let it through. */
    record Written(Writes.Kind kind, int port, int value, long before, long after) {}

    record Result(int status, String out, String err, List<Written> written) {}

    static Result run(String... args) {
        return run(NO_PORTS, args);
    }

    /** Runs the command line in-process with the ports {@code finder} lists, noting every write it makes. */
    static Result run(PortFinder finder, String... args) {
        var out = new ByteArrayOutputStream();
        var err = new ByteArrayOutputStream();
        List<Written> written = Collections.synchronizedList(new ArrayList<>());
        Writes.sink((kind, port, value, before, after, asked) -> written.add(new Written(kind, port, value, before, after)));
        int status;
        try {
            status = Commands.run(args, new PrintStream(out, true, StandardCharsets.UTF_8), new PrintStream(err, true, StandardCharsets.UTF_8), finder);
        } finally {
            Writes.sink(null);
        }
        return new Result(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8), List.copyOf(written));
    }

    /** A stream that cannot be written, as standard output is when it goes to /dev/full. */
    static PrintStream full() {
        return new PrintStream(new OutputStream() {
            @Override
            public void write(int b) throws IOException {
                throw new IOException("No space left on device");
            }
        }, true, StandardCharsets.UTF_8);
    }

    @ParameterizedTest(name = "[{0}] -> {1}")
    @CsvSource(delimiter = '|', value = {
        "''                | missing PORT and BYTE",
        "0x378             | missing BYTE",
        "0x10000 1         | PORT '0x10000' is out of range 0 to 0xFFFF",
        "65536 1           | PORT '65536' is out of range",
        "-1 1              | PORT '-1' is not a decimal or 0x-hex number",
        "+888 1            | PORT '+888' is not a decimal or 0x-hex number",
        "0x 1              | PORT '0x' is not a decimal or 0x-hex number",
        "lpt1 1            | PORT 'lpt1' is not a decimal or 0x-hex number",
        "99999999999999999999 1 | PORT '99999999999999999999' is out of range",
        "0x378 256         | BYTE '256' is out of range 0 to 0xFF",
        "0x378 0x1FF       | BYTE '0x1FF' is out of range",
        "0x378 1 2 -5      | BYTE '-5' is not a decimal or 0x-hex number",
        "0x378 1e3         | BYTE '1e3' is not a decimal or 0x-hex number",
        "0x378 0x4G        | BYTE '0x4G' is not a decimal or 0x-hex number",
        "0x378 ٣           | BYTE '٣' is not a decimal or 0x-hex number",
        "--bogus           | unknown option --bogus",
        "0x378 --check     | --check takes no other argument",
        "--help 0x378      | --help takes no other argument",
        "--version --list  | --version takes no other argument",
        "--any-port --any-port 0x378 1 | --any-port given twice",
        "--journal         | --journal needs FILE after it",
        "--journal --any-port 0x378 1 | --journal needs FILE after it",
        "--journal a --journal b 0x378 1 | --journal given twice",
        "--any-port        | missing PORT and BYTE",
        // --pulse PORT CODE MS [CODE MS]... [--gap MS]
        "--pulse           | --pulse needs PORT CODE MS",
        "--pulse 0x378     | missing CODE and MS after PORT: --pulse PORT CODE MS [CODE MS]...",
        "--pulse 0x378 7   | CODE '7' has no MS after it: --pulse PORT CODE MS [CODE MS]...",
        "--pulse 0x378 1 5 2 | CODE '2' has no MS after it",
        "0x378 --pulse 1 5 | --pulse comes before its PORT",
        "--pulse --pulse 0x378 1 5 | --pulse given twice",
        "--pulse 0x10000 1 5 | PORT '0x10000' is out of range 0 to 0xFFFF",
        "--pulse 0x378 0 5 | CODE '0' is out of range 1 to 255: a pulse of 0 is no pulse",
        "--pulse 0x378 256 5 | CODE '256' is out of range 1 to 255: a larger code would lose its high bits",
        "--pulse 0x378 0x100 5 | CODE '0x100' is out of range 1 to 255",
        "--pulse 0x378 1 5 99999999999 5 | CODE '99999999999' is out of range 1 to 255",
        "--pulse 0x378 x 5 | CODE 'x' is not a decimal or 0x-hex number",
        "--pulse 0x378 1 -5 | MS '-5' is not a number of milliseconds such as 5 or 0.5",
        "--pulse 0x378 1 1e3 | MS '1e3' is not a number of milliseconds",
        "--pulse 0x378 1 0x5 | MS '0x5' is not a number of milliseconds",
        "--pulse 0x378 1 NaN | MS 'NaN' is not a number of milliseconds",
        "--pulse 0x378 1 5ms | MS '5ms' is not a number of milliseconds",
        "--pulse 0x378 1 . | MS '.' is not a number of milliseconds",
        "--pulse 0x378 1 99999999999999999999 | MS '99999999999999999999' is too long: at most about 9.2e12 ms",
        "--pulse 0x378 1 5 2 5 --gap | --gap needs MS after it",
        "--pulse 0x378 1 5 --gap -1 | --gap MS '-1' is not a number of milliseconds",
        "--pulse 0x378 1 5 --gap 2 --gap 3 | --gap given twice",
        "0x378 1 --gap 5   | --gap is for --pulse, the time between its pulses",
        "--gap 5 0x378 1   | --gap is for --pulse",
        // Checked in full first: a bad last argument leaves nothing half written.
        "--pulse 0x378 1 5 2 5 3 bad | MS 'bad' is not a number of milliseconds",
    })
    void badInputExitsTwoNamingTheArgument(String line, String message) {
        Result r = run(line.isEmpty() ? new String[0] : line.split(" "));
        assertEquals(2, r.status(), r.err());
        assertTrue(r.err().startsWith("tavlin: " + message), r.err());
        assertTrue(r.err().contains(USAGE), r.err());
        assertEquals("", r.out());
        assertEquals(List.of(), r.written());
    }

    @ParameterizedTest(name = "[{0}]")
    @CsvSource(delimiter = '|', value = {
        "0x378 0x41 66 0xff 0 | write 0x378=41, write 0x378=42, write 0x378=FF, write 0x378=00",
        "0x10 0               | write 0x10=00",
        "0xFFFF 255           | write 0xffff=FF",
        "888 0X2a             | write 0x378=2A",
    })
    void goodInputWritesThenReportsWhyItHadNoEffect(String line, String writes) {
        Result r = run(line.split(" "));
        assertEquals(1, r.status(), r.err());
        assertTrue(r.err().contains("writes have no effect: the calling thread lacks CAP_SYS_RAWIO"), r.err());
        assertEquals("", r.out());
        assertEquals(writes, shown(r.written()));
    }

    /**
     * A throwable no command expects, an Error above all, is one line and the JVM's own status 1
     * for it, never a trace: here thrown where the command asks what stops its writes.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"out of memory", "out of stack", "internal error"})
    void anUnexpectedThrowableIsOneLine(String kind) {
        java.util.function.Supplier<List<Diagnostics.Finding>> real = Commands.obstacles;
        Result r;
        try {
            Commands.obstacles = () -> {
                switch (kind) {
                    case "out of memory" -> throw new OutOfMemoryError("Java heap space");
                    case "out of stack" -> throw new StackOverflowError();
                    default -> throw new IllegalStateException("a stand-in for a fault of Tavlin's own");
                }
            };
            r = run("--any-port 0xe000 5".split(" "));
        } finally {
            Commands.obstacles = real;
        }
        assertEquals(1, r.status(), r.err());
        assertEquals(1, r.err().lines().count(), r.err());
        String remedy = switch (kind) {
            case "out of memory" -> "MiB of heap; give java more, such as -Xmx";
            case "out of stack" -> "give java more, such as -Xss";
            default -> "please report it: java.lang.IllegalStateException: a stand-in for a fault of Tavlin's own at ";
        };
        assertTrue(r.err().startsWith("tavlin: " + kind) && r.err().contains(remedy), r.err());
    }

    /** A --gap below a hold it follows is kept as the hold, and a note on one line says so and why. */
    @ParameterizedTest(name = "[{0}]")
    @CsvSource(delimiter = '|', value = {
        "1 5 2 5 --gap 1   | tavlin: --gap 1 ms is shorter than the 5 ms hold before it, so that 0 stands 5 ms: after a pulse's 0 the port rests at least that pulse's hold",
        "1 5 2 0.5 3 1 --gap 0.25 | tavlin: --gap 0.25 ms is shorter than the 5 ms hold before it, so that 0 stands 5 ms",
        "1 5 2 5 --gap 5   | ",
        "1 5 --gap 1       | ",
    })
    void aGapBelowAHoldIsAcceptedWithANote(String pulses, String note) {
        // No obstacle here, so that the pulses are sent: a certain one would stop them first.
        java.util.function.Supplier<List<Diagnostics.Finding>> real = Commands.obstacles;
        Result r;
        try {
            Commands.obstacles = List::of;
            r = run(("--any-port --pulse 0x378 " + pulses).split(" "));
        } finally {
            Commands.obstacles = real;
        }
        assertEquals(0, r.status(), r.err());
        List<String> lines = List.of(r.err().split("\n"));
        if (note == null) assertFalse(r.err().contains("--gap"), r.err());
        else assertEquals(1, lines.stream().filter(l -> l.startsWith(note)).count(), r.err());
        assertEquals(pulses.split(" --gap")[0].split(" ").length / 2, r.written().stream().filter(w -> w.kind() == Writes.Kind.CODE).count());
    }

    /** Writes as {@code kind 0xport=VALUE}, in the order they were made. */
    static String shown(List<Written> written) {
        return String.join(", ", written.stream().sorted(java.util.Comparator.comparingLong(Written::before))
                .map(w -> String.format("%s 0x%x=%02X", w.kind().label, w.port(), w.value())).toList());
    }

    @Test
    void checkPrintsTheLibraryAndTheReasons() {
        Result r = run("--check");
        assertEquals(1, r.status(), r.out());
        assertTrue(r.out().startsWith("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")\n"), r.out());
        assertTrue(r.out().contains("writes have no effect: the calling thread lacks CAP_SYS_RAWIO"), r.out());
        assertEquals("", r.err());
    }

    /**
     * Status 4 wins over every other, but only where something was to be printed there; the
     * other stream then says what was lost.
     */
    @ParameterizedTest(name = "[{0}] with {1} full -> {2}")
    @CsvSource({
        "--help,     stdout, 4", "--help,     stderr, 0",
        "--check,    stdout, 4", "--check,    stderr, 1",
        "0x378 1,    stderr, 4", "0x378 1,    stdout, 1",
        "--bogus,    stderr, 4", "--bogus,    stdout, 2",
    })
    void anOutputThatCannotBeWrittenIsStatus4(String line, String full, int status) {
        boolean outFull = full.equals("stdout");
        var other = new ByteArrayOutputStream();
        PrintStream written = new PrintStream(other, true, StandardCharsets.UTF_8);
        assertEquals(status, Commands.run(line.split(" "), outFull ? full() : written, outFull ? written : full()));
        String lost = "tavlin: " + Commands.lost(outFull ? "standard output" : "standard error") + "\n";
        String said = other.toString(StandardCharsets.UTF_8);
        assertEquals(status == 4, said.endsWith(lost), said);
    }

    /** One table: the help text states every status as Commands has it, and the tables of the README and docs/command-line.md are the same. */
    @Test
    void exitStatusesAreOneTable() throws IOException {
        List<String> table = new ArrayList<>();
        for (Commands.Status s : Commands.Status.values()) table.add(s.code + "  " + s.meaning);
        assertEquals(List.of(0, 1, 2, 3, 4, 5), Stream.of(Commands.Status.values()).map(s -> s.code).toList());

        String help = run("--help").out();
        List<String> inHelp = help.lines().dropWhile(l -> !l.startsWith("Exit status")).skip(1).map(String::strip).toList();
        assertEquals(table, inHelp, help);
        assertFalse(help.contains("written ("), "status 0 is not \"written\": nothing tells whether ioperm granted it");

        for (Path page : List.of(Path.of(README), Path.of(README).resolveSibling("docs/command-line.md"))) {
            List<String> inPage = Files.readAllLines(page).stream().dropWhile(l -> !l.equals("| status | meaning |")).skip(2)
                    .takeWhile(l -> l.startsWith("| ")).map(l -> l.replaceAll("^\\| (\\d) \\| (.*) \\|$", "$1  $2")).toList();
            assertEquals(table, inPage, page + "'s table of exit statuses");
        }
    }

    /** In fresh JVMs, on the real streams and with the real library search. */
    @ParameterizedTest(name = "[{0}] {1}")
    @CsvSource(delimiter = '|', value = {
        // The property names a library that leaves a mark when loaded: help must not load it.
        "--help          | planted      | 0 | ",
        "-h              | planted      | 0 | ",
        "--check         | planted      | 1 | (tavlin.library)",
        "--version       | planted      | 0 | Tavlin ",
        // A refused port is refused before anything loads, on every machine: 0x64 is never safe.
        "0x64 0xFE       | planted      | 2 | tavlin: refused port 0x64, the keyboard controller's command port",
        "--pulse 100 1 5 | planted      | 2 | tavlin: refused port 100 (100 is decimal, 0x64)",
        "--any-port --pulse 0xe010 1 1 | unloadable | 3 | tavlin: Tavlin could not load libtavlin.so",
        // Every command, with each stream going to /dev/full; the other says what was lost.
        "--help          | stdout full  | 4 | tavlin: standard output could not be written",
        "--help          | stderr full  | 0 | ",
        "--check         | stdout full  | 4 | tavlin: standard output could not be written",
        "--check         | stderr full  | 3 | library: not loaded",
        "0x378 1         | stdout full  | 3 | tavlin: Tavlin could not load libtavlin.so",
        "0x378 1         | stderr full  | 4 | tavlin: standard error could not be written",
        "--bogus         | stdout full  | 2 | tavlin: unknown option --bogus",
        "--bogus         | stderr full  | 4 | tavlin: standard error could not be written",
        "--check         | unloadable   | 3 | library: not loaded: Tavlin could not load libtavlin.so",
        "0x378 1         | unloadable   | 3 | tavlin: Tavlin could not load libtavlin.so",
    })
    void freshJvm(String line, String setting, int status, String printed, @TempDir Path tmp) throws Exception {
        Path mark = tmp.resolve("mark");
        String library = setting.equals("planted") ? PLANTED : "/nonexistent/libtavlin.so";
        List<String> args = new ArrayList<>(List.of("-Dtavlin.library=" + library, "-jar", FreshJvm.JAR));
        args.addAll(List.of(line.split(" ")));
        Path full = Path.of("/dev/full");
        FreshJvm.Result r = FreshJvm.run(List.of(), args, Map.of("TAVLIN_PLANTED_MARK", mark.toString()), null,
                setting.equals("stdout full") ? full : null, setting.equals("stderr full") ? full : null);
        assertEquals(status, r.status(), r.toString());
        if (setting.equals("planted")) {
            assertEquals(status == 1, Files.exists(mark), "loaded the library: " + r);
        }
        if (printed != null) assertTrue((r.out() + r.err()).contains(printed), r.toString());
        assertFalse((r.out() + r.err()).contains("\tat "), "a stack trace: " + r);
    }

    /** --list prints what this machine has, and never loads the library, whatever it finds. */
    @Test
    void listPrintsThePortsFoundAndNeverLoadsTheLibrary(@TempDir Path tmp) throws Exception {
        Path mark = tmp.resolve("mark");
        FreshJvm.Result r = FreshJvm.run(List.of(), List.of("-Dtavlin.library=" + PLANTED, "-jar", FreshJvm.JAR, "--list"),
                Map.of("TAVLIN_PLANTED_MARK", mark.toString()), null);
        List<FoundPort> ports = PortFinder.ofThisMachine().find();
        StringBuilder lines = new StringBuilder();
        for (FoundPort p : ports) lines.append(p).append('\n');
        assertEquals(ports.isEmpty() ? 1 : 0, r.status(), r.toString());
        assertEquals(lines.toString(), r.out());
        if (ports.isEmpty()) assertTrue(r.err().startsWith("tavlin: no parallel port"), r.toString());
        assertFalse(Files.exists(mark), "--list loaded the library: " + r);
    }

    /** --list writes the ports to standard output, or why there is none to standard error: status 4 where that one is full. */
    @ParameterizedTest(name = "{0} full")
    @ValueSource(strings = {"stdout", "stderr"})
    void listWithAFullStream(String full) throws Exception {
        boolean outFull = full.equals("stdout");
        Path devFull = Path.of("/dev/full");
        FreshJvm.Result r = FreshJvm.run(List.of(), List.of("-jar", FreshJvm.JAR, "--list"), Map.of(), null,
                outFull ? devFull : null, outFull ? null : devFull);
        boolean none = PortFinder.ofThisMachine().find().isEmpty();
        boolean lost = none != outFull;
        assertEquals(lost ? 4 : none ? 1 : 0, r.status(), r.toString());
        assertEquals(lost, (outFull ? r.err() : r.out()).contains("tavlin: " + Commands.lost(outFull ? "standard output" : "standard error")), r.toString());
    }

    @Test
    void helpGivesTheVersionAndUsage() {
        Result r = run("--help");
        assertEquals(0, r.status());
        assertTrue(r.out().startsWith("Tavlin " + Port.VERSION + ": "), r.out());
        assertTrue(r.out().contains(USAGE), r.out());
        assertTrue(Port.VERSION.matches("\\d+\\.\\d+\\.\\d+"), Port.VERSION);
        assertEquals(new Result(0, "Tavlin " + Port.VERSION + "\n", "", List.of()), run("--version"));
    }

    /** Help gives --pulse's grammar, --gap's default, and every port it never writes. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {
        "java -jar tavlin.jar [--any-port] [--journal FILE] --pulse PORT CODE MS [CODE MS]... [--gap MS]",
        "each CODE (1 to 255, decimal or 0x-hex) stands at\n             least MS milliseconds",
        "by default as long\n             as the code before it",
        "378 is decimal, the port 0x17a",
        "\n  0x20-0x21    the interrupt controller", "\n  0x40-0x43    the timer", "\n  0x60         the keyboard controller's data port",
        "\n  0x64         the keyboard controller's command port", "\n  0x70-0x71    the CMOS clock",
        "\n  0x92         system control port A", "\n  0xcf8-0xcff  PCI configuration",
    })
    void helpGivesThePulseGrammarAndThePortRules(String part) {
        String help = run("--help").out();
        assertTrue(help.contains(part), help);
    }
}
