// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.Path;

/**
 * BioSemi's BDF: EDF's layout with 3-byte samples, its first byte 0xFF and "BIOSEMI", its
 * reserved field "24BIT". The trigger codes are the Status channel: bits 0 to 15 are trigger
 * inputs 1 to 16; bit 16 marks a new epoch, bits 17 to 19 and 21 the speed mode, bit 20 "CMS
 * within range", bit 22 a low battery and bit 23 the MK2 model, none of them a code.
 */
final class Bdf {
    private Bdf() {}

    static boolean is(byte[] start, int length) {
        return length >= 8 && (start[0] & 0xFF) == 0xFF && new String(start, 1, 7, java.nio.charset.StandardCharsets.US_ASCII).equals("BIOSEMI");
    }

    static Markers read(FileChannel in, Path file, AmpFile.Choice choice) throws IOException {
        EdfHeader header = EdfHeader.read(in, file, true);
        EdfHeader.Signal status = Edf.trigger(header, choice.channel(), "BDF");
        return TriggerChannel.read(in, header, status, choice.mask(), null, "BDF",
                String.format("channel '%s', masked with 0x%x", status.label(), choice.mask()));
    }
}
