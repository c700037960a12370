// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. Its classes are public
 * only where {@code tavlin.Port}, the unnamed package's {@code ParallelTavlin}, the command line
 * ({@code java -jar tavlin.jar}) or the MATLAB/Octave toolbox must reach them; on Java 8 there is
 * no module to hide them, so the API pages leave this package out instead. docs/internals.md
 * maps its classes by job.
 */
package tavlin.internal;
