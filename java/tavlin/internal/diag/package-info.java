// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. The reasons why writes
 * would have no effect, and the ports this machine has, read from /proc and /sys without
 * privilege or native code, so that a check never needs what it checks for.
 */
package tavlin.internal.diag;
