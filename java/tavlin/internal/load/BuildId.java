// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.load;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;

/**
 * The GNU build ID of an ELF file: the linker's hash of its output, which stripping keeps. Two
 * files with one build ID are one link, whatever symbols or debug sections one of them lost.
 */
final class BuildId {
    private static final int PT_NOTE = 4;
    private static final int NT_GNU_BUILD_ID = 3;
    private static final byte[] GNU = "GNU\0".getBytes(StandardCharsets.US_ASCII);

    private BuildId() {}

    /** The build ID in hex, or null where the bytes are no little-endian ELF file with one. */
    static String of(byte[] elf) {
        try {
            ByteBuffer b = ByteBuffer.wrap(elf).order(ByteOrder.LITTLE_ENDIAN);
            if (elf.length < 0x34 || b.getInt(0) != 0x464c457f || elf[5] != 1) return null;
            boolean wide = elf[4] == 2;
            long phoff = wide ? b.getLong(0x20) : b.getInt(0x1C) & 0xFFFFFFFFL;
            int phentsize = b.getShort(wide ? 0x36 : 0x2A) & 0xFFFF;
            int phnum = b.getShort(wide ? 0x38 : 0x2C) & 0xFFFF;
            for (int i = 0; i < phnum; i++) {
                int ph = Math.toIntExact(phoff + (long) i * phentsize);
                if (b.getInt(ph) != PT_NOTE) continue;
                long offset = wide ? b.getLong(ph + 8) : b.getInt(ph + 4) & 0xFFFFFFFFL;
                long size = wide ? b.getLong(ph + 0x20) : b.getInt(ph + 0x10) & 0xFFFFFFFFL;
                long align = wide ? b.getLong(ph + 0x30) : b.getInt(ph + 0x1C) & 0xFFFFFFFFL;
                String id = inNotes(b, Math.toIntExact(offset), Math.toIntExact(offset + size), align == 8 ? 8 : 4);
                if (id != null) return id;
            }
            return null;
        } catch (RuntimeException e) {
            // Out of bounds, or offsets past 2 GiB: not a library this loader could have loaded.
            return null;
        }
    }

    /** The build ID among the notes in [start, end), each name and descriptor padded to {@code align}. */
    private static String inNotes(ByteBuffer b, int start, int end, int align) {
        for (int at = start; at + 12 <= end; ) {
            int namesz = b.getInt(at);
            int descsz = b.getInt(at + 4);
            int type = b.getInt(at + 8);
            if (namesz < 0 || descsz < 0) return null;
            int name = at + 12;
            int desc = name + pad(namesz, align);
            if (type == NT_GNU_BUILD_ID && namesz == GNU.length && desc + descsz <= end) {
                boolean gnu = true;
                for (int i = 0; i < GNU.length; i++) gnu &= b.get(name + i) == GNU[i];
                if (gnu) {
                    StringBuilder hex = new StringBuilder();
                    for (int i = 0; i < descsz; i++) hex.append(String.format("%02x", b.get(desc + i) & 0xFF));
                    return hex.toString();
                }
            }
            at = desc + pad(descsz, align);
        }
        return null;
    }

    private static int pad(int size, int align) {
        return Math.addExact(size, align - 1) / align * align;
    }
}
