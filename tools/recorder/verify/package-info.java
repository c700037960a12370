// SPDX-License-Identifier: Apache-2.0
/**
 * verify: the amplifier's own file beside the session's journals. Fits the amplifier's clock to
 * the journal's, pairs every pulse with the marker it became, and says of each whether it
 * arrived, late or with another code, or not at all. Uses model (the journal, the pairing by
 * time), amplifier (the file) and report (the report's wrapping of text).
 */
package recorder.verify;
