#!/usr/bin/env python3
"""Takes the load budget away from reader entry points (and its charge from
key-frame makers) on a copy of the readers and checks that
tools/check_load_scopes.py refuses each, and that the readers as they are,
a creator handing the work to a scoped initialiser and a member that reads
nothing pass."""
"""Takes the load budget away from reader entry points on a copy of the
readers (those listed and some found in the code) and adds readers of its
own, and checks that tools/check_load_scopes.py refuses each, and that the
readers as they are, a creator handing the work to a scoped initialiser, a
member that reads nothing and a class handing a read to another's scoped
entry point pass."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from source_scan import run_check_on_tree  # noqa: E402
import check_load_scopes  # noqa: E402

CHECK = os.path.join(HERE, "check_load_scopes.py")
PROJECT = os.path.dirname(HERE)
ENGINE = check_load_scopes.ENGINE


# Folders of readers the check finds in the code (not listed).
FOUND_IN = ("3d", "actions", "audio", "scene")


def readers():
    """path -> text of every listed reader header and the sources beside
    it, and of the folders in FOUND_IN."""
    files = {}
    folders = {os.path.dirname(header) for header in check_load_scopes.READERS} | set(FOUND_IN)
    for sub in sorted(folders):
        folder = os.path.join(ENGINE, sub)
        for name in os.listdir(os.path.join(PROJECT, folder)):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                with open(os.path.join(PROJECT, path), encoding="utf-8") as f:
                    files[path] = f.read()
    return files


def replaced(files, path, old, new):
    path = os.path.join(ENGINE, path)
    assert files[path].count(old) == 1, (path, old)
    changed = dict(files)
    changed[path] = files[path].replace(old, new)
    return changed


def frame_problems(files):
    """What check_frame_charges finds in a tree of `files`."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
        return check_load_scopes.check_frame_charges(root)


