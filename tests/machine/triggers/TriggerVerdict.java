// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.stream.Collectors;

/**
 * On the host, after trigger-job ran in the emulated PC: one machine.triggers case against what
 * the recorder saw on its port (the bytes, in order, each stamped as it arrived) and the guest's
 * stamps of the write calls (exact times, by the guest's clock, from the traced ioperm). Exits 0,
 * 1 on a failure, 77 where the case could not run here.
 */
public final class TriggerVerdict {
    /**
     * How much shorter than its hold a width may look to the recorder, whose stamps are the host's
     * arrival times: 4 ms is the worst interval error scripts/bench --recorder measured on a quiet
     * host. The rest of the suite runs beside this boot, and a busy host reads QEMU's bytes late
     * and in batches, so a width beyond it is reported, not judged: the holds are judged by the
     * write calls' stamps, which are exact, and the recorder judges the bytes and their order.
     */
    private static final double RECORDER_ERROR_MS = 4;
    private static final int ENDED = 0xEE;
    /** The shutdown hook's limit and its grace, a tenth of it: Shutdown.LIMIT_NANOS, in ms. */
    private static final double LIMIT_MS = 1000, GRACE_MS = 100;
    /**
     * How much later than its limit and grace the hook's 0 may come after the JVM's end, by the
     * guest's clock, which runs on while the host gives QEMU no processor: the JVM's own start of
     * its hooks and the wake of the thread that writes the 0, on a busy two-processor host. The
     * worst of 20 runs there came 399 ms past the grace (docs/pulse-width.md#at-the-jvms-end). A limit
     * twice as long, or a hook that waits for the hold, fails it; one measured from the code
     * instead of the end fails the lower bound.
     */
    private static final double EXIT_MARGIN_MS = 500;
    /** The pulses each exit case queues behind its standing one: codes code + 1 on, each of this hold. */
    private static final int QUEUED = 3;
    private static final double QUEUED_HOLD_MS = 1500;
    /** The require case's pulses after requireAccess: codes 1 to 10, each of this hold. */
    private static final int TRIALS = 10;
    private static final double TRIAL_HOLD_MS = 2;
    /** The start case's marker: a byte the caller writes to this port once startPulse returns. */
    private static final int MARKER_PORT = 0xe0fa, MARKER = 0x5a;

    record Byte(double ms, int value) {}

    private final Path dir;
    private final String name;
    private final List<String> failures = new ArrayList<>();

    private TriggerVerdict(Path dir, String name) {
        this.dir = dir;
        this.name = name;
    }

    public static void main(String[] args) throws IOException {
        TriggerVerdict v = new TriggerVerdict(Path.of(args[0]), args[1]);
        String log = v.read(".log");
        if (log.startsWith("TAVLIN-SKIPPED:")) {
            System.out.print(log);
            System.exit(77);
        }
        System.out.print(log);
        v.judge(log);
        for (String f : v.failures) System.out.println("FAIL: " + f);
        System.exit(v.failures.isEmpty() ? 0 : 1);
    }

