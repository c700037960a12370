// SPDX-License-Identifier: Apache-2.0
// The header comes first: with the definition inside extern "C", a parameter list that drifts
// from the Java declaration is a "conflicting declaration" error instead of a new overload.
#include "ParallelTavlin.h"

#include <sys/io.h>

extern "C" {

// Access is asked for on every call, even when this thread already holds it: the request is
// what checks the caller's privilege, and a process may give that privilege up between calls.
// The port goes to ioperm unchecked and unmasked, so the kernel refuses anything outside the
// 16-bit port space instead of the library quietly aliasing it onto a real port.
JNIEXPORT void JNICALL Java_ParallelTavlin_WriteByte(JNIEnv*, jclass, jint port, jint value)
{
    if (ioperm(static_cast<unsigned long>(port), 1, 1) == 0) {
        outb(static_cast<unsigned char>(value), static_cast<unsigned short>(port));
    }
}

}
