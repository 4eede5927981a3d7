#!/usr/bin/env python3
"""Runs generate.py on tiny descriptions: what it writes, what it refuses,
and that a `pending` flag on a member the engine class has fails the build.

    test_generate.py C++COMPILER
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "generate.py")

TINY = """
module: t
classes:
  Base:
    cpp: t::Base
    include: tiny.h
    functions:
      ping: "() -> number"
  Thing:
    base: Base
    cpp: t::Thing
    include: tiny.h
    functions:
      go: "(number) -> nothing"
      move: {sig: "(Vec2) | (number, number) -> nothing", expect: 1}
      make: "static () -> Thing"
      later: {sig: "() -> nothing", pending: true}
      soon: {sig: "() -> nothing", call: [soonImpl], pending: true}
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def generate(text, workdir):
    path = os.path.join(workdir, "t.yaml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    result = subprocess.run([sys.executable, GENERATOR, path, workdir], capture_output=True, text=True)
    source = None
    out = os.path.join(workdir, "scripting", "lua-bindings", "generated", "lua_t_auto.cpp")
    if result.returncode == 0 and os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            source = f.read()
    return result, source


def output_and_manifest(workdir):
    result, source = generate(TINY, workdir)
    check(result.returncode == 0, f"tiny description refused: {result.stderr}")
    if source is None:
        return None
    # Built functions have bindings and registrations; pending ones neither.
    for name in ("lua_t_Thing_go", "lua_t_Thing_move", "lua_t_Thing_make", "lua_t_Base_ping"):
        check(f"static int {name}(lua_State* L)" in source, f"no binding {name}")
    check("lua_t_Thing_later" not in source and "lua_t_Thing_soonImpl" not in source, "pending function bound")
    check('tolua_cclass(L, "Thing", "t.Thing", "t.Base", nullptr);' in source, "class not registered on its base")
    check(source.index("lua_register_t_Base(L);") < source.index("lua_register_t_Thing(L);"), "base after derived")
    # Self checks through the class key; the fixed wrong-count texts.
    check('const ge::lua::ClassKey kClass_Thing{"t.Thing"};' in source, "no class key")
    check('checkSelfLeavingMetatable<t::Thing>(L, kClass_Thing, "lua_t_Thing_go")' in source, "self not checked by key")
    check('"%s has wrong number of arguments: %d, was expecting %d \\n", "t.Thing:go", argc, 1' in source,
          "instance wrong-count text")
    check('"%s has wrong number of arguments: %d, was expecting %d\\n ", "t.Thing:make", argc, 0' in source,
          "static wrong-count text")
    # The manifest: described counts and, per function, a count no form takes.
    check('{"t.Thing", "t.Base", &typeid(t::Thing), 5, manifest_calls_Thing, std::size(manifest_calls_Thing)},' in source,
          "manifest class")
    check(re.search(r'manifest_calls_Thing\[\] = \{\n *\{"go", .*\n *\{"move", .*\n *\{"make", ', source) is not None,
          "manifest functions in order")
    check(re.search(r'\{"move", "lua_t_Thing_move", lua_t_Thing_move, ge::lua::BoundFunction::Instance, true, '
                    r'"t.Thing:move", 1, 3, 0\}', source) is not None, "manifest entry of an overloaded function")
    check('buildManifest("t", 2, 6, manifest_classes, std::size(manifest_classes))' in source, "described totals")
    return source


def function_references(workdir):
    """A Lua function argument is referenced only after every other argument
    converted, so a refused call leaves no reference behind."""
    text = TINY.replace('go: "(number) -> nothing"', 'go: "(number) -> nothing"\n      notify: "(string, function = 0) -> nothing"')
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"function argument refused: {result.stderr}")
    if source is None:
        return
    body = source[source.find("static int lua_t_Thing_notify"):]
    body = body[:body.find("\n}\n")]
    string_at = body.find("luaval_to_std_string")
    ref_at = body.find("toluafix_ref_function")
    check(0 <= string_at < ref_at, "function referenced before the other arguments converted")
    check(re.search(r"bad = 1;\n *\} else if \(!\(\(argc < 2 \|\| \(toluafix_isfunction", body) is not None,
          "function referenced after a failed conversion")


