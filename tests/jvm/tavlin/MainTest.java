package tavlin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The command line in-process. CAP_SYS_RAWIO is dropped here, so good input ends in status 1. */
class MainTest {
    record Result(int status, String out, String err) {}

    static Result run(String... args) {
        var out = new ByteArrayOutputStream();
        var err = new ByteArrayOutputStream();
        int status = Main.run(args, new PrintStream(out, true, StandardCharsets.UTF_8), new PrintStream(err, true, StandardCharsets.UTF_8));
        return new Result(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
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
        "0x378 --check     | unknown option --check",
    })
    void badInputExitsTwoNamingTheArgument(String line, String message) {
        Result r = run(line.isEmpty() ? new String[0] : line.split(" "));
        assertEquals(2, r.status(), r.err());
        assertTrue(r.err().startsWith("tavlin: " + message), r.err());
        assertTrue(r.err().contains("usage: java -jar tavlin.jar PORT BYTE..."), r.err());
        assertEquals("", r.out());
    }

    @ParameterizedTest(name = "[{0}]")
    @CsvSource({"0x378 0x41 66 0xff 0", "0 0", "0xFFFF 255", "888 0X2a"})
    void goodInputWritesThenReportsWhyItHadNoEffect(String line) {
        Result r = run(line.split(" "));
        assertEquals(1, r.status(), r.err());
        assertTrue(r.err().contains("writes have no effect: the calling thread lacks CAP_SYS_RAWIO"), r.err());
        assertEquals("", r.out());
    }

    @Test
    void checkPrintsTheLibraryAndTheReasons() {
        Result r = run("--check");
        assertEquals(1, r.status(), r.out());
        assertTrue(r.out().startsWith("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")\n"), r.out());
        assertTrue(r.out().contains("writes have no effect: the calling thread lacks CAP_SYS_RAWIO"), r.out());
        assertEquals("", r.err());
    }

    @Test
    void helpGivesTheVersionAndUsage() {
        Result r = run("--help");
        assertEquals(0, r.status());
        assertTrue(r.out().startsWith("Tavlin " + Port.VERSION + ": "), r.out());
        assertTrue(r.out().contains("usage: java -jar tavlin.jar PORT BYTE..."), r.out());
        assertTrue(Port.VERSION.matches("\\d+\\.\\d+\\.\\d+"), Port.VERSION);
    }
}
