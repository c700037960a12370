// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. The journal: each
 * write recorded under the order's lock without waiting or allocating, then spilled to its file
 * by a thread of its own; its format has one home here, which the recorder compiles too.
 */
package tavlin.internal.journal;
