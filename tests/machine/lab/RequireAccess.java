// SPDX-License-Identifier: Apache-2.0
package lab;

import tavlin.Port;

/**
 * The check a program makes before its first trial: {@link Port#requireAccess} on each port,
 * printing whether it returned or what it threw, then every line of {@link Port#obstacles()}.
 *
 * <pre>java -cp tavlin.jar:... lab.RequireAccess PORT...</pre>
 */
public final class RequireAccess {
    public static void main(String[] args) {
        for (String a : args) {
            try {
                Port.requireAccess(Integer.decode(a));
                System.out.println("requireAccess " + a + ": returned");
            } catch (IllegalStateException e) {
                System.out.println("requireAccess " + a + ": threw: " + e.getMessage());
            }
        }
        for (String o : Port.obstacles()) System.out.println("obstacle: " + o);
    }
}
