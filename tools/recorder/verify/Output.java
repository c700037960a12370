// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.io.IOException;
import java.io.UncheckedIOException;
import recorder.model.Text;
import tavlin.files.OutputFile;

/**
 * The one door verify's and report --amplifier's files leave by: tavlin.files' writer, so that a
 * privileged run writes through no link and over no other user's file, and an EEG file is whole
 * or not there at all.
 */
final class Output {
    private Output() {}

    static void write(String what, String file, String text) {
        try {
            OutputFile.write(what, file, text);
        } catch (IOException e) {
            throw new UncheckedIOException("cannot write " + file + ": " + Text.why(e), e);
        }
    }

    static void write(String what, String file, OutputFile.Body body) {
        try {
            OutputFile.write(what, file, body);
        } catch (IOException e) {
            throw new UncheckedIOException("cannot write " + file + ": " + Text.why(e), e);
        }
    }
}