    private void judge(String log) throws IOException {
        switch (name) {
            case "order" -> {
                status(0);
                // Either thread may call first; both must stand their hold, with a 0 between.
                List<Integer> values = bytes(0xe0f1).stream().map(Byte::value).toList();
                List<Integer> want = !values.isEmpty() && values.get(0) == 0x42 ? List.of(0x42, 0, 0x21, 0) : List.of(0x21, 0, 0x42, 0);
                pulses(0xe0f1, want, Map.of(0x21, 10.0, 0x42, 10.0));
            }
            case "start" -> {
                status(0);
                pulses(0xe0f2, List.of(0x33, 0), Map.of(0x33, 3000.0));
                marked(0xe0f2);
            }
            case "exit_short" -> ended(0xe0f3, 0x55, 800, 0, "ending");
            case "exit_long" -> ended(0xe0f4, 0x66, 10_000, 0, "ending");
            case "main_returns" -> ended(0xe0f5, 0x77, 800, 0, "ending");
            case "exit_throw" -> ended(0xe0fc, 0x30, 800, 1, "ending");
            case "sigterm" -> ended(0xe0f6, 0x44, 60_000, 143, "hooks");
            case "virtual21", "virtual25" -> virtual(name.equals("virtual21") ? 0xe0f7 : 0xe0f8, log);
            case "scheduled" -> scheduled(0xe0fb, log);
            case "require_root" -> {
                status(0);
                check(log.contains("requireAccess(0xe0f9) returned"), "requireAccess as root did not return");
                trials(0xe0f9);
            }
            case "require_nobody" -> {
                status(3);
                check(log.contains("requireAccess threw: tavlin.Port.requireAccess: writes to port 0xe0f9")
                        && log.contains("lacks CAP_SYS_RAWIO"), "requireAccess without CAP_SYS_RAWIO did not throw naming it");
            }
            default -> throw new IllegalArgumentException("unknown case " + name);
        }
    }

    /**
     * startPulse did not wait for its 0: the caller's marker, written on another port once the
     * call returned, came between the code and the 0, by the order of the write calls and by the
     * recorder. With a hold of seconds no scheduler reverses them, so the order is the proof.
     */
    private void marked(int port) throws IOException {
        List<Integer> values = bytes(MARKER_PORT).stream().map(Byte::value).toList();
        check(values.equals(List.of(MARKER)), String.format("port 0x%x received %s, want the caller's marker [%d]", MARKER_PORT, values, MARKER));
        List<Integer> order = new ArrayList<>();
        for (long[] call : stamps(-1)) if (call[2] == port || call[2] == MARKER_PORT) order.add((int) call[2]);
        check(order.equals(List.of(port, MARKER_PORT, port)), String.format("the write calls went to %s, want the code's port 0x%x,"
                + " the marker's 0x%x, then the 0's: startPulse waited for its 0", hex(order), port, MARKER_PORT));
        List<Byte> pulse = bytes(port), marker = bytes(MARKER_PORT);
        if (pulse.size() == 2 && marker.size() == 1) {
            System.out.printf("recorded: the marker came %.3f ms after the code and %.3f ms before its 0%n",
                    marker.get(0).ms - pulse.get(0).ms, pulse.get(1).ms - marker.get(0).ms);
            check(pulse.get(0).ms < marker.get(0).ms && marker.get(0).ms < pulse.get(1).ms, String.format(
                    "the recorder saw the marker at %.3f ms, not between the code at %.3f and its 0 at %.3f", marker.get(0).ms, pulse.get(0).ms, pulse.get(1).ms));
        }
    }

