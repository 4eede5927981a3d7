// Content files made to hurt the readers: text nested far deeper than any
// editor writes reaches every JSON reader of studio content and is refused
// by the one bounded parser (core/JsonReader), with no crash.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

#include "SceneFixture.h"
#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "studio/nodes/CSLoader.h"
#include "studio/nodes/ActionTimelineCache.h"
#include "studio/nodes/ComponentDescription.h"
#include "studio/scenes/ComAttribute.h"
#include "studio/scenes/ComRender.h"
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

}  // namespace
