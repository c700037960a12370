// SPDX-License-Identifier: Apache-2.0
/**
 * Internal: not part of Tavlin's API, and free to change in any release. The command line,
 * {@code java -jar tavlin.jar}: its arguments checked in full before the first byte, and its
 * exit statuses, whose table the README and docs/command-line.md copy.
 */
package tavlin.internal.cli;
