// SPDX-License-Identifier: Apache-2.0
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * Checks that every relative link of the README, CHANGELOG.md and docs/*.md names a file of the
 * tree and, where it names a section (#anchor) of a page, a heading of that page, so that a page
 * split or a renamed heading cannot leave a reader at nothing. Anchors are made as GitHub makes
 * them: lower case, punctuation dropped, spaces to hyphens, a repeated heading numbered -1, -2.
 *
 * <p>Usage: {@code java tests/build/DocLinks.java SOURCE-DIR}; exits 1 naming each broken link.
 */
public final class DocLinks {
    /** An inline link's target, and a reference definition's: `[text](target)`, `[id]: target`. */
    private static final Pattern INLINE = Pattern.compile("\\]\\(([^)\\s]+)\\)");
    private static final Pattern DEFINITION = Pattern.compile("(?m)^\\[[^\\]]+\\]:\\s*(\\S+)");
    private static final Pattern HEADING = Pattern.compile("^#{1,6} +(.*?)#*\\s*$");
    private static final Pattern SCHEME = Pattern.compile("^[a-z][a-z0-9+.-]*:");

    public static void main(String[] args) throws IOException {
        if (args.length != 1 || args[0].equals("--help")) {
            System.out.println("usage: java tests/build/DocLinks.java SOURCE-DIR\n"
                    + "  fails naming each relative link of README.md, CHANGELOG.md and docs/*.md whose file or heading is missing");
            System.exit(args.length == 1 ? 0 : 2);
        }
        Path tree = Path.of(args[0]).toAbsolutePath().normalize();
        List<Path> pages = new ArrayList<>(List.of(tree.resolve("README.md"), tree.resolve("CHANGELOG.md")));
        try (Stream<Path> docs = Files.list(tree.resolve("docs"))) {
            docs.filter(p -> p.toString().endsWith(".md")).sorted().forEach(pages::add);
        }
        Map<Path, Set<String>> anchors = new HashMap<>();
        List<String> broken = new ArrayList<>();
        int links = 0, sections = 0;
        for (Path page : pages) {
            String text = prose(Files.readString(page, StandardCharsets.UTF_8));
            List<String> targets = new ArrayList<>();
            for (Pattern p : List.of(INLINE, DEFINITION)) {
                Matcher m = p.matcher(text);
                while (m.find()) targets.add(m.group(1));
            }
            for (String target : targets) {
                if (SCHEME.matcher(target).find()) continue;
                links++;
                int hash = target.indexOf('#');
                String file = hash < 0 ? target : target.substring(0, hash);
                Path to = file.isEmpty() ? page : page.getParent().resolve(file).normalize();
                String where = tree.relativize(page) + ": " + target;
                if (!to.startsWith(tree) || !Files.exists(to)) {
                    broken.add(where + ": no file " + tree.relativize(to.startsWith(tree) ? to : tree));
                } else if (hash >= 0 && to.toString().endsWith(".md")) {
                    sections++;
                    String anchor = target.substring(hash + 1);
                    if (!anchors.computeIfAbsent(to, DocLinks::headings).contains(anchor)) {
                        broken.add(where + ": " + tree.relativize(to) + " has no heading whose anchor is #" + anchor);
                    }
                }
            }
        }
        // A pattern that stopped matching would pass every page: the tree has many of each.
        if (links < 100 || sections < 10) broken.add("found only " + links + " relative links and " + sections
                + " section links: the patterns here no longer match how the pages link");
        for (String b : broken) System.out.println("FAIL: " + b);
        if (!broken.isEmpty()) System.exit(1);
        System.out.println("ok: " + links + " relative links of " + pages.size() + " pages, " + sections
                + " of them to a section, each reach their file and heading");
    }

    /** The page without its fenced code blocks and inline code, where brackets are not links. */
    private static String prose(String text) {
        StringBuilder b = new StringBuilder();
        boolean fenced = false;
        for (String line : text.split("\n", -1)) {
            if (line.startsWith("```")) {
                fenced = !fenced;
            } else if (!fenced) {
                b.append(line.replaceAll("`[^`]*`", "``")).append('\n');
            }
        }
        return b.toString();
    }

    /** The anchors of a page's headings, as GitHub makes them. */
    private static Set<String> headings(Path page) {
        Set<String> found = new HashSet<>();
        Map<String, Integer> seen = new HashMap<>();
        boolean fenced = false;
        try {
            for (String line : Files.readAllLines(page, StandardCharsets.UTF_8)) {
                if (line.startsWith("```")) fenced = !fenced;
                Matcher m = HEADING.matcher(line);
                if (fenced || !m.matches()) continue;
                String slug = m.group(1).strip().toLowerCase(java.util.Locale.ROOT)
                        .replaceAll("[^\\p{L}\\p{N} _-]", "").replace(' ', '-');
                int n = seen.merge(slug, 1, Integer::sum);
                found.add(n == 1 ? slug : slug + "-" + (n - 1));
            }
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
        return found;
    }
}
