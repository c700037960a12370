// SPDX-License-Identifier: Apache-2.0
package recorder.capture;

import java.util.ArrayList;
import java.util.List;
import recorder.model.Recording;

/**
 * The start mark: scripts/record has the guest write a byte to the start port as the command
 * starts and another as it ends. Here the sockets' raw nanoTime stamps become a recording timed
 * from the first of those marks.
 */
public final class StartMark {
    private StartMark() {}

    /**
     * @param start the port whose first byte marks the command's start and whose second its end;
     *     its bytes are not part of the recording
     */
    public static Recording of(List<Capture.Stream> streams, int start) {
        Capture.Stream marks = streams.stream().filter(s -> s.port == start).findFirst()
                .orElseThrow(() -> new IllegalArgumentException("no socket for the start port 0x" + Integer.toHexString(start)));
        if (marks.size == 0) {
            throw new IllegalStateException("the command never started: no byte arrived on the start port 0x" + Integer.toHexString(start));
        }
        long begun = marks.nanos[0];
        long zero = Long.MAX_VALUE, last = Long.MIN_VALUE;
        List<Integer> ports = new ArrayList<>();
        for (Capture.Stream s : streams) {
            if (s == marks) continue;
            ports.add(s.port);
            for (int i = 0; i < s.size; i++) {
                if (s.nanos[i] >= begun) zero = Math.min(zero, s.nanos[i]);
                last = Math.max(last, s.nanos[i]);
            }
        }
        if (zero == Long.MAX_VALUE) zero = begun;
        List<Recording.Sample> samples = new ArrayList<>();
        for (Capture.Stream s : streams) {
            if (s == marks) continue;
            for (int i = 0; i < s.size; i++) {
                long t = Recording.wholeMicros(s.nanos[i] - zero);
                samples.add(new Recording.Sample(t, t, s.port, s.values[i], null));
            }
        }
        // The sockets that had bytes are read one after another, so a byte sent just before the end mark may be stamped after it.
        // A command that never ended (the emulated PC was stopped) ran until QEMU closed the socket.
        long end = marks.size > 1 ? Math.max(marks.nanos[1], last) : marks.closed > 0 ? Math.max(marks.closed, last) : last;
        return new Recording(ports, samples, end == Long.MIN_VALUE ? -1 : Math.max(0, Recording.wholeMicros(end - zero)));
    }
}
