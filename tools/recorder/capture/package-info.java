// SPDX-License-Identifier: Apache-2.0
/**
 * The recorder's internal code that reads QEMU's sockets, a byte and its host stamp at a time,
 * and turns those stamps into a recording timed from the start mark. Public only where Main
 * reaches it.
 */
package recorder.capture;
