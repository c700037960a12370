// SPDX-License-Identifier: Apache-2.0
/**
 * The recorder's internal code for the SVG picture: the overview, the zooms on problems and the
 * histograms of widths, lateness and gaps. Public only where Main or the tests reach it.
 */
package recorder.picture;
