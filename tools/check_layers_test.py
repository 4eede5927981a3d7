#!/usr/bin/env python3
"""Tests of the include check (tools/check_layers.py) on a small project of
two layers: every way round it is refused, by the check and by the build's
include roots (cmake/GeTargets.cmake).

    tools/check_layers_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# Spellings that reach the scene layer's Node.h from a core source.
CLIMBING = [
    '#include <core/../scene/Node.h>',
    '#include "core/../scene/Node.h"',
    '#include "../scene/Node.h"',
    '#define NODE_HEADER "../scene/Node.h"\n#include NODE_HEADER',
    '#define NODE_HEADER <core/../scene/Node.h>\n#include NODE_HEADER',
]


# Other spellings of the directive, and an absolute path ({root} is the
# project's folder): the include roots cannot stop the last one.
OTHER_DIRECTIVES = [
    '%:include "scene/Node.h"',
    '%: include "core/Ref.h"',
    '#include_next "scene/Node.h"',
    '#import "core/Ref.h"',
    '#include "{root}/engine/scene/Node.h"',
    '#include "{root}/engine/core/Ref.h"',
    '/* a comment */ #include "scene/Node.h"',
    '#inc\\\nlude "scene/Node.h"',
    '#define TEXT "/*"\n#include "scene/Node.h"\n#define END "*/"',
]

TWO_LAYERS = "ge_core  engine  core\nge_scene  engine  scene  ge_core\n"


def write_project(root, core_source, layers=TWO_LAYERS):
    """Two layers, ge_core (core) under ge_scene (scene); `core_source` is a
    source file of the lower one ("{root}" in it names the project folder)."""
    core_source = core_source.replace("{root}", root)
    os.makedirs(os.path.join(root, "cmake"))
    with open(os.path.join(root, "cmake", "GeLayers.txt"), "w") as f:
        f.write(layers)
    for folder, name, text in [("core", "Ref.h", "#pragma once\nstruct Ref {};\n"),
                               ("scene", "Node.h", '#pragma once\n#include "core/Ref.h"\nstruct Node {};\n'),
                               ("scene", "Node.cpp", '#include "scene/Node.h"\n'),
                               ("core", "Probe.cpp", core_source)]:
        os.makedirs(os.path.join(root, "engine", folder), exist_ok=True)
        with open(os.path.join(root, "engine", folder, name), "w") as f:
            f.write(text)


class CheckScript(unittest.TestCase):
    """The check on a project of its own."""

    def run_check(self, core_source, layers=TWO_LAYERS):
        with tempfile.TemporaryDirectory() as root:
            write_project(root, core_source, layers)
            result = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), root],
                                    capture_output=True, text=True, timeout=60)
            return result.returncode, result.stdout

    def test_allowed_includes_pass(self):
        code, output = self.run_check('#include "core/Ref.h"\n#include <vector>\n#include FT_FREETYPE_H\n')
        self.assertEqual(code, 0, output)

    def test_every_bypass_is_refused(self):
        for source in CLIMBING + ['#include "scene/Node.h"', '#include <scene/Node.h>', '#include <core/Ref.h>',
                                  '#define H "core/Ref.h"\n#include H']:
            with self.subTest(source=source):
                code, output = self.run_check(source + "\n")
                self.assertEqual(code, 1, output)
                self.assertIn("Probe.cpp", output)

    def test_other_spellings_of_the_directive_are_refused(self):
        for source in OTHER_DIRECTIVES:
            with self.subTest(source=source):
                code, output = self.run_check(source + "\n")
                self.assertEqual(code, 1, output)
                self.assertIn("Probe.cpp", output)

    def test_a_circle_of_libraries_is_refused(self):
        circle = "ge_core  engine  core  ge_scene\nge_scene  engine  scene  ge_core\n"
        code, output = self.run_check('#include "core/Ref.h"\n', circle)
        self.assertEqual(code, 1, output)
        self.assertIn("in a circle: ge_core -> ge_scene -> ge_core", output)

    def test_a_library_folder_inside_another_is_refused(self):
        # ge_probe's folder lies inside ge_scene's, though it builds on it.
        nested = TWO_LAYERS + "ge_probe  engine  scene/probe  ge_scene\n"
        code, output = self.run_check('#include "core/Ref.h"\n', nested)
        self.assertEqual(code, 1, output)
        self.assertIn("scene/probe (ge_probe) lies inside engine/scene (ge_scene)", output)
        # A folder beside it whose name only starts the same is not inside.
        beside = TWO_LAYERS + "ge_probe  engine  scene-probe  ge_scene\n"
        code, output = self.run_check('#include "core/Ref.h"\n', beside)
        self.assertEqual(code, 0, output)


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "needs cmake and ninja")
class IncludeRoots(unittest.TestCase):
    """The same project built with the engine's CMake rules: the lower
    library's sources are compiled against its own include root, which holds
    nothing of the higher layer, whichever way a path reaches for it."""

    def build_core(self, core_source):
        with tempfile.TemporaryDirectory() as root:
            write_project(root, core_source)
            with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.25)\nproject(layers_probe LANGUAGES CXX)\n"
                        "add_library(ge_system_deps INTERFACE)\n"
                        f"include({os.path.join(REPO, 'cmake', 'GeTargets.cmake')})\n"
                        "ge_layered_libraries()\n")
            build = os.path.join(root, "build")
            env = dict(os.environ, CCACHE_DISABLE="1")
            configured = subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja"],
                                        capture_output=True, text=True, timeout=120, env=env)
            self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
            built = subprocess.run(["cmake", "--build", build, "--target", "ge_core"],
                                   capture_output=True, text=True, timeout=120, env=env)
            return built.returncode, built.stdout + built.stderr

    def test_own_headers_compile(self):
        code, output = self.build_core('#include "core/Ref.h"\n#include "Ref.h"\nRef probe;\n')
        self.assertEqual(code, 0, output)

    def test_a_climbing_include_does_not_compile(self):
        for source in CLIMBING + ['#include "scene/Node.h"']:
            with self.subTest(source=source):
                code, output = self.build_core(source + "\n")
                self.assertNotEqual(code, 0, output)
                self.assertIn("Node.h", output)


if __name__ == "__main__":
    unittest.main()
