#!/usr/bin/env python3
"""Tests of the console-writer check (tools/check_console_writers.py) on
made-up sources: every way to write to the console around the log is
refused, in any spelling and however the line was built (an address held in
any name, a line built before the call, a macro, fwrite, puts); the log's
own calls and look-alikes pass; a listed sink must cut addresses before it
writes; and a tree is read whole, its folders found, not listed.

    tools/check_console_writers_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_console_writers  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

SCRIPT = os.path.join(HERE, "check_console_writers.py")

REFUSED = [
    'std::fprintf(stderr, "open %s\\n", options.openURL.c_str());',
    'fprintf(stderr, "%s", address.c_str());',
    'printf("%s", target.c_str());',
    'std::printf("%s\\n", line);',
    'const std::string line = "GET " + address; puts(line.c_str());',
    'std::fputs(text, stdout);',
    'fwrite(buffer, 1, length, stderr);',
    'FILE* out = stderr; fwrite(line, 1, n, out);',
    '#define SAY(x) fprintf(stderr, "%s", x)',
    'perror("connect");',
    'std::cerr << "failed: " << where << std::endl;',
    'std::cout << target;',
    'std :: clog << x;',
    'std::wcerr << x;',
    'vprintf(format, args);',
    'putchar(c);',
    '::write(2, line, n);',
    'write(1, line, n);',
    'dprintf(2, "%s", line);',
    '::write(STDERR_FILENO, line, n);',
    'fflush(stdout);',
]

ACCEPTED = [
    'ge::log("%s", address.c_str());',
    'ge::logError("x %s", target.c_str());',
    'sdk_log::warning("%s", request.url.c_str());',
    'std::snprintf(buffer, sizeof buffer, "%s", x);',
    'fwrite(bytes, 1, size, file);',
    '// fprintf(stderr, "%s", url);',
    'log("printf(stderr)");',
    'ge::logOutput("%s", usage);',
    'void alsaMessage(const char* file) __attribute__((format(printf, 1, 2)));',
    'write(fd, line, n);',
    'out.write(12, x);',
    'stream->printf("x");',
    'Console::printf("x");',
    'my_stderr_count++;',
]

# The files the check lists, as a tree needs them.
LISTED = {
    "frameworks/engine/core/Log.cpp":
        'void f(char* b, size_t n) { n = cutAddressSecrets(b, n); fwrite(b, 1, n, stderr); }\n',
    "frameworks/runtime-src/app-linux/FatalSignals.cpp": 'void h() { ::write(STDERR_FILENO, line, n); }\n',
    "frameworks/engine/physics/PhysicsSeamInstall.cpp": 'void q() { std::fflush(stdout); }\n',
}


def problems(line):
    return check_console_writers.problems_in("frameworks/engine/network/Probe.cpp", line + "\n")


class CheckConsoleWriters(unittest.TestCase):
    def test_every_way_around_the_log_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)

    def test_the_log_and_look_alikes_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_a_sink_must_cut_addresses_before_it_writes(self):
        self.assertEqual(check_console_writers.problems_in("frameworks/engine/core/Log.cpp",
                                                          LISTED["frameworks/engine/core/Log.cpp"]), [])
        late = 'void f(char* b, size_t n) { fwrite(b, 1, n, stderr); n = cutAddressSecrets(b, n); }\n'
        for text in (late, 'void f(char* b, size_t n) { fwrite(b, 1, n, stderr); }\n'):
            with self.subTest(text=text):
                self.assertTrue(check_console_writers.problems_in("frameworks/engine/core/Log.cpp", text))

    def test_every_shipped_folder_is_read_without_a_list(self):
        raw = 'void f() {\n    fprintf(stderr, "%s", target);\n}\n'
        result = run_check_on_tree(SCRIPT, dict(LISTED, **{
            "frameworks/engine/a-new-library/Raw.cpp": raw,
            "platform/views/ImageLoader.cpp": raw,
            "sdk/operations/core/Net.cpp": raw,
            "frameworks/runtime-src/app-linux/main.cpp": raw,
            "tools/some-server/main.cpp": raw,
            "demo/src/Game.cpp": raw,
            # Test code and build trees are not shipped.
            "tests/network/Probe.cpp": raw,
            "bench/Probe.cpp": raw,
            "build/CMakeCache.txt": "",
            "build/generated/Raw.cpp": raw,
            ".hidden/Raw.cpp": raw,
        }))
        self.assertEqual(result.returncode, 1, result.stdout)
        for path in ("frameworks/engine/a-new-library/Raw.cpp:2", "platform/views/ImageLoader.cpp:2",
                     "sdk/operations/core/Net.cpp:2", "frameworks/runtime-src/app-linux/main.cpp:2",
                     "tools/some-server/main.cpp:2", "demo/src/Game.cpp:2"):
            self.assertIn(path, result.stdout)
        for path in ("tests/", "bench/", "build/", ".hidden/", "Log.cpp", "FatalSignals.cpp"):
            self.assertNotIn(path, result.stdout)

    def test_a_tree_writing_only_through_the_log_passes(self):
        result = run_check_on_tree(SCRIPT, dict(LISTED, **{
            "platform/views/ImageLoader.cpp": 'void f() { ge::log("%s", target.c_str()); }\n',
        }))
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_listing_nothing_uses_fails(self):
        files = dict(LISTED)
        files["frameworks/engine/physics/PhysicsSeamInstall.cpp"] = "void q() {}\n"
        result = run_check_on_tree(SCRIPT, files)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("PhysicsSeamInstall.cpp: listed as a console writer but writes nothing", result.stdout)


if __name__ == "__main__":
    unittest.main()
