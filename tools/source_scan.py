"""What the source checks share: reading the project's C and C++ sources
with comments and literals set aside, so that a word in a comment or a
string neither counts nor hides anything; and the two shapes of a check's
main(): a tree walked against a list of allowances that must all still be
used (`run_allowance_check`), and a tree checked after the check has judged
its own tables of refused and accepted lines (`run_self_tested_check`).
The checks' tests share `assert_verdicts` and `run_check_on_tree`.

Used by check_layers.py, check_url_openers.py, check_sdk_logging.py,
check_json_parsers.py, check_file_writers.py, check_ref_counting.py,
check_script_boxes.py, check_kept_nodes.py, check_regex_use.py,
check_tile_decoding.py, check_depth_test.py, check_texture_uploads.py,
check_load_scopes.py (its key-frame part) and others. The checks that judge
types and calls read the compiler's facts instead (ast_facts.py).
"""
import os
import re
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")


# A comment, the start of a raw string (its delimiter captured) or a quote.
_LITERAL_OR_COMMENT = re.compile(r'//[^\n]*|/\*[\s\S]*?(?:\*/|\Z)|(?<![A-Za-z0-9_])R"([^(]*)\(|"|\'')
# The inside of a quoted literal up to its closing quote or the line's end
# (a backslash takes the next character, a newline included).
_DOUBLE_QUOTED = re.compile(r'(?:[^"\\\n]|\\[\s\S])*')
_SINGLE_QUOTED = re.compile(r"(?:[^'\\\n]|\\[\s\S])*")
_NOT_NEWLINE = re.compile(r'[^\n]')


def blank_comments_and_strings(text, keep_strings=False):
    """`text` with every comment turned into spaces, and every string or
    character literal too unless `keep_strings`; newlines and the length of
    the text are kept, so positions and line numbers stay true. Raw strings
    (R"delim(...)delim") are literals as well."""
    out, i, n = [], 0, len(text)
    while True:
        match = _LITERAL_OR_COMMENT.search(text, i)
        if not match:
            out.append(text[i:])
            break
        start, token = match.start(), match.group(0)
        out.append(text[i:start])
        if token[0] == "/":
            out.append(_NOT_NEWLINE.sub(" ", token))
            i = match.end()
            continue
        if token[0] == "R":
            delimiter = match.group(1)
            end = text.find(")" + delimiter + '"', match.end())
            end = n if end < 0 else end + len(delimiter) + 2
        else:
            end = (_DOUBLE_QUOTED if token == '"' else _SINGLE_QUOTED).match(text, start + 1).end() + 1
        literal = text[start:end]
        out.append(literal if keep_strings else _NOT_NEWLINE.sub(" ", literal))
        i = end
    return "".join(out)[:n]


def line_of(text, position):
    return text.count("\n", 0, position) + 1


def source_files(root, folders, suffixes=SOURCE_SUFFIXES):
    """(path relative to root, text) of every source under the folders."""
    for folder in folders:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(suffixes):
                    path = os.path.join(directory, name)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        yield os.path.relpath(path, root), handle.read()


def matching(text, start, opening, closing):
    """Index just past the bracket that closes the one at `start`."""
    depth = 0
    for index in range(start, len(text)):
        if text[index] == opening:
            depth += 1
        elif text[index] == closing:
            depth -= 1
            if depth == 0:
                return index + 1
    return len(text)


def definition_body(code, after_paren):
    """(start, end) of the body of a function definition whose parameter
    list opened just before `after_paren` (end: past the closing brace), or
    None for a declaration, a call or an initialiser."""
    depth, i = 1, after_paren
    while i < len(code) and depth:
        depth += {"(": 1, ")": -1}.get(code[i], 0)
        i += 1
    # The parameters, then qualifiers up to the body's brace.
    tail = re.match(r"[\s\w&:<>,*]*?\{", code[i:])
    if depth or not tail or re.search(r"[;=]", tail.group(0)):
        return None
    start = i + tail.end() - 1
    depth, k = 0, start
    while k < len(code):
        depth += {"{": 1, "}": -1}.get(code[k], 0)
        k += 1
        if not depth:
            break
    return start, k


def run_file_check(argv, usage, folders, problems_in, summary):
    """main() of a check that judges each file alone: `problems_in(path,
    text)` lists a file's problems. Prints them, then `summary` with their
    count; answers the exit status (1 when anything is reported)."""
    if len(argv) != 2:
        print(usage)
        return 2
    problems = []
    for path, text in source_files(argv[1], folders):
        problems += problems_in(path, text)
    for problem in problems:
        print(problem)
    print(summary.format(len(problems)))
    return 1 if problems else 0


def run_allowance_check(argv, usage, folders, allowed, problems_in, summary, kind_format="{}"):
    """main() of a check that refuses some uses outside the files `allowed`
    lists (path -> (kinds, why)). `problems_in(path, text, used)` reports a
    file's problems and adds (path, kind) to `used` for every use it sees,
    allowed or not. An allowance nothing uses any more is reported too: it
    would be a hole for the next caller. Prints the problems, then `summary`
    with their count; answers the exit status (1 when anything is reported)."""
    if len(argv) != 2:
        print(usage)
        return 2
    root = argv[1]
    problems, used = [], set()
    for path, text in source_files(root, folders):
        problems += problems_in(path, text, used)
    for path, (kinds, _) in sorted(allowed.items()):
        for kind in sorted(kinds - {k for p, k in used if p == path}):
            problems.append(f"{path}: allowed to use {kind_format.format(kind)} but does not: narrow the list")
    for problem in problems:
        print(problem)
    print(summary.format(len(problems)))
    return 1 if problems else 0


def wrong_verdicts(problems_in, refused, accepted):
    """The lines a check judges wrongly: those of `refused` it finds nothing
    in, and those of `accepted` it reports."""
    return ([line for line in refused if not problems_in("t.cpp", line)] +
            [line for line in accepted if problems_in("t.cpp", line)])


def run_self_tested_check(argv, usage, problems_in, refused, accepted, check, more_tables=(), summary=None):
    """main() of a check that judges its own tables first: `--self-test`
    runs only that; with a root, a wrong verdict fails before `check(root)`
    (a list of problems) runs. `more_tables`: further (problems_in, refused,
    accepted) to judge; `summary`: a line printed with the number found,
    when there are any. Answers the exit status."""
    def self_test():
        failures = wrong_verdicts(problems_in, refused, accepted)
        for table in more_tables:
            failures += wrong_verdicts(*table)
        for line in failures:
            print("self-test: wrong verdict on:", line)
        return not failures

    if argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    if len(argv) != 2:
        print(usage)
        return 2
    if not self_test():
        return 1
    found = check(argv[1])
    for problem in found:
        print(problem)
    if found and summary:
        print(summary.format(len(found)))
    return 1 if found else 0


def assert_verdicts(test, problems, refused=(), accepted=()):
    """In a unittest case: every line of `refused` has a problem, and no
    line of `accepted` has one (`problems(line)` judges one line)."""
    for line in refused:
        with test.subTest(line=line):
            test.assertTrue(problems(line), line)
    for line in accepted:
        with test.subTest(line=line):
            test.assertEqual(problems(line), [], line)


def run_check_on_tree(script, files, timeout=60):
    """Runs the check `script` on a temporary tree of `files` (path from the
    root -> text); its completed process, output as text."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
        return subprocess.run([sys.executable, script, root], capture_output=True, text=True, timeout=timeout)
