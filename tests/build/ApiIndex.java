// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Member;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.jar.JarFile;
import java.util.stream.Collectors;

/**
 * Checks that javadoc's index-all.html links every public class and every public or protected
 * method, constructor and field of the compiled jar, so that documentation built from stale or
 * partial sources, or a member hidden from javadoc, fails. The internal packages, tavlin.internal
 * and its subpackages, are public only for the unnamed package's class, the toolbox and each
 * other: they must be kept out of the pages.
 *
 * <pre>java ApiIndex.java JAR API-FOLDER</pre>
 *
 * The classes are read by reflection and never initialised, so no native library is loaded.
 */
public final class ApiIndex {
    private static final String INTERNAL = "tavlin.internal";

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: java ApiIndex.java JAR API-FOLDER");
            System.exit(2);
        }
        Path jar = Path.of(args[0]);
        Path indexFile = Path.of(args[1], "index-all.html");
        if (!Files.isRegularFile(indexFile)) {
            System.out.println("FAIL: no " + indexFile + ": the tavlin_javadoc target has not run");
            System.exit(1);
        }
        String index = Files.readString(indexFile, StandardCharsets.UTF_8);

        List<String> wanted = new ArrayList<>();
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar.toUri().toURL()}, null)) {
            for (String name : classNames(jar)) {
                Class<?> c = Class.forName(name, false, loader);
                if (c.getPackageName().equals(INTERNAL) || c.getPackageName().startsWith(INTERNAL + ".")) {
                    String file = c.getPackageName().replace('.', '/') + "/" + c.getSimpleName() + ".html";
                    if (index.contains("href=\"" + file)) {
                        System.out.println("FAIL: the internal " + c.getName() + " is in the API pages");
                        System.exit(1);
                    }
                    continue;
                }
                if (!isApi(c)) continue;
                String page = c.getCanonicalName().substring(packagePrefix(c).length())
                        .replace('$', '.');
                String file = packagePrefix(c).replace('.', '/') + page + ".html";
                wanted.add(file);
                boolean inherits = !Modifier.isFinal(c.getModifiers());
                for (Method m : c.getDeclaredMethods()) {
                    if (!m.isSynthetic() && !m.isBridge() && visible(m, inherits)) wanted.add(file + "#" + anchor(m.getName(), m));
                }
                for (Constructor<?> k : c.getDeclaredConstructors()) {
                    if (!k.isSynthetic() && visible(k, inherits)) wanted.add(file + "#%3Cinit%3E" + anchor("", k));
                }
                for (Field f : c.getDeclaredFields()) {
                    if (!f.isSynthetic() && visible(f, inherits)) wanted.add(file + "#" + f.getName());
                }
            }
        }
        Collections.sort(wanted);

        int missing = 0;
        for (String href : wanted) {
            boolean named = index.contains("href=\"" + href + "\"");
            if (!named) missing++;
            System.out.println((named ? "ok: " : "MISSING from index-all.html: ") + href);
        }
        if (wanted.isEmpty()) {
            System.out.println("FAIL: " + jar + " holds no public class");
            System.exit(1);
        }
        System.out.println(wanted.size() + " public classes and members, " + missing + " missing");
        System.exit(missing == 0 ? 0 : 1);
    }

    private static List<String> classNames(Path jar) throws IOException {
        try (JarFile file = new JarFile(jar.toFile())) {
            return file.stream().map(e -> e.getName())
                    .filter(n -> n.endsWith(".class") && !n.startsWith("META-INF/"))
                    .map(n -> n.substring(0, n.length() - ".class".length()).replace('/', '.'))
                    .sorted().collect(Collectors.toList());
        }
    }

    /** Public, and so is every class around it; local and anonymous classes are never API. */
    private static boolean isApi(Class<?> c) {
        if (c.isAnonymousClass() || c.isLocalClass() || c.isSynthetic()) return false;
        for (Class<?> k = c; k != null; k = k.getDeclaringClass()) {
            if (!Modifier.isPublic(k.getModifiers())) return false;
        }
        return true;
    }

    private static boolean visible(Member m, boolean inherits) {
        int mod = m.getModifiers();
        return Modifier.isPublic(mod) || (inherits && Modifier.isProtected(mod));
    }

    private static String packagePrefix(Class<?> c) {
        String p = c.getPackageName();
        return p.isEmpty() ? "" : p + ".";
    }

    /** javadoc's anchor: name(type,type) with erased, dotted type names and [ ] escaped. */
    private static String anchor(String name, Executable e) {
        Class<?>[] types = e.getParameterTypes();
        List<String> names = new ArrayList<>();
        for (int i = 0; i < types.length; i++) {
            String t = types[i].getCanonicalName();
            if (e.isVarArgs() && i == types.length - 1) t = t.substring(0, t.length() - 2) + "...";
            names.add(t.replace("[", "%5B").replace("]", "%5D"));
        }
        return name + "(" + String.join(",", names) + ")";
    }
}
