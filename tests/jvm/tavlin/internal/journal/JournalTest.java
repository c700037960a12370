// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.Journal;
import tavlin.Port;
import tavlin.internal.FreshJvm;
import tavlin.internal.order.Writes;
import tavlin.journalformat.JournalFormat;
import tavlin.journalformat.JournalLine;

/** The journal on the refused path: every write of tavlin.Port recorded, none lost, none allocating. */
class JournalTest {
    @TempDir
    Path dir;

    @AfterEach
    void stop() {
        Journal.stop();
    }

    /**
     * The rows of a journal, after checking its header lines and its closing line, which must be
     * its last and count them, as every orderly end writes it.
     */
    static List<String[]> rows(Path file) throws Exception {
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(JournalFormat.MAGIC, lines.get(0));
        assertTrue(lines.get(1).matches("# anchor wall_ms=\\d+ nano_ns=-?\\d+"), lines.get(1));
        int header = lines.indexOf(JournalFormat.header());
        assertTrue(header > 0, "no column header");
        // CAP_SYS_RAWIO is dropped here: the journal must say that nothing it lists reached a port.
        assertTrue(lines.subList(0, header).contains("# certain-obstacle: yes"), () -> String.join("\n", lines));
        List<String[]> rows = new ArrayList<>();
        for (String line : lines.subList(header + 1, lines.size())) {
            if (!line.startsWith("#")) rows.add(line.split(",", -1));
        }
        JournalLine closed = JournalLine.read(lines.get(lines.size() - 1));
        assertEquals(JournalLine.Type.CLOSED, closed.type(), () -> "the last line is no closing line: " + String.join("\n", lines));
        assertEquals(rows.size(), closed.count(), "the rows the closing line counts");
        assertEquals(rows.size() - 1, closed.lastSeq(), "the last seq the closing line names");
        return rows;
    }

    /** The kind column's names are the format's, one for each kind of write, in the same order. */
    @Test
    void everyKindIsOneOfTheFormats() {
        List<String> labels = new ArrayList<>();
        for (Writes.Kind k : Writes.Kind.values()) labels.add(k.label);
        assertEquals(JournalFormat.KINDS, labels);
    }

    @Test
    void recordsEachWriteWithWhatItWasAndTheClockAroundIt() throws Exception {
        Path file = dir.resolve("j.csv");
        Journal.start(file.toString());
        assertEquals(file.toString(), Journal.file());
        Port.write(0x378, 0x1FF);
        long onset = Port.pulse(0x379, 7, 0.5);
        Journal.stop();
        List<String[]> rows = rows(file);
        assertEquals(3, rows.size());
        // The caller writes the code on a free port; Tavlin's own thread writes the 0.
        String me = Thread.currentThread().getName();
        String[][] expected = {{"0", "write", "0x378", "255", me}, {"1", "code", "0x379", "7", me},
            {"2", "zero", "0x379", "0", "tavlin-pulses"}};
        for (int i = 0; i < 3; i++) {
            String[] r = rows.get(i);
            for (int c = 0; c < 4; c++) assertEquals(expected[i][c], r[c], "row " + i + " column " + c);
            assertTrue(Long.parseLong(r[4]) <= Long.parseLong(r[5]), "before_ns after after_ns");
            assertEquals(expected[i][4], r[6], "the writing thread of row " + i);
        }
        assertEquals(onset, Long.parseLong(rows.get(1)[5]), "pulse returns the code's after_ns");
        assertTrue(Long.parseLong(rows.get(2)[4]) - Long.parseLong(rows.get(1)[5]) >= 500_000, "the hold between the two");
        // asked_ns, last: a write and a code were asked for by their call, before the native call
        // began; a 0 at the end of its code's hold.
        for (int i = 0; i < 2; i++) assertTrue(Long.parseLong(rows.get(i)[7]) <= Long.parseLong(rows.get(i)[4]), "row " + i + " asked after it began");
        assertEquals(onset + 500_000, Long.parseLong(rows.get(2)[7]), "the 0 is due at the end of the hold");
    }

