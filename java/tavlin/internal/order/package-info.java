// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. The one order of pulses
 * and plain writes on each port, down to the native call: in one package, so that the lock, the
 * pulses' thread, the shutdown hook and the journal's view of each write, which must agree, are
 * read together.
 */
package tavlin.internal.order;
