"""What the source checks share: reading the project's C and C++ sources
with comments and literals set aside, so that a word in a comment or a
string neither counts nor hides anything.

Used by check_layers.py, check_url_openers.py, check_sdk_logging.py,
check_json_parsers.py, check_file_writers.py and check_ref_counting.py.
"""
import os

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")


def blank_comments_and_strings(text, keep_strings=False):
    """`text` with every comment turned into spaces, and every string or
    character literal too unless `keep_strings`; newlines and the length of
    the text are kept, so positions and line numbers stay true. Raw strings
    (R"delim(...)delim") are literals as well."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            if open_paren < 0:
                i += 1
                continue
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            if not keep_strings:
                blank(i, end)
            i = end
        elif c in "\"'":
            k = i + 1
            while k < n and text[k] != c and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            if not keep_strings:
                blank(i, k + 1)
            i = k + 1
        else:
            i += 1
    return "".join(out)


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
