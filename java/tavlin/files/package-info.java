// SPDX-License-Identifier: Apache-2.0
/**
 * Files that a privileged process makes, replaces or reads at a path that someone else may have
 * named: the folder rule ({@link tavlin.files.FolderRule}), the one writer of every output
 * ({@link tavlin.files.OutputFile}) and the one opener of every input
 * ({@link tavlin.files.InputFile}). Tavlin runs as root, under {@code sudo} or with
 * {@code CAP_SYS_RAWIO}, on PCs that students share: nothing another user can write may be
 * followed, replaced, loaded or trusted there. The journal, the loader's private copy and every
 * file the report writes go through this package, so that the rule has one home.
 *
 * <p>Linux only, like the rest of Tavlin: owners and modes are read through the {@code unix}
 * attribute view, and the effective user from {@code /proc/self/status}.
 */
package tavlin.files;
