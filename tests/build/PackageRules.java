// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.lang.reflect.Member;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * The tree's rules on what may use what, read from the sources:
 * <ul>
 *   <li>no package of tavlin.jar (tavlin, tavlin.journalformat, tavlin.internal and its
 *       subpackages) uses another in a circle, by import or by a qualified name in code;</li>
 *   <li>the recorder (tools/recorder) uses nothing of tavlin.internal: it reads journals through
 *       tavlin.journalformat, which tavlin.jar ships;</li>
 *   <li>tavlin.journalformat uses no other package of tavlin.jar, so that the recorder can
 *       compile it on its own;</li>
 *   <li>the README's list of tavlin.Port's public members is the compiled class's.</li>
 * </ul>
 *
 * <pre>java PackageRules.java SOURCE-TREE JAR</pre>
 *
 * The class is read by reflection and never initialised, so no native library is loaded.
 */
public final class PackageRules {
    /** A name of tavlin.jar's packages followed by a class name: the package is group 1. */
    private static final Pattern USE = Pattern.compile("\\b(tavlin(?:\\.[a-z][a-z0-9]*)*)\\.[A-Z]\\w*");
    private static final Pattern PACKAGE = Pattern.compile("(?m)^package\\s+([\\w.]+)\\s*;");
    private static final String README_LIST = "`tavlin.Port` is the whole API:";

