#!/usr/bin/env python3
"""Keys caches on paths as written, on a copy of a cache and on small
made-up caches, and checks that tools/check_file_identity.py names each;
the engine as it is, an identity key and keys that are no paths pass."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from source_scan import run_check_on_tree  # noqa: E402

CHECK = os.path.join(HERE, "check_file_identity.py")
PROJECT = os.path.dirname(HERE)
TEXTURES = "frameworks/engine/renderer/TextureCache"


def real(path):
    with open(os.path.join(PROJECT, path), encoding="utf-8") as f:
        return f.read()


def made_up(key_line, name="FooCache", member="_items"):
    return {
        f"frameworks/engine/x/{name}.h": f"class {name} {{\n    std::unordered_map<std::string, int> {member};\n}};\n",
        f"frameworks/engine/x/{name}.cpp": f"void {name}::add(const std::string& path, const std::string& name) {{\n"
                                           f"    {key_line}\n}}\n",
    }


def main():
    textures = {TEXTURES + ".h": real(TEXTURES + ".h"), TEXTURES + ".cpp": real(TEXTURES + ".cpp")}
    unkeyed = dict(textures)
    old = "    const std::string fullPath = fileIdentity(path);\n    if (fullPath.empty()) return nullptr;"
    assert unkeyed[TEXTURES + ".cpp"].count(old) == 1
    unkeyed[TEXTURES + ".cpp"] = unkeyed[TEXTURES + ".cpp"].replace(
        old, "    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);\n"
             "    if (fullPath.empty()) return nullptr;")
    refused = {
        "the texture cache keyed on the full path as written": (unkeyed, "TextureCache.cpp"),
        "a cache keyed on a parameter": (made_up("_items[path] = 1;"), "_items keyed on 'path'"),
        "a look-up on a path": (made_up("_items.find(path);"), "_items keyed on 'path'"),
        "a set of loaded files": (made_up("_loadedFiles.insert(plist);", "Loader", "_loadedFiles"), "'plist'"),
        "an identity named only in a comment": (made_up("// fileIdentity(path)\n    _items.count(path);"),
                                                "'path'"),
    }
    accepted = {
        "an identity key": made_up("_items[fileIdentity(path)] = 1;"),
        "a name set from the identity": made_up("const std::string path2 = fileIdentity(path);\n"
                                                "    const std::string fullPath = fileIdentity(path);\n"
                                                "    _items.count(fullPath);"),
        "a key that is no path": made_up("_items[name] = 1;"),
        "a class that is no cache": made_up("_items[path] = 1;", "Foo"),
    }
    failures = []
    for what, (files, named) in refused.items():
        result = run_check_on_tree(CHECK, files)
        if result.returncode != 1 or named not in result.stdout:
            failures.append(f"not refused: {what}\n{result.stdout}")
    for what, files in accepted.items():
        result = run_check_on_tree(CHECK, files)
        if ", a path as written: key on" in result.stdout:
            failures.append(f"refused: {what}\n{result.stdout}")
    result = subprocess.run([sys.executable, CHECK, PROJECT], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        failures.append(f"refused: the engine as it is\n{result.stdout}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
