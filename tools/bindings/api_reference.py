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
The hand-written functions take their lines from hand-written.yaml (table
path -> function -> `sig`, `doc`, `check`); the check fails when a line
there names a table or function the client does not have, or one the
descriptions generate, so no line outlives its function.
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


# Given to the checks: expect(got, wanted, what) raises "what: got X, the line
# says Y" unless the two are equal (tables key by key, numbers to 1e-6).
EXPECT_HELPER = r"""
local function same(a, b)
    if type(a) == "number" and type(b) == "number" then
        return a == b or math.abs(a - b) <= 1e-6 * math.max(1, math.abs(b)) or (a ~= a and b ~= b)
    end
    if type(a) ~= "table" or type(b) ~= "table" then return a == b end
    for k, v in pairs(b) do if not same(a[k], v) then return false end end
    for k in pairs(a) do if b[k] == nil then return false end end
    return true
end
local function show(v)
    if type(v) ~= "table" then return type(v) == "string" and string.format("%q", v) or tostring(v) end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. " = " .. show(v[k]) end
    return "{" .. table.concat(parts, ", ") .. "}"
end
local function expect(got, wanted, what)
    if not same(got, wanted) then
        error((what or "value") .. ": got " .. show(got) .. ", the line says " .. show(wanted), 2)
    end
end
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
        script = script.replace("out:close()\n", EXPECT_HELPER + "".join(ran) + "out:close()\n")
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
        if not name.endswith(".yaml") or name == HAND_WRITTEN:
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


HAND_WRITTEN = "hand-written.yaml"
HAND_WRITTEN_KEYS = {"sig", "doc", "check"}


def hand_written_lines(path):
    """({"ge.Node": {"scheduleUpdateWithPriorityLua": (form or None, doc)}},
    [(label, check)], [problem]) from hand-written.yaml: per Lua table, each
    hand-written function's form, behaviour line and check."""
    with open(path, encoding="utf-8") as f:
        description = yaml.load(f, Loader=generate.UniqueKeyLoader) or {}
    lines, checks, problems = {}, [], []
    for table, functions in description.items():
        if not isinstance(functions, dict):
            problems.append(f"{HAND_WRITTEN}: {table} is not a map of functions")
            continue
        for name, entry in functions.items():
            label = f"{table}.{name}"
            if isinstance(entry, str):
                entry = {"doc": entry}
            if not isinstance(entry, dict) or not entry.get("doc"):
                problems.append(f"{HAND_WRITTEN}: {label} has no doc line")
                continue
            unknown = set(entry) - HAND_WRITTEN_KEYS
            if unknown:
                problems.append(f"{HAND_WRITTEN}: {label} has unknown keys {sorted(unknown)}")
            lines.setdefault(table, {})[name] = (entry.get("sig"), entry["doc"])
            if entry.get("check"):
                checks.append((label, entry["check"]))
    return lines, checks, problems


def stale_hand_written(lines, tables, forms):
    """The hand-written lines that name nothing the client registers by hand:
    a table it does not have, a function the table lacks, or a function the
    binding descriptions generate (its line belongs there)."""
    stale = []
    for table, functions in sorted(lines.items()):
        if table not in tables:
            stale.append(f"{HAND_WRITTEN} names {table}, which the client does not register")
            continue
        for name in sorted(functions):
            if name not in tables[table]["functions"]:
                stale.append(f"{HAND_WRITTEN} names {table}:{name}, which the client does not have")
            elif forms.get(table, {}).get(name, (None, None))[0]:
                stale.append(f"{HAND_WRITTEN} names {table}:{name}, which is generated: its line belongs in its description")
    return stale


def module_of(path):
    return path.split(".")[0]


def render(tables, globals_, forms, hand_written=None):
    """{file name: text}: one page per module, and the index."""
    hand_written = hand_written or {}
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
            by_hand = hand_written.get(path, {})
            if described.get("", (None, None))[1]:
                lines += [described[""][1].strip(), ""]
            for name in sorted(table["functions"]):
                form, doc = described.get(name, (None, None))
                if form:
                    line = f"- `{name}` `{form}`"
                else:
                    form, doc = by_hand.get(name, (None, None))
                    line = f"- `{name}` " + (f"`{form}` " if form else "") + "*hand-written*"
                lines.append(line + (f": {' '.join(doc.split())}" if doc else ""))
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
    hand_written, hand_checks, problems = hand_written_lines(os.path.join(bindings, HAND_WRITTEN))
    tables, globals_, failed = dump_client(client, checks + hand_checks)
    problems += stale_hand_written(hand_written, tables, forms)
    pages = render(tables, globals_, forms, hand_written)
    api = os.path.join(docs, "api")
    if mode == "write":
        for failure in failed:
            print(f"api_reference: the behaviour line of {failure}", file=sys.stderr)
        for problem in problems:
            print(f"api_reference: {problem}", file=sys.stderr)
        if failed or problems:
            return 1
        os.makedirs(api, exist_ok=True)
        for name in os.listdir(api):
            if name.endswith(".md") and name not in pages:
                os.remove(os.path.join(api, name))
        for name, text in pages.items():
            generate.write_if_changed(os.path.join(api, name), text)
        return 0
    failures = [f"the behaviour line of {failure}" for failure in failed] + problems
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
