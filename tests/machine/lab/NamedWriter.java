// SPDX-License-Identifier: Apache-2.0
package lab;

import tavlin.Port;

/**
 * A program in a named package, as users write them: it can only reach Tavlin through
 * {@link Port}. Prints which library it loaded, the JVM's word size and its Java version,
 * writes each value, and prints a completion marker.
 *
 * <pre>java -cp tavlin.jar:... lab.NamedWriter PORT VALUE...</pre>
 */
public final class NamedWriter {
    public static void main(String[] args) {
        int port = Integer.decode(args[0]);
        System.out.println("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")");
        System.out.println("data model: " + System.getProperty("sun.arch.data.model") + "-bit, os.arch " + System.getProperty("os.arch"));
        System.out.println("java: " + System.getProperty("java.specification.version") + ", " + System.getProperty("java.vm.name"));
        for (int i = 1; i < args.length; i++) Port.write(port, Integer.decode(args[i]));
        System.out.println("TAVLIN-DONE " + (args.length - 1) + " calls");
    }
}
