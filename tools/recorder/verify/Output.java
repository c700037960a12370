// SPDX-License-Identifier: Apache-2.0
package recorder.verify;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import recorder.model.Text;

/**
 * The one door verify's and report --amplifier's files leave by, so that all of them are
 * written alike: text through write, binary data (an EEG file) through open.
 */
final class Output {
    private Output() {}

    static void write(String file, String text) {
        try {
            Files.writeString(Path.of(file), text, StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException("cannot write " + file + ": " + Text.why(e), e);
        }
    }

    static java.io.OutputStream open(Path file) throws IOException {
        return Files.newOutputStream(file);
    }
}
