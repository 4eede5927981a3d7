// Studio scene files in JSON and binary form: nodes, their properties and
// components, attach modes, tags, file kinds, and damaged binary scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/Data.h"
#include "scene/Sprite.h"
#include "studio-nodes/ComAudio.h"
#include "studio-scenes/ComAttribute.h"
#include "studio-scenes/ComController.h"
#include "studio-scenes/ComRender.h"

namespace {

using scenetest::StudioSceneTest;
using Attach = studio::SceneReader::AttachComponentType;

// What a loaded scene looks like, for comparing the JSON and binary forms.
std::string describe(ge::Node* node, int depth = 0) {
    std::string out = std::string(depth * 2, ' ') + node->getName() + " tag " + std::to_string(node->getTag()) +
                      " at " + std::to_string(int(node->getPositionX())) + "," +
                      std::to_string(int(node->getPositionY())) + " scale " + std::to_string(node->getScaleX()) +
                      " rot " + std::to_string(int(node->getRotation())) + " z " +
                      std::to_string(node->getLocalZOrder()) + (node->isVisible() ? "" : " hidden") +
                      (dynamic_cast<ge::Sprite*>(node) ? " sprite" : "");
    for (const char* name : {"body", "GEComAudio", "stats", "GEComController"}) {
        if (node->getComponent(name)) out += std::string(" +") + name;
    }
    out += "\n";
    for (auto* child : node->getChildren()) out += describe(child, depth + 1);
    return out;
}

TEST_F(StudioSceneTest, JsonSceneWithComponents) {
    ge::Node* root = reader->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize().width, 960.0f);
    EXPECT_EQ(root->getContentSize().height, 640.0f);
    EXPECT_EQ(root->getComponent("body"), nullptr);  // a render component of the root is never attached

    // "Other" and its child make no node; the hidden object does.
    ASSERT_EQ(root->getChildrenCount(), 2u);
    ge::Node* hero = root->getChildren().at(0);
    EXPECT_EQ(hero->getName(), "hero");
    EXPECT_EQ(hero->getPosition(), ge::Vec2(10, 20));
    EXPECT_EQ(hero->getScaleX(), 2.0f);
    EXPECT_EQ(hero->getScaleY(), 1.0f);
    EXPECT_EQ(hero->getRotation(), 30.0f);
    EXPECT_EQ(hero->getLocalZOrder(), 3);
    EXPECT_FALSE(root->getChildren().at(1)->isVisible());

    // Attach mode 0: an empty node carrying the render component, whose
    // sprite becomes its child while attached.
    auto* render = dynamic_cast<studio::ComRender*>(hero->getComponent("body"));
    ASSERT_NE(render, nullptr);
    EXPECT_NE(dynamic_cast<ge::Sprite*>(render->getNode()), nullptr);
    EXPECT_EQ(render->getNode()->getParent(), hero);
    // Two unnamed audio components share the class's name: one is attached.
    EXPECT_NE(dynamic_cast<studio::ComAudio*>(hero->getComponent("GEComAudio")), nullptr);
    EXPECT_NE(dynamic_cast<studio::ComAttribute*>(hero->getComponent("stats")), nullptr);
    // The controller keeps its own name (its description's is not read).
    EXPECT_NE(dynamic_cast<studio::ComController*>(hero->getComponent("GEComController")), nullptr);

    // The root when it has no tag of its own; else the first in pre-order.
    EXPECT_EQ(reader->getNodeByTag(-1), root);
    EXPECT_EQ(reader->getNodeByTag(5), hero);
    EXPECT_EQ(reader->getNodeByTag(7), nullptr);
}

