// Every kind of file a game loads, and every file a document names, missing,
// empty, cut at several lengths and changed, each read through the entry
// point a game calls: exactly one line names the damaged file (and, for a
// named file, the document that names it), every line logged names a file of
// the load, no line spans two, and nothing crashes. A damaged document gives
// nothing; a document whose named file is damaged is made without what that
// file holds, as documented for each kind (a damaged map layer leaves its map
// whole but for that layer). A byte changed anywhere may leave a document
// that still reads: then no more than one line is about the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "3d/Sprite3D.h"
#include "CsbWriter.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "actions/AnimationCache.h"
#include "armature/ArmatureDataManager.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "effects/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio-nodes/CSLoader.h"
#include "studio/GUIReader.h"
#include "text/Label.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TileMapAtlas.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Widget.h"

namespace ge::test {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// A change of a file's bytes, and whether the document is still made.
struct Change {
    std::string what;
    std::string with;
    bool made = false;
};

// Whether `line` is about `file`: names it, other than as the document
// naming the file the line is about ("<other> (named by <file>): ...").
bool isAbout(const std::string& line, const std::string& file) {
    std::string subject = line;
    const size_t namedBy = subject.find(" (named by ");
    if (namedBy != std::string::npos) {
        const size_t end = subject.find(')', namedBy);
        subject.erase(namedBy, end == std::string::npos ? std::string::npos : end - namedBy + 1);
    }
    return subject.find(file) != std::string::npos;
}

// What a damaged file may give: nothing, its document, or either (a byte
// changed anywhere, or a cut of a form that keeps what it read before the
// cut: a smaller document may still be one). Given or not, no more than one
// line names the file; given nothing, exactly one does.
enum class Gives { Nothing, Document, Either };

// One kind: the whole files of a load, the file that is damaged, the
// document the game loads (the damaged file itself, or the one naming it)
// and the entry point (true when it handed something back).
struct Kind {
    std::string label;
    std::vector<std::pair<std::string, std::string>> files;
    std::string damaged;
    std::string document;
    std::function<bool(const std::string& document)> load;
    // For a named file: whether its document is made without it.
    bool madeWithoutNamedFile = false;
    std::vector<Change> changes;
    size_t cuts = 5;
    // Bytes changed at these places (a share of the file's length, in
    // percent) to one no reader expects, each judged as Gives::Either.
    std::vector<size_t> changedAt = {};
    // Whether a cut may still give the document (a form with no length of
    // its own, read up to where it stops making sense).
    bool cutsMayGive = false;
};

const std::string kLayerData = "eJxjZGBgYAJiZiBmAWJGBoYGIMUAAANAAIw=";

std::string mapNaming(const std::string& sheet, const std::string& objects) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" height=\"2\" "
           "tilewidth=\"32\" tileheight=\"32\">\n" +
           sheet + "\n <layer name=\"ground\" width=\"3\" height=\"2\">\n  <data encoding=\"base64\" "
                   "compression=\"zlib\">" +
           kLayerData + "</data>\n </layer>\n" + objects + "</map>\n";
}

const std::string kInlineSheet =
    " <tileset firstgid=\"1\" name=\"inline\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\" "
    "width=\"64\" height=\"64\"/></tileset>";
const std::string kSheetFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" name=\"outer\" tilewidth=\"32\" "
    "tileheight=\"32\" tilecount=\"4\" columns=\"2\">\n <image source=\"tiles.png\" width=\"64\" height=\"64\"/>\n"
    "</tileset>\n";
const std::string kTemplateFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template>\n <object name=\"door\" type=\"exit\" width=\"8\" "
    "height=\"8\">\n  <properties>\n   <property name=\"to\" value=\"hall\"/>\n  </properties>\n </object>\n"
    "</template>\n";
const std::string kObjects =
    " <objectgroup name=\"things\">\n  <object id=\"1\" template=\"door.tx\" x=\"4\" y=\"4\"/>\n </objectgroup>\n";

const std::string kJsonNodeFile =
    R"({"nodeTree":{"classname":"Node","options":{"name":"root","visible":true},"children":[)"
    R"({"classname":"Node","options":{"name":"left","x":4,"y":8},"children":[]},)"
    R"({"classname":"Node","options":{"name":"right","x":40,"y":8},"children":[]}]}})";

