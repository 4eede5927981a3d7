// One budget per top-level load of content (core/LoadBudget): small files
// that ask for exponentially many nodes, files or armatures are refused with
// one log line, and every content reader charges what it builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/StudioLoader.h"
#include "studio-nodes/CSLoader.h"
#include "studio-scenes/SceneReader.h"
#include "ui/Widget.h"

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

// A binary UI file (the studio binary document) whose widget tree has
// `levels` levels below the root, every widget holding two Panels. The two
// child records of a level share one member list, so each level adds four
// records (64 bytes) and doubles the widgets asked for.
std::string sharedBinaryUi(int levels) {
    // Texts of the string pool, "" first.
    const std::vector<std::string> texts = {"", "version", "1.6.0.0", "widgetTree", "classname", "Panel", "children"};
    std::vector<uint32_t> at;
    std::string pool;
    for (const std::string& text : texts) at.push_back(uint32_t(pool.size())), pool += text + '\0';
    enum { Empty, Version, VersionValue, WidgetTree, ClassName, Panel, Children };

    std::string data;
    auto u32 = [&data](uint32_t v) {
        for (int i = 0; i < 4; ++i) data += char(v >> (8 * i));
    };
    // Objects: 0 the document (version, widgetTree), 1 a widget (classname, children).
    u32(0), u32(at[Empty]), u32(0);
    u32(0), u32(at[Empty]), u32(16);
    const uint32_t attributeTables = uint32_t(data.size());
    for (const auto& [letter, name] : {std::pair{'S', Version}, {'Q', WidgetTree}, {'S', ClassName}, {'R', Children}}) {
        data += letter, data += std::string(3, '\0'), u32(at[name]);
    }
    const uint32_t nodeTable = uint32_t(data.size());
    auto record = [&](int object, int attribute, int count, uint32_t value, uint32_t children) {
        data += char(object), data += char(object >> 8), data += char(attribute), data += char(attribute >> 8);
        data += char(count), data += std::string(3, '\0'), u32(value), u32(children);
    };
    auto recordAt = [](int index) { return uint32_t(index * 16); };
    record(0, -1, 2, at[Empty], recordAt(1));  // the document
    record(0, 0, 0, at[VersionValue], 0);  // "version"
    record(0, 1, 2, at[Empty], recordAt(3));  // "widgetTree": members at record 3
    for (int level = 0; level <= levels; ++level) {
        const int members = 3 + 4 * level;  // then the two child records, then the next members
        const bool leaf = level == levels;
        record(1, 0, 0, at[Panel], 0);
        record(1, 1, leaf ? 0 : 2, at[Empty], leaf ? 0 : recordAt(members + 2));
        if (leaf) break;
        record(1, -1, 2, at[Empty], recordAt(members + 4));
        record(1, -1, 2, at[Empty], recordAt(members + 4));
    }
    const uint32_t stringPool = uint32_t(data.size());
    data += pool;

    std::string header(studio::StudioLoader::kHeaderSize, '\0');
    auto put = [&header](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset + i] = char(v >> (8 * i));
    };
    put(64, uint32_t(data.size()));
    put(76, attributeTables);
    put(80, nodeTable);
    put(84, stringPool);
    return header + data;
}

// A node file whose root has `levels` levels of nodes below it, both
// children of every node being the same entry of the document.
std::string sharedCsb(int levels) {
    CsbWriter w;
    flatbuffers::Offset<studio::csb::NodeTree> entry = w.node();
    for (int level = 0; level < levels; ++level) entry = w.node({}, {entry, entry});
    return w.finish(entry);
}

// The number of nodes in the tree of `node`, checking that each node
// holds `fanOut` distinct children or none.
size_t countBinaryTree(const ge::Node* node, int fanOut) {
    size_t count = 1;
    const auto& children = node->getChildren();
    if (!children.empty()) {
        EXPECT_EQ(int(children.size()), fanOut);
        EXPECT_NE(children.at(0), children.at(children.size() - 1)) << "each parent holds copies of its own";
    }
    for (const ge::Node* child : children) count += countBinaryTree(child, fanOut);
    return count;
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

// One small document, its child lists shared at every level, asks for
// millions of nodes; the load stops at the budget. A shallow one loads whole,
// every shared child a node of its own.
TEST_F(LoadBudgetTest, SharedChildListsCannotAmplifyALoad) {
    dir.write("deep.csb", sharedCsb(26));
    dir.write("shallow.csb", sharedCsb(6));
    // 2^19 widgets: within the binary document's own bound on the nodes it
    // expands to, so only the budget stops the widgets being built.
    dir.write("deep.bin", sharedBinaryUi(18));
    dir.write("shallow.bin", sharedBinaryUi(6));
    for (const char* name : {"deep.csb", "deep.bin"}) {
        EXPECT_LT(ge::FileUtils::getInstance()->getDataFromFile(dir.str() + "/" + name).getSize(), 4096) << name;
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(ge::CSLoader::createNode("deep.csb"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    {
        ge::test::LogCapture log;
        EXPECT_EQ(reader->widgetFromBinaryFile("deep.bin"), nullptr);
        EXPECT_EQ(refusals(log), 1u);
    }
    // 2^29 widgets: refused by the document's bound before any is built.
    dir.write("deeper.bin", sharedBinaryUi(28));
    {
        ge::test::LogCapture log;
        EXPECT_EQ(reader->widgetFromBinaryFile("deeper.bin"), nullptr);
        EXPECT_TRUE(log.contains("binary document expands to more than"));
        EXPECT_EQ(refusals(log), 0u);
    }

    ge::Node* node = ge::CSLoader::createNode("shallow.csb");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(countBinaryTree(node, 2), 127u);
    ge::ui::Widget* widget = reader->widgetFromBinaryFile("shallow.bin");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(countBinaryTree(widget, 2), 127u);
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
