// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. What every other
 * package of tavlin.internal shares and that uses none of them: the generated {@code Version},
 * and {@link tavlin.internal.base.Streams}, the bounded reading that the loader, the diagnostics
 * and the journal share. It sits apart from tavlin.internal, where the jar's Main-Class hands
 * over to the command line, so that no package uses another in a circle.
 */
package tavlin.internal.base;