    /** A scheduled code's record holds its moment, and it began no earlier. */
    @Test
    void recordsTheMomentAScheduledCodeWasAskedFor() throws Exception {
        Path file = dir.resolve("at.csv");
        Journal.start(file.toString());
        long at = System.nanoTime() + 20_000_000;
        long promised = Port.startPulseAt(0x378, 9, 1, at);
        Journal.stop();
        List<String[]> rows = rows(file);
        assertEquals(at, promised, "a free port promises the moment");
        assertEquals(List.of("code", "zero"), rows.stream().map(r -> r[1]).toList());
        assertEquals(at, Long.parseLong(rows.get(0)[7]));
        assertTrue(Long.parseLong(rows.get(0)[4]) - at >= 0, "the code's write began before its moment");
    }

    /** More records than the buffer holds, from several threads at once: none lost, each thread's in order. */
    @Test
    void losesNoRecordUnderConcurrentWriters() throws Exception {
        Path file = dir.resolve("many.csv");
        Journal.start(file.toString());
        int threads = 4;
        int each = 50_000;
        List<Thread> all = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int port = 0xE000 + t;
            Thread th = new Thread(() -> {
                for (int i = 0; i < each; i++) Port.write(port, i);
            }, "writer-" + t);
            all.add(th);
            th.start();
        }
        for (Thread th : all) th.join();
        Journal.stop();
        List<String[]> rows = rows(file);
        assertEquals(threads * each, rows.size());
        Map<String, Integer> nextValue = new HashMap<>();
        for (int i = 0; i < rows.size(); i++) {
            String[] r = rows.get(i);
            assertEquals(i, Integer.parseInt(r[0]), "sequence numbers in order, without a gap");
            int expected = nextValue.merge(r[6], 1, Integer::sum) - 1;
            assertEquals(expected & 0xFF, Integer.parseInt(r[3]), "thread " + r[6] + "'s writes in order");
            assertEquals(Integer.toHexString(0xE000 + Integer.parseInt(r[6].substring(7))), r[2].substring(2));
        }
    }

    /**
     * A thread renamed after it wrote keeps, in the records of those writes, the name it had then:
     * the spill that runs later must not put the new name on them.
     */
    @Test
    void recordsTheNameAThreadHadAtItsWrite() throws Exception {
        Path file = dir.resolve("renamed.csv");
        Journal.start(file.toString());
        Thread t = new Thread(() -> {
            Port.write(0x378, 1);
            Thread.currentThread().setName("trial-2");
            Port.write(0x378, 2);
            Thread.currentThread().setName("done");
        }, "trial-1");
        t.start();
        t.join();
        Journal.stop();
        List<String[]> rows = rows(file);
        assertEquals(2, rows.size());
        assertEquals("trial-1", rows.get(0)[6], "the name at the first write");
        assertEquals("trial-2", rows.get(1)[6], "the name at the second write");
    }

    @Test
    void allocatesNothingPerWrite() throws Exception {
        com.sun.management.ThreadMXBean mx = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        Journal.start(dir.resolve("alloc.csv").toString());
        for (int i = 0; i < 20_000; i++) Port.write(0x378, i); // compiled before counting
        long id = Thread.currentThread().getId();
        long before = mx.getThreadAllocatedBytes(id);
        for (int i = 0; i < 40_000; i++) Port.write(0x378, i);
        long bytes = mx.getThreadAllocatedBytes(id) - before;
        assertTrue(bytes < 40_000, bytes + " bytes allocated by 40,000 journalled writes");
    }

    /** A privileged process writes the file at a path that someone else may have named. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"exists", "link", "another user's link to a folder", "shared folder", "group folder", "another user's folder",
        "a link to /etc, a dot after it", "no folder"})
    void refusesAFileItCouldBeTrickedInto(String kind) throws Exception {
        Path target = dir.resolve("elsewhere");
        Files.writeString(target, "keep");
        Path file = dir.resolve("j.csv");
        String cause;
        switch (kind) {
            case "exists" -> {
                Files.writeString(file, "keep");
                cause = "exists already";
            }
            case "link" -> {
                Files.createSymbolicLink(file, target);
                cause = "is a symbolic link";
            }
            case "another user's link to a folder" -> {
                assumeTrue(Files.getAttribute(dir, "unix:uid").equals(0), "giving a link away needs root");
                Path link = Files.createSymbolicLink(dir.resolve("linked"), dir);
                Files.getFileAttributeView(link, java.nio.file.attribute.PosixFileAttributeView.class, java.nio.file.LinkOption.NOFOLLOW_LINKS)
                        .setOwner(dir.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("65534"));
                file = link.resolve("j.csv");
                cause = "the link " + link + " belongs to user 65534";
            }
            case "a link to /etc, a dot after it" -> {
                file = Files.createSymbolicLink(dir.resolve("etc"), Path.of("/etc")).resolve("./ld.so.preload");
                cause = "it lies in /etc, a folder of the system's own";
            }
            case "shared folder", "group folder" -> {
                Path shared = Files.createDirectory(dir.resolve("shared"));
                Files.setPosixFilePermissions(shared, PosixFilePermissions.fromString(kind.equals("shared folder") ? "rwxrwxrwx" : "rwxrwx---"));
                file = shared.resolve("j.csv");
                cause = "others may write to the folder " + shared + ", which is not sticky";
            }
            case "another user's folder" -> {
                assumeTrue(Files.getAttribute(dir, "unix:uid").equals(0), "giving a folder away needs root");
                Path theirs = Files.createDirectory(dir.resolve("theirs"));
                Files.setAttribute(theirs, "unix:uid", 65534);
                file = theirs.resolve("j.csv");
                cause = "belongs to user 65534, not to this process's user";
            }
            default -> {
                file = dir.resolve("missing/j.csv");
                cause = "does not exist";
            }
        }
        String name = file.toString();
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> Journal.start(name));
        assertTrue(e.getMessage().contains(cause) && e.getMessage().contains(name), e.getMessage());
        if (!List.of("exists", "link", "no folder").contains(kind)) assertTrue(e.getMessage().contains(" or /tmp"), "names a folder to use instead: " + e.getMessage());
        assertEquals(null, Journal.file());
        assertEquals("keep", Files.readString(target));
    }

    /**
     * A sticky folder such as /tmp keeps others from removing or renaming the new file, and the
     * user who ran sudo may own the folder: {@code sudo java ... --journal "$HOME/check.csv"}.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"sticky folder", "the sudo user's folder"})
    void acceptsAFolderNoOneElseCanSwapTheFileIn(String kind) throws Exception {
        Path folder = Files.createDirectory(dir.resolve("folder"));
        Map<String, String> env = new HashMap<>();
        if (kind.equals("sticky folder")) {
            // Java cannot set the sticky bit.
            assertEquals(0, new ProcessBuilder("chmod", "1777", folder.toString()).inheritIO().start().waitFor());
        } else {
            assumeTrue(Files.getAttribute(dir, "unix:uid").equals(0), "giving a folder away needs root");
            Files.setAttribute(folder, "unix:uid", 65534);
            env.put("SUDO_UID", "65534");
        }
        Path file = folder.resolve("j.csv");
        FreshJvm.Result r = FreshJvm.run(List.of(), List.of("-jar", FreshJvm.JAR, "--any-port", "--journal", file.toString(), "0xe000", "5"),
                env, null);
        assertEquals(1, r.status(), "refused here, so a certain obstacle, and no journal problem: " + r);
        assertEquals(List.of("write 5"), rows(file).stream().map(x -> x[1] + " " + x[3]).collect(java.util.stream.Collectors.toList()));
    }

    /** stop() waits for the 0 of a pulse it recorded the code of, and a second start by the program is refused. */
    @Test
    void stopKeepsThePulsesItStarted() throws Exception {
        Path file = dir.resolve("stop.csv");
        Journal.start(file.toString());
        IllegalStateException twice = assertThrows(IllegalStateException.class, () -> Journal.start(dir.resolve("second.csv").toString()));
        assertTrue(twice.getMessage().contains("already on, into " + file), twice.getMessage());
        Port.startPulse(0x379, 9, 50.0);
        Journal.stop();
        assertEquals(List.of("code 9", "zero 0"), rows(file).stream().map(x -> x[1] + " " + x[3]).collect(java.util.stream.Collectors.toList()));
    }

    /**
     * Under scripts/record, which sets the property, the program's own Journal.start takes over,
     * before or after the first use of Port: the property's file points to the program's, which
     * holds what came after, and a second start by the program is still refused.
     */
    @ParameterizedTest(name = "Journal.start {0}")
    @ValueSource(strings = {"after the first write", "before the first use of Port"})
    void theProgramsOwnJournalTakesOverFromThePropertys(String when) throws Exception {
        Path property = dir.resolve("property.csv");
        Path own = dir.resolve("own.csv");
        boolean after = when.startsWith("after");
        Path src = dir.resolve("Own.java");
        Files.writeString(src, "class Own { public static void main(String[] a) {"
                + (after ? " tavlin.Port.write(0xe000, 1);" : "")
                + " tavlin.Journal.start(a[0]); tavlin.Port.write(0xe000, 2);"
                + " try { tavlin.Journal.start(a[0] + \"-2\"); } catch (IllegalStateException e) { System.out.println(\"refused\"); }"
                + " tavlin.Journal.stop(); } }");
        FreshJvm.Result r = FreshJvm.run(List.of("-Dtavlin.journal=" + property, "-Djava.library.path="
                + Path.of(System.getProperty("tavlin.test.lib")).getParent(), "-cp", FreshJvm.JAR, src.toString(), own.toString()));
        assertEquals(0, r.status(), r::toString);
        assertEquals("refused\n", r.out(), r::toString);
        assertTrue(r.err().contains("Journal.start(" + own + ") takes over from the journal that -Dtavlin.journal started in " + property), r::toString);
        List<String> first = Files.readAllLines(property);
        assertTrue(first.contains("# continued in " + own), () -> String.join("\n", first));
        assertEquals(after ? List.of("write 1") : List.of(), rows(property).stream()
                .map(x -> x[1] + " " + x[3]).collect(java.util.stream.Collectors.toList()));
        assertTrue(Files.readAllLines(own).contains("# continues " + property));
        assertEquals(List.of("write 2"), rows(own).stream().map(x -> x[1] + " " + x[3]).collect(java.util.stream.Collectors.toList()));
    }

    /** The property's journal never writes over another: a second class loader, or a second run, numbers its file. */
    @Test
    void thePropertyNumbersATakenName() throws Exception {
        Path file = dir.resolve("j.csv");
        Files.writeString(file, "an earlier run");
        Path made = JournalFile.start(file.toString(), true);
        assertEquals(dir.resolve("j-2.csv"), made);
        assertEquals("an earlier run", Files.readString(file));
    }

    /** No hook of its own: the shutdown hook writes the journal out after everything else at exit. */
    @Test
    void exitWritesOutEveryRecord() throws Exception {
        Path file = dir.resolve("exit.csv");
        Path src = dir.resolve("Exit.java");
        Files.writeString(src, "class Exit { public static void main(String[] a) {"
                + " for (int i = 0; i < 1000; i++) tavlin.Port.write(0x378, i); System.exit(0); } }");
        FreshJvm.Result r = FreshJvm.run(List.of("-Dtavlin.journal=" + file, "-Djava.library.path="
                + Path.of(System.getProperty("tavlin.test.lib")).getParent(), "-cp", FreshJvm.JAR, src.toString()));
        assertEquals(0, r.status(), r::toString);
        assertEquals(1000, rows(file).size());
    }

    /**
     * The command line's --journal is the same journal: started before its first write, written out
     * at exit. Refused here, a certain obstacle: the plain writes go on and are journalled, the
     * pulses are not sent, and their journal is the header alone, with its certain obstacle.
     */
    @Test
    void theCommandLineJournals() throws Exception {
        Path file = dir.resolve("cli.csv");
        FreshJvm.Result r = FreshJvm.run(List.of("-jar", FreshJvm.JAR, "--any-port", "--journal", file.toString(),
                "0xe000", "5", "0", "6"));
        assertEquals(1, r.status(), "refused here, so a certain obstacle: " + r);
        assertEquals(List.of("write 5", "write 0", "write 6"),
                rows(file).stream().map(x -> x[1] + " " + x[3]).collect(java.util.stream.Collectors.toList()));

        Path pulses = dir.resolve("cli-pulses.csv");
        FreshJvm.Result p = FreshJvm.run(List.of("-jar", FreshJvm.JAR, "--any-port", "--journal", pulses.toString(),
                "--pulse", "0xe000", "5", "1", "6", "1"));
        assertEquals(1, p.status(), p::toString);
        assertEquals(List.of(), rows(pulses));
    }
}
