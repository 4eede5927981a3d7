#!/usr/bin/env python3
"""The compiler's view of the engine for the source checks that judge types
and calls (check_weak_members.py, check_stored_work.py,
check_load_scopes.py, check_input_holds.py): ge-ast-facts (tools/ast-facts) reads each
translation unit of the compile database once with clang and writes its
facts; this module runs it over the build tree and reads the facts back.

Each translation unit is one step of a small ninja file in
BUILD/ast-facts, with the files it read as its dependencies: a second run
parses only what changed (and everything when the reader itself changed).
A batched build lists batch files, which include several sources; facts
name the real source files.

    ast_facts.py ROOT BUILD   bring BUILD/ast-facts up to date (JOBS jobs)
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time

FOLDERS = ("frameworks/engine",)
TOOL = "tools/ast-facts/ge-ast-facts"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def tool_path(build):
    return os.path.join(build, TOOL)


def _reads_project(entry, root, folders):
    """Whether a compile entry's source (or, for a batch, a source it
    includes) is under one of the folders."""
    real_root = os.path.realpath(root)
    under = [os.path.join(real_root, f) + os.sep for f in folders]
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if any(path.startswith(u) for u in under):
        return True
    if "/batches/" not in path:
        return False
    args = entry_arguments(entry)
    roots = [a[2:] for a in args if a.startswith("-I") and len(a) > 2]
    roots += [args[i + 1] for i, a in enumerate(args[:-1]) if a == "-I"]
    with open(path, encoding="utf-8", errors="replace") as f:
        for name in INCLUDE.findall(f.read()):
            for include_root in roots:
                candidate = os.path.realpath(os.path.join(entry["directory"], include_root, name))
                if os.path.exists(candidate) and any(candidate.startswith(u) for u in under):
                    return True
    return False


def entry_arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def _ninja_escape(text):
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:").replace("\n", "$\n")


def write_ninja(root, build, folders=FOLDERS):
    """Writes BUILD/ast-facts/build.ninja; returns the facts files it makes."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    build = os.path.abspath(build)
    out_dir = os.path.join(build, "ast-facts")
    os.makedirs(os.path.join(out_dir, "tu"), exist_ok=True)
    tool = os.path.abspath(tool_path(build))
    under = " ".join(f"--under {shlex.quote(folder)}" for folder in folders)
    lines = ["ninja_required_version = 1.10", "",
             "rule facts",
             f"  command = cd $dir && {shlex.quote(tool)} --root {shlex.quote(os.path.abspath(root))} {under}"
             " -o $out --depfile $out.d -- $args",
             "  depfile = $out.d", "  deps = gcc", "  description = AST facts of $in", ""]
    outputs = []
    for entry in entries:
        if not entry["file"].endswith((".cpp", ".cc")) or not _reads_project(entry, root, folders):
            continue
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        name = re.sub(r"[^\w.-]", "_", os.path.relpath(source, os.path.realpath(build))
                      if source.startswith(os.path.realpath(build)) else os.path.relpath(source, root)) + ".json"
        output = os.path.join(out_dir, "tu", name)
        outputs.append(output)
        lines += [f"build {_ninja_escape(output)}: facts {_ninja_escape(source)} | {_ninja_escape(tool)}",
                  f"  dir = {shlex.quote(entry['directory'])}",
                  f"  args = {' '.join(shlex.quote(a) for a in entry_arguments(entry))}".replace("$", "$$"), ""]
    lines += ["build all: phony " + " ".join(_ninja_escape(o) for o in outputs), "default all", ""]
    content = "\n".join(lines)
    ninja_file = os.path.join(out_dir, "build.ninja")
    old = None
    if os.path.exists(ninja_file):
        with open(ninja_file, encoding="utf-8") as f:
            old = f.read()
    if old != content:
        with open(ninja_file, "w", encoding="utf-8") as f:
            f.write(content)
    with open(os.path.join(out_dir, "outputs.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(outputs) + "\n")
    # Facts of translation units the build no longer has would be read too.
    keep = {os.path.basename(o) for o in outputs}
    tu_dir = os.path.join(out_dir, "tu")
    if os.path.isdir(tu_dir):
        for stale in os.listdir(tu_dir):
            if stale.endswith(".json") and stale not in keep:
                os.remove(os.path.join(tu_dir, stale))
    return outputs


def update(root, build, jobs=None):
    """Brings the facts up to date; returns 0 or the failing exit code."""
    # The reader, and the generated headers the sources include.
    built = subprocess.run(["cmake", "--build", build, "--target", "ge-ast-facts"], stdout=subprocess.DEVNULL)
    if built.returncode != 0:
        return built.returncode
    write_ninja(root, build)
    jobs = jobs or os.environ.get("JOBS") or str(os.cpu_count() or 2)
    started = time.monotonic()
    run = subprocess.run(["ninja", "-C", os.path.join(build, "ast-facts"), "-j", str(jobs), "-k", "0"])
    print(f"ast facts: up to date in {time.monotonic() - started:.1f} s with {jobs} jobs")
    return run.returncode


def read_facts(paths):
    """Every fact of the files, each once (a header's facts come from every
    translation unit that includes it)."""
    seen, facts = set(), []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line in seen:
                    continue
                seen.add(line)
                facts.append(json.loads(line))
    return facts


def load(build):
    """The facts of the build tree; fails if they were never made."""
    listing = os.path.join(build, "ast-facts", "outputs.txt")
    if not os.path.exists(listing):
        raise SystemExit(f"no AST facts in {build}: run tools/ast_facts.py ROOT {build} (ctest runs it as ast.facts)")
    with open(listing, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    missing = [p for p in paths if not os.path.exists(p)]
    if missing:
        raise SystemExit(f"{len(missing)} AST facts file(s) missing (first {missing[0]}): run tools/ast_facts.py")
    return read_facts(paths)


def facts_of_snippets(tool, root, sources, include=None, flags=("-std=c++20",), folders=(".",)):
    """Facts of small sources (the checks' tests): each of `sources` (paths
    under root) is one translation unit, with `include` (root by default)
    as its include root."""
    facts_files = []
    for index, source in enumerate(sources):
        output = os.path.join(root, f".facts{index}.json")
        command = [tool, "--root", root]
        for folder in folders:
            command += ["--under", folder]
        command += ["-o", output, "--", "c++", *flags, "-I", include or root, "-c", os.path.join(root, source)]
        run = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            raise AssertionError(f"ge-ast-facts failed on {source}:\n{run.stderr}")
        facts_files.append(output)
    return read_facts(facts_files)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 2
    return update(argv[1], argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