def defaults_with_commas(workdir):
    """A default value may hold commas inside its brackets."""
    text = TINY.replace('go: "(number) -> nothing"',
                        'go: "(number) -> nothing"\n      shade: "(Color4B = ge::Color4B(0, 0, 0, 255), Size = ge::Size(2, -2), int = 0) -> nothing"')
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"default with commas refused: {result.stderr}")
    if source is None:
        return
    check("ge::Color4B arg0 = ge::Color4B(0, 0, 0, 255);" in source and "ge::Size arg1 = ge::Size(2, -2);" in source,
          "default value split at its inner commas")
    check("if (argc >= 0 && argc <= 3) {" in source, "three parameters, all optional")


def instance_count_text(workdir):
    """A class function may end its wrong-count text as an instance one."""
    text = TINY.replace('make: "static () -> Thing"', 'make: {sig: "static () -> Thing", count_text: instance}')
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"count_text refused: {result.stderr}")
    if source is None:
        return
    check('"%s has wrong number of arguments: %d, was expecting %d \\n", "t.Thing:make", argc, 0' in source,
          "class function with the instance wrong-count text")
    check("ge::lua::BoundFunction::StaticWithInstanceText" in source, "manifest kind of that text")
    bad, _ = generate(TINY.replace('make: "static () -> Thing"', 'make: {sig: "static () -> Thing", count_text: x}'), workdir)
    check(bad.returncode != 0, "an unknown count_text accepted")


def unconverted(workdir):
    """An "unconverted" parameter never converts: the call is not reached and
    the conversion error is raised."""
    text = TINY.replace('go: "(number) -> nothing"', 'go: "(number) -> nothing"\n      tint: "(unconverted Color3B) -> nothing"')
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"unconverted parameter refused: {result.stderr}")
    if source is None:
        return
    body = source[source.find("static int lua_t_Thing_tint"):]
    body = body[:body.find("\n}\n")]
    check("ge::Color3B arg0{};" in body and "if (!(false)) {" in body, "unconverted parameter converted")
    check('invalidArguments(L, "lua_t_Thing_tint", bad, "(Color3B from C++ only)")' in body, "no conversion error")


def argument_numbers(workdir):
    """A refused call names the argument that did not convert, counting
    parameters no conversion reads, and lists each form once."""
    text = TINY.replace('go: "(number) -> nothing"', 'go: "(number) -> nothing"\n'
                        '      mix: "(any, string, number) -> nothing"\n'
                        '      flip: {sig: "(bool) | (bool) | (Vec2, Thing) -> nothing", expect: 1}')
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"argument numbers refused: {result.stderr}")
    if source is None:
        return
    mix = source[source.find("static int lua_t_Thing_mix"):]
    mix = mix[:mix.find("\n}\n")]
    check(re.search(r"luaval_to_std_string\(L, 3, .*\n *bad = 2;", mix) is not None, "string argument not number 2")
    check(re.search(r"luaval_to_number\(L, 4, .*\n *bad = 3;", mix) is not None, "number argument not number 3")
    check('invalidArguments(L, "lua_t_Thing_mix", bad, "(any, string, number)")' in mix, "forms of a single form")
    flip = source[source.find("static int lua_t_Thing_flip"):]
    flip = flip[:flip.find("\n}\n")]
    check('wrongArgument(L, "t.Thing:flip", bad, "(bool) | (Vec2, Thing)")' in flip, "overloaded forms not each once")
    check(re.search(r"kClass_Thing, &arg1, .*\n *formBad = 2;", flip) is not None, "second form's argument 2")
    check(flip.index("wrongArgument") < flip.index("wrong number of arguments"), "kind error after the count error")


