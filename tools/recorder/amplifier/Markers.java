// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.util.List;

/**
 * What an amplifier's file holds of the triggers: each code as it was recorded, on the
 * amplifier's own clock, in nanoseconds from the file's first sample.
 *
 * @param format the format as people name it: "BDF", "EDF+ annotations", "BrainVision", ...
 * @param source where in the file the codes are: "channel 'Status' (masked with 0xff)", ...
 * @param hz the sampling rate in Hz, or NaN where the file has no sample grid (a plain CSV)
 * @param lengthNs how long the file records, in nanoseconds, or -1 where it does not say
 * @param levels whether the file holds the lines' levels (a trigger channel), so widths
 * @param markers the codes in order of time
 * @param notes what the reader saw that the verdict should say: pull-ups, a cut record, ...
 */
public record Markers(String format, String source, double hz, long lengthNs, boolean levels, List<Marker> markers, List<String> notes) {
    /**
     * One code: at ns from the first sample; sample, its index from 0 (-1 without a grid); code,
     * the masked value; raw, the value before the mask; width, in samples, -1 where the file
     * holds no levels or the recording ended while it stood.
     */
    public record Marker(long ns, long sample, int code, int raw, long width) {}

    /** A sample's time in nanoseconds at hz. */
    static long ns(long sample, double hz) {
        return Math.round(sample * 1e9 / hz);
    }
}
