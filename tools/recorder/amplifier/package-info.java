// SPDX-License-Identifier: Apache-2.0
/**
 * The amplifier's own file, read for its trigger codes only: BDF, EDF and EDF+, BrainVision and a
 * plain CSV, one format to a file, told apart by content. Each reads the trigger channel or the
 * markers alone, a seek per data record, so that an hour of EEG costs what its markers cost.
 * Uses model for nothing; verify and the report's simulated amplifier use it.
 */
package recorder.amplifier;
