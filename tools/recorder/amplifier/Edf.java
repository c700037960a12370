// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * EDF and EDF+ (reserved field "EDF+C", continuous, or "EDF+D", with gaps between records).
 * EDF+ keeps events in the "EDF Annotations" signal: time-stamped annotation lists (TALs), each
 * an onset such as "+12.345", optionally 0x15 and a duration, then 0x14, then texts each ended by
 * 0x14, the list ended by 0x00. Each record's first TAL keeps time: its onset is the record's
 * start, and it has no text. An annotation whose text ends in a number is a code ("42", "S  7",
 * "Trigger 42"). Other systems write the trigger lines as an ordinary signal instead.
 */
final class Edf {
    /** The labels a trigger channel goes by, ignoring case. */
    static final List<String> TRIGGER_LABELS = List.of("Status", "Trigger", "TRIG", "STI 014");
    static final String ANNOTATIONS = "EDF Annotations";
    private static final Pattern CODE = Pattern.compile("(?:.*\\D)?(\\d{1,5})\\s*");

    private Edf() {}

    static boolean is(byte[] start, int length) {
        return length >= 8 && new String(start, 0, 8, StandardCharsets.US_ASCII).equals("0       ");
    }

    /** The signal --channel names, or the first with a trigger's label; none is no evidence, naming the labels there are. */
    static EdfHeader.Signal trigger(EdfHeader header, String channel, String format) {
        for (EdfHeader.Signal s : header.signals) {
            if (channel != null ? s.label().equals(channel.trim()) : TRIGGER_LABELS.stream().anyMatch(l -> l.equalsIgnoreCase(s.label()))) return s;
        }
        if (channel != null) {
            for (EdfHeader.Signal s : header.signals) if (s.label().equalsIgnoreCase(channel.trim())) return s;
        }
        throw new NoTrigger(header.file + " (" + format + ") has no " + (channel != null ? "signal labelled '" + channel + "'"
                : "trigger channel (a signal labelled " + String.join(", ", TRIGGER_LABELS) + ", ignoring case)" + (format.equals("BDF") ? ""
                        : " and no annotations that are codes")) + "; its signals are " + header.labels() + ": name the trigger's with --channel");
    }

    static Markers read(FileChannel in, Path file, AmpFile.Choice choice) throws IOException {
        EdfHeader header = EdfHeader.read(in, file, false);
        String format = header.edfPlus() ? "EDF+" : "EDF";
        EdfHeader.Signal notes = header.signals.stream().filter(s -> s.label().equals(ANNOTATIONS)).findFirst().orElse(null);
        boolean named = choice.channel() != null && !choice.channel().trim().equals(ANNOTATIONS);
        long[] starts = header.edfPlus() && notes != null && header.reserved.startsWith("EDF+D") ? new long[(int) header.records] : null;
        Markers annotated = notes == null ? null : annotations(in, header, notes, choice.mask(), starts);
        if (!named && annotated != null && (choice.channel() != null || !annotated.markers().isEmpty())) return annotated;
        EdfHeader.Signal trigger = trigger(header, choice.channel(), format);
        return TriggerChannel.read(in, header, trigger, choice.mask(), starts, format,
                String.format("channel '%s', masked with 0x%x", trigger.label(), choice.mask()));
    }

    /** Every annotation whose text is a code; starts, where not null, receives each record's start from its timekeeping TAL. */
    private static Markers annotations(FileChannel in, EdfHeader header, EdfHeader.Signal signal, int mask, long[] starts) throws IOException {
        double hz = header.signals.stream().filter(s -> s != signal).mapToDouble(s -> s.samples() / header.recordSeconds).max().orElse(Double.NaN);
        ByteBuffer buffer = ByteBuffer.allocate(signal.samples() * 2);
        List<Markers.Marker> markers = new ArrayList<>();
        List<String> notes = new ArrayList<>(header.notes), others = new ArrayList<>();
        long otherCount = 0;
        for (long r = 0; r < header.records; r++) {
            buffer.clear();
            long at = header.position(r, signal);
            while (buffer.hasRemaining()) {
                if (in.read(buffer, at + buffer.position()) < 0) throw new IllegalArgumentException(header.file + " ended inside data record " + (r + 1));
            }
            byte[] b = buffer.array();
            int i = 0;
            boolean first = true;
            while (i < b.length) {
                if (b[i] == 0) {
                    i++;
                    continue;
                }
                int end = i;
                while (end < b.length && b[end] != 0) end++;
                String[] parts = new String(b, i, end - i, StandardCharsets.UTF_8).split("\u0014", -1);
                String time = parts[0].split("\u0015", -1)[0];
                double onset;
                try {
                    onset = Double.parseDouble(time.startsWith("+") ? time.substring(1) : time);
                } catch (NumberFormatException e) {
                    throw new IllegalArgumentException(header.file + ": data record " + (r + 1) + " holds an annotation whose onset '" + time
                            + "' is no number (an onset reads like +12.345): the file is damaged");
                }
                if (first && starts != null) starts[(int) r] = Math.round(onset * 1e9);
                first = false;
                for (int k = 1; k < parts.length; k++) {
                    String text = parts[k].trim();
                    if (text.isEmpty()) continue;
                    Matcher m = CODE.matcher(text);
                    int raw = m.matches() ? Integer.parseInt(m.group(1)) : -1;
                    if (raw < 0 || raw > 0xFFFF) {
                        otherCount++;
                        if (others.size() < 3 && !others.contains(text)) others.add(text);
                        continue;
                    }
                    if ((raw & mask) == 0) continue;
                    long ns = Math.round(onset * 1e9);
                    markers.add(new Markers.Marker(ns, Double.isNaN(hz) ? -1 : Math.round(onset * hz), raw & mask, raw, -1));
                }
                i = end;
            }
        }
        if (otherCount > 0) {
            notes.add(String.format(Locale.ROOT, "%d annotation%s that end in no number are not codes, such as '%s'", otherCount,
                    otherCount == 1 ? "" : "s", String.join("', '", others)));
        }
        markers.sort((a, c) -> Long.compare(a.ns(), c.ns()));
        long length = Math.round(header.records * header.recordSeconds * 1e9);
        if (starts != null && header.records > 0) length = starts[(int) header.records - 1] + Math.round(header.recordSeconds * 1e9);
        return new Markers(header.edfPlus() ? "EDF+" : "EDF", "annotations ('" + ANNOTATIONS + "')", hz, length, false, List.copyOf(markers), notes);
    }
}
