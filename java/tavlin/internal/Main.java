// SPDX-License-Identifier: Apache-2.0
package tavlin.internal;

import tavlin.internal.cli.Commands;

/**
 * The jar's Main-Class, {@code java -jar tavlin.jar}: it stays here, where the manifest and users'
 * {@code java -cp tavlin.jar tavlin.internal.Main} name it, and the commands live in
 * {@link Commands}. The one exit of the command line: library code never ends the JVM.
 */
public final class Main {
    private Main() {}

    /**
     * Runs the command line and exits with its status.
     *
     * @param args as {@code --help} describes them
     */
    public static void main(String[] args) {
        System.exit(Commands.run(args, System.out, System.err));
    }
}
