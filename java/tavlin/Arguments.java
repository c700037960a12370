// SPDX-License-Identifier: Apache-2.0
package tavlin;

import tavlin.internal.order.Holds;
import tavlin.internal.policy.Conversions;

/**
 * {@link Port}'s argument checks, kept beside it but out of the API: each refusal is one line
 * naming the value, the cause and the remedy, and nothing below the API sees a value a caller
 * could get wrong. What each check throws is documented on the public methods that call it.
 */
final class Arguments {
    private Arguments() {}

    static int port(int port) {
        if ((port & ~0xFFFF) != 0) {
            throw new IllegalArgumentException(String.format("tavlin.Port: port %d (0x%x) is outside 0 to 0xFFFF;"
                    + " pass the port's address, such as 0x378", port, port));
        }
        return port;
    }

    static int code(int code) {
        if (code < 1 || code > 255) {
            throw new IllegalArgumentException("tavlin.Port: code " + code + " is outside 1 to 255; a pulse of 0 is no"
                    + " pulse, and a larger code would lose its high bits and mark another condition");
        }
        return code;
    }

    static long holdNanos(String method, double hold) {
        try {
            return Holds.toNanos(hold);
        } catch (IllegalArgumentException e) {
            throw new IllegalArgumentException("tavlin.Port." + method + ": " + e.getMessage(), e);
        }
    }

    static IllegalArgumentException logicalPort(boolean port) {
        return new IllegalArgumentException("tavlin.Port: " + Conversions.logicalPort(port));
    }

    /**
     * startPulseAt's moment, read against {@code now}: refused more than
     * {@link Port#MAX_AHEAD_NANOS} ahead, and taken as that much past where it lies further back.
     */
    static long moment(long atNanos, long now) {
        long ahead = atNanos - now;
        // Where the difference wraps, its true sign is the order of the two: Long.MIN_VALUE is
        // long past, not 2562047 hours ahead.
        if (((atNanos ^ now) & (atNanos ^ ahead)) < 0) ahead = atNanos < now ? Long.MIN_VALUE : Long.MAX_VALUE;
        if (ahead > Port.MAX_AHEAD_NANOS) {
            throw new IllegalArgumentException(String.format("tavlin.Port.startPulseAt: the moment %d ns is %.1f hours ahead of"
                    + " System.nanoTime(), more than the hour it takes; pass a moment on System.nanoTime()'s clock, the clock of"
                    + " the onsets Port returns (docs/frame-onsets.md shows how to map a frame's flip time to it)", atNanos, ahead / 3.6e12));
        }
        // A moment more than an hour past is on another clock, or a placeholder; it is taken as an
        // hour past, so that the order's comparisons never wrap and the journal still shows it late.
        return ahead < -Port.MAX_AHEAD_NANOS ? now - Port.MAX_AHEAD_NANOS : atNanos;
    }
}
