#!/usr/bin/env python3
"""Tests of the load-scope check (tools/check_load_scopes.py) on the
compiler's facts of made-up sources: a public entry point or a free
function declared in a header that reaches a file read (FileUtils, a
standard input stream, fopen) by any route (a file-local helper, a private
member, a free function) without opening a LoadBudget::Scope is refused;
one that opens a scope, hands the work to another class's entry, is not an
entry (private, file-local, no parameters) or belongs to the file reader
itself passes; allowances and stale allowances; and the key-frame charges
and what plays on source text.

    tools/check_load_scopes_test.py [path of ge-ast-facts]
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ast_checks_testing  # noqa: E402
import check_load_scopes  # noqa: E402

HEADER = """
#pragma once
#include "core/Engine.h"
namespace ge {
struct TgaLike;
bool loadThing(const std::string& file);
TgaLike* decodeMap(const std::string& file);
class ThroughHelper { public: bool load(const std::string& file); };
class WithStream { public: bool load(const std::string& file); };
class WithFopen { public: bool load(const std::string& file); };
class ThroughPrivate { public: bool load(const std::string& file); private: bool readIt(const std::string& file); };
class ThroughFreeFunction { public: bool init(const std::string& file); };
class Scoped { public: bool load(const std::string& file); };
class HandsOver { public: bool load(const std::string& file); };
class PrivateOnly { bool readIt(const std::string& file); };
class NoParameters { public: bool reload(); };
}
"""

SOURCE = """
#include "probe/Probe.h"
namespace ge {
struct TgaLike { std::string bytes; };
namespace {
std::string readAll(const std::string& file) { return FileUtils::getInstance()->getStringFromFile(file); }
}
bool loadThing(const std::string& file) { return !readAll(file).empty(); }
TgaLike* decodeMap(const std::string& file) { return new TgaLike{readAll(file)}; }
bool ThroughHelper::load(const std::string& file) { return !readAll(file).empty(); }
bool WithStream::load(const std::string& file) { std::ifstream in(file); return in.good(); }
bool WithFopen::load(const std::string& file) {
    FILE* handle = fopen(file.c_str(), "rb");
    if (handle) fclose(handle);
    return handle != nullptr;
}
bool ThroughPrivate::load(const std::string& file) { return readIt(file); }
bool ThroughPrivate::readIt(const std::string& file) { return !readAll(file).empty(); }
bool ThroughFreeFunction::init(const std::string& file) { TgaLike* map = decodeMap(file); delete map; return true; }
bool Scoped::load(const std::string& file) { LoadBudget::Scope load(file); return !readAll(file).empty(); }
bool HandsOver::load(const std::string& file) { Scoped scoped; return scoped.load(file); }
bool PrivateOnly::readIt(const std::string& file) { return !readAll(file).empty(); }
bool NoParameters::reload() { return !readAll("fixed.plist").empty(); }
}
"""

REFUSED = ["ge::loadThing", "ge::decodeMap", "ge::ThroughHelper::load", "ge::WithStream::load", "ge::WithFopen::load",
           "ge::ThroughPrivate::load", "ge::ThroughFreeFunction::init"]
ACCEPTED = ["ge::Scoped::load", "ge::HandsOver::load", "ge::PrivateOnly::readIt", "ge::NoParameters::reload",
            "ge::FileUtils::getStringFromFile", "readAll", "ge::ThroughPrivate::readIt"]


class CheckLoadScopes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.facts = ast_checks_testing.facts_of({"probe/Probe.h": HEADER, "probe/Probe.cpp": SOURCE})
        cls.problems = check_load_scopes.judge(cls.facts, allowed={})

    def judged(self, name):
        return [p for p in self.problems if f" {name} reaches" in p]

    def test_every_route_to_a_read_without_a_scope_is_refused(self):
        for name in REFUSED:
            with self.subTest(name=name):
                self.assertTrue(self.judged(name), self.problems)

    def test_scoped_handed_over_and_non_entry_functions_pass(self):
        for name in ACCEPTED:
            with self.subTest(name=name):
                self.assertFalse(self.judged(name), self.problems)

    def test_an_allowance_passes_its_function_and_a_stale_one_fails(self):
        problems = check_load_scopes.judge(self.facts, allowed={"ge::loadThing": "why", "ge::gone": "why"})
        self.assertFalse([p for p in problems if " ge::loadThing reaches" in p])
        self.assertIn("allowance for ge::gone matches no entry point reaching a read any more", problems)

    def test_key_frames_are_made_only_where_the_load_is_charged(self):
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, "frameworks", "engine", "scenebuilder")
            os.makedirs(folder)
            with open(os.path.join(folder, "Frames.cpp"), "w", encoding="utf-8") as f:
                f.write("void charged() { charge(1); auto* k = new SBKeyframe(); }\n"
                        "void uncharged() { auto* k = new SBKeyframe(); }\n")
            problems = check_load_scopes.check_frame_charges(root)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("uncharged makes key frames", problems[0])
        self.assertIn("allowance for applyAnimatedProperty", problems[1])

    def test_what_plays_loads_no_file(self):
        sources = {
            "studio-timeline/Frame.cpp":
                "void TextureFrame::onEnter(Frame*, int) { _sprite->setTexture(_textureName); }\n"
                "void VisibleFrame::onEnter(Frame*, int) { Director::getInstance()->getTextureCache()->addImage(\"x.png\"); }\n"
                "void ColorFrame::onEnter(Frame*, int) { _sprite->setTexture(texture); }\n"
                "void TextureFrame::setTextureName(const std::string& name) { _texture = textures->addImage(name); }\n",
            "scenebuilder/SBAnimationManager.cpp":
                "Sequence* SBAnimationManager::actionForSoundChannel(SBSequenceProperty* channel) {\n"
                "    engine()->preloadEffect(\"a.wav\");\n    return nullptr;\n}\n",
            "scenebuilder/SBSequence.cpp": "void SBSoundEffect::update(float) { engine()->playEffect(_soundFile.c_str()); }\n",
        }
        with tempfile.TemporaryDirectory() as root:
            for path in check_load_scopes.PLAYED:
                full = os.path.join(root, check_load_scopes.ENGINE, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(sources.get(path, ""))
            problems = check_load_scopes.check_played_members(root)
        self.assertEqual(len(problems), 4, problems)
        self.assertIn("onEnter loads a file as it plays (setTexture(_textureName))", problems[0])
        self.assertIn("onEnter loads a file as it plays (addImage(", problems[1])
        self.assertIn("actionForSoundChannel loads a file as it plays (preloadEffect(", problems[2])
        self.assertIn("allowance for initWithFile", problems[3])


if __name__ == "__main__":
    ast_checks_testing.tool()
    unittest.main()
