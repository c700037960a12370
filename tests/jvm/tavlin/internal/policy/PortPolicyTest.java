// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.policy;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import tavlin.internal.diag.FoundPort;

/** The never-safe ports at their edges, read from their table, and the messages as the toolbox gets them. */
class PortPolicyTest {
    /**
     * Each row of the table, the one source of these ports, at its edges: its first and last port
     * are named with what the row says, and the ports just outside it are not refused.
     */
    @Test
    void everyRowOfTheTableIsRefusedToItsEdges() throws Exception {
        List<String> rows = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(System.getProperty("tavlin.test.neversafe")))) {
            if (!line.startsWith("#")) rows.add(line);
        }
        assertEquals(rows.size(), PortPolicy.NEVER_SAFE.size(), "the table's rows, as the generated class must hold them");
        for (String row : rows) {
            String[] cell = row.split("\t");
            int first = Integer.decode(cell[0]), last = Integer.decode(cell[1]);
            for (int port : new int[] {first, (first + last) / 2, last}) {
                assertEquals(String.format("0x%x is %s", port, cell[2]), PortPolicy.neverSafeReason(port), row);
                assertNotNull(PortPolicy.refusal(port, null, "'AnyPort', true", List.of()), row);
            }
            for (int port : new int[] {first - 1, last + 1}) {
                if (PortPolicy.neverSafeReason(port) == null) {
                    assertNull(PortPolicy.refusal(port, null, "'AnyPort', true", List.of()), String.format("0x%x", port));
                }
            }
        }
        // 0x80, the POST and delay port, and every parallel port's own addresses stay writable.
        for (int port : new int[] {0x10, 0x1f, 0x61, 0x63, 0x65, 0x80, 0x278, 0x27f, 0x378, 0x37f, 0x3bc, 0x3be, 0x778, 0x7be, 0xd000,
            0xefff, 0xffff}) {
            assertNull(PortPolicy.neverSafeReason(port), String.format("0x%x", port));
        }
    }

    /** The toolbox passes its own flag and the number as MATLAB shows it. */
    @Test
    void theMessageNamesTheCallersFlag() {
        List<FoundPort> lpt1 = List.of(new FoundPort(0x378, "onboard, parport0"));
        assertEquals("refused port 0x64, the keyboard controller's command port, where writing 0xFE resets the PC:"
                + " it is never a trigger port. Nothing was written; 'AnyPort', true allows it, only for a device you know is there",
                PortPolicy.refusal(0x64, null, "'AnyPort', true", lpt1));
        assertEquals("refused port 632 (632 is decimal, 0x278), which is not a parallel port this machine lists: 0x378"
                + " (java -jar tavlin.jar --list describes them). Nothing was written; write a listed port's address, or pass"
                + " 'AnyPort', true for an I/O card that is not a parallel port", PortPolicy.refusal(632, "632", "'AnyPort', true", lpt1));
        assertNull(PortPolicy.refusal(0x378, "888", "'AnyPort', true", lpt1));
        assertNull(PortPolicy.refusal(0x17a, "0x17a", "'AnyPort', true", List.of()));
        assertEquals("refused port 378 (378 is decimal, 0x17a), which reads as 0x378, a parallel port's usual address,"
                + " written without its 0x. Did you mean 0x378? Nothing was written; write 0x378, or pass 'AnyPort', true"
                + " to write 0x17a itself", PortPolicy.refusal(0x17a, "378", "'AnyPort', true", List.of()));
    }
}
