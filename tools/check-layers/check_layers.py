#!/usr/bin/env python3
"""Check that the launcher's source files include only across allowed layers.

Usage: check_layers.py ROOT [--rules FILE]

Every C++ source and header under ROOT gets a layer from the rules file
(see layers.rules for the format).  The checker reports, one line each:
  * a file that no rule classifies,
  * a project include into a layer the including file's layer may not use,
  * a <system> include matching a pattern the layer forbids,
  * a loop of project files including each other.
It exits 1 when it found anything, 0 otherwise.
"""

import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cpp.in", ".h.in")
# Folders (relative to ROOT) that are not scanned.
SKIPPED_DIRS = ("build*", "tests", "tools/publisher-site", ".git")
DEFAULT_RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.rules")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class RulesError(Exception):
    pass


class Rules:
    def __init__(self):
        self.may = {}     # layer -> set of layers it may include
        self.forbid = {}  # layer -> list of forbidden system-header patterns
        self.files = []   # (glob, layer), first match wins

    def layer_of(self, path):
        for glob, layer in self.files:
            if fnmatch.fnmatchcase(path, glob):
                return layer
        return None


def parse_rules(path):
    rules, sets = Rules(), {}
    may_all = []
    with open(path, encoding="utf-8") as f:
        lines = list(enumerate(f, 1))

    def fail(lineno, message):
        raise RulesError(f"{path}:{lineno}: {message}")

    for lineno, line in lines:
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        kind, args = words[0], words[1:]
        if kind == "set" and args:
            sets.setdefault(args[0], []).extend(args[1:])
        elif kind == "layer" and args:
            name, mode = args[0], None
            may, forbid = set(), []
            for word in args[1:]:
                if word in ("may", "forbid"):
                    mode = word
                elif mode == "may":
                    may.add(word)
                elif mode == "forbid" and word.startswith("@"):
                    if word[1:] not in sets:
                        fail(lineno, f"unknown set {word}")
                    forbid.extend(sets[word[1:]])
                elif mode == "forbid":
                    forbid.append(word)
                else:
                    fail(lineno, f"expected 'may' or 'forbid' before {word!r}")
            if name in rules.may:
                fail(lineno, f"layer {name} defined twice")
            if "*" in may:
                may_all.append(name)
            rules.may[name], rules.forbid[name] = may - {"*"}, forbid
        elif kind == "file" and len(args) == 2:
            rules.files.append((args[0], args[1]))
        else:
            fail(lineno, f"cannot read {line.strip()!r}")

    for name in may_all:
        rules.may[name] = set(rules.may)
    for name, may in rules.may.items():
        unknown = sorted(may - set(rules.may))
        if unknown:
            raise RulesError(f"{path}: layer {name} may include unknown layer {unknown[0]}")
    for glob, layer in rules.files:
        if layer not in rules.may:
            raise RulesError(f"{path}: file rule {glob} names unknown layer {layer}")
    return rules


def source_files(root):
    found = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        dirs[:] = sorted(d for d in dirs
                         if not any(fnmatch.fnmatchcase(rel + d, p) for p in SKIPPED_DIRS))
        found += [rel + name for name in files if name.endswith(SOURCE_SUFFIXES)]
    return sorted(found)


def strip_comments(text):
    """Blank out // and /* */ comments, keeping line breaks and string literals."""
    out, i, n = [], 0, len(text)
    while i < n:
        c, pair = text[i], text[i:i + 2]
        if pair == "//":
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif pair == "/*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not (i and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] not in (c, "\n"):
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def includes(path):
    """Yield (line number, '<' or '"', name) for each live #include of a file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    for lineno, line in enumerate(text.split("\n"), 1):
        match = INCLUDE_RE.match(line)
        if match:
            yield lineno, match.group(1), match.group(2).strip()


def resolve(root, includer, name):
    """The project file a quoted include names (relative to ROOT), or None."""
    for candidate in (name, os.path.join(os.path.dirname(includer), name)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def find_loops(graph):
    """Each include loop once, as a list of files starting and ending at the same file."""
    loops, state, stack = {}, {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in sorted(graph.get(node, ())):
            if state.get(target) == "open":
                cycle = stack[stack.index(target):]
                start = cycle.index(min(cycle))
                cycle = cycle[start:] + cycle[:start]
                loops[tuple(cycle)] = cycle + [cycle[0]]
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return [loops[key] for key in sorted(loops)]


def check(root, rules):
    """Return (number of files scanned, list of problem lines)."""
    problems, graph = [], {}
    files = source_files(root)
    for path in files:
        layer = rules.layer_of(path)
        if layer is None:
            problems.append(f"{path}:1: unclassified file (no 'file' rule matches it)")
        for lineno, kind, name in includes(os.path.join(root, path)):
            target = resolve(root, path, name) if kind == '"' else None
            what = f'"{name}"' if kind == '"' else f"<{name}>"
            if target:
                graph.setdefault(path, set()).add(target)
            if layer is None:
                continue
            where = f"{path}:{lineno}: {layer} file includes {what}"
            if target:
                target_layer = rules.layer_of(target)
                if target_layer is None:
                    problems.append(f"{where} (included file has no layer)")
                elif target_layer not in rules.may[layer]:
                    allowed = ", ".join(sorted(rules.may[layer])) or "nothing"
                    problems.append(f"{where} ({target_layer} layer; {layer} may include {allowed})")
            else:
                for pattern in rules.forbid[layer]:
                    if fnmatch.fnmatchcase(name, pattern):
                        problems.append(f"{where} ({pattern} is forbidden in {layer})")
                        break
    for loop in find_loops(graph):
        problems.append("include loop: " + " -> ".join(loop))
    return len(files), problems


def main(argv=None):
    parser = argparse.ArgumentParser(description="Check include layers of a source tree.")
    parser.add_argument("root", help="project root folder")
    parser.add_argument("--rules", default=DEFAULT_RULES, help="layer rules file")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        parser.error(f"not a folder: {args.root}")
    try:
        rules = parse_rules(args.rules)
    except (OSError, RulesError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    count, problems = check(args.root, rules)
    for line in problems:
        print(line)
    if problems:
        print(f"check-layers: {count} files, {len(problems)} problems")
        return 1
    print(f"check-layers: {count} files, no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
