// Content files made to hurt the readers: text nested far deeper than any
// editor writes reaches every JSON reader of studio content and is refused
// by the one bounded parser (core/JsonReader), with no crash.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "SceneFixture.h"
#include "core/Ref.h"
#include "core/FileUtils.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/JsonReader.h"
#include "studio-nodes/CSLoader.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/ComponentDescription.h"
#include "studio-scenes/ComAttribute.h"
#include "studio-scenes/ComRender.h"
#include "TestSupport.h"

namespace {

using scenetest::StudioSceneTest;

// An object whose "a" member nests `levels` arrays: far past the parser's
// limit, and deep enough to overflow a recursive reader's stack.
std::string deepJson(int levels) {
    return "{\"a\":" + std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']') +
           "}";
}

TEST_F(StudioSceneTest, DeepJsonIsRefusedByEveryContentReader) {
    ge::test::TempDir dir;
    const std::string deep = deepJson(130000);
    for (const char* name : {"deep.json", "deep.ExportJson"}) dir.write(name, deep);
    ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    ge::test::LogCapture log;

    EXPECT_EQ(reader->createNodeWithSceneFile("deep.json"), nullptr);
    auto* attributes = studio::ComAttribute::create();
    EXPECT_FALSE(attributes->parse(dir.str() + "/deep.json"));
    EXPECT_EQ(ge::CSLoader::createNode("deep.json"), nullptr);
    EXPECT_EQ(ge::CSLoader::createTimeline("deep.json"), nullptr);
    auto* timelines = studio::timeline::ActionTimelineCache::getInstance();
    EXPECT_EQ(timelines->loadAnimationActionWithContent("inline-deep.json", deep), nullptr);
    // The armature file of a render component.
    rapidjson::Document description;
    ASSERT_TRUE(ge::json::parseDocument(
        std::string(R"({"classname": "GEArmature", "fileData": {"path": "deep.ExportJson", "resourceType": 0}})"),
        &description));
    studio::ComponentDescription component{&description, nullptr, nullptr};
    EXPECT_FALSE(studio::ComRender::create()->serialize(&component));

    EXPECT_TRUE(log.contains("nesting deeper than 1000 levels"));
    ge::CSLoader::destroyInstance();
}

std::string readFixture(const std::string& path) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cuts and single-byte changes of a scene file and of an armature file, read
// through the scene reader (with its components) and the armature reader:
// each gives a tree, an armature or nothing, never a read out of bounds
// (the sanitizer build watches).
TEST_F(StudioSceneTest, DamagedJsonScenesAndArmaturesAreReadOrRefused) {
    ge::test::TempDir dir;
    ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/armature");
    const std::string scene = readFixture("studio/scenes/scene.json");
    const std::string armature = readFixture("armature/hero.ExportJson");
    ASSERT_FALSE(scene.empty());
    ASSERT_FALSE(armature.empty());
    auto load = [&](const std::string& sceneText, const std::string& armatureText) {
        dir.write("damaged.json", sceneText);
        reader->createNodeWithSceneFile("damaged.json");
        const std::string armaturePath = dir.write("damaged.ExportJson", armatureText);
        auto* manager = studio::ArmatureDataManager::getInstance();
        manager->addArmatureFileInfo(armaturePath);
        studio::Armature::create("hero");
        manager->removeArmatureFileInfo(armaturePath);
    };
    ge::test::LogCapture quiet;
    for (size_t cut = 0; cut < std::max(scene.size(), armature.size()); cut += 29) {
        load(scene.substr(0, cut), armature.substr(0, cut));
    }
    for (size_t at = 0; at < std::max(scene.size(), armature.size()); at += 23) {
        for (unsigned char flip : {0x01u, 0x80u}) {
            std::string a = scene;
            std::string b = armature;
            if (at < a.size()) a[at] = static_cast<char>(static_cast<unsigned char>(a[at]) ^ flip);
            if (at < b.size()) b[at] = static_cast<char>(static_cast<unsigned char>(b[at]) ^ flip);
            load(a, b);
        }
    }
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
