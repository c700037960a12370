// SPDX-License-Identifier: Apache-2.0
/**
 * The recorder's internal analyses and their answers: widths against the hold, onsets against the
 * asked times, a journal beside a recording, the verdict and its exit status, the text report and
 * the events' CSV. Public only where the picture, Main or the tests reach it.
 */
package recorder.report;