def tree_problems(files):
    """What check_tree_charges finds in a tree of `files`."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
        return check_load_scopes.check_tree_charges(root)

def reader_pair(bar_body):
    """A made-up class Foo whose make() hands a path to Bar::read, whose
    body is `bar_body`."""
    return {
        f"{ENGINE}/x/Foo.h": "class Bar {\npublic:\n    static bool read(const std::string& path);\n};\n"
                             "class Foo {\npublic:\n    static bool make(const std::string& path);\n"
                             "    static bool make(Texture2D* texture);\n};\n",
        f"{ENGINE}/x/Foo.cpp": "bool Bar::read(const std::string& path) {\n" + bar_body + "}\n"
                               "bool Foo::make(const std::string& path) { return Bar::read(path); }\n"
                               "bool Foo::make(Texture2D* texture) { return texture != nullptr; }\n",
    }


def main():
    base = readers()
    unscoped_read = "    return !FileUtils::getInstance()->getStringFromFile(path).empty();\n"
    scoped_read = "    LoadBudget::Scope budget(path);\n" + unscoped_read
    content_scope = '    LoadBudget::Scope budget("a node file text");\n'
    particle_scope = '    LoadBudget::Scope budget(plistFile);\n'
    refused = {
        "content text without a scope": replaced(base, "studio-nodes/CSLoader.cpp", content_scope, ""),
        "the scope only in a comment": replaced(base, "studio-nodes/CSLoader.cpp", content_scope,
                                                "    // LoadBudget::Scope budget;\n"),
        "the scope only in a string": replaced(base, "studio-nodes/CSLoader.cpp", content_scope,
                                               '    log("LoadBudget::Scope budget;");\n'),
        # The creator hands the work to an initialiser that no longer opens one.
        "a creator of an unscoped initialiser": replaced(base, "effects/ParticleSystem.cpp", particle_scope, ""),
        "a new entry point": replaced(
            replaced(base, "studio-nodes/CSLoader.h", "    Node* loadNodeWithContent(const std::string& content);\n",
                     "    Node* loadNodeWithContent(const std::string& content);\n"
                     "    Node* loadNodeWithBuffer(const char* bytes, size_t size);\n"),
            "studio-nodes/CSLoader.cpp", "Node* CSLoader::loadNodeWithDocument(",
            "Node* CSLoader::loadNodeWithBuffer(const char* bytes, size_t size) {\n"
            "    std::string text(bytes, size);\n    rapidjson::Document document;\n"
            "    parseNodeFile(text, &document);\n    return loadNodeWithDocument(document);\n}\n\n"
            "Node* CSLoader::loadNodeWithDocument("),
        "an entry point declared but defined nowhere": replaced(
            base, "studio-nodes/CSLoader.h", "    Node* loadNodeWithContent(const std::string& content);\n",
            "    Node* loadNodeWithContent(const std::string& content);\n"
            "    Node* readNodeFromStream(int stream);\n"),
        "a listed reader gone": {path: text for path, text in base.items() if not path.endswith("SceneReader.h")},
        "a reader found in the code": replaced(base, "3d/Sprite3D.cpp",
                                               "    LoadBudget::Scope budget(texFile);\n", ""),
        "a sheet reader found in the code": replaced(base, "actions/AnimationCache.cpp",
                                                     "    LoadBudget::Scope budget(plist);\n    const Value*",
                                                     "    const Value*"),
        "a new class reading a file": {**base, **reader_pair(unscoped_read)},
    }
    accepted = {
        "the readers as they are": base,
        "a creator handing the work to a scoped initialiser": replaced(
            base, "studio-nodes/CSLoader.h", "    Node* loadNodeWithContent(const std::string& content);\n",
            "    Node* loadNodeWithContent(const std::string& content);\n"
            "    Node* createNodeWithContent(const std::string& content) { return loadNodeWithContent(content); }\n"),
        "a member without parameters": replaced(
            base, "studio-nodes/CSLoader.h", "    Node* loadNodeWithContent(const std::string& content);\n",
            "    Node* loadNodeWithContent(const std::string& content);\n"
            "    Node* createEmptyNode() { return nullptr; }\n"),
        "a private helper": replaced(
            base, "studio-nodes/CSLoader.h", "    Node* loadFlatBuffersFile(const std::string& fileName);\n",
            "    Node* loadFlatBuffersFile(const std::string& fileName);\n"
            "    Node* readHelper(int stream) { return nullptr; }\n"),
        "a class handing its read to another's scoped entry point": {**base, **reader_pair(scoped_read)},
    }
    # What each refused tree must name besides being refused.
    named = {
        "a new entry point": ["CSLoader::loadNodeWithBuffer"],
        "a new class reading a file": ["Bar::read", "Foo::make"],  # the reader, and the caller its read reaches
        "a reader found in the code": ["Sprite3D::setTexture"],
        "a sheet reader found in the code": ["AnimationCache::addAnimationsWithDictionary"],
    }
    # Key-frame makers, judged in this process (the whole check is slow).
    frames_refused = {
        "a skel timeline made without a charge": replaced(
            base, "editor-support/skel/SkeletonJson.cpp", "        if (!chargeTimeline(ikMap->size)) return false;\n", ""),
        "UI action frames made without a charge": replaced(
            base, "studio/ActionObject.cpp",
            "    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) return nullptr;\n", ""),
        "a builder key frame charged only in a comment": replaced(
            base, "scenebuilder/SBReader.cpp",
            "    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) {\n        _stream.fail();\n"
            "        return nullptr;\n    }\n    auto* keyframe",
            "    // LoadBudget::charge(KeyFrame)\n    auto* keyframe"),
    }
    failures = []
    for name, files in frames_refused.items():
        problems = frame_problems(files)
        if not problems:
            failures.append(f"not refused: {name}")
    ik_problems = frame_problems(frames_refused["a skel timeline made without a charge"])
    if not any("readIkTimelines makes key frames" in problem for problem in ik_problems):
        failures.append(f"not named: readIkTimelines\n{ik_problems}")
    if frame_problems(base):
        failures.append(f"refused: the key-frame makers as they are\n{frame_problems(base)}")
    # Trees handed back uncharged for what they draw, judged here too.
    trees_refused = {
        "a node file's tree": (replaced(base, "studio-nodes/CSLoader.cpp",
                                        "    return loadedTreeFits(budget, node.get()) ? node.get() : nullptr;\n",
                                        "    return budget.exceeded() ? nullptr : node.get();\n"), "loadNodeWithFile"),
        "a scene's tree, the charge in a comment": (replaced(
            base, "studio-scenes/SceneReader.cpp", "    if (ge::loadedTreeFits(budget, node)) return node;\n",
            "    if (!budget.exceeded()) return node;  // loadedTreeFits(budget, node)\n"), "createNodeWithSceneFile"),
        "a builder document's tree": (replaced(
            base, "scenebuilder/SBReader.cpp", "    if (!ge::loadedTreeFits(budget, root)) root = nullptr;\n",
            "    if (budget.exceeded()) root = nullptr;\n"), "readNodeTreeFromData"),
    }
    for name, (files, function) in trees_refused.items():
        problems = tree_problems(files)
        if not any(f" {function} hands back" in problem for problem in problems):
            failures.append(f"not refused: {name}\n{problems}")
    if tree_problems(base):
        failures.append(f"refused: the tree readers as they are\n{tree_problems(base)}")
    for name, files in refused.items():
        result = run_check_on_tree(CHECK, files, timeout=300)
        if result.returncode != 1:
            failures.append(f"not refused: {name}\n{result.stdout}")
        for entry in named.get(name, []):
            if entry not in result.stdout:
                failures.append(f"not named: {entry} ({name})\n{result.stdout}")
    for name, files in accepted.items():
        result = run_check_on_tree(CHECK, files, timeout=300)
        if result.returncode != 0:
            failures.append(f"refused: {name}\n{result.stdout}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
