// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.order;

/**
 * Internal: how one {@link Pulses} order admits a pulse: whether it is refused, and else whether
 * its code goes out at once on the caller's thread or it waits in the port's line, behind the
 * pulses before it or for its moment. Runs under the order's lock, on every pulse, so it
 * allocates nothing once the port's line is made.
 */
final class Admission {
    private final Pulses pulses;

    Admission(Pulses pulses) {
        this.pulses = pulses;
    }

    /** Under the lock: why a pulse called now is refused, or null. */
    String refusal() {
        if (pulses.ending.closing) return pulses.ending.refusal;
        // Read after this order was made, as Shutdown.endPulses reads whether it was made
        // after setting this: one of the two sees the other, so that a pulse from the
        // program's own hook is either refused here or ended by the close.
        if (Shutdown.began()) return Refusals.CLOSING;
        if (Shutdown.unhooked()) return Refusals.UNHOOKED;
        return null;
    }

    /** Under the lock: writes the pulse's code or queues it, and returns it. */
    PortLine.Pulse admit(int port, int code, long hold, Thread waiter, long asked) {
        PortLine[] lines = pulses.lines;
        PortLine line = lines[Claims.slot(port)];
        if (line == null) lines[Claims.slot(port)] = line = new PortLine(port);
        PortLine.Pulse p = line.take(code, hold, false, Thread.currentThread(), asked);
        p.waiter = waiter;
        long now = System.nanoTime();
        // A scheduled pulse whose moment lies ahead waits for it like one behind another.
        boolean free = line.standing == null && line.waiting.isEmpty() && (!line.rested || now - line.freeAt >= 0)
                && now - p.asked >= 0;
        line.own(pulses.claims);
        if (!pulses.active.contains(line)) pulses.active.add(line);
        if (free) {
            try {
                line.stand(pulses.out, p);
            } catch (LinkageError | RuntimeException e) {
                // No library, or the native call refused: nothing was written.
                line.release(pulses.claims);
                p.waiter = null;
                p.caller = null;
                p.done = true;
                p.free = true;
                throw e;
            } catch (Error e) {
                p.onset = System.nanoTime();
                p.zeroAt = p.onset + p.hold;
                line.standing = p;
                // Its caller learns nothing more of it; the order ends it as any other.
                p.waiter = null;
                p.free = true;
                pulses.wake();
                throw e;
            }
        } else {
            // Compared as distances from now: behind a hold near 2^63 ns, the planned onset saturates.
            long next = line.nextOnset(now);
            p.onset = p.asked - now > next - now ? p.asked : next;
            line.waiting.add(p);
        }
        pulses.wake();
        return p;
    }
}
