// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. The rules on what may
 * be written where: the ports never written, the command line's port rules and MATLAB's number
 * types, each in one place that the toolbox and the generated ParallelTavlin read.
 */
package tavlin.internal.policy;
