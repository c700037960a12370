// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.diag;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.ArrayList;
import java.util.List;
import tavlin.internal.load.Loader;
import tavlin.internal.order.Pulses;

/** Internal: {@code Port.requireAccess}, the check that throws before a session rather than after. */
public final class Access {
    private Access() {}

    /**
     * Loads the library, makes ready what the first pulse would otherwise pay for (the native
     * call's handle, the per-port order, its thread and the shutdown hook), and throws where a
     * write to the port from this thread would certainly have no effect, or where the journal
     * has a problem.
     *
     * @param port the port, already checked
     * @param journalProblems the journal's problems, each with its remedy: a journal asked for
     *     and not started, or failed, would leave the session without its evidence
     * @throws IllegalStateException listing each certain obstacle with its remedy
     */
    public static void require(int port, List<String> journalProblems) {
        List<String> certain = new ArrayList<>(Diagnostics.ofThisProcess().certainTexts(port));
        String failure = Loader.failure();
        if (failure == null) {
            try {
                Class.forName("tavlin.internal.order.NativePort", true, Access.class.getClassLoader());
                // The native call cannot be tried without writing; a handle of its type, to a
                // method that does nothing, makes the JVM build most of what the first call's
                // linking would build.
                MethodHandle same = MethodHandles.lookup().findStatic(Access.class, "nothing",
                        MethodType.methodType(void.class, int.class, int.class));
                same.invokeExact(port, 0);
            } catch (Throwable e) {
                throw new AssertionError("NativePort and Access.nothing are in this jar", e);
            }
            // Started here, the pulse thread gets this thread's capabilities. It is started even
            // where the check below throws, for a program that goes on without the port (a dry
            // run) and should still find its first pulse ready.
            Pulses.shared().prepare();
        } else if (!Loader.nativeAccessRefused()) {
            // A refusal of native access is among the obstacles already; any other failure is
            // the loader's own message, which lists every attempt.
            certain.add(0, failure);
        }
        certain.addAll(journalProblems);
        if (!certain.isEmpty()) throw new IllegalStateException(message(port, certain));
    }

    private static void nothing(int port, int value) {}

    static String message(int port, List<String> obstacles) {
        StringBuilder b = new StringBuilder(String.format("tavlin.Port.requireAccess: writes to port 0x%x from this thread would have no effect:", port));
        for (int i = 0; i < obstacles.size(); i++) {
            String o = obstacles.get(i);
            b.append(" (").append(i + 1).append(") ").append(o);
            if (!o.endsWith(".")) b.append('.');
        }
        return b.toString();
    }
}
