// SPDX-License-Identifier: Apache-2.0
package recorder;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.util.Map;

/**
 * Standard output and error in the encoding their locale gives, with the few characters beyond
 * ASCII that the recorder prints ("30 µs") spelled in ASCII wherever that encoding cannot carry
 * them: under no locale (LANG unset or C, as on a bare Debian) Java would print "?" instead.
 * The files it writes (--svg, --events) are UTF-8 whatever the locale, and keep them.
 */
final class Console {
    private static final Map<Character, String> ASCII = Map.of('\u00b5', "u", '\u03bc', "u", '\u2212', "-", '\u2013', "-", '\u2014', "-",
            '\u00d7', "x", '\u2026', "...", '\u2019', "'", '\u00b1', "+-");

    private Console() {}

    /** The stream for fd, in the encoding its property names (stdout.encoding, stderr.encoding) or else the locale's. */
    static PrintStream of(FileDescriptor fd, String property) {
        Charset charset = charset(property);
        return new PrintStream(new FileOutputStream(fd), true, charset) {
            @Override
            public void print(String s) {
                super.print(plain(s, charset));
            }

            @Override
            public void print(Object o) {
                print(String.valueOf(o));
            }
        };
    }

    /** text with each character that charset cannot carry in its ASCII spelling, or "?" where it has none. */
    static String plain(String text, Charset charset) {
        if (text == null) return null;
        CharsetEncoder encoder = charset.newEncoder();
        if (encoder.canEncode(text)) return text;
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            out.append(c < 128 || encoder.canEncode(c) ? String.valueOf(c) : ASCII.getOrDefault(c, "?"));
        }
        return out.toString();
    }

    /** JDK 19 and later name the console's encoding; before that, and when not a console, the locale's is the JVM's native one. */
    private static Charset charset(String property) {
        for (String name : new String[] {System.getProperty(property), System.getProperty("sun." + property), System.getProperty("native.encoding")}) {
            try {
                if (name != null && !name.isEmpty()) return Charset.forName(name);
            } catch (IllegalArgumentException e) {
                // an encoding this JVM does not know: the next candidate
            }
        }
        return Charset.defaultCharset();
    }
}
