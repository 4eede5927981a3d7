// The render and attribute components read from their descriptions.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

#include "SceneFixture.h"
#include "armature/Armature.h"
#include "armature/ArmatureAnimation.h"
#include "core/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio-nodes/ComponentDescription.h"
#include "studio-scenes/ComAttribute.h"
#include "studio-scenes/ComController.h"
#include "studio-scenes/ComRender.h"

namespace {

using scenetest::StudioSceneTest;

// The description holds a pointer to a document that lives in this function, so a component has to
// take what it needs during `serialize` and keep no pointer into the JSON. The other two members
// stay null, as these tests supply JSON alone.
bool serializeJson(ge::Component* component, const char* json) {
    rapidjson::Document document;
    document.Parse(json);
    studio::ComponentDescription description{&document, nullptr, nullptr};
    return component->serialize(&description);
}

// Runs each description through a new component, so a node from an earlier case cannot hide a
// refusal. The return value and the node must agree: true comes with a node, false leaves none.
// The red.png.bak case shows that the extension has to end the path, since finding .png somewhere
// inside it is not enough.
TEST_F(StudioSceneTest, RenderDescriptions) {
    struct Case {
        const char* json;
        bool accepted;
    };
    const Case cases[] = {
        {R"({"classname": "GESprite", "fileData": {"path": "red.png", "resourceType": 0}})", true},
        {R"({"classname": "GESprite", "fileData": {"path": "red.jpg", "resourceType": 0}})", false},
        {R"({"classname": "GESprite", "fileData": {"path": "red.png.bak", "resourceType": 0}})", false},
        {R"({"classname": "GESprite", "fileData": {"path": "red.png"}})", false},  // no resource type
        {R"({"classname": "GESprite", "fileData": {"path": "red.png", "resourceType": 2}})", false},
        {R"({"classname": "GESprite"})", false},                                   // no file data
        {R"({"fileData": {"path": "red.png", "resourceType": 0}})", false},        // no class
        {R"({"classname": "GEScene", "fileData": {"path": "red.png", "resourceType": 0}})", false},
        {R"({"classname": "GETMXTiledMap", "fileData": {"path": "red.png", "resourceType": 0}})", false},
        {R"({"classname": "GUIComponent", "fileData": {"path": "red.png", "resourceType": 0}})", false},
        {R"({"classname": "GEParticleSystemQuad", "fileData": {"resourceType": 1, "plistFile": "x.plist"}})", false},
    };
    for (const auto& c : cases) {
        auto* render = studio::ComRender::create();
        EXPECT_EQ(serializeJson(render, c.json), c.accepted) << c.json;
        EXPECT_EQ(render->getNode() != nullptr, c.accepted) << c.json;
    }
    // The name is the class's when the description has none.
    auto* named = studio::ComRender::create();
    // This description has a class but no name member, which is what lets the class name show
    // through below.
    ASSERT_TRUE(serializeJson(named, R"({"classname": "GESprite", "fileData": {"path": "red.png", "resourceType": 0}})"));
    EXPECT_EQ(named->getName(), "GESprite");

    // Attached, the render node goes under the owner; detached, it leaves.
    auto* owner = ge::Node::create();
    scene->addChild(owner);
    // The test never adds the node to the owner itself. Attaching the component does that, and
    // removing it takes the node out again, so code that adds the node by hand as well would give
    // it a parent twice.
    owner->addComponent(named);
    EXPECT_EQ(named->getNode()->getParent(), owner);
    owner->removeComponent(named);
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    // A render component without a node adds nothing.
    owner->addComponent(studio::ComRender::create());
    EXPECT_EQ(owner->getChildrenCount(), 0u);
}

// A sprite from a sheet: the sheet is loaded with the texture named after it
// and the sprite shows the frame the path names.
TEST_F(StudioSceneTest, RenderSpritesFromSheets) {
    // The sheets lie outside this fixture's own folder, so their folder has to be on the search
    // path before the relative name ui/icons.plist can be found.
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/sheets");
    auto* render = studio::ComRender::create();
    ASSERT_TRUE(serializeJson(render, R"({"classname": "GESprite",
        "fileData": {"path": "icon", "plistFile": "ui/icons.plist", "resourceType": 1}})"));
    // The test does not load the sheet itself, so finding the frame in the cache shows that
    // `serialize` did. The pointer is asserted because the checks below read its texture and rect.
    auto* frame = ge::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon");
    ASSERT_NE(frame, nullptr);
    auto* sprite = dynamic_cast<ge::Sprite*>(render->getNode());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), frame->getTexture());
    EXPECT_EQ(sprite->getTextureRect().size.width, frame->getRect().size.width);

    // By now the frame named icon is in the cache from the read above. The second and third
    // descriptions are therefore refused for their sheet name and their class, not for want of a
    // frame.
    const char* refused[] = {
        // a frame the sheet does not have
        R"({"classname": "GESprite", "fileData": {"path": "nothing", "plistFile": "ui/icons.plist", "resourceType": 1}})",
        // a sheet name without ".plist"
        R"({"classname": "GESprite", "fileData": {"path": "icon", "plistFile": "ui/icons.png", "resourceType": 1}})",
        // only sprites come from sheets
        R"({"classname": "GEArmature", "fileData": {"path": "icon", "plistFile": "ui/icons.plist", "resourceType": 1}})",
    };
    for (const char* json : refused) {
        auto* other = studio::ComRender::create();
        EXPECT_FALSE(serializeJson(other, json)) << json;
        EXPECT_EQ(other->getNode(), nullptr) << json;
    }
}

