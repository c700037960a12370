// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.journal;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.WritableByteChannel;
import java.util.function.UnaryOperator;

/** For {@link JournalBuffer#spillChannel}: a channel whose every write fails, as a full disk or an empty heap makes the spill's. */
final class FailingChannel implements WritableByteChannel {
    private final IOException io;
    private final Error error;

    private FailingChannel(IOException io, Error error) {
        this.io = io;
        this.error = error;
    }

    /** Every write throws {@code e}. */
    static UnaryOperator<WritableByteChannel> throwing(IOException e) {
        return c -> new FailingChannel(e, null);
    }

    /** Every write throws {@code e}, such as an OutOfMemoryError. */
    static UnaryOperator<WritableByteChannel> throwing(Error e) {
        return c -> new FailingChannel(null, e);
    }

    @Override
    public int write(ByteBuffer src) throws IOException {
        if (error != null) throw error;
        throw io;
    }

    @Override
    public boolean isOpen() {
        return true;
    }

    @Override
    public void close() {}
}
