#!/usr/bin/env python3
"""Tests of the include check (tools/check_layers.py) on a small project of
two layers: every way round it is refused.

    tools/check_layers_test.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# Spellings that reach the scene layer's Node.h from a core source.
CLIMBING = [
    '#include <core/../scene/Node.h>',
    '#include "core/../scene/Node.h"',
    '#include "../scene/Node.h"',
    '#define NODE_HEADER "../scene/Node.h"\n#include NODE_HEADER',
    '#define NODE_HEADER <core/../scene/Node.h>\n#include NODE_HEADER',
]


class CheckScript(unittest.TestCase):
    """The check on a project of its own: lib_low (core) under lib_high (scene)."""

    def run_check(self, core_source):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "cmake"))
            with open(os.path.join(root, "cmake", "GeLayers.txt"), "w") as f:
                f.write("ge_core  engine  core\nge_scene  engine  scene  ge_core\n")
            for folder, name, text in [("core", "Ref.h", "#pragma once\n"),
                                       ("scene", "Node.h", '#pragma once\n#include "core/Ref.h"\n'),
                                       ("core", "Probe.cpp", core_source)]:
                os.makedirs(os.path.join(root, "engine", folder), exist_ok=True)
                with open(os.path.join(root, "engine", folder, name), "w") as f:
                    f.write(text)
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


if __name__ == "__main__":
    unittest.main()
