// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release, as are its subpackages.
 * Their classes are public only where {@code tavlin.Port}, the unnamed package's
 * {@code ParallelTavlin}, the command line ({@code java -jar tavlin.jar}), the MATLAB/Octave
 * toolbox or another of these packages must reach them; on Java 8 there is no module to hide
 * them, so the API pages leave them all out instead. One package per job:
 * <ul>
 *   <li>{@code order}: the order of pulses and writes per port, down to the native call;
 *   <li>{@code load}: finding and loading the library, and which copy runs;
 *   <li>{@code journal}: recording every write into its file (the journal's lines are
 *       {@code tavlin.journalformat}'s);
 *   <li>{@code policy}: which ports are refused, and what MATLAB's number types become;
 *   <li>{@code diag}: why writes would have no effect, and which ports this machine has;
 *   <li>{@code cli}: the command line's commands and their exit statuses;
 *   <li>{@code base}: the generated {@code Version}, and the bounded reading the others share.
 * </ul>
 * Here stays only the jar's Main-Class, {@link tavlin.internal.Main}, which hands over to
 * {@code cli}. No package uses another in a circle (tests/build/PackageRules.java).
 * docs/internals.md follows a pulse through them file by file.
 */
package tavlin.internal;
