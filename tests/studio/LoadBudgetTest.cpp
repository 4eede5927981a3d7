// One budget per top-level load of content (core/LoadBudget): small files
// that ask for exponentially many nodes, files or armatures are refused with
// one log line, and every content reader charges what it builds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-nodes/CSLoader.h"
#include "studio-scenes/SceneReader.h"

namespace {

using studiotest::CsbWriter;

class LoadBudgetTest : public studiotest::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    }
    void TearDown() override {
        ge::LoadBudget::setLimits({});
        ge::CSLoader::destroyInstance();
        studio::SceneReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        scenebuilder::NodeLoaderLibrary::destroyInstance();
        StudioTest::TearDown();
    }
    static size_t refusals(const ge::test::LogCapture& log) {
        size_t count = 0;
        for (const std::string& line : log.lines()) count += line.find("load budget:") != std::string::npos;
        return count;
    }

    ge::test::TempDir dir;
};

// File k holds two project nodes that embed file k + 1: 2^levels nodes from
// `levels` small files.
void writeCsbChain(const ge::test::TempDir& dir, int levels) {
    for (int k = 0; k < levels; ++k) {
        CsbWriter w;
        const std::string next = "chain" + std::to_string(k + 1) + ".csb";
        dir.write("chain" + std::to_string(k) + ".csb",
                  k + 1 == levels ? w.finish(w.node()) : w.finish(w.node({}, {w.project({}, next), w.project({}, next)})));
    }
}

// The same with JSON node files and "SubGraph" entries.
void writeJsonChain(const ge::test::TempDir& dir, int levels) {
    for (int k = 0; k < levels; ++k) {
        const std::string next = "graph" + std::to_string(k + 1) + ".json";
        const std::string sub = R"({"classname": "SubGraph", "options": {"fileName": ")" + next + R"("}})";
        const std::string children = k + 1 == levels ? "" : sub + "," + sub;
        dir.write("graph" + std::to_string(k) + ".json",
                  R"({"nodeTree": {"classname": "Node", "options": {}, "children": [)" + children + "]}}");
    }
}

// Armature k has two bones showing armature k + 1.
std::string armatureChain(int levels) {
    std::string armatures;
    std::string animations;
    for (int k = 0; k < levels; ++k) {
        const std::string name = "a" + std::to_string(k);
        const std::string display =
            k + 1 == levels ? "" : R"({"name": "a)" + std::to_string(k + 1) + R"(", "displayType": 1})";
        std::string bones;
        for (const char* bone : {"l", "r"}) {
            if (!bones.empty()) bones += ",";
            bones += R"({"name": ")" + std::string(bone) + R"(", "parent": "", "display_data": [)" + display + "]}";
        }
        if (k) armatures += ",", animations += ",";
        armatures += R"({"name": ")" + name + R"(", "bone_data": [)" + bones + "]}";
        animations += R"({"name": ")" + name + R"(", "mov_data": []})";
    }
    return R"({"armature_data": [)" + armatures + R"(], "animation_data": [)" + animations + "]}";
}

TEST_F(LoadBudgetTest, SmallFilesAskingForExponentialWorkAreRefusedWithOneLine) {
    writeCsbChain(dir, 17);
    writeJsonChain(dir, 17);
    dir.write("armatures.ExportJson", armatureChain(15));
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("chain0.csb"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("graph0.json"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(dir.str() + "/armatures.ExportJson");
        EXPECT_EQ(studio::Armature::create("a0"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
        EXPECT_TRUE(log.contains("armatures; the load is refused"));
    }
    // Real content stays far below the limits: the short chains load whole.
    EXPECT_EQ(ge::CSLoader::createNode("chain12.csb")->getChildrenCount(), 2);
    ASSERT_NE(ge::CSLoader::createNode("graph12.json"), nullptr);
    EXPECT_NE(studio::Armature::create("a10"), nullptr);
}

TEST_F(LoadBudgetTest, EveryContentReaderChargesWhatItBuilds) {
    writeCsbChain(dir, 3);
    writeJsonChain(dir, 3);
    dir.write("armatures.ExportJson", armatureChain(3));
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(dir.str() + "/armatures.ExportJson");
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/scenebuilder");
    const std::string scenes = std::string(GE_TEST_FIXTURES) + "/studio/scenes/";

    struct Case {
        const char* what;
        ge::LoadBudget::Limits limits;
        std::function<bool()> loads;  // whether the load gave something
    };
    ge::LoadBudget::Limits twoNodes;
    twoNodes.nodes = 2;
    ge::LoadBudget::Limits oneFile;
    oneFile.files = 1;
    ge::LoadBudget::Limits oneArmature;
    oneArmature.armatures = 1;
    ge::LoadBudget::Limits threeBones;
    threeBones.bones = 3;
    const Case cases[] = {
        {"csb nodes", twoNodes, [] { return ge::CSLoader::createNode("chain1.csb") != nullptr; }},
        {"csb files", oneFile, [] { return ge::CSLoader::createNode("chain1.csb") != nullptr; }},
        {"json nodes", twoNodes, [] { return ge::CSLoader::createNode("graph1.json") != nullptr; }},
        {"json files", oneFile, [] { return ge::CSLoader::createNode("graph1.json") != nullptr; }},
        {"UI JSON", twoNodes, [this] { return reader->widgetFromJsonFile("ui/readers.json") != nullptr; }},
        {"UI binary", twoNodes, [this] { return reader->widgetFromBinaryFile("ui/readers.bin") != nullptr; }},
        {"scene", twoNodes,
         [scenes] { return studio::SceneReader::getInstance()->createNodeWithSceneFile(scenes + "scene.json") != nullptr; }},
        {"armatures", oneArmature, [] { return studio::Armature::create("a1") != nullptr; }},
        {"bones", threeBones, [] { return studio::Armature::create("a1") != nullptr; }},
        {"builder", twoNodes,
         [] {
             auto* builder = new scenebuilder::SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
             const bool built = builder->readNodeTreeFromFile("many.sbi") != nullptr;
             builder->release();
             return built;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.loads()) << c.what << " loads under the normal limits";
        ge::LoadBudget::setLimits(c.limits);
        ge::test::LogCapture log;
        EXPECT_FALSE(c.loads()) << c.what;
        EXPECT_EQ(refusals(log), 1u) << c.what;
        ge::LoadBudget::setLimits({});
    }
}

}  // namespace
