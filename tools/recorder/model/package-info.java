// SPDX-License-Identifier: Apache-2.0
/**
 * The recorder's internal code for what was written: a recording's or a journal's bytes in order,
 * read from their files, and what a recorder sampling at each rate would log of each port. Public
 * only where the other packages or the tests reach it.
 */
package recorder.model;