    /**
     * A pulse the JVM's end cut into. {@code from} names the line with the guest's stamp of the
     * end: "ending", main's System.exit or return, or "hooks", the JVM's start of its hooks, for a
     * signal. A hold within the hook's limit stands in full; a longer one stands until the limit
     * after the end, and no later than its grace and EXIT_MARGIN_MS. Then the byte after the JVM.
     * The QUEUED pulses behind it never reach the port, and the guest's journal holds a
     * "# dropped pulse" line for each.
     */
    private void ended(int port, int code, double hold, int status, String from) throws IOException {
        status(status);
        List<Byte> got = bytes(port);
        List<Integer> values = got.stream().map(Byte::value).toList();
        check(values.equals(List.of(code, 0, ENDED)), String.format("port 0x%x received %s, want [%d, 0, %d]: the code, its 0, then the byte written once the JVM had ended", port, values, code, ENDED));
        List<long[]> calls = stamps(port);
        check(calls.size() == 2, calls.size() + " write calls stamped on port 0x" + Integer.toHexString(port) + ", want the code's and its 0's only");
        dropped(port, code);
        String log = read(".log");
        if (calls.size() != 2 || got.size() != 3) return;
        long codeAt = calls.get(0)[0], zeroAt = calls.get(1)[0];
        long endAt = Long.parseLong(line(log, from + " ").split(" ")[1]), hooksAt = Long.parseLong(line(log, "hooks ").split(" ")[1]);
        double written = (zeroAt - codeAt) / 1e6, recorded = got.get(1).ms - got.get(0).ms, ended = (endAt - codeAt) / 1e6, after = (zeroAt - endAt) / 1e6;
        System.out.printf("recorded: code 0x%x stood %.3f ms (write calls %.3f ms apart) of a %.0f ms hold; by the guest's clock the JVM"
                + " ended %.3f ms after the code, began its hooks %.3f ms after that, and the 0 came %.3f ms after the end%n",
                code, recorded, written, hold, ended, (hooksAt - endAt) / 1e6, after);
        check(endAt != 0 && ended > 0, "the case noted no end after the code: " + from + " " + endAt);
        if (hold <= LIMIT_MS) {
            check(ended < hold, String.format("the JVM ended %.3f ms after the code, after its %.0f ms hold: the case shows nothing of the shutdown hook", ended, hold));
            check(written >= hold, String.format("the code stood %.3f ms by the write calls, less than its %.0f ms hold, which the hook's limit covers", written, hold));
            noteRecorded(recorded >= hold - RECORDER_ERROR_MS, "the recorder saw the code stand " + recorded + " ms, less than " + hold);
            return;
        }
        double latest = LIMIT_MS + GRACE_MS + EXIT_MARGIN_MS;
        check(ended + latest < hold, String.format("the JVM ended %.3f ms after the code, too late for the hook's limit to cut the %.0f ms hold", ended, hold));
        // The hook starts after the end, so its limit ends at least LIMIT_MS after it; a signal's
        // end is the JVM's start of its hooks, which comes with Tavlin's, in no fixed order.
        double least = from.equals("ending") ? after : written;
        check(least >= LIMIT_MS, String.format("the code stood %.3f ms after the %s, less than the hook's %.0f ms limit", least, from.equals("ending") ? "end" : "code", LIMIT_MS));
        check(after <= latest, String.format("the hook's 0 came %.3f ms after the end, past its %.0f ms limit, its %.0f ms grace and the %.0f ms margin",
                after, LIMIT_MS, GRACE_MS, EXIT_MARGIN_MS));
        noteRecorded(recorded >= LIMIT_MS - RECORDER_ERROR_MS, "the recorder saw the code stand " + recorded + " ms, less than " + LIMIT_MS);
    }

    /** The queued pulses behind {@code code}: one "# dropped pulse" line each in the guest's journals, and none started. */
    private void dropped(int port, int code) throws IOException {
        List<String> notes = new ArrayList<>();
        for (Path f : journals()) {
            for (String l : Files.readAllLines(f)) if (l.startsWith(String.format("# dropped pulse port=0x%x ", port))) notes.add(l);
        }
        for (int c = code + 1; c <= code + QUEUED; c++) {
            String note = String.format("# dropped pulse port=0x%x code=%d hold_ms=%.1f ", port, c, QUEUED_HOLD_MS);
            check(notes.stream().filter(l -> l.startsWith(note)).count() == 1, "the guest's journals hold no one '" + note.trim() + "' line, but: " + notes);
        }
        System.out.printf("journal: %d queued pulses dropped: %s%n", notes.size(), notes);
    }

