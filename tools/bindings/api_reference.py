#!/usr/bin/env python3
"""Writes the Lua API reference, docs/api/, one page per module, and checks
it against the running client.

    api_reference.py write CLIENT DOCS_DIR     write docs/api/ anew
    api_reference.py check CLIENT DOCS_DIR     fail when docs/api/ differs from
                                               what `write` would write, or when
                                               docs/lua.md calls something "not
                                               bound" that the client has

What the client registers is read from the client itself: it runs headless
on an entry script that lists every global table the engine adds to Lua
(modules such as "ge", "geui", "geexp", "pmx"; classes; constants) with
their own functions, and every class's Lua base. The forms of each function
come from the binding descriptions (tools/bindings/*.yaml); a function the
descriptions do not hold is hand-written (docs/lua.md describes those).
A description's `doc` line (of a class or a function) is shown beside it,
and its `check` (Lua statements) runs in the same client: the check fails
when one raises, so the reference's lines on behaviour stay true.
A module that a new subsystem registers gets its page without any change
here.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402  (the binding generator's description reader)

import yaml  # noqa: E402

# Lists each global table of the state that plain LuaJIT does not have, as
# lines "T\t<path>\t<base path or ->" for tables and "F\t<path>" / "C\t<path>"
# for functions and constants (numbers, strings, booleans) found in them.
DUMP_SCRIPT = r"""
local standard = {}
for name in ("_G string table math io os debug coroutine package jit bit ffi assert collectgarbage dofile error " ..
             "gcinfo getfenv getmetatable ipairs load loadfile loadstring module newproxy next pairs pcall print " ..
             "rawequal rawget rawset require select setfenv setmetatable tonumber tostring type unpack xpcall"):gmatch("%S+") do
    standard[name] = true
end
local out = assert(io.open(os.getenv("GE_API_DUMP"), "w"))
local paths, queue = {}, {}
local function internal(key)
    return type(key) ~= "string" or key:sub(1, 1) == "." or key:sub(1, 2) == "__" or key:sub(1, 6) == "tolua_"