// The named movement starts while the description is read: its ID is already current although no
// frame has run. The binary description names no movement and needs just to produce an armature.
TEST_F(StudioSceneTest, ArmatureRenderComponentsPlayTheirMovement) {
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/armature");
    auto* render = studio::ComRender::create();
    ASSERT_TRUE(serializeJson(render, R"({"classname": "GEArmature", "selectedactionname": "walk",
                                          "fileData": {"path": "hero.ExportJson", "resourceType": 0}})"));
    // `getNode` returns the general node type, so the cast also proves which class was built. It
    // gives null for another class, which the next line catches.
    auto* armature = dynamic_cast<studio::Armature*>(render->getNode());
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
    // The binary form names its armature the same way.
    auto* binary = studio::ComRender::create();
    ASSERT_TRUE(serializeJson(binary, R"({"classname": "GEArmature", "fileData": {"path": "hero.csb", "resourceType": 0}})"));
    EXPECT_NE(dynamic_cast<studio::Armature*>(binary->getNode()), nullptr);
    // Other files, and JSON that does not parse, make none.
    ge::test::LogCapture log;
    EXPECT_FALSE(serializeJson(studio::ComRender::create(), R"({"classname": "GEArmature", "fileData": {"path": "hero.xml", "resourceType": 0}})"));
    EXPECT_FALSE(serializeJson(studio::ComRender::create(), R"({"classname": "GEArmature", "fileData": {"path": "attr.json.broken.json", "resourceType": 0}})"));
}

// Each getter looks first at values set at run time, then at the file, and falls back to the
// caller's default if the key is in neither. The defaults 7, 2.5 and "none" differ from the
// results expected for present keys, so a wrong fallback shows up.
TEST_F(StudioSceneTest, AttributesPreferSetValuesThenTheFileThenTheDefault) {
    auto* attributes = studio::ComAttribute::create();
    ASSERT_TRUE(serializeJson(attributes, R"({"classname": "GEComAttribute", "fileData": {"path": "attr.json", "resourceType": 0}})"));
    // The value is stored as text, yet the int and float getters below return 5 for it, so set
    // values are converted on reading.
    attributes->setString("hp", "5");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    };
    // A member that exists but has another type does not fall back to the caller's default. Speed
    // is 1.5, so it gives 1 as an int and an empty string as text, and title gives 0 as a number.
    const Case cases[] = {
        {"hp", 5, 5.0f, "5"},         // set at run time: beats the file's 9
        {"speed", 1, 1.5f, ""},       // the file's member, through the file's accessors
        {"title", 0, 0.0f, "Ogre"},
        {"missing", 7, 2.5f, "none"},  // the caller's default
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attributes->getInt(c.key, 7), c.asInt) << c.key;
        EXPECT_FLOAT_EQ(attributes->getFloat(c.key, 2.5f), c.asFloat) << c.key;
        EXPECT_EQ(attributes->getString(c.key, "none"), c.asString) << c.key;
    }
    EXPECT_TRUE(attributes->getBool("boss"));
    attributes->setBool("boss", false);
    // A stored false counts as a value, so it beats both the file's true and the default of true
    // passed here.
    EXPECT_FALSE(attributes->getBool("boss", true));

    auto* broken = studio::ComAttribute::create();
    EXPECT_FALSE(serializeJson(broken, R"({"classname": "GEComAttribute", "fileData": {"path": "red.png", "resourceType": 0}})"));
    // The path is the one that loaded well above, so the resource type of 1 is what gets it
    // refused.
    EXPECT_FALSE(serializeJson(broken, R"({"classname": "GEComAttribute", "fileData": {"path": "attr.json", "resourceType": 1}})"));
}

// Counts its updates and changes nothing else. `init` is inherited, so any scheduling the test
// sees comes from the base controller.
class CountingController : public studio::ComController {
public:
    static CountingController* create() { return ge::createWith<CountingController>(&CountingController::init); }
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST_F(StudioSceneTest, ControllerSchedulesItsOwnersUpdate) {
    auto* owner = ge::Node::create();
    scene->addChild(owner);
    auto* controller = CountingController::create();
    owner->addComponent(controller);
    // Nothing here calls `update` or schedules it by hand, so a count above zero has to come from
    // adding the component. Two frames with a minimum of one update leave open whether the first
    // frame already counts.
    stage->frame();
    stage->frame();
    EXPECT_GE(controller->updates, 1);
    EXPECT_EQ(studio::ComController::create()->getName(), "GEComController");
}

}  // namespace