    /**
     * The pulses after requireAccess: every code and 0 on the port in order, each standing its
     * hold by the write calls and by the guest's journal, between its code's return and its 0's
     * call. How close the first comes to its hold beside the tenth is printed, not judged: past
     * the hold, a width is the host's speed under emulation.
     */
    private void trials(int port) throws IOException {
        List<Integer> want = new ArrayList<>();
        Map<Integer, Double> holds = new HashMap<>();
        for (int code = 1; code <= TRIALS; code++) {
            want.add(code);
            want.add(0);
            holds.put(code, TRIAL_HOLD_MS);
        }
        pulses(port, want, holds);
        List<long[]> rows = journal(port);
        List<Long> kinds = rows.stream().map(r -> r[0]).toList(), values = rows.stream().map(r -> r[1]).toList();
        List<Long> wantValues = want.stream().map(Long::valueOf).toList();
        check(values.equals(wantValues) && kinds.stream().allMatch(k -> k == CODE || k == ZERO),
                "the guest's journal holds " + values + " on port 0x" + Integer.toHexString(port) + ", want " + want + " as codes and 0s");
        if (!values.equals(wantValues)) return;
        // From the code's return to the 0's call, and from the code's call to the 0's return.
        double[] least = new double[TRIALS], most = new double[TRIALS];
        for (int i = 0; i < TRIALS; i++) {
            least[i] = (rows.get(2 * i + 1)[2] - rows.get(2 * i)[3]) / 1e6;
            most[i] = (rows.get(2 * i + 1)[3] - rows.get(2 * i)[2]) / 1e6;
            check(least[i] >= TRIAL_HOLD_MS, String.format("pulse %d after requireAccess stood %.3f ms by the guest's journal, less than its %.1f ms hold", i + 1, least[i], TRIAL_HOLD_MS));
        }
        System.out.printf("journal: after requireAccess the first pulse stood %.3f to %.3f ms of its %.1f, the tenth %.3f to %.3f; all ten at least:%s%n",
                least[0], most[0], TRIAL_HOLD_MS, least[TRIALS - 1], most[TRIALS - 1], Arrays.stream(least).mapToObj(w -> String.format(" %.3f", w)).collect(Collectors.joining()));
    }

    private static List<String> hex(List<Integer> ports) {
        return ports.stream().map(p -> String.format("0x%x", p)).toList();
    }

    private void virtual(int port, String log) throws IOException {
        status(0);
        Map<Integer, Double> holds = new HashMap<>();
        List<Integer> want = new ArrayList<>();
        for (int code = 1; code <= 20; code++) holds.put(code, 2.0);
        List<Integer> values = bytes(port).stream().map(Byte::value).toList();
        TreeSet<Integer> codes = new TreeSet<>();
        for (int i = 0; i < values.size(); i += 2) {
            codes.add(values.get(i));
            want.add(values.get(i));
            want.add(0);
        }
        check(values.size() == 40 && codes.equals(holds.keySet()), "port received " + values + ", want codes 1 to 20 once each");
        pulses(port, want, holds);
        long tavlin = Long.parseLong(line(log, "tavlin-pulses ").split(" ")[1]);
        List<long[]> calls = stamps(port);
        int zeros = 0, codesByCallers = 0;
        for (int i = 0; i + 1 < calls.size(); i += 2) {
            if (calls.get(i + 1)[1] == tavlin) zeros++;
            if (calls.get(i)[1] != tavlin) codesByCallers++;
        }
        System.out.printf("OS threads: %d of 20 codes written by a virtual thread's carrier, the rest by tavlin-pulses; %d of 20 0s by tavlin-pulses%n", codesByCallers, zeros);
        check(zeros == 20, zeros + " of 20 0s were written by tavlin-pulses (OS thread " + tavlin + ")");
    }

