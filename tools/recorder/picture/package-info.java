// SPDX-License-Identifier: Apache-2.0
/**
 * The recorder's internal code for the SVG picture: the overview, the zooms on problems and the
 * histograms of widths and onsets. Public only where Main reaches it.
 */
package recorder.picture;
