// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import tavlin.ParallelPort;

/** The never-safe ports at their edges, and the messages as the toolbox gets them. */
class PortPolicyTest {
    @ParameterizedTest(name = "0x{0}")
    @CsvSource(delimiter = '|', nullValues = "-", value = {
        "0     | -", "1f    | -", "22    | -", "3f    | -", "44    | -", "5f    | -", "61 | -", "63 | -", "65 | -",
        "6f    | -", "72    | -", "91    | -", "93    | -", "cf7   | -", "d00   | -", "378 | -", "ffff | -",
        "20    | the interrupt controller (8259 PIC), whose mask decides which devices the kernel hears",
        "21    | the interrupt controller (8259 PIC), whose mask decides which devices the kernel hears",
        "40    | the timer (8254 PIT), which keeps the kernel's clock ticking",
        "43    | the timer (8254 PIT), which keeps the kernel's clock ticking",
        "60    | the keyboard controller's data port",
        "64    | the keyboard controller's command port, where writing 0xFE resets the PC",
        "70    | the CMOS clock and its memory (RTC), whose index port also masks the NMI",
        "71    | the CMOS clock and its memory (RTC), whose index port also masks the NMI",
        "92    | system control port A (fast A20 and reset), where bit 0 resets the PC",
        "cf8   | PCI configuration space, and the reset control register at 0xcf9 on many chipsets",
        "cf9   | PCI configuration space, and the reset control register at 0xcf9 on many chipsets",
        "cff   | PCI configuration space, and the reset control register at 0xcf9 on many chipsets",
    })
    void neverSafePortsAreNamedWithWhatTheyAre(String hex, String what) {
        int port = Integer.parseInt(hex, 16);
        assertEquals(what == null ? null : "0x" + hex + " is " + what, PortPolicy.neverSafeReason(port));
        assertEquals(what == null, PortPolicy.refusal(port, null, "'AnyPort', true", List.of()) == null);
    }

    /** The toolbox passes its own flag and the number as MATLAB shows it. */
    @Test
    void theMessageNamesTheCallersFlag() {
        List<ParallelPort> lpt1 = List.of(new ParallelPort(0x378, "onboard, parport0"));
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
