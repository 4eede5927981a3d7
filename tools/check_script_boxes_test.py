#!/usr/bin/env python3
"""Tests of the script-box check (tools/check_script_boxes.py) on made-up
sources: every push of a plain box outside the registry is refused, in the
engine, the game's code and the generator's text; declarations, comments
and the registry's own calls are not; a stale allowance fails.

    tools/check_script_boxes_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_script_boxes  # noqa: E402
from source_scan import assert_verdicts, run_check_on_tree  # noqa: E402

REFUSED = [
    'tolua_pushusertype(L, world, "ge.PhysicsWorld");',
    'tolua_pushusertype (L, static_cast<void*>(record), type);',
    "::tolua_pushusertype(L, p, t);",
    'tolua_pushusertype_and_addtoroot(L, joint, "ge.PhysicsJoint");',
    'tolua_pushusertype_and_takeownership(L, profile, "geexp.AudioProfile");',
    "tolua_register_gc(L, lua_gettop(L));",
    "/* owned */ tolua_pushusertype(/* L */ L, p, t);",
    "#define PUSH(p) tolua_pushusertype(L, p, kType)",
]

ACCEPTED = [
    'ge::lua::pushUncounted(L, world, "ge.PhysicsWorld");',
    'ge::lua::pushOwnedBox(L, new AudioProfile(), "geexp.AudioProfile");',
    "// tolua_pushusertype(L, p, t); in a comment",
    'const char* text = "tolua_register_gc(L, 1)";',
    "void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type);",
    "my_tolua_pushusertype(L, p);",
]


def problems(line, path="frameworks/engine/scripting/lua-bindings/manual/lua_ge_probe.cpp"):
    return check_script_boxes.problems_in(path, "void probe() {\n    %s\n}\n" % line)


class CheckScriptBoxes(unittest.TestCase):
    def test_every_push_outside_the_registry_is_refused(self):
        assert_verdicts(self, problems, refused=REFUSED)
        assert_verdicts(self, lambda line: problems(line, "frameworks/runtime-src/Classes/Probe.cpp"),
                        refused=REFUSED[:1])

    def test_registry_calls_comments_and_declarations_pass(self):
        assert_verdicts(self, problems, accepted=ACCEPTED)

    def test_the_generators_text_is_checked(self):
        generator = check_script_boxes.GENERATOR
        source = ("def emit(pad):\n    # tolua_pushusertype( in a comment line passes\n"
                  "    return [f'{pad}tolua_pushusertype(L, ret, \"x\");']\n")
        found = check_script_boxes.problems_in(generator, source)
        self.assertEqual(len(found), 1, found)
        self.assertIn(":3:", found[0])

    def test_an_allowed_file_keeps_only_its_own_calls(self):
        registry = "frameworks/engine/scripting/lua-bindings/manual/LuaUncountedBoxes.cpp"
        self.assertEqual(problems("tolua_register_gc(L, 1);", registry), [])
        self.assertTrue(problems("tolua_pushusertype_and_addtoroot(L, p, t);", registry))

    def test_a_tree_with_a_stale_allowance_or_a_generator_push_fails(self):
        script = os.path.join(HERE, "check_script_boxes.py")
        result = run_check_on_tree(script, {"frameworks/engine/core/Empty.cpp": "int x;\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("LuaUncountedBoxes.cpp: allowed to use tolua_register_gc() but does not", result.stdout)
        result = run_check_on_tree(script, {
            "frameworks/engine/scripting/lua-bindings/manual/LuaUncountedBoxes.cpp":
                "void a() { tolua_pushusertype(L, p, t); tolua_register_gc(L, 1); }\n",
            "frameworks/engine/scripting/lua-bindings/manual/tolua_fix.cpp":
                "void b() { tolua_pushusertype(L, p, t); tolua_pushusertype_and_addtoroot(L, p, t); }\n",
            "tools/bindings/generate.py": "LINE = 'tolua_pushusertype(L, ret, t);'\n"})
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("tools/bindings/generate.py:1:", result.stdout)


if __name__ == "__main__":
    unittest.main()
