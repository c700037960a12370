// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. Finding and loading
 * {@code libtavlin.so}, and saying which copy runs: apart, so that the one load attempt, which
 * never throws from ParallelTavlin's initialiser, lists every path it tried with its reason.
 */
package tavlin.internal.load;