def required_maps_and_owned_values(workdir):
    """A "required" object refuses nil too; a "{string: T}" result is a
    name-keyed table; a class with `ref: false` and a collector owns what its
    `new` makes."""
    text = TINY.replace('go: "(number) -> nothing"',
                        'go: "(number) -> nothing"\n      adopt: "(required Base) -> nothing"\n'
                        '      named: "() -> {string: Base}"') + """
  Plain:
    cpp: t::Plain
    ref: false
    collector: true
    include: tiny.h
    functions:
      new: "new () -> Plain"
"""
    result, source = generate(text, workdir)
    check(result.returncode == 0 and source is not None, f"required, map or collector refused: {result.stderr}")
    if source is None:
        return
    check("&arg0, \"t.Thing:adopt\") && arg0 != nullptr)" in source, "required object takes nil")
    # A class marked required refuses nil wherever it is an argument.
    marked, source = generate(text.replace("  Thing:\n    base: Base\n",
                                           "  Thing:\n    base: Base\n    required: true\n").replace(
                                  'named: "() -> {string: Base}"', 'named: "() -> {string: Base}"\n'
                                  '      take: "(Thing) -> nothing"\n      keep: "(Base) -> nothing"'), workdir)
    check(marked.returncode == 0 and source is not None, f"required class refused: {marked.stderr}")
    if source is not None:
        check("&arg0, \"t.Thing:take\") && arg0 != nullptr)" in source, "argument of a required class takes nil")
        check("&arg0, \"t.Thing:keep\") && arg0 != nullptr)" not in source, "a base argument refuses nil")
    check("gemap_string_key_to_luaval(L, ret);" in source, "map result not pushed as a map")
    check('tolua_cclass(L, "Plain", "t.Plain", "", lua_t_Plain_collect);' in source, "no collector registered")
    check("delete static_cast<t::Plain*>(tolua_tousertype(L, 1, nullptr));" in source, "collector does not delete")
    body = source[source.find("static int lua_t_Plain_constructor"):]
    body = body[:body.find("\n}\n")]
    check("ge::lua::pushOwnedBox(L, static_cast<void*>(ret), \"t.Plain\");" in body and "autorelease" not in body,
          "new of a plain value")
    refused, _ = generate(TINY.replace('make: "static () -> Thing"', 'make: "static ({string: Base}) -> Thing"'),
                          workdir)
    check(refused.returncode == 1 and "a map is a result only" in refused.stderr, "map argument not refused")
    refused, _ = generate(TINY.replace("    include: tiny.h\n    functions:\n      ping",
                                       "    include: tiny.h\n    collector: true\n    functions:\n      ping"), workdir)
    check(refused.returncode == 1 and "collector is for classes with `ref: false`" in refused.stderr,
          "collector on a counted class not refused")


UNITS = TINY + """
units:
  t_extra:
    table: tx
    namespace: t::extra
    classes:
      Widget:
        base: Base
        include: extra.h
        functions:
          attach: "(Thing) -> nothing"
          twin: "() -> Thing"
      Thing:
        base: Widget
        include: extra.h
        functions:
          spin: "() -> nothing"
"""


def units(workdir):
    """A unit fills its own table, prefixes its bindings with its name, takes
    bases and kinds from the core unit, and its own classes first where
    a name is in both."""
    result, core = generate(UNITS, workdir)
    check(result.returncode == 0, f"units refused: {result.stderr}")
    path = os.path.join(workdir, "scripting", "lua-bindings", "generated", "lua_t_extra_auto.cpp")
    if core is None or not os.path.exists(path):
        check(False, "no unit output")
        return
    with open(path, encoding="utf-8") as f:
        extra = f.read()
    check("int register_all_t_extra(lua_State* L)" in extra and 'tolua_module(L, "tx", 0);' in extra,
          "unit table not opened")
    check('tolua_cclass(L, "Widget", "tx.Widget", "t.Base", nullptr);' in extra, "cross-unit base")
    check(extra.index("lua_register_t_extra_Widget(L);") < extra.index("lua_register_t_extra_Thing(L);"),
          "unit base after derived")
    check("static int lua_t_extra_Widget_attach(lua_State* L)" in extra, "unit binding name")
    check("luaval_to_object<t::extra::Thing>(L, 2, kClass_t_extra_Thing," in extra, "own unit's class not first")
    check('const ge::lua::ClassKey kClass_Base{"t.Base"};' in extra and '#include "tiny.h"' in extra,
          "key or header of the core base missing")
    check("t_extra_Thing" not in core and "tx." not in core, "unit leaked into the core unit")
    index_path = os.path.join(workdir, "scripting", "lua-bindings", "generated", "lua_binding_units.cpp")
    with open(index_path, encoding="utf-8") as f:
        index = f.read()
    check(index.index("&t_binding_manifest()") < index.index("&t_extra_binding_manifest()"), "manifest index order")
    listed = subprocess.run([sys.executable, GENERATOR, "--outputs", os.path.join(workdir, "t.yaml")],
                            capture_output=True, text=True).stdout.split()
    check(listed == ["lua_t_auto.h", "lua_t_auto.cpp", "lua_t_extra_auto.h", "lua_t_extra_auto.cpp",
                     "lua_binding_units.h", "lua_binding_units.cpp"], f"outputs listed: {listed}")