    private static final List<String> failures = new ArrayList<>();

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: java PackageRules.java SOURCE-TREE JAR");
            System.exit(2);
        }
        Path tree = Path.of(args[0]);
        Map<String, Map<String, String>> uses = uses(tree.resolve("java"));
        cycles(uses);
        journalFormatStandsAlone(uses);
        recorderUsesNoInternals(tree.resolve("tools/recorder"));
        readmeListsPort(tree.resolve("README.md"), Path.of(args[1]));
        if (!failures.isEmpty()) {
            for (String f : failures) System.out.println("FAIL: " + f);
            System.exit(1);
        }
        System.out.println("ok: " + uses.size() + " packages use each other in no circle; the recorder uses no internal package;"
                + " the README lists tavlin.Port's members");
    }

    /** For each package, the packages of tavlin.jar it uses, each with a file that uses it. */
    private static Map<String, Map<String, String>> uses(Path root) throws IOException {
        Map<String, Map<String, String>> uses = new TreeMap<>();
        for (Path file : javaFiles(root)) {
            String text = Files.readString(file, StandardCharsets.UTF_8);
            Matcher p = PACKAGE.matcher(text);
            if (!p.find() || !p.group(1).startsWith("tavlin")) continue;
            String from = p.group(1);
            Map<String, String> mine = uses.computeIfAbsent(from, k -> new TreeMap<>());
            for (String to : used(text)) {
                if (!to.equals(from)) mine.putIfAbsent(to, root.relativize(file).toString());
            }
        }
        return uses;
    }

    /** The packages of tavlin.jar a source file names, outside its comments and strings. */
    private static Set<String> used(String text) {
        String code = PACKAGE.matcher(code(text)).replaceAll(" ");
        Set<String> found = new TreeSet<>();
        Matcher m = USE.matcher(code);
        while (m.find()) found.add(m.group(1));
        return found;
    }

    /** The text with its comments, strings and character literals blanked out, so that only code names packages. */
    private static String code(String text) {
        StringBuilder b = new StringBuilder(text.length());
        int n = text.length();
        for (int i = 0; i < n; i++) {
            char c = text.charAt(i);
            if (c == '/' && i + 1 < n && text.charAt(i + 1) == '/') {
                while (i < n && text.charAt(i) != '\n') i++;
                b.append('\n');
            } else if (c == '/' && i + 1 < n && text.charAt(i + 1) == '*') {
                int end = text.indexOf("*/", i + 2);
                i = end < 0 ? n : end + 1;
                b.append(' ');
            } else if (c == '"' || c == '\'') {
                for (i++; i < n && text.charAt(i) != c; i++) {
                    if (text.charAt(i) == '\\') i++;
                }
                b.append(' ');
            } else {
                b.append(c);
            }
        }
        return b.toString();
    }

    private static List<Path> javaFiles(Path root) throws IOException {
        try (Stream<Path> s = Files.walk(root)) {
            return s.filter(f -> f.toString().endsWith(".java")).sorted().collect(Collectors.toList());
        }
    }

    /** Each circle, as its packages and the file that makes each of its steps (Tarjan's strongly connected components). */
    private static void cycles(Map<String, Map<String, String>> uses) {
        Map<String, Integer> index = new HashMap<>(), low = new HashMap<>();
        Deque<String> stack = new ArrayDeque<>();
        Set<String> onStack = new TreeSet<>();
        int[] next = {0};
        for (String p : uses.keySet()) {
            if (!index.containsKey(p)) connect(p, uses, index, low, stack, onStack, next);
        }
    }

    private static void connect(String p, Map<String, Map<String, String>> uses, Map<String, Integer> index, Map<String, Integer> low,
            Deque<String> stack, Set<String> onStack, int[] next) {
        index.put(p, next[0]);
        low.put(p, next[0]++);
        stack.push(p);
        onStack.add(p);
        for (String q : uses.getOrDefault(p, Map.of()).keySet()) {
            if (!index.containsKey(q)) {
                connect(q, uses, index, low, stack, onStack, next);
                low.put(p, Math.min(low.get(p), low.get(q)));
            } else if (onStack.contains(q)) {
                low.put(p, Math.min(low.get(p), index.get(q)));
            }
        }
        if (!low.get(p).equals(index.get(p))) return;
        Set<String> circle = new TreeSet<>();
        String q;
        do {
            q = stack.pop();
            onStack.remove(q);
            circle.add(q);
        } while (!q.equals(p));
        if (circle.size() < 2) return;
        List<String> steps = new ArrayList<>();
        for (String a : circle) {
            for (Map.Entry<String, String> b : uses.getOrDefault(a, Map.of()).entrySet()) {
                if (circle.contains(b.getKey())) steps.add(a + " -> " + b.getKey() + " (" + b.getValue() + ")");
            }
        }
        failures.add("the packages " + String.join(", ", circle) + " use each other in a circle: " + String.join("; ", steps));
    }

    private static void journalFormatStandsAlone(Map<String, Map<String, String>> uses) {
        Map<String, String> of = uses.getOrDefault("tavlin.journalformat", Map.of());
        if (uses.get("tavlin.journalformat") == null) failures.add("no package tavlin.journalformat: the journal's grammar has moved");
        for (Map.Entry<String, String> e : of.entrySet()) {
            failures.add("tavlin.journalformat uses " + e.getKey() + " (" + e.getValue() + "), which the recorder does not compile in");
        }
    }

    private static void recorderUsesNoInternals(Path recorder) throws IOException {
        for (Path file : javaFiles(recorder)) {
            for (String p : used(Files.readString(file, StandardCharsets.UTF_8))) {
                if (p.equals("tavlin.internal") || p.startsWith("tavlin.internal.")) {
                    failures.add(recorder.relativize(file) + " uses " + p + ", which may change in any release: read the journal through"
                            + " tavlin.journalformat");
                }
            }
        }
    }

    /** The README's sentence that lists tavlin.Port's members against the class's public ones. */
    private static void readmeListsPort(Path readme, Path jar) throws Exception {
        String text = Files.readString(readme, StandardCharsets.UTF_8).replaceAll("\\s+", " ");
        int at = text.indexOf(README_LIST);
        if (at < 0) {
            failures.add(readme + " has no sentence starting " + README_LIST);
            return;
        }
        String sentence = text.substring(at + README_LIST.length(), text.indexOf(". ", at));
        Set<String> listed = new TreeSet<>();
        Matcher m = Pattern.compile("`([A-Za-z_]\\w*)`").matcher(sentence);
        while (m.find()) listed.add(m.group(1));
        Set<String> members = new TreeSet<>();
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar.toUri().toURL()}, null)) {
            Class<?> port = Class.forName("tavlin.Port", false, loader);
            List<Member> all = new ArrayList<>(List.of(port.getDeclaredMethods()));
            all.addAll(List.of(port.getDeclaredFields()));
            for (Member x : all) if (Modifier.isPublic(x.getModifiers()) && !x.isSynthetic()) members.add(x.getName());
        }
        Set<String> missing = new TreeSet<>(members), extra = new TreeSet<>(listed);
        missing.removeAll(listed);
        extra.removeAll(members);
        if (!missing.isEmpty()) failures.add(readme + " does not list tavlin.Port's " + String.join(", ", missing) + " after '" + README_LIST + "'");
        if (!extra.isEmpty()) failures.add(readme + " lists " + String.join(", ", extra) + " as tavlin.Port's, which has no such public member");
    }
}