TEST_F(StudioSceneTest, AttachModeOneMakesTheRenderNodeTheObject) {
    ge::Node* root = reader->createNodeWithSceneFile("scene.json", Attach::RenderNode);
    ASSERT_NE(root, nullptr);
    auto* hero = dynamic_cast<ge::Sprite*>(root->getChildren().at(0));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getName(), "hero");
    EXPECT_EQ(hero->getComponent("body"), nullptr);
    EXPECT_NE(hero->getComponent("stats"), nullptr);
    // The reader gave its own hold on the sprite back: the parent's is the
    // only one besides the autorelease pool's.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(hero->getReferenceCount(), 1u);
}

TEST_F(StudioSceneTest, FileKindsBySuffixInAnyCase) {
    ge::test::TempDir dir;
    const std::string text = ge::FileUtils::getInstance()->getStringFromFile(scenetest::fixturePath("scene.json"));
    for (const char* name : {"a.Json", "b.JSON"}) {
        dir.write(name, text);
        EXPECT_NE(reader->createNodeWithSceneFile(dir.str() + "/" + name), nullptr) << name;
    }
    ge::test::LogCapture log;
    EXPECT_EQ(reader->createNodeWithSceneFile("scene.xml"), nullptr);
    EXPECT_TRUE(log.contains("scene.xml: read file error: not a scene file"));
    EXPECT_EQ(reader->createNodeWithSceneFile("scene"), nullptr);
    // A failed load forgets the previous root.
    EXPECT_NE(reader->createNodeWithSceneFile("scene.json"), nullptr);
    EXPECT_EQ(reader->createNodeWithSceneFile("missing.csb"), nullptr);
    EXPECT_EQ(reader->getNodeByTag(-1), nullptr);
}

TEST_F(StudioSceneTest, TheBinaryTwinLoadsTheSameTree) {
    ge::Node* fromJson = reader->createNodeWithSceneFile("scene.json");
    ASSERT_NE(fromJson, nullptr);
    const std::string expected = describe(fromJson);
    ge::Node* fromBinary = reader->createNodeWithSceneFile("scene.csb");
    ASSERT_NE(fromBinary, nullptr);
    EXPECT_EQ(describe(fromBinary), expected);
    EXPECT_EQ(reader->getNodeByTag(5), fromBinary->getChildren().at(0));
}

TEST_F(StudioSceneTest, TargetSeesEveryComponentDescription) {
    std::vector<std::string> seen;
    reader->setTarget([&](ge::Ref* component, void*) {
        auto* c = dynamic_cast<ge::Component*>(component);
        seen.push_back(c ? c->getName() : "(none)");
    });
    ASSERT_NE(reader->createNodeWithSceneFile("scene.json"), nullptr);
    // The root's sprite, then hero's five (the second audio component is
    // made and reported, then not attached).
    EXPECT_EQ(seen, (std::vector<std::string>{"body", "body", "GEComAudio", "GEComAudio", "stats", "GEComController"}));
}

TEST_F(StudioSceneTest, DamagedBinaryScenesReadAsNullOrATree) {
    ge::test::LogCapture quiet;
    ge::Data data = ge::FileUtils::getInstance()->getDataFromFile(scenetest::fixturePath("scene.csb"));
    const std::vector<unsigned char> bytes(data.getBytes(), data.getBytes() + data.getSize());
    ge::test::TempDir dir;
    const std::string path = dir.str() + "/damaged.csb";
    auto tryBytes = [&](const std::vector<unsigned char>& changed) {
        dir.write("damaged.csb", std::string(changed.begin(), changed.end()));
        reader->createNodeWithSceneFile(path);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    };
    for (size_t length = 0; length < bytes.size(); length += 7)
        tryBytes(std::vector<unsigned char>(bytes.begin(), bytes.begin() + length));
    for (size_t at = 0; at < bytes.size(); at += 3) {
        auto changed = bytes;
        changed[at] ^= 0xFF;
        tryBytes(changed);
    }
    // Objects with too few attributes are refused by name.
    EXPECT_NE(reader->createNodeWithSceneFile("scene.csb"), nullptr);
}

}  // namespace