def refusals(workdir):
    cases = {
        "a class described twice": (TINY + "  Thing:\n    base: Base\n", "described twice"),
        "an unknown kind": (TINY.replace("(number) -> nothing", "(Widget) -> nothing"), "unknown kind 'Widget'"),
        "an unknown base": (TINY.replace("base: Base", "base: Nowhere"), "unknown base Nowhere"),
        "until_built on a built class": (TINY.replace('make: "static () -> Thing"',
                                                      'make: {sig: "static () -> Thing", until_built: nil}'),
                                         "Thing is built; drop until_built"),
        "a bad signature": (TINY.replace('"(number) -> nothing"', '"number -> nothing"'), "bad form"),
        "a unit without a table": (UNITS.replace("    table: tx\n", ""), "unit t_extra: no table"),
        "a name two other units share": (UNITS + "  t_more:\n    table: tm\n    classes:\n"
                                         "      Gadget:\n        functions:\n          w: \"() -> Widget\"\n"
                                         "  t_third:\n    table: t3\n    classes:\n      Widget: {}\n",
                                         "ambiguous"),
    }
    for what, (text, message) in cases.items():
        result, _ = generate(text, workdir)
        check(result.returncode == 1 and message in result.stderr, f"{what} not refused ({result.stderr.strip()})")


def pending_checks_build(compiler, source, workdir):
    """Compiles the generated pending checks against versions of the engine
    classes: without the pending members they pass, with one they fail."""
    start = source.find("namespace pending_checks {")
    end = source.find("}  // namespace pending_checks")
    check(start >= 0 and end > start, "no pending checks written")
    if start < 0 or end < 0:
        return
    block = source[start:end + len("}  // namespace pending_checks")]
    variants = {
        "without the members": ("struct Base { int ping(); };", "struct Thing : Base { void go(double); };", True),
        "with the member": ("struct Base { int ping(); };", "struct Thing : Base { void later(); };", False),
        "with an overload of it": ("struct Base {};", "struct Thing : Base { void later(int); void later(); };", False),
        "inheriting it": ("struct Base { static void later(); };", "struct Thing : Base {};", False),
        "with the called member": ("struct Base {};", "struct Thing : Base { void soonImpl(); };", False),
    }
    for what, (base, thing, builds) in variants.items():
        path = os.path.join(workdir, "pending.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"namespace t {{ {base} {thing} }}\n{block}\nint main() {{ return 0; }}\n")
        result = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", path], capture_output=True, text=True)
        if builds:
            check(result.returncode == 0, f"pending checks fail {what}: {result.stderr}")
        else:
            check(result.returncode != 0 and "is marked pending" in result.stderr, f"pending checks pass {what}")


def main(argv):
    compiler = argv[1] if len(argv) > 1 else "c++"
    with tempfile.TemporaryDirectory() as workdir:
        source = output_and_manifest(workdir)
        function_references(workdir)
        defaults_with_commas(workdir)
        instance_count_text(workdir)
        unconverted(workdir)
        required_maps_and_owned_values(workdir)
        argument_numbers(workdir)
        units(workdir)
        refusals(workdir)
        if source is not None:
            pending_checks_build(compiler, source, workdir)
    for failure in failures:
        print("FAIL:", failure)
    print("generator checks:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