end
for name, value in pairs(_G) do
    if not internal(name) and not standard[name] then
        if type(value) == "table" then
            paths[value] = name
            queue[#queue + 1] = value
        elseif type(value) == "function" then
            out:write("F\t", name, "\n")
        end
    end
end
local done = 0
while done < #queue do
    done = done + 1
    local t = queue[done]
    for key, value in pairs(t) do
        if not internal(key) and type(value) == "table" and not paths[value] then
            paths[value] = paths[t] .. "." .. key
            queue[#queue + 1] = value
        end
    end
end
for _, t in ipairs(queue) do
    local base = getmetatable(t)
    out:write("T\t", paths[t], "\t", base and paths[base] or "-", "\n")
    for key, value in pairs(t) do
        if not internal(key) then
            local kind = type(value)
            if kind == "function" then
                out:write("F\t", paths[t], ".", key, "\n")
            elseif kind == "number" or kind == "boolean" then
                out:write("C\t", paths[t], ".", key, "\t", tostring(value), "\n")
            elseif kind == "string" then
                out:write("C\t", paths[t], ".", key, "\t", string.format("%q", value):gsub("[\r\n\t]", " "), "\n")
            end
        end
    end
end
out:close()
"""


def dump_client(client, checks=()):
    """The client's registered tables: {path: {"base": path or None,
    "functions": set, "constants": set}}, the global functions, and the
    failures of the checks [(label, Lua statements)] as "label: error"."""
    script = DUMP_SCRIPT
    if checks:
        ran = []
        for label, code in checks:
            ran.append(f"do local ok, err = pcall(function()\n{code}\nend)\n"
                       f"if not ok then out:write('X\\t', {lua_string(label)}, '\\t', "
                       f"(tostring(err):gsub('[\\r\\n\\t]', ' ')), '\\n') end end\n")
        script = script.replace("out:close()\n", "".join(ran) + "out:close()\n")
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "game", "src"))
        with open(os.path.join(folder, "game", "src", "main.lua"), "w") as f:
            f.write(script)
        dump = os.path.join(folder, "dump.txt")
        env = dict(os.environ, GE_API_DUMP=dump, ALSOFT_DRIVERS="null")
        run = subprocess.run([client, "--resources", os.path.join(folder, "game"), "--writable",
                              os.path.join(folder, "writable"), "--frames", "2", "--width", "16", "--height", "16"],
                             env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0 or not os.path.exists(dump):
            raise SystemExit(f"api_reference: the client failed ({run.returncode}):\n{run.stdout}{run.stderr}")
        with open(dump) as f:
            lines = f.read().splitlines()
    failed = [f"{line.split(chr(9))[1]}: {line.split(chr(9), 2)[2]}" for line in lines if line.startswith("X\t")]
    lines = [line for line in lines if not line.startswith("X\t")]
    tables, globals_ = {}, set()
    # "C" lines carry the constant's value after the path.
    for line in lines:
        kind, path, *rest = line.split("\t")
        if kind == "T":
            tables[path] = {"base": None if rest[0] == "-" else rest[0], "functions": set(), "constants": set()}
    for line in lines:
        kind, path, *rest = line.split("\t")
        if kind == "T":
            continue
        owner, _, name = path.rpartition(".")
        if not owner:
            globals_.add(path)
        elif owner in tables:
            if kind == "F":
                tables[owner]["functions"].add(name)
            else:
                tables[owner]["constants"].add((name, rest[0] if rest else ""))
    return tables, globals_, failed


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def described_forms(bindings_dir):
    """({"ge.Node": {"setPosition": ("(Vec2) | (number, number) -> nothing",
    doc or None), "": (None, class doc or None)}}, [(label, check)]) from
    every binding description of the folder."""
    forms, checks = {}, []
    for name in sorted(os.listdir(bindings_dir)):
        if not name.endswith(".yaml"):
            continue
        with open(os.path.join(bindings_dir, name), encoding="utf-8") as f:
            description = yaml.load(f, Loader=generate.UniqueKeyLoader)
        for unit in generate.Generator(description).units:
            for cls in unit.classes:
                if cls.pending:
                    continue
                entry = forms.setdefault(cls.lua_type, {})
                if cls.doc:
                    entry[""] = (None, cls.doc)
                if cls.check:
                    checks.append((cls.lua_type, cls.check))
                for fn in cls.functions:
                    if fn.pending:
                        continue
                    lua_name = "new" if fn.kind == "new" else fn.lua_name
                    entry[lua_name] = (fn.sig, fn.doc)
                    if fn.check:
                        checks.append((f"{cls.lua_type}.{lua_name}", fn.check))
    return forms, checks


def module_of(path):
    return path.split(".")[0]


def render(tables, globals_, forms):
    """{file name: text}: one page per module, and the index."""
    pages = {}
    modules = sorted({module_of(p) for p in tables})
    for module in modules:
        lines = [f"# `{module}`", "",
                 "Generated by `tools/bindings/api_reference.py` from the running client and",
                 "`tools/bindings/*.yaml`; do not edit (the ctest `docs.api_reference`",
                 "fails when this page and the client differ). Forms are written as in the",
                 "binding descriptions (docs/lua.md, \"Bindings\"): `(kinds) -> result`,",
                 "`static` for class functions, `= value` for defaults. *Hand-written*",
                 "functions are described in docs/lua.md.", ""]
        for path in sorted(p for p in tables if module_of(p) == module):
            table = tables[path]
            if not table["functions"] and not table["constants"]:
                continue
            base = f" (base `{table['base']}`)" if table["base"] else ""
            lines.append(f"## `{path}`{base}")
            lines.append("")
            described = forms.get(path, {})
            if described.get("", (None, None))[1]:
                lines += [described[""][1].strip(), ""]
            for name in sorted(table["functions"]):
                form, doc = described.get(name, (None, None))
                line = f"- `{name}` `{form}`" if form else f"- `{name}` *hand-written*"
                lines.append(line + (f": {doc.strip()}" if doc else ""))
            if table["constants"]:
                by_value = sorted(table["constants"], key=lambda c: (float(c[1]) if re.fullmatch(r"-?[\d.]+(e[-+]?\d+)?", c[1]) else 0, c[0]))
                lines.append("- constants: " + ", ".join(f"`{n}` = {v}" for n, v in by_value))
            lines.append("")
        pages[f"{module}.md"] = "\n".join(lines)
    index = ["# Lua API reference", "",
             "Every table the client registers, one page per module (generated by",
             "`tools/bindings/api_reference.py write`; docs/getting-started.md shows how",
             "they are used, docs/lua.md how the bindings work).", ""]
    index += [f"- [`{m}`]({m}.md)" for m in modules]
    index += ["", "Global functions: " + ", ".join(f"`{g}`" for g in sorted(globals_)), ""]
    pages["README.md"] = "\n".join(index)
    return pages


NOT_BOUND = re.compile(r"(?i)\bnot (?:bound|built)\b")
NAME = re.compile(r"`((?:ge|geui|geexp|pmx)\.[A-Za-z_][\w.]*(?::[A-Za-z_]\w*)?)`")


def not_bound_claims(lua_md):
    """Each name docs/lua.md calls not bound or not built: the backticked Lua
    names of the bullet or paragraph that says so."""
    claims = []
    with open(lua_md, encoding="utf-8") as f:
        blocks = re.split(r"\n(?=- |\n)", f.read())
    for block in blocks:
        match = NOT_BOUND.search(block)
        if not match:
            continue
        claims += NAME.findall(block[match.start():])
    return claims


def is_registered(name, tables):
    owner, _, function = name.partition(":")
    if owner not in tables:
        return False
    return not function or function in tables[owner]["functions"]


def main(argv):
    if len(argv) != 4 or argv[1] not in ("write", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, client, docs = argv[1], argv[2], argv[3]
    bindings = os.path.dirname(os.path.abspath(__file__))
    forms, checks = described_forms(bindings)
    tables, globals_, failed = dump_client(client, checks)
    pages = render(tables, globals_, forms)
    api = os.path.join(docs, "api")
    if mode == "write":
        for failure in failed:
            print(f"api_reference: the behaviour line of {failure}", file=sys.stderr)
        if failed:
            return 1
        os.makedirs(api, exist_ok=True)
        for name in os.listdir(api):
            if name.endswith(".md") and name not in pages:
                os.remove(os.path.join(api, name))
        for name, text in pages.items():
            generate.write_if_changed(os.path.join(api, name), text)
        return 0
    failures = [f"the behaviour line of {failure}" for failure in failed]
    present = set(os.listdir(api)) if os.path.isdir(api) else set()
    for name, text in sorted(pages.items()):
        path = os.path.join(api, name)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            failures.append(f"docs/api/{name} differs from the client")
    for name in sorted(present - set(pages)):
        if name.endswith(".md"):
            failures.append(f"docs/api/{name} names a module the client does not register")
    for claim in not_bound_claims(os.path.join(docs, "lua.md")):
        if is_registered(claim, tables):
            failures.append(f"docs/lua.md says {claim} is not bound, but the client has it")
    for failure in failures:
        print("api_reference:", failure, file=sys.stderr)
    if failures:
        print("api_reference: run tools/bindings/api_reference.py write <ge-client> docs", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
