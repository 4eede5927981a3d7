#!/usr/bin/env python3
"""Tests of the file-writer check (tools/check_file_writers.py) on a small
tree of its own: every way round the atomic writer is refused, reading and
look-alike calls are not, and a stale allowance fails.

    tools/check_file_writers_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_file_writers  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    'FILE* f = fopen(path, "w");',
    'FILE* f = std::fopen(path.c_str(), "a+");',
    'FILE* f = fopen(path, "r+b");',
    'FILE* f = fopen(path, mode);',
    'FILE* f = freopen(path, "wb", stdout);',
    'std::ofstream out(path);',
    'std::fstream both(path);',
    'int fd = open(path, O_WRONLY | O_CREAT, 0644);',
    'int fd = ::open(path, O_RDWR);',
    'int fd = openat(dir, name, O_CREAT | O_EXCL, 0600);',
    'int fd = creat(path, 0644);',
    'int fd = mkstemp(name);',
    'rename(a, b);',
    '::rename(a, b);',
    'std::rename(a, b);',
    'std::filesystem::rename(a, b, ec);',
    'fs::copy_file(a, b);',
    'link(temporary, name);',
    '::linkat(AT_FDCWD, a, AT_FDCWD, b, 0);',
    'std::filesystem::create_hard_link(a, b);',
]

ACCEPTED = [
    'FILE* f = fopen(path, "rb");',
    'FILE* f = fopen(path, text ? "rt" : "rb");',
    'std::ifstream in(path);',
    'int fd = open(path, O_RDONLY | O_CLOEXEC);',
    'file.open(path);',
    'writer->rename(a, b);',
    'FileUtils::rename(a, b);',
    'program->link();',
    'bool link();',
    'unlink(path);',
    '// fopen(path, "w") in a comment',
    'const char* help = "rename(a, b) and fopen(p, \\"w\\")";',
    '#include <fstream>',
]


def problems(line):
    return check_file_writers.problems_in("frameworks/engine/core/Probe.cpp", "void probe() {\n    %s\n}\n" % line)


class CheckFileWriters(unittest.TestCase):
    def test_every_way_round_the_writer_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_reads_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_an_allowed_file_keeps_only_its_own_kinds(self):
        allowed = "frameworks/engine/network/StorageFolder.cpp"
        self.assertEqual(check_file_writers.problems_in(allowed, 'void f() { open(p, O_RDONLY | O_CREAT); }'), [])
        self.assertTrue(check_file_writers.problems_in(allowed, 'void f() { rename(a, b); }'))
        self.assertTrue(check_file_writers.problems_in(allowed, 'void f() { fopen(p, "wb"); }'))

    def test_a_tree_with_a_stale_allowance_fails(self):
        # A tree without the allowed writers: each allowance is unused.
        result = run_check_on_tree(os.path.join(HERE, "check_file_writers.py"),
                                   {"frameworks/engine/core/Reader.cpp": 'void f() { fopen("x", "rb"); }\n'})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("allowed to use rename but does not", result.stdout)


if __name__ == "__main__":
    unittest.main()
