#!/usr/bin/env python3
"""Checks that every #include in the engine's libraries stays within its layer.

Reads the layer map (cmake/GeLayers.txt, the one CMake builds the libraries
from), finds the library of every source file and of every project header a
quoted include names, and reports each include of a library that the
including library does not build on (directly or through the libraries
below it). Also refused, as they could hide an include from this check:
includes that climb with ".." (quoted or angled) or name an absolute path,
project headers included with angle brackets, includes through a macro
(except FreeType's own FT_*_H names, the way that library asks to be
included), and the other spellings of the directive ("%:include",
"#include_next", "#import"). A library's folder lying inside another
library's folder is refused too: the folders show the layers; and so is a
circle of libraries building on each other. Exits 1 when anything is
reported.

    tools/check_layers.py [project root]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings  # noqa: E402

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cpp")
# The directive in any spelling the compiler takes: "#" or its digraph "%:",
# and the include, include_next and import forms.
DIRECTIVE = re.compile(r'^\s*(#|%:)\s*(include_next|include|import)\b\s*(.*?)\s*$')
QUOTED = re.compile(r'^"([^"]+)"$')
ANGLED = re.compile(r'^<([^>]+)>$')
LIBRARY_MACRO = re.compile(r'^FT_[A-Z0-9_]+_H$')


def read_map(path):
    """library -> {"folders": [(root, folder)], "deps": [...]}, in file order."""
    layers = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) < 3:
                sys.exit(f"{path}:{number}: expected 'library root folder [libraries...]'")
            name, root, folder, deps = fields[0], fields[1], fields[2], fields[3:]
            entry = layers.setdefault(name, {"folders": [], "deps": []})
            entry["folders"].append((root, folder))
            entry["deps"] += [d for d in deps if d not in entry["deps"]]
    for name, entry in layers.items():
        for dep in entry["deps"]:
            if dep not in layers:
                sys.exit(f"{path}: {name} builds on {dep}, which the map does not list")
    return layers


def circles(layers):
    """Problems for each circle of libraries building on each other."""
    found, state = [], {}

    def visit(name, path):
        state[name] = "open"
        for dep in layers[name]["deps"]:
            if state.get(dep) == "open":
                found.append("the libraries build on each other in a circle: " +
                             " -> ".join(path[path.index(dep):] + [dep]))
            elif dep not in state:
                visit(dep, path + [dep])
        state[name] = "done"

    for name in layers:
        if name not in state:
            visit(name, [name])
    return found


def nested_folders(project, layers):
    """Problems for each library folder that lies inside another library's."""
    folders = [(os.path.normpath(os.path.join(project, root, "" if folder == "." else folder)), name)
               for name, entry in layers.items() for root, folder in entry["folders"]]
    problems = []
    for outer, outer_name in folders:
        for inner, inner_name in folders:
            if inner_name != outer_name and inner.startswith(outer + os.sep):
                problems.append(f"{os.path.relpath(inner, project)} ({inner_name}) lies inside "
                                f"{os.path.relpath(outer, project)} ({outer_name}): give it a folder of its own")
    return problems


def logical_lines(text):
    """(first line number, text) of each line as the preprocessor sees it:
    continuations joined first, then comments removed."""
    spliced, numbers = [], []
    physical = text.split("\n")
    number = 0
    while number < len(physical):
        numbers.append(number + 1)
        joined = physical[number]
        while joined.endswith("\\") and number + 1 < len(physical):
            number += 1
            joined = joined[:-1] + physical[number]
        spliced.append(joined)
        number += 1
    return zip(numbers, blank_comments_and_strings("\n".join(spliced), keep_strings=True).split("\n"))


def closure(layers, name):
    seen, todo = [], [name]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.append(current)
            todo += layers[current]["deps"]
    return set(seen)


def main():
    project = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers = read_map(os.path.join(project, "cmake", "GeLayers.txt"))

    # Folder (absolute) -> library; the longest folder owns a file.
    owners = []
    roots = []
    prefixes = []  # (include prefix, library) for headers not in the tree (generated ones)
    for name, entry in layers.items():
        for root, folder in entry["folders"]:
            absolute = os.path.normpath(os.path.join(project, root, "" if folder == "." else folder))
            owners.append((absolute, name))
            root_path = os.path.normpath(os.path.join(project, root))
            if root_path not in roots:
                roots.append(root_path)
            if folder != ".":
                prefixes.append((folder + "/", name))
    owners.sort(key=lambda item: len(item[0]), reverse=True)
    prefixes.sort(key=lambda item: len(item[0]), reverse=True)

    def owner_of(path):
        for folder, name in owners:
            if path == folder or path.startswith(folder + os.sep):
                return name
        return None

    def is_project_header(name):
        if any(name.startswith(prefix) for prefix, _ in prefixes):
            return True
        return any(os.path.isfile(os.path.join(root, name)) for root in roots)

    allowed = {name: closure(layers, name) for name in layers}
    seen_files = set()
    problems = circles(layers) + nested_folders(project, layers)
    files = includes = 0
    for folder, _ in sorted(set(owners)):
        for directory, _, names in os.walk(folder):
            for file_name in sorted(names):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, file_name)
                library = owner_of(path)
                if owner_of(directory) != library or path in seen_files:
                    continue
                seen_files.add(path)
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for number, line in logical_lines(text):
                    match = DIRECTIVE.match(line)
                    if not match:
                        continue
                    includes += 1
                    hash_sign, directive, spelled = match.groups()
                    where = f"{os.path.relpath(path, project)}:{number}"
                    if hash_sign != "#" or directive != "include":
                        problems.append(f"{where}: {hash_sign}{directive} {spelled}: only #include is allowed")
                        continue
                    quoted, angled = QUOTED.match(spelled), ANGLED.match(spelled)
                    if not quoted and not angled:
                        if not LIBRARY_MACRO.match(spelled):
                            problems.append(f"{where}: #include {spelled} names its header through a macro")
                        continue
                    name = (quoted or angled).group(1)
                    if os.path.isabs(name) or name.startswith("\\"):
                        problems.append(f"{where}: {spelled} names an absolute path")
                        continue
                    if ".." in name.replace("\\", "/").split("/"):
                        problems.append(f"{where}: {spelled} climbs out of its folder with \"..\"")
                        continue
                    if angled:
                        if is_project_header(name):
                            problems.append(f"{where}: {spelled} is a header of the engine: include it with quotes")
                        continue
                    target = None
                    for base in [directory] + roots:
                        candidate = os.path.normpath(os.path.join(base, name))
                        if os.path.isfile(candidate):
                            target = owner_of(candidate)
                            break
                    else:
                        target = next((lib for prefix, lib in prefixes if name.startswith(prefix)), None)
                    if target and target not in allowed[library]:
                        problems.append(f'{where}: "{name}" belongs to {target}, which {library} does not build on')
    for problem in problems:
        print(problem)
    print(f"layers: {files} files, {includes} includes checked against cmake/GeLayers.txt; "
          f"{len(problems)} forbidden")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
