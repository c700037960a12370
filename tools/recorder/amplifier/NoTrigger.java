// SPDX-License-Identifier: Apache-2.0
package recorder.amplifier;

/**
 * The file is readable but holds no trigger channel or no annotations to read: no evidence,
 * which is not the same as a broken file. The message names what was found and the remedy.
 */
public final class NoTrigger extends RuntimeException {
    private static final long serialVersionUID = 1L;

    NoTrigger(String message) {
        super(message);
    }
}
