#!/usr/bin/env python3
"""Groups a library's sources into batches, each one translation unit.

A batch is a generated file that includes a few sources in a row, so what one
file leaves at file scope is seen by the files after it. This planner keeps
apart the files that could change each other's meaning that way:

  * a file's internal names (declared in an anonymous namespace or `static`
    at namespace scope, and those its namespace-scope aliases and `using
    x::y;` declare) never appear as a word in another file of its batch, so
    no helper of one file can overload, hide or be called in place of a name
    the other file uses; two files that declare a name by the same alias or
    using-declaration in the same namespace agree on it;
  * a file that leaves a macro defined at its end (a `#define` with no
    `#undef` after it), a `#pragma` outside a push ... pop pair, or a
    `using namespace` at namespace scope ends its batch: headers read by
    later files could see it;
  * a file that defines a macro before an `#include` begins its batch: the
    macro would not reach a header an earlier file already read.

Sources keep their order (sorted by path); each goes into the open batch
unless a rule or the batch size closes it. The rules lean to caution: a
false clash costs one more batch. They read the sources, not the headers:
names with external linkage are left alone, as the library's headers
declare them to every file that may use them.

    plan_batches.py write --name LIB --size N --out DIR --root ROOT SOURCE...
        writes DIR/LIB_batchK.cpp (only those that change) and removes older
        ones; prints the written files' paths, one a line.
    plan_batches.py check --name LIB --size N --out DIR --root ROOT --stamp FILE SOURCE...
        plans again from the sources as they are now; exits 1, after
        touching DIR/replan (which makes the next build configure again), if
        the batches on disk differ; touches FILE otherwise.
    plan_batches.py explain --size N --root ROOT SOURCE...
        prints the plan and why each batch was closed.

SOURCE paths are relative to ROOT (the library's include root) and are what
the batch files include.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_scan import blank_comments_and_strings  # noqa: E402

WORD = re.compile(r"[A-Za-z_]\w*")
DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(\w+)[ \t]*(\w*)", re.M)
PRAGMA = re.compile(r"^[ \t]*#[ \t]*pragma\b([^\n]*)", re.M)
LOOP_PRAGMA = re.compile(r"\s*(?:GCC\s+)?(?:unroll|ivdep)\b")
KEYWORDS = {
    "alignas", "auto", "bool", "char", "class", "const", "constexpr", "consteval", "constinit", "decltype",
    "double", "enum", "explicit", "extern", "float", "friend", "inline", "int", "long", "mutable", "noexcept",
    "operator", "short", "signed", "static", "struct", "template", "thread_local", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "namespace", "return", "const_cast", "sizeof",
    "static_assert", "typedef", "__attribute__", "nullptr", "true", "false", "final", "override", "requires", "concept",
}
TYPE_KEYS = ("class", "struct", "union", "enum")


class Scan:
    """What one source leaves at file scope and which words it uses."""

    def __init__(self, text):
        code = blank_comments_and_strings(text)
        self.words = set(WORD.findall(code))
        self.internal = set()
        self.same_meaning = set()  # (name, using-declaration that gives it)
        self.leaked_macros = []
        self.leaked_using = []
        self.define_before_include = False
        self._read_directives(code)
        self._read_declarations(code)

    def _read_directives(self, code):
        defined = {}
        last_include = -1
        first_define = None
        for match in DIRECTIVE.finditer(code):
            kind, name = match.group(1), match.group(2)
            if kind == "define" and name:
                defined[name] = match.start()
                if first_define is None:
                    first_define = match.start()
            elif kind == "undef" and name:
                defined.pop(name, None)
            elif kind in ("include", "include_next", "import"):
                last_include = match.start()
        self.leaked_macros = sorted(defined)
        # A pragma outside a push ... pop pair outlives the file (a loop's
        # `unroll` or `ivdep` only its loop).
        depth = 0
        for match in PRAGMA.finditer(code):
            words = match.group(1).split()
            if "push" in match.group(1):
                depth += 1
            elif "pop" in match.group(1):
                depth = max(depth - 1, 0)
            elif depth == 0 and words and words[0] != "once" and not LOOP_PRAGMA.match(match.group(1)):
                self.leaked_macros.append("#pragma " + " ".join(words))
        self.define_before_include = first_define is not None and first_define < last_include

    def _read_declarations(self, code):
        """Walks the braces with preprocessor lines set aside: a statement at
        namespace scope inside an anonymous namespace, or starting with
        `static`, declares internal names."""
        code = re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), code, flags=re.M)
        tokens = re.findall(r"[A-Za-z_]\w*|::|\S", code)
        scopes = []  # (kind, name) per open brace: kind "named", "anonymous" or "other"
        statement = []
        for token in tokens:
            at_namespace_scope = all(kind != "other" for kind, _ in scopes)
            if token == "{":
                if at_namespace_scope and "namespace" in statement[:2]:
                    name = "".join(statement[statement.index("namespace") + 1:])
                    scopes.append(("named" if name else "anonymous", name))
                elif at_namespace_scope and statement and statement[0] == "extern":
                    scopes.append(("named", ""))  # extern "C" { ... }
                else:
                    if at_namespace_scope:
                        self._declared(statement, scopes)
                    scopes.append(("other", ""))
                statement = []
            elif token == "}":
                if scopes:
                    scopes.pop()
                statement = []
            elif token == ";":
                if at_namespace_scope:
                    self._declared(statement, scopes)
                statement = []
            elif at_namespace_scope:
                statement.append(token)

    def _declared(self, statement, scopes):
        if not statement:
            return
        in_anonymous = any(kind == "anonymous" for kind, _ in scopes)
        if statement[0] == "using":
            if len(statement) > 1 and statement[1] == "namespace":
                self.leaked_using.append(" ".join(statement))
            else:
                # `using y = ...;` and `using x::y;` declare y here; two files
                # declaring it alike, in the same namespace, agree on it
                name = statement[1] if "=" in statement else statement[-1]
                if WORD.fullmatch(name):
                    self.internal.add(name)
                    where = "::".join(scope_name for _, scope_name in scopes)
                    self.same_meaning.add((name, where + "|" + " ".join(statement)))
            return
        if not (in_anonymous or "static" in statement[:4]):
            return
        words = _without_template_heads(statement)
        if "operator" in words:
            return  # an operator is found by its operands' types, which are the file's own
        for index, token in enumerate(words):
            if token in TYPE_KEYS:
                rest = [t for t in words[index + 1:] if t not in ("class", "struct") and WORD.fullmatch(t)]
                if rest:
                    self.internal.add(rest[0])
                return
        name = None
        depth = 0
        for index, token in enumerate(words):
            if token in ("(", "[", "<"):
                if depth == 0 and token == "(" and name is not None:
                    break
                depth += 1
            elif token in (")", "]", ">"):
                depth -= 1
            elif depth == 0 and token in ("=", ","):
                break
            elif depth == 0 and WORD.fullmatch(token) and token not in KEYWORDS:
                if index > 0 and words[index - 1] == "::":
                    name = None  # a qualified name defines nothing new here
                    continue
                name = token
        if name:
            self.internal.add(name)


def _without_template_heads(statement):
    out = []
    depth = 0
    skipping = False
    for index, token in enumerate(statement):
        if token == "template" and index + 1 < len(statement) and statement[index + 1] == "<":
            skipping = True
            continue
        if skipping:
            if token == "<":
                depth += 1
            elif token == ">":
                depth -= 1
                if depth == 0:
                    skipping = False
            continue
        out.append(token)
    return out


def _shared_names(declaring, using):
    """Internal names of `declaring` that `using` mentions, less those both give by the same using-declaration."""
    agreed = {name for name, _ in declaring.same_meaning & using.same_meaning}
    return (declaring.internal & using.words) - agreed


def plan(sources, scans, size):
    """[(batch of sources, why it was closed)] in source order."""
    batches = []
    current, why = [], None

    def close(reason):
        nonlocal current
        if current:
            batches.append((current, reason))
        current = []

    for source in sources:
        scan = scans[source]
        if current and scan.define_before_include:
            close(f"{source} defines a macro before an #include")
        for other in current:
            clash = _shared_names(scans[other], scan) | _shared_names(scan, scans[other])
            if clash:
                close(f"{source} and {other} share {', '.join(sorted(clash)[:3])}")
                break
        current.append(source)
        if scan.leaked_macros:
            why = f"{source} leaves {', '.join(scan.leaked_macros[:3])} in force"
        elif scan.leaked_using:
            why = f"{source} has `{scan.leaked_using[0]}` at namespace scope"
        elif len(current) == size:
            why = "full"
        else:
            why = None
        if why:
            close(why)
    close("last")
    return batches


def batch_text(name, sources):
    lines = [f"// Generated by tools/plan_batches.py: a batch of {name}'s sources.\n"]
    lines += [f'#include "{source}"\n' for source in sources]
    return "".join(lines)


def planned_files(args):
    sources = sorted(args.sources)
    scans = {}
    for source in sources:
        with open(os.path.join(args.root, source), encoding="utf-8", errors="replace") as handle:
            scans[source] = Scan(handle.read())
    batches = plan(sources, scans, args.size)
    return {os.path.join(args.out, f"{args.name}_batch{index}.cpp"): batch_text(args.name, batch)
            for index, (batch, _) in enumerate(batches)}, batches


def read(path):
    try:
        with open(path, encoding="utf-8") as handle:
            return handle.read()
    except OSError:
        return None


def touch(path):
    with open(path, "a", encoding="utf-8"):
        os.utime(path, None)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("write", "check", "explain"))
    parser.add_argument("--name", default="batch")
    parser.add_argument("--size", type=int, required=True)
    parser.add_argument("--out", default=".")
    parser.add_argument("--root", required=True)
    parser.add_argument("--stamp")
    parser.add_argument("sources", nargs="*")
    args = parser.parse_intermixed_args(argv)
    if args.size < 1:
        parser.error("--size must be at least 1")
    files, batches = planned_files(args)
    if args.command == "explain":
        for batch, why in batches:
            print(f"{len(batch)} files, closed: {why}")
            for source in batch:
                print(f"  {source}")
        return 0
    os.makedirs(args.out, exist_ok=True)
    on_disk = {os.path.join(args.out, name) for name in os.listdir(args.out)
               if name.startswith(args.name + "_batch") and name.endswith(".cpp")}
    if args.command == "check":
        stale = sorted(path for path in on_disk | set(files) if read(path) != files.get(path))
        if stale:
            touch(os.path.join(args.out, "replan"))
            print(f"{args.name}: its sources need other batches than {args.out} holds "
                  f"(an edit added a shared name, a macro or a `using`); build again to regroup them",
                  file=sys.stderr)
            return 1
        touch(args.stamp)
        return 0
    for path, text in files.items():
        if read(path) != text:  # unchanged files keep their time: nothing rebuilds
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
    for path in on_disk - set(files):
        os.remove(path)
    print("\n".join(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
