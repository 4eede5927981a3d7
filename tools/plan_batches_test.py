#!/usr/bin/env python3
"""The batch planner on small made-up libraries: files that could change each
other's meaning in one translation unit are kept apart, and the build's
check refuses batches made stale by an edit. Also: no CMake file of the
project batches sources any other way."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PLANNER = os.path.join(HERE, "plan_batches.py")
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import plan_batches  # noqa: E402

HEADER = '#include "lib/Common.h"\n'


def grouping(files, size=8):
    """The batches (lists of names) the planner makes of {name: text}."""
    scans = {name: plan_batches.Scan(text) for name, text in files.items()}
    return [batch for batch, _ in plan_batches.plan(sorted(files), scans, size)]


class Grouping(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("an anonymous helper overloaded by another file's helper", {
                "a.cpp": HEADER + "namespace { int scaled(int v) { return v * 2; } }\nint a() { return scaled(1); }\n",
                "b.cpp": HEADER + "namespace { double scaled(double v) { return v / 2; } }\n"
                                  "double b() { return scaled(3); }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a static helper whose name the next file calls", {
                "a.cpp": HEADER + "static long clampTo(long v, long hi) { return v > hi ? hi : v; }\n",
                "b.cpp": HEADER + "namespace ge { int use(int v) { return clampTo(v, 4); } }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a helper in an anonymous namespace inside a named one", {
                "a.cpp": HEADER + "namespace ge { namespace { constexpr int kLimit = 4; } }\n",
                "b.cpp": HEADER + "namespace ge { int limit() { return kLimit; } }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("internal names of their own, mentioned only in comments and strings", {
                "a.cpp": HEADER + "namespace { int scaled(int v) { return v; } }\n",
                "b.cpp": HEADER + "// scaled\nconst char* b() { return \"scaled\"; }\n",
                "c.cpp": HEADER + "static int other(int v) { return v; }\n",
            }, [["a.cpp", "b.cpp", "c.cpp"]]),
            ("a name local to a function or a class is not at file scope", {
                "a.cpp": HEADER + "int a() { static int count = 0; return ++count; }\n"
                                  "struct S { static int count; };\n",
                "b.cpp": HEADER + "int count() { return 1; }\n",
            }, [["a.cpp", "b.cpp"]]),
            ("a macro left defined ends its batch", {
                "a.cpp": HEADER + "#define LIMIT 4\nint a() { return LIMIT; }\n",
                "b.cpp": HEADER + "int b() { return 2; }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a macro undefined at the end does not", {
                "a.cpp": HEADER + "#define LIMIT 4\nint a() { return LIMIT; }\n#undef LIMIT\n",
                "b.cpp": HEADER + "int b() { return 2; }\n",
            }, [["a.cpp", "b.cpp"]]),
            ("a pragma left in force ends its batch; a pushed and popped one or a loop's does not", {
                "a.cpp": HEADER + "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wshadow\"\n"
                                  "#pragma GCC diagnostic pop\nint a() {\n#pragma GCC unroll 4\n"
                                  "for (;;) {}\n}\n",
                "b.cpp": HEADER + "#pragma GCC diagnostic ignored \"-Wshadow\"\n",
                "c.cpp": HEADER + "int c() { return 2; }\n",
            }, [["a.cpp", "b.cpp"], ["c.cpp"]]),
            ("a macro defined before an include begins a batch", {
                "a.cpp": HEADER + "int a() { return 1; }\n",
                "b.cpp": "#define _GNU_SOURCE 1\n#include <string.h>\n#undef _GNU_SOURCE\nint b() { return 2; }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a using-directive at namespace scope ends its batch", {
                "a.cpp": HEADER + "namespace ge { using namespace std; }\n",
                "b.cpp": HEADER + "int b() { return 2; }\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a using-directive inside a function does not", {
                "a.cpp": HEADER + "int a() { using namespace std; return 1; }\n",
                "b.cpp": HEADER + "int b() { return 2; }\n",
            }, [["a.cpp", "b.cpp"]]),
            ("the same using-declaration in two files agrees", {
                "a.cpp": HEADER + "namespace ge { using ui::Widget; }\nvoid a(ge::Widget*) {}\n",
                "b.cpp": HEADER + "namespace ge { using ui::Widget; }\nvoid b(ge::Widget*) {}\n",
            }, [["a.cpp", "b.cpp"]]),
            ("a using-declaration of another name does not", {
                "a.cpp": HEADER + "namespace ge { using ui::Widget; }\nvoid a(ge::Widget*) {}\n",
                "b.cpp": HEADER + "namespace ge { using studio::Widget; }\nvoid b(ge::Widget*) {}\n",
            }, [["a.cpp"], ["b.cpp"]]),
            ("a batch is full at its size", {
                name: HEADER + f"int f{index}() {{ return {index}; }}\n"
                for index, name in enumerate(["a.cpp", "b.cpp", "c.cpp"])
            }, [["a.cpp", "b.cpp"], ["c.cpp"]]),
        ]
        for title, files, expected in cases:
            with self.subTest(title):
                self.assertEqual(grouping(files, size=2 if title.startswith("a batch is full") else 8), expected)


class BuildCheck(unittest.TestCase):
    """The build's check against the batch files that `write` left."""

    def run_planner(self, root, out, command, *extra):
        return subprocess.run([sys.executable, PLANNER, command, "--name", "lib", "--size", "8", "--out", out,
                               "--root", root, *extra, "a.cpp", "b.cpp"],
                              capture_output=True, text=True, timeout=60)

    def test_an_edit_that_adds_a_clash_fails_the_check_and_asks_for_a_new_grouping(self):
        with tempfile.TemporaryDirectory() as root:
            out = os.path.join(root, "batches")
            for name, text in (("a.cpp", "namespace { int scaled(int v) { return v; } }\n"),
                               ("b.cpp", "int b() { return 2; }\n")):
                with open(os.path.join(root, name), "w") as handle:
                    handle.write(text)
            written = self.run_planner(root, out, "write")
            self.assertEqual(written.returncode, 0, written.stderr)
            self.assertEqual(written.stdout.split(), [os.path.join(out, "lib_batch0.cpp")])
            with open(os.path.join(out, "lib_batch0.cpp")) as handle:
                self.assertIn('#include "a.cpp"\n#include "b.cpp"\n', handle.read())

            stamp = os.path.join(root, "checked.stamp")
            self.assertEqual(self.run_planner(root, out, "check", "--stamp", stamp).returncode, 0)
            self.assertTrue(os.path.exists(stamp))
            self.assertFalse(os.path.exists(os.path.join(out, "replan")))

            with open(os.path.join(root, "b.cpp"), "w") as handle:
                handle.write("int b() { return scaled(2.0); }\n")
            checked = self.run_planner(root, out, "check", "--stamp", stamp)
            self.assertEqual(checked.returncode, 1)
            self.assertIn("build again", checked.stderr)
            self.assertTrue(os.path.exists(os.path.join(out, "replan")))

            regrouped = self.run_planner(root, out, "write")
            self.assertEqual(len(regrouped.stdout.split()), 2)
            self.assertEqual(self.run_planner(root, out, "check", "--stamp", stamp).returncode, 0)


class NoOtherBatching(unittest.TestCase):
    def test_no_cmake_file_batches_sources_around_the_planner(self):
        refused = re.compile(r"UNITY_BUILD|#include \\?\"[^\"]*\.cpp")
        found = []
        for directory, subfolders, names in os.walk(ROOT):
            subfolders[:] = [s for s in subfolders if not s.startswith(("build", "."))]
            for name in names:
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    path = os.path.join(directory, name)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        for number, line in enumerate(handle, 1):
                            if refused.search(line):
                                found.append(f"{os.path.relpath(path, ROOT)}:{number}: {line.strip()}")
        self.assertEqual(found, [], "sources are batched only by tools/plan_batches.py")


if __name__ == "__main__":
    unittest.main()