    /**
     * Twenty scheduled pulses: the recorder saw them in order, each code followed by its 0, and
     * then code 21, a pulse called after them; the
     * guest's journal holds each code's moment as its asked_ns, exactly as the case asked; and by
     * the guest's clock, each code's write call (the traced ioperm's stamp) and the journal's
     * before_ns came at or after that moment. Lateness is printed, never judged: it is the host's
     * speed under emulation.
     */
    private void scheduled(int port, String log) throws IOException {
        status(0);
        List<Integer> want = new ArrayList<>();
        Map<Integer, Double> holds = new HashMap<>();
        // Code 21, a blocking pulse called after the twenty, goes after them.
        for (int code = 1; code <= 21; code++) {
            want.add(code);
            want.add(0);
            holds.put(code, 5.0);
        }
        pulses(port, want, holds);
        String[] moments = line(log, "moments ").split(" ");
        long first = Long.parseLong(moments[1]), step = Long.parseLong(moments[2]);
        // Each as value, before_ns, asked_ns.
        List<long[]> codes = journal(port).stream().filter(r -> r[0] == CODE).map(r -> new long[] {r[1], r[2], r[4]}).toList();
        check(codes.size() == 21, "the guest's journals hold " + codes.size() + " code records for port 0x" + Integer.toHexString(port) + ", want 21");
        List<long[]> calls = stamps(port);
        if (codes.size() != 21 || calls.size() != 42) return;
        StringBuilder late = new StringBuilder();
        for (int i = 0; i < 20; i++) {
            long[] c = codes.get(i);
            long asked = first + i * step, wrote = calls.get(2 * i)[0];
            check(c[0] == i + 1 && c[2] == asked, String.format("journal code %d asked for at %d, want code %d at %d", c[0], c[2], i + 1, asked));
            check(wrote - asked >= 0 && c[1] - asked >= 0, String.format("code %d was written %.3f ms before its moment (the journal's before_ns %.3f ms)",
                    i + 1, (asked - wrote) / 1e6, (asked - c[1]) / 1e6));
            late.append(String.format(" %.3f", (wrote - asked) / 1e6));
        }
        System.out.println("onsets after their moments, by the guest's clock at the write calls, ms:" + late);
    }

    private static final long CODE = 1, ZERO = 2;

    /**
     * The journal's rows for the port, in order, from every journal the guest wrote: kind (CODE,
     * ZERO, or 0 for any other), value, before_ns, after_ns, asked_ns. Each case has a port of its own.
     */
    private List<long[]> journal(int port) throws IOException {
        List<long[]> rows = new ArrayList<>();
        for (Path f : journals()) {
            int kind = -1, at = -1, value = -1, before = -1, after = -1, asked = -1;
            for (String line : Files.readAllLines(f)) {
                if (line.startsWith("#") || line.isBlank()) continue;
                List<String> cols = List.of(line.split(","));
                if (cols.get(0).equals("seq")) {
                    kind = cols.indexOf("kind");
                    at = cols.indexOf("port");
                    value = cols.indexOf("value");
                    before = cols.indexOf("before_ns");
                    after = cols.indexOf("after_ns");
                    // The column appended last; named so in the header of version 2.
                    asked = cols.indexOf("asked_ns");
                    continue;
                }
                int a = asked >= 0 ? asked : cols.size() - 1;
                if (kind >= 0 && Integer.decode(cols.get(at)) == port) {
                    String k = cols.get(kind);
                    rows.add(new long[] {k.equals("code") ? CODE : k.equals("zero") ? ZERO : 0, Long.parseLong(cols.get(value)),
                            Long.parseLong(cols.get(before)), Long.parseLong(cols.get(after)), Long.parseLong(cols.get(a))});
                }
            }
        }
        return rows;
    }

    /** Every journal the guest wrote, one per JVM: journal.csv, journal-2.csv, ... */
    private List<Path> journals() throws IOException {
        try (var list = Files.list(dir)) {
            return list.filter(f -> f.getFileName().toString().matches("journal(-\\d+)?\\.csv")).sorted().toList();
        }
    }

