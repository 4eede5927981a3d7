#!/usr/bin/env python3
"""Tests of the named-file check (tools/check_named_files.py) on made-up
sources: each way a reader joined a named file to its document's folder by
hand is refused; the door's calls and look-alikes that join no folder pass.

    tools/check_named_files_test.py
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_named_files  # noqa: E402
from source_scan import run_check_on_tree  # noqa: E402

PATH = "frameworks/engine/tilemaps/TMXXMLParser.cpp"

ACCEPTED = [
    'std::string TMXMapInfo::besideMap(const std::string& source) const { return namedFilePath(source, mapDocument()); }\n',
    'void R::f() { label->setFntFile(ge::namedFileName(font, _filePath)); }\n',
    # A file name cut off its folder, not a folder cut off.
    "std::string last(const std::string& p) {\n    const auto slash = p.rfind('/');\n"
    "    return slash == std::string::npos ? p : p.substr(slash + 1);\n}\n",
    # A file name cut off, not given to the door; the door given the whole name.
    "std::string S::key(const std::string& name, const std::string& doc) {\n"
    "    const size_t slash = name.rfind('/');\n    cache(name.substr(slash + 1));\n"
    "    return namedFilePath(name, doc);\n}\n",
    # A particle's direction is no folder.
    "void S::update() { p->dir = p->dir + step; }\n",
    # Said in a comment or a literal.
    '// folder + name would be wrong\nvoid f() { log("folder + name"); }\n',
]

REFUSED = [
    ("std::string folderOf(const std::string& path) {\n    const size_t slash = path.find_last_of('/');\n"
     "    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);\n}\n", "folder cut"),
    ("void f(const char* path) {\n    const char* last = std::strrchr(path, '/');\n"
     "    std::string d = std::string(path).substr(0, last - path + 1);\n}\n", "folder cut"),
    ("void T::g() { path = folder + source; }\n", "folder joined"),
    ("void T::g() { texture.filename = directory + shape.material.diffuseTexture; }\n", "directory joined"),
    ("void T::g() { texture.filename = _modelPath + file; }\n", "_modelPath joined"),
    ("void T::g() { display = context->basePath + plist; }\n", "basePath joined"),
    ("void T::g() { addImage(_sbRootPath + file); }\n", "_sbRootPath joined"),
    ("void T::g() { std::string path = dir + \"/\" + page->name; }\n", "dir joined"),
    ("void T::g() { return (reader ? reader->getFilePath() : std::string()) + text; }\n", "getFilePath() joined"),
    ("void T::g() { f->setTextureName(CSLoader::getInstance()->getJsonPath() + name); }\n", "getJsonPath() joined"),
    ("void T::g() { p = files->fullPathFromRelativeFile(name, plist); }\n", "fullPathFromRelativeFile"),
    ("std::string picture(const std::string& name, const std::string& dirname) {\n"
     "    const size_t slash = name.rfind('/');\n"
     "    return namedFileName(slash == std::string::npos ? name : name.substr(slash + 1), folderAsDocument(dirname));\n"
     "}\n", "folder cut off by hand before the door"),
    ("std::string picture(const std::string& name, const std::string& doc) {\n"
     "    const auto slash = name.find_last_of('/');\n    const std::string file = name.substr(slash + 1);\n"
     "    return ge::namedFilePath(file, doc);\n}\n", "folder cut off by hand before the door"),
    ("std::string T::g(const std::string& doc) {\n    auto where = std::filesystem::path(doc).parent_path();\n"
     "    return (where / name).string();\n}\n", "parent_path"),
]


class CheckNamedFiles(unittest.TestCase):
    def test_the_door_and_look_alikes_pass(self):
        for text in ACCEPTED:
            with self.subTest(text=text):
                self.assertEqual(check_named_files.problems_in(PATH, text), [])

    def test_joins_by_hand_are_refused(self):
        for text, expected in REFUSED:
            with self.subTest(text=text):
                found = check_named_files.problems_in(PATH, text)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_a_tree_with_a_reader_joining_by_hand_fails(self):
        result = run_check_on_tree(os.path.join(HERE, "check_named_files.py"), {
            PATH: ACCEPTED[0] + REFUSED[2][0],
            # The door itself lives outside the readers' folders.
            "frameworks/engine/core/NamedFile.cpp": "std::string f() { return folder + name; }\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(PATH + ":", result.stdout)
        self.assertIn("1 look-up(s)", result.stdout)


if __name__ == "__main__":
    unittest.main()
