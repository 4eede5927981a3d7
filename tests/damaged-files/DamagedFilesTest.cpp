// Damaged content files of every kind, each read through the entry point a
// game calls: the reader hands back nothing and one log line names the file
// (with what is wrong), however deep in the reader the damage was found.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Sprite3D.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio-nodes/CSLoader.h"
#include "studio-scenes/SceneReader.h"
#include "text/Label.h"

namespace ge::test {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// `bytes` cut at `parts - 1` evenly spaced lengths (never empty, never whole).
std::vector<std::string> cutsOf(const std::string& bytes, size_t parts) {
    std::vector<std::string> cuts;
    for (size_t i = 1; i < parts; ++i) cuts.push_back(bytes.substr(0, bytes.size() * i / parts));
    return cuts;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// A damaged file, by the name it is written under, and the entry point that
// reads it (true when it handed something back).
struct DamagedFile {
    std::string name;
    std::string bytes;
    std::function<bool(const std::string& name)> read;
};

class DamagedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
        _dir.write("red.png", fixture("scenebuilder/red.png"));
        _dir.write("sans.png", fixture("bmfont/sans.png"));
        _dir.write("ping.wav", fixture("studio/scenes/ping.wav"));
        // The pictures the models' materials name.
        _dir.write("skin.png", fixture("tilemaps/tiles.png"));
        _dir.write("alpha.png", fixture("tilemaps/tiles.png"));
    }
    void TearDown() override { setLogToStdout(true); }

    // Reads each file; each must be refused with exactly one line naming it.
    void expectRefusedWithOneLine(const std::vector<DamagedFile>& files) {
        for (const DamagedFile& file : files) {
            _dir.write(file.name, file.bytes);
            LogCapture log;
            EXPECT_FALSE(file.read(file.name)) << file.name << " was read";
            std::vector<std::string> naming;
            for (const std::string& line : log.lines()) {
                if (line.find(file.name) != std::string::npos) naming.push_back(line);
            }
            std::string all;
            for (const std::string& line : log.lines()) all += "\n  " + line;
            EXPECT_EQ(naming.size(), 1u) << file.name << ": the lines logged were:" << all;
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{64, 64};
};

bool readModel(const std::string& name) { return Sprite3D::create(name) != nullptr; }

TEST_F(DamagedFilesTest, CutModelsAreRefusedWithOneLineNamingThem) {
    std::vector<DamagedFile> files;
    for (const char* form : {"v0.2", "v0.3", "v0.4", "v0.5"}) {
        for (const char* suffix : {".c3t", ".c3b"}) {
            // The oldest binary form keeps what it read before a cut past
            // its meshes (the model without the materials or bones cut off).
            if (std::string(form) == "v0.2" && std::string(suffix) == ".c3b") continue;
            const std::string whole = fixture(std::string("bundles/forms/") + form + "/model" + suffix);
            ASSERT_FALSE(whole.empty()) << form << suffix;
            int cut = 0;
            for (const std::string& bytes : cutsOf(whole, 6)) {
                files.push_back({std::string("cut-") + form + "-" + std::to_string(++cut) + suffix, bytes, readModel});
            }
        }
    }
    const std::string binary = fixture("bundles/forms/v0.5/model.c3b");
    files.push_back({"magic.c3b", replaced(binary, "C3B", "C3X"), readModel});
    files.push_back({"empty.c3b", "", readModel});
    files.push_back({"empty.c3t", "", readModel});
    expectRefusedWithOneLine(files);
}

TEST_F(DamagedFilesTest, DamagedDocumentsAndScenesAreRefusedWithOneLineNamingThem) {
    auto readBuilder = [](const std::string& name) {
        auto* reader = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
        reader->autorelease();
        return reader->readNodeTreeFromFile(name) != nullptr;
    };
    auto readScene = [](const std::string& name) {
        return studio::SceneReader::getInstance()->createNodeWithSceneFile(name) != nullptr;
    };
    auto createNode = [](const std::string& name) { return CSLoader::createNode(name) != nullptr; };
    const std::string builder = fixture("scenebuilder/fade.sbi");
    const std::string scene = fixture("studio/scenes/scene.json");
    const std::string nodes = fixture("studio/ui/readers.json");
    ASSERT_FALSE(builder.empty() || scene.empty() || nodes.empty());
    std::vector<DamagedFile> files = {
        {"magic.sbi", replaced(builder, "ibcc", "ibXc"), readBuilder},
        {"cut.sbi", builder.substr(0, builder.size() / 2), readBuilder},
        {"header.sbi", builder.substr(0, 6), readBuilder},
        {"root-class.json", replaced(scene, "\"GENode\"", "\"GENoXe\""), readScene},
        {"cut-scene.json", scene.substr(0, scene.size() / 2), readScene},
        {"damaged.csd", "<GameFile><Content><Content><ObjectData Name=\"Node\" ", createNode},
        {"cut-nodes.json", nodes.substr(0, nodes.size() / 2), createNode},
    };
    expectRefusedWithOneLine(files);
}

// A bitmap font cut anywhere in what it declares (its common line, its
// pages, its characters and kerning pairs) is malformed: no label.
TEST_F(DamagedFilesTest, CutBitmapFontsAreRefusedWithOneLineNamingThem) {
    auto readFont = [](const std::string& name) { return Label::createWithBMFont(name, "0123") != nullptr; };
    const std::string text = fixture("bmfont/sans.fnt");
    const std::string binary = fixture("bmfont/sans-bin.fnt");
    ASSERT_FALSE(text.empty() || binary.empty());
    const size_t common = text.find("common ");
    const size_t page = text.find("page id=");
    const size_t kernings = text.find("kernings count=");
    ASSERT_TRUE(common != std::string::npos && page != std::string::npos && kernings != std::string::npos);
    std::vector<DamagedFile> files = {
        {"no-common.fnt", text.substr(0, common), readFont},
        {"half-common.fnt", text.substr(0, common + 30), readFont},
        {"no-page.fnt", text.substr(0, page), readFont},
        {"one-kerning.fnt", text.substr(0, text.find('\n', kernings + 20) + 1), readFont},
    };
    int cut = 0;
    for (const std::string& bytes : cutsOf(text, 10)) files.push_back({"cut-" + std::to_string(++cut) + ".fnt", bytes, readFont});
    for (const std::string& bytes : cutsOf(binary, 5)) files.push_back({"cut-" + std::to_string(++cut) + ".fnt", bytes, readFont});
    expectRefusedWithOneLine(files);

    // The whole font still gives a label, with no line about it.
    _dir.write("whole.fnt", text);
    LogCapture log;
    EXPECT_NE(Label::createWithBMFont("whole.fnt", "0123"), nullptr);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace ge::test