    /** Codes and 0s in {@code want} order; each code stands at least its hold, and so does the 0 before the next code. */
    private void pulses(int port, List<Integer> want, Map<Integer, Double> holds) throws IOException {
        List<Byte> got = bytes(port);
        List<Integer> values = got.stream().map(Byte::value).toList();
        check(values.equals(want), String.format("port 0x%x received %s, want %s", port, values, want));
        List<long[]> calls = stamps(port);
        check(calls.size() == got.size(), calls.size() + " write calls stamped for " + got.size() + " bytes");
        if (!values.equals(want) || calls.size() != got.size()) return;
        double widest = 0, narrowest = Double.MAX_VALUE;
        for (int i = 0; i + 1 < got.size(); i += 2) {
            double hold = holds.get(values.get(i));
            double written = (calls.get(i + 1)[0] - calls.get(i)[0]) / 1e6, recorded = got.get(i + 1).ms - got.get(i).ms;
            check(written >= hold, String.format("code 0x%x stood %.3f ms by the write calls, less than its %.1f ms hold", values.get(i), written, hold));
            noteRecorded(recorded >= hold - RECORDER_ERROR_MS, String.format("the recorder saw code 0x%x stand %.3f ms of its %.1f ms hold", values.get(i), recorded, hold));
            widest = Math.max(widest, recorded);
            narrowest = Math.min(narrowest, recorded);
            if (i + 2 < got.size()) {
                double gap = (calls.get(i + 2)[0] - calls.get(i + 1)[0]) / 1e6, recordedGap = got.get(i + 2).ms - got.get(i + 1).ms;
                check(gap >= hold, String.format("the 0 after code 0x%x stood %.3f ms by the write calls, less than that code's %.1f ms hold", values.get(i), gap, hold));
                if (got.size() <= 4) {
                    System.out.printf("recorded: code 0x%x stood %.3f ms (write calls %.3f ms), then 0 %.3f ms (write calls %.3f ms)%n",
                            values.get(i), recorded, written, recordedGap, gap);
                }
            } else if (got.size() <= 4) {
                System.out.printf("recorded: code 0x%x stood %.3f ms (write calls %.3f ms)%n", values.get(i), recorded, written);
            }
        }
        if (got.size() > 4) System.out.printf("recorded: %d codes stood %.3f to %.3f ms%n", got.size() / 2, narrowest, widest);
    }

    private void status(int want) throws IOException {
        int got = Integer.parseInt(read(".status").trim());
        check(got == want, "exit status " + got + ", want " + want);
    }

    /** A width the host's late reads can make look short: printed, since the write calls judge it. */
    private static void noteRecorded(boolean ok, String what) {
        if (!ok) System.out.println("note: " + what + ", beyond the recorder's quiet-host error: the host read late");
    }

    private void check(boolean ok, String failure) {
        if (!ok) failures.add(failure);
    }

    private String read(String suffix) throws IOException {
        Path p = dir.resolve(name + suffix);
        return Files.exists(p) ? Files.readString(p) : "";
    }

    private static String line(String log, String prefix) {
        return log.lines().filter(l -> l.startsWith(prefix)).findFirst()
                .orElseThrow(() -> new IllegalStateException("no line starting '" + prefix + "' in the case's output"));
    }

    private List<Byte> bytes(int port) throws IOException {
        List<Byte> got = new ArrayList<>();
        for (String line : Files.readAllLines(dir.resolve("recording.csv")).subList(1, Files.readAllLines(dir.resolve("recording.csv")).size())) {
            String[] f = line.split(",");
            if (Integer.parseInt(f[1]) == port) got.add(new Byte(Double.parseDouble(f[0]), Integer.parseInt(f[2])));
        }
        return got;
    }

    /** The case's write calls to the port, or to every port for -1: guest nanoTime, OS thread and port. */
    private List<long[]> stamps(int port) throws IOException {
        List<long[]> calls = new ArrayList<>();
        Path p = dir.resolve(name + ".stamps");
        if (!Files.exists(p)) {
            failures.add("no stamps of the write calls: the traced ioperm wrote no " + p.getFileName());
            return calls;
        }
        for (String line : Files.readAllLines(p)) {
            String[] f = line.split(" ");
            if (port < 0 || Integer.parseInt(f[1]) == port) calls.add(new long[] {Long.parseLong(f[0]), Long.parseLong(f[2]), Integer.parseInt(f[1])});
        }
        return calls;
    }
}
