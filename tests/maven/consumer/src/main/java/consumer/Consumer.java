// SPDX-License-Identifier: Apache-2.0
package consumer;

import java.util.List;
import tavlin.Port;

/** Writes two bytes through the dependency and prints where its library came from and why the writes had no effect. */
public final class Consumer {
    private Consumer() {}

    public static void main(String[] args) {
        Port.write(0x378, 0x41);
        Port.write(0x378, 0);
        System.out.println("library: " + Port.libraryPath() + " (" + Port.librarySource() + ")");
        List<String> obstacles = Port.obstacles();
        for (String o : obstacles) System.out.println("obstacle: " + o);
    }
}