bool loadMap(const std::string& name) { return TMXTiledMap::create(name) != nullptr; }
bool loadFastMap(const std::string& name) { return experimental::TMXTiledMap::create(name) != nullptr; }

std::string nodeFileNaming(const std::string& nested) {
    studiotest::CsbWriter w;
    studiotest::CommonFields sibling;
    sibling.name = "sibling";
    studiotest::CommonFields project;
    project.name = "nested";
    return w.finish(w.singleNode({}, {w.singleNode(sibling), w.project(project, nested)}));
}

std::string nestedNodeFile() {
    studiotest::CsbWriter w;
    studiotest::CommonFields inner;
    inner.name = "inner";
    return w.finish(w.singleNode(inner, {w.singleNode(inner)}));
}

std::vector<Kind> everyKind() {
    const std::string png = fixture("tilemaps/tiles.png");
    const std::string uiJson = fixture("studio/ui/readers.json");
    const std::string uiBinary = fixture("studio/ui/readers.bin");
    const std::vector<std::pair<std::string, std::string>> uiFiles = {
        {"a.plist", fixture("studio/ui/main/a.plist")},
        {"a.png", fixture("studio/ui/main/a.png")},
        {"digits.png", fixture("studio/ui/main/digits.png")}};
    auto withUi = [&](std::vector<std::pair<std::string, std::string>> files) {
        files.insert(files.end(), uiFiles.begin(), uiFiles.end());
        return files;
    };
    auto sprite = [](const std::string& name) { return Sprite::create(name) != nullptr; };
    auto sheet = [](const std::string& name) {
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name);
        return SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png") != nullptr;
    };
    auto uiFromJson = [](const std::string& name) {
        return ::studio::GUIReader::getInstance()->widgetFromJsonFile(name.c_str()) != nullptr;
    };
    auto uiFromBinary = [](const std::string& name) {
        return ::studio::GUIReader::getInstance()->widgetFromBinaryFile(name.c_str()) != nullptr;
    };
    // Nested node files are named from the document's folder.
    auto nodeFile = [](const std::string& name) {
        return CSLoader::createNode(name, name.substr(0, name.rfind('/') + 1)) != nullptr;
    };
    auto armature = [](const std::string& name) {
        ::studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(name);
        const bool made = ::studio::ArmatureDataManager::getInstance()->getArmatureData("hero") != nullptr;
        ::studio::ArmatureDataManager::destroyInstance();
        return made;
    };
    auto skeleton = [](const std::string& name) {
        const std::string folder = name.substr(0, name.rfind('/') + 1);
        return ::skel::SkeletonAnimation::createWithFile(folder + "hero.json", folder + "hero.atlas") != nullptr;
    };
    auto particles = [](const std::string& name) { return ParticleSystemQuad::create(name) != nullptr; };
    auto font = [](const std::string& name) { return Label::createWithBMFont(name, "0123") != nullptr; };
    auto model = [](const std::string& name) { return Sprite3D::create(name) != nullptr; };
    auto builder = [](const std::string& name) {
        auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
        reader->autorelease();
        return reader->readNodeTreeFromFile(name) != nullptr;
    };
    auto animations = [](const std::string& name) {
        AnimationCache::getInstance()->addAnimationsWithFile(name);
        return AnimationCache::getInstance()->getAnimation("walk") != nullptr;
    };
    auto dictionary = [](const std::string& name) { return !FileUtils::getInstance()->getValueMapFromFile(name).empty(); };
    auto array = [](const std::string& name) { return !FileUtils::getInstance()->getValueVectorFromFile(name).empty(); };
    auto charMapLabel = [](const std::string& name) { return Label::createWithCharMap(name) != nullptr; };
    auto ttf = [](const std::string& name) { return Label::createWithTTF("0123", name, 12) != nullptr; };
    auto tileMapAtlas = [](const std::string& name) {
        const std::string folder = name.substr(0, name.rfind('/') + 1);
        return TileMapAtlas::create(folder + "sheet.png", name, 16, 16) != nullptr;
    };
    auto bundle = [&](const std::string& form) {
        return std::vector<std::pair<std::string, std::string>>{
            {"model.c3b", fixture("bundles/forms/" + form + "/model.c3b")}, {"skin.png", png}, {"alpha.png", png}};
    };
    const std::string charMap = fixture("bmfont/digits.plist");
    const std::string digits = fixture("bmfont/digits.png");
    const std::string map = mapNaming(kInlineSheet, "");
    const std::string mapOfSheet = mapNaming(" <tileset firstgid=\"1\" source=\"outer.tsx\"/>", "");
    const std::string mapOfTemplate = mapNaming(kInlineSheet, kObjects);
    const std::string modelText = fixture("bundles/forms/v0.5/model.c3t");
    const std::string fnt = fixture("bmfont/sans.fnt");
    const std::string builderDocument = fixture("scenebuilder/fade.sbi");
    const std::string particleDefinition = fixture("particles/finite.plist");
    const std::string spriteSheet = fixture("studio/ui/main/a.plist");
    const std::string animationList =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>animations</key><dict>"
        "<key>walk</key><dict><key>delay</key><real>0.1</real><key>frames</key><array><string>red.png</string>"
        "</array></dict></dict><key>properties</key><dict><key>spritesheets</key><array><string>a.plist</string>"
        "</array><key>format</key><integer>2</integer></dict></dict></plist>\n";

    return {
        {"map",
         {{"map.tmx", map}, {"tiles.png", png}},
         "map.tmx",
         "",
         loadMap,
         false,
         {{"<map ", "<mop "}, {kLayerData, "eJxjZGBgYAJiZiBmAWJGBoYGIMUAAANAAIA=", true},
          {kLayerData, "!!!!", true}}},
        {"map, fast layers", {{"map.tmx", map}, {"tiles.png", png}}, "map.tmx", "", loadFastMap, false,
         {{kLayerData, "eJxjZGBgYAJiZiBmAWJGBoYGIMUAAANAAIA=", true}}},
        {"external tile sheet", {{"map.tmx", mapOfSheet}, {"outer.tsx", kSheetFile}, {"tiles.png", png}},
         "outer.tsx", "map.tmx", loadMap, true, {{"<tileset ", "<tileses "}}},
        {"external tile sheet, fast layers",
         {{"map.tmx", mapOfSheet}, {"outer.tsx", kSheetFile}, {"tiles.png", png}}, "outer.tsx", "map.tmx",
         loadFastMap, true, {}},
        {"object template", {{"map.tmx", mapOfTemplate}, {"door.tx", kTemplateFile}, {"tiles.png", png}},
         "door.tx", "map.tmx", loadMap, true, {{"<template>", "<templat>"}}},
        {"a map's tile picture", {{"map.tmx", map}, {"tiles.png", png}}, "tiles.png", "map.tmx", loadMap, true,
         {{"IHDR", "IHDX"}}},
        {"picture", {{"tiles.png", png}}, "tiles.png", "", sprite, false, {{"IHDR", "IHDX"}}},
        {"sprite sheet", {{"a.plist", spriteSheet}, {"a.png", fixture("studio/ui/main/a.png")}}, "a.plist", "",
         sheet, false, {{"<dict>", "<dikt>"}}},
        {"animation list", withUi({{"walk.plist", animationList}}), "walk.plist", "", animations, false, {}},
        {"UI file, JSON", withUi({{"ui.json", uiJson}}), "ui.json", "", uiFromJson, false, {{"{", "["}}},
        {"UI file, binary", withUi({{"ui.bin", uiBinary}}), "ui.bin", "", uiFromBinary, false, {}},
        {"node file", {{"scene.csb", nodeFileNaming("part.csb")}, {"part.csb", nestedNodeFile()}}, "scene.csb", "",
         nodeFile, false, {}},
        {"node file named by a node file", {{"scene.csb", nodeFileNaming("part.csb")}, {"part.csb", nestedNodeFile()}},
         "part.csb", "scene.csb", nodeFile, true, {}},
        {"armature", {{"hero.ExportJson", fixture("armature/hero.ExportJson")}}, "hero.ExportJson", "", armature,
         false, {}},
        {"armature, binary", {{"hero.csb", fixture("armature/hero.csb")}}, "hero.csb", "", armature, false, {}},
        {"armature, XML", {{"hero.xml", fixture("armature/hero.xml")}}, "hero.xml", "", armature, false, {}},
        {"skeleton",
         {{"hero.json", fixture("skel/hero.json")}, {"hero.atlas", fixture("skel/hero.atlas")},
          {"hero.png", fixture("skel/hero.png")}, {"other.png", fixture("skel/other.png")}},
         "hero.json", "", skeleton, false, {}, 5, {10, 30, 50, 70, 90}},
        {"skeleton atlas",
         {{"hero.json", fixture("skel/hero.json")}, {"hero.atlas", fixture("skel/hero.atlas")},
          {"hero.png", fixture("skel/hero.png")}, {"other.png", fixture("skel/other.png")}},
         "hero.atlas", "", skeleton, false, {{"size: 64,64", "size: x,64"}}},
        {"particle definition", {{"fire.plist", particleDefinition}}, "fire.plist", "", particles, false,
         {{"<dict>", "<dikt>"}}},
        {"bitmap font", {{"sans.fnt", fnt}, {"sans.png", fixture("bmfont/sans.png")}}, "sans.fnt", "", font, false,
         {}},
        {"bitmap font's page", {{"sans.fnt", fnt}, {"sans.png", fixture("bmfont/sans.png")}}, "sans.png",
         "sans.fnt", font, false, {{"IHDR", "IHDX"}}},
        {"3D model", {{"model.c3t", modelText}, {"skin.png", png}, {"alpha.png", png}}, "model.c3t", "", model, false, {{"\"meshes\"", "\"mashes\""}}},
        {"3D model, OBJ",
         {{"cube.obj", fixture("obj/cube.obj")}, {"cube.mtl", fixture("obj/cube.mtl")}, {"red.png", png}, {"blue.png", png}},
         "cube.obj", "", model, false, {{"f ", "f 99999/1/1 "}},
         // An OBJ declares no length: cut at a statement's end it is a
         // smaller model (a face of one corner adds none). These two cuts
         // fall before any face and inside a face's corners.
         3},
        {"builder document", {{"fade.sbi", builderDocument}},
         "fade.sbi", "", builder, false, {{"ibcc", "ibXc"}}, 5, {65, 90, 80, 85}},
        {"property list", {{"values.plist", fixture("plist/values.xml")}}, "values.plist", "", dictionary, false,
         {{"<dict>", "<dikt>"}, {"<dict>", "<array>"}}, 5, {10, 50, 90}},
        {"property list, binary", {{"values.plist", fixture("plist/values.bplist")}}, "values.plist", "",
         dictionary, false, {{"bplist00", "bplist01"}}, 5, {10, 50, 90, 98}},
        {"property list of an array", {{"list.plist", fixture("plist/array-root.xml")}}, "list.plist", "", array,
         false, {{"<array>", "<dict>"}}, 5, {40, 80}},
        {"character map", {{"digits.plist", charMap}, {"digits.png", digits}}, "digits.plist", "", charMapLabel,
         false, {{"<integer>16</integer>", "<integer>0</integer>"}, {"textureFilename", "textureFile"}}, 5,
         {50, 90}},
        {"character map's picture", {{"digits.plist", charMap}, {"digits.png", digits}}, "digits.png",
         "digits.plist", charMapLabel, false, {{"IHDR", "IHDX"}}},
        {"3D bundle v0.2", bundle("v0.2"), "model.c3b", "", model, false, {{"C3B", "C3X"}}, 6, {10, 40, 70, 95},
         // The oldest form keeps what it read before a cut past its meshes.
         true},
        {"3D bundle v0.3", bundle("v0.3"), "model.c3b", "", model, false, {{"C3B", "C3X"}}, 6, {10, 40, 70, 95}},
        {"3D bundle v0.4", bundle("v0.4"), "model.c3b", "", model, false, {{"C3B", "C3X"}}, 6, {10, 40, 70, 95}},
        {"3D bundle v0.5", bundle("v0.5"), "model.c3b", "", model, false, {{"C3B", "C3X"}}, 6, {10, 40, 70, 95}},
        // FreeType reads a font's tables as glyphs ask for them: a cut past
        // the glyphs drawn still draws them.
        {"TTF font", {{"sans.ttf", fixture("fonts/sans.ttf")}}, "sans.ttf", "", ttf, false, {}, 5, {0, 5, 50}, true},
        {"tile map atlas", {{"map.tga", fixture("tilemaps/map-3x2.tga")}, {"sheet.png", fixture("tilemaps/atlas-sheet.png")}},
         "map.tga", "", tileMapAtlas, false, {}, 5, {5, 50}},
        {"node file, JSON", {{"nodes.json", kJsonNodeFile}}, "nodes.json", "", nodeFile, false,
         {{"\"classname\":\"Node\"", "\"classname\":\"Nodx\""}}, 5, {30, 60, 90}},
    };
}

class EveryKindOfDamagedFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
        // What a builder document names it finds through the search paths.
        _dir.write("red.png", fixture("scenebuilder/red.png"));
        _dir.write("ping.wav", fixture("studio/scenes/ping.wav"));
    }
    void TearDown() override { setLogToStdout(true); }

    // Writes the kind's files into a folder of their own (so that no cache
    // keyed on a file holds the whole one), with the damaged file's bytes
    // (none at all: the file is missing).
    void expectOneLine(const Kind& kind, const std::string& what, const std::optional<std::string>& bytes,
                       Gives gives) {
        const std::string folder = "case" + std::to_string(++_case) + "/";
        for (const auto& [name, whole] : kind.files) {
            if (name != kind.damaged) _dir.write(folder + name, whole);
        }
        if (bytes) _dir.write(folder + kind.damaged, *bytes);
        const std::string damaged = folder + kind.damaged;
        const std::string document = folder + (kind.document.empty() ? kind.damaged : kind.document);
        LogCapture log;
        const bool gave = kind.load(document);
        const std::vector<std::string> lines = log.lines();
        std::string all;
        for (const std::string& line : lines) all += "\n  " + line;
        const std::string context = kind.label + ", " + what + ": the lines logged were:" + all;
        if (gives != Gives::Either) {
            EXPECT_EQ(gave, gives == Gives::Document) << context;
        }
        // A document that is still made may warn of what it leaves out in
        // its readers' own words; a refusal says nothing but its one line.
        const bool madeAnyway = gave && gives == Gives::Either;
        std::vector<std::string> naming;
        for (const std::string& line : lines) {
            if (isAbout(line, damaged)) naming.push_back(line);
            // What a damaged file makes the readers say names a file of the load.
            if (!madeAnyway) {
                EXPECT_NE(line.find(folder), std::string::npos) << context;
            }
            // One line is one line: no reason spills the file's text onto more.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << context;
        }
        if (madeAnyway) {
            EXPECT_LE(naming.size(), 1u) << context;
        } else {
            ASSERT_EQ(naming.size(), 1u) << context;
        }
        if (!kind.document.empty() && !naming.empty()) {
            EXPECT_NE(naming[0].find(document), std::string::npos) << context;
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void expectEachDamageRefused(const Kind& kind) {
        std::string whole;
        for (const auto& [name, bytes] : kind.files) {
            if (name == kind.damaged) whole = bytes;
        }
        ASSERT_FALSE(whole.empty()) << kind.label;
        const bool namedMade = !kind.document.empty() && kind.madeWithoutNamedFile;
        const Gives refused = namedMade ? Gives::Document : Gives::Nothing;
        expectOneLine(kind, "missing", std::nullopt, refused);
        expectOneLine(kind, "empty", std::string(), refused);
        for (size_t i = 1; i < kind.cuts; ++i) {
            const size_t length = whole.size() * i / kind.cuts;
            expectOneLine(kind, "cut at " + std::to_string(length), whole.substr(0, length),
                          kind.cutsMayGive ? Gives::Either : refused);
        }
        for (const Change& change : kind.changes) {
            ASSERT_NE(whole.find(change.what), std::string::npos) << kind.label << ": " << change.what;
            expectOneLine(kind, "'" + change.what + "' changed", replaced(whole, change.what, change.with),
                          namedMade || change.made ? Gives::Document : Gives::Nothing);
        }
        // Each place gets a byte no reader expects there: a large count or
        // a byte no text holds, then a zero (an empty count, a text's end).
        for (size_t i = 0; i < kind.changedAt.size(); ++i) {
            const size_t at = whole.size() * kind.changedAt[i] / 100;
            const char byte = i % 2 == 0 ? '\xff' : '\0';
            std::string changed = whole;
            changed[at] = byte;
            expectOneLine(kind, "byte " + std::to_string(at) + " set to " + std::to_string(byte & 0xff), changed,
                          Gives::Either);
        }
    }

    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{64, 64};
    int _case = 0;
};

TEST_F(EveryKindOfDamagedFile, NamesItselfInOneLine) {
    for (const Kind& kind : everyKind()) {
        SCOPED_TRACE(kind.label);
        expectEachDamageRefused(kind);
    }
}

}  // namespace
}  // namespace ge::test
