// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.util.ArrayList;
import java.util.List;

/**
 * What a code that arrived changed suggests of the lines between the port and the amplifier:
 * data line Dn carries bit n, on pin n + 2 of the parallel port's connector.
 */
final class Bits {
    private Bits() {}

    /** One wrong code's reading: which bits differ, and the likely cause. */
    static String why(int sent, int recorded) {
        int set = recorded & ~sent, cleared = sent & ~recorded;
        String differ = "bits differ: " + names(sent ^ recorded);
        if (Integer.bitCount(set) == 1 && Integer.bitCount(cleared) == 1) {
            return differ + "; " + name(Integer.numberOfTrailingZeros(set)) + " read high where " + name(Integer.numberOfTrailingZeros(cleared))
                    + " was sent: two lines swapped in the cable or adapter, if other codes show the same";
        }
        if (cleared == 0) return differ + ", read high though sent low: a line stuck high, or crosstalk from its neighbour";
        if (set == 0) return differ + ", read low though sent high: a line stuck low, broken or not connected";
        return differ + ": several lines at once, as when the amplifier sampled while the byte changed, or the code was another program's";
    }

    /** Where the same lines are wrong in every marker, the likely fault in the cable; null where none shows. */
    static String lines(List<Verify.Pulse> pulses) {
        int recAnd = -1, recOr = 0, sentAnd = -1, sentOr = 0, n = 0;
        boolean wrong = false;
        for (Verify.Pulse p : pulses) {
            if (p.sent() == null || p.recorded() == null) continue;
            recAnd &= p.recorded().code();
            recOr |= p.recorded().code();
            sentAnd &= p.sent().code();
            sentOr |= p.sent().code();
            wrong |= p.kind() == Verify.Kind.WRONG_CODE;
            n++;
        }
        if (!wrong || n < 3) return null;
        int high = recAnd & ~sentAnd, low = sentOr & ~recOr;
        List<String> found = new ArrayList<>();
        if (high != 0) found.add(names(high) + " read high in every marker, though codes without " + (Integer.bitCount(high) == 1 ? "it" : "them")
                + " were sent: stuck high");
        if (low != 0) found.add(names(low) + " never read high, though codes with " + (Integer.bitCount(low) == 1 ? "it" : "them") + " were sent: stuck low or not connected");
        return found.isEmpty() ? null : "across all " + n + " markers paired: " + String.join("; ", found);
    }

    private static String names(int bits) {
        List<String> out = new ArrayList<>();
        for (int i = 0; i < 24; i++) if ((bits >> i & 1) != 0) out.add(name(i));
        return String.join(", ", out);
    }

    private static String name(int bit) {
        return bit < 8 ? "bit " + bit + " (D" + bit + ", pin " + (bit + 2) + ")" : "bit " + bit;
    }
}
