// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

/**
 * The writes of {@link Pulses}' order: the seam where tests put a stand-in that notes each write
 * and its thread, so that the order can be tested without a port or a privilege. The real one,
 * {@link Native}, forwards to {@link Writes}, which the journal watches.
 */
interface Out {
    /** A plain write; {@code asked} is its call's moment, or 0 where no journal was on then. */
    void plain(int port, int value, long asked);

    /** A pulse's code, 0 or reset; {@code asked} as the journal's asked_ns. */
    long timed(Writes.Kind kind, int port, int value, long asked);

    /** The native writes, through {@link Writes}. */
    final class Native implements Out {
        @Override
        public void plain(int port, int value, long asked) {
            Writes.plain(port, value, asked);
        }

        @Override
        public long timed(Writes.Kind kind, int port, int value, long asked) {
            return Writes.timed(kind, port, value, asked);
        }
    }
}
