// Reading builder documents: the header and its failures, file names, the
// node tree with outlets, callbacks and sub-documents, the loaders' own
// properties, and the timelines the reader hands to the animation manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneBuilderFixture.h"
#include "actions/ActionInstant.h"
#include "effects/ParticleSystemQuad.h"
#include "extension/ControlButton.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scenebuilder/NodeLoaders.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace {

using sbtest::SceneBuilderTest;
using scenebuilder::SBAnimationManager;
using scenebuilder::SBReader;

// The reader leaves the animation manager as the root's user object. Gives null when the node has
// no user object or one of another type; the node itself must not be null.
SBAnimationManager* managerOf(ge::Node* root) { return dynamic_cast<SBAnimationManager*>(root->getUserObject()); }

// The smallest document: a header that is not script-controlled, one cached
// class name, no sequences, no auto-play, and a plain root.
const std::vector<unsigned char> kMinimal = {
    0x69, 0x62, 0x63, 0x63, 0x0C, 0x00,            // "ibcc", version 5, not script-controlled
    0x02, 0x00, 0x06, 'G', 'E', 'N', 'o', 'd', 'e',  // one string
    0x01, 0x02,                                    // no sequences, auto-play -1
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01,            // class 0, member 0, 0 sequences, 0 + 0 properties, 0 children
};

// The intact bytes are read first, so each null below is owed to the damage and not to the base
// document. The container size passed to the reader must reach the manager unchanged.
TEST_F(SceneBuilderTest, MinimalDocumentAndItsDamage) {
    ge::test::LogCapture log;
    ge::Node* root = newReader()->readNodeTreeFromData(sbtest::dataOf(kMinimal), nullptr, {10, 10});
    ASSERT_NE(root, nullptr);
    ASSERT_NE(managerOf(root), nullptr);
    EXPECT_EQ(managerOf(root)->getRootNode(), root);
    EXPECT_EQ(managerOf(root)->getRootContainerSize().width, 10.0f);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Works on a copy, so the damage of one row never reaches another. Offsets count from the
    // magic: 4 is the version, 6 the string count, 7 and 8 the string length, 9 the first letter
    // of the class name, 15 the sequence count and 17 the root's class reference.
    auto with = [](size_t at, unsigned char value) {
        auto bytes = kMinimal;
        bytes[at] = value;
        return bytes;
    };
    // Each row fails at a different stage. Offset 17 set to 0x02 asks for string 1 when the cache
    // holds only string 0, and offset 8 set to 0x60 claims 96 characters when 14 bytes are left.
    // The cut at 12 falls inside the class name.
    const Case cases[] = {
        {"no bytes", {}},
        {"wrong magic", with(0, 'x')},
        {"cut in the header", {kMinimal.begin(), kMinimal.begin() + 5}},
        {"cut in the cache", {kMinimal.begin(), kMinimal.begin() + 12}},
        {"cut before the root", {kMinimal.begin(), kMinimal.begin() + 17}},
        {"cut in the root", {kMinimal.begin(), kMinimal.end() - 1}},
        {"class reference past the cache", with(17, 0x02)},
        {"string length past the end", with(8, 0x60)},
        {"unknown class", with(9, 'X')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newReader()->readNodeTreeFromData(sbtest::dataOf(c.bytes), nullptr, {10, 10}), nullptr) << c.what;
    }
    // Null does not say why a read failed. This line ties the last row to the loader lookup, after
    // the name itself was read correctly.
    EXPECT_TRUE(log.contains("no corresponding node loader for XENode"));
}

// A different version is refused even when it is older than the reader's, and the warning gives
// both numbers.
TEST_F(SceneBuilderTest, OtherVersionsAreRefusedWithAWarning) {
    ge::test::LogCapture log;
    EXPECT_EQ(newReader()->readNodeTreeFromFile("version4.sbi"), nullptr);
    EXPECT_TRUE(log.contains("WARNING! Incompatible sbi file version (file: 4 reader: 5)"));
}

TEST_F(SceneBuilderTest, FileNamesAndPathHelpers) {
    // The extension is added when the name does not already end in it, so both spellings open the
    // same document. The check is case-sensitive, as the next failure shows.
    EXPECT_NE(newReader()->readNodeTreeFromFile("fade"), nullptr);
    EXPECT_NE(newReader()->readNodeTreeFromFile("fade.sbi"), nullptr);
    EXPECT_EQ(newReader()->readNodeTreeFromFile("fade.SBI"), nullptr);  // opened as fade.SBI.sbi
    EXPECT_EQ(newReader()->readNodeTreeFromFile(""), nullptr);

    struct Case {
        const char* path;
        const char* last;
        const char* stem;
    };
    // The stem ends at the last dot of the whole path, directories included, so "dir.old/file"
    // gives "dir". Without a dot the path is returned whole, and without a slash it is its own
    // last component.
    const Case cases[] = {
        {"panel.sb", "panel.sb", "panel"},
        {"file", "file", "file"},
        {"dir.old/file", "file", "dir"},
        {"a/b/c.png", "c.png", "a/b/c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SBReader::lastPathComponent(c.path), c.last);
        EXPECT_EQ(SBReader::removePathExtension(c.path), c.stem);
    }
    EXPECT_TRUE(SBReader::endsWith("scene.sbi", ".sbi"));
    EXPECT_FALSE(SBReader::endsWith("scene.SBI", ".sbi"));
    // A string shorter than the suffix is simply no match.
    EXPECT_FALSE(SBReader::endsWith("bi", ".sbi"));
}

// The document names a sequence to play on load, so no run call is made here. The times below add
// up over the whole test: 0.5, 1.5, 2.05 and 3.1 seconds.
TEST_F(SceneBuilderTest, NodeTreeWithPositionsAndTheFadeThatPlaysOnLoad) {
    ge::Node* root = newReader()->readNodeTreeFromFile("fade.sbi");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    EXPECT_EQ(root->getContentSize().width, 200.0f);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    auto* sprite = dynamic_cast<ge::Sprite*>(root->getChildren().at(0));
    auto* label = dynamic_cast<ge::Label*>(root->getChildren().at(1));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(sprite->getPosition(), ge::Vec2(10, 80));  // top-left in a 200 x 100 parent
    EXPECT_EQ(sprite->getTag(), 7);
    EXPECT_EQ(sprite->getContentSize().width, 4.0f);
    EXPECT_EQ(label->getString(), "Hi");
    // Each alignment keeps the other axis.
    EXPECT_EQ(label->getHorizontalAlignment(), ge::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), ge::TextVAlignment::BOTTOM);
    // Only the document root carries a manager; the others' user objects
    // were cleared.
    EXPECT_EQ(sprite->getUserObject(), nullptr);

    SBAnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    // Checked for null first, as the name is a plain C string and is null when nothing runs.
    ASSERT_NE(manager->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(manager->getRunningSequenceName(), "fade");
    EXPECT_EQ(sprite->getOpacity(), 0);  // the first keyframe, set at once
    // Stepped a frame at a time; an action's first step only starts it.
    advance(0.5f);
    // The fade climbs from 0 to 255 in one second, so halfway is about 127. The tolerance covers
    // the frame lost to starting the action.
    EXPECT_NEAR(sprite->getOpacity(), 127, 6);
    advance(1.0f);
    EXPECT_EQ(sprite->getOpacity(), 255);
    // At 1.5 s the opacity has arrived, but the sequence lasts 2.0 s. Completion follows the
    // sequence's duration and not its last opacity keyframe.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "");
    advance(0.55f);  // past 2.0 s: "fade" is done and its chained "idle" runs
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "fade");
    ASSERT_NE(manager->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(manager->getRunningSequenceName(), "idle");
    // "idle" does not animate the sprite: it returns to its base opacity.
    EXPECT_EQ(sprite->getOpacity(), 255);
    advance(1.05f);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "idle");
    // "idle" chains to nothing, so the manager is left with no running sequence once it ends.
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
}

// With a tween of 0.5 s the fade's keyframes begin at 0.5 s and the sequence completes at 2.0 +
// 0.5 = 2.5 s, while the callback keyframe stays at 1.0 s from the start.
TEST_F(SceneBuilderTest, ATweenShiftsKeyframesAndCompletionButNotCallbacks) {
    ge::Node* root = newReader()->readNodeTreeFromFile("fade.sbi");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    auto* sprite = root->getChildren().at(0);
    SBAnimationManager* manager = managerOf(root);
    int calls = 0;
    float calledAt = -1.0f;
    float elapsed = 0.0f;
    // Callback keyframes of script-controlled managers use registered
    // functions; the channel itself is what is checked here.
    manager->_scriptControlled = true;
    // The key must equal the keyframe's own "number:name" text, or the function is not found. It
    // is registered before the sequence is started.
    manager->setKeyframeCallFunc(ge::CallFunc::create([&] {
        ++calls;
        calledAt = elapsed;
    }), "1:onTap");

    // A start value unlike both 0 and 255 makes the tween visible: halfway through, 200 has fallen
    // to about 100.
    sprite->setOpacity(200);
    manager->runAnimationsForSequenceNamedTweenDuration("fade", 0.5f);
    const float step = 1.0f / 60.0f;
    auto run = [&](float seconds) {
        // The half step absorbs rounding in the summed time, so 0.25 s gives exactly 15 steps and
        // not sometimes 16.
        for (float t = 0.0f; t + step / 2 < seconds; t += step) {
            // Counted before the update, so a callback fired inside it reads the time at the end
            // of that step.
            elapsed += step;
            stage->director->getActionManager()->update(step);
        }
    };
    // Stepped a frame at a time; an action's first step only starts it.
    run(0.25f);
    EXPECT_NEAR(sprite->getOpacity(), 100, 8);  // from 200 toward the first keyframe, 0
    run(0.25f);
    EXPECT_LE(sprite->getOpacity(), 8);  // the tween ends at 0 as the fade begins
    run(0.5f);                                  // 1.0 s
    EXPECT_NEAR(sprite->getOpacity(), 127, 8);  // the fade started after the tween
    EXPECT_EQ(calls, 0);
    run(0.05f);
    EXPECT_EQ(calls, 1);
    // Half a step is allowed because the elapsed time is a sum of rounded floats.
    EXPECT_GE(calledAt, 1.0f - step / 2);  // 1.0 s after the start, not 1.5 s
    run(1.4f);                                  // 2.45 s
    // 2.45 s is past the untweened end at 2.0 s, so an empty name here shows that completion was
    // moved by the tween.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "");
    run(0.1f);                                 // 2.55 s
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "fade");
}

// Lookups of an unknown name give -1 and 0 rather than failing. Running one still stops the
// current sequence and puts animated properties back to their base values.
TEST_F(SceneBuilderTest, UnknownSequencesStopAndResetWithoutCompletion) {
    ge::Node* root = newReader()->readNodeTreeFromFile("fade.sbi");
    ASSERT_NE(root, nullptr);
    SBAnimationManager* manager = managerOf(root);
    EXPECT_EQ(manager->getSequenceId("nothing"), -1);
    EXPECT_EQ(manager->getSequenceDuration("nothing"), 0.0f);
    EXPECT_EQ(manager->getSequenceDuration("fade"), 2.0f);
    ge::test::LogCapture log;
    manager->runAnimationsForSequenceNamed("nothing");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(root->getChildren().at(0)->getOpacity(), 255);  // back to its base value
    // Longer than the fade's 2.0 s: had the fade started on load survived, it would have completed
    // by now and left its name.
    advance(3.0f);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "");
}

// An owner that takes outlets and resolves selectors.
class Owner : public ge::Node,
              public scenebuilder::SBMemberVariableAssigner,
              public scenebuilder::SBSelectorResolver {
public:
    static Owner* create() { return ge::createWith<Owner>(&Owner::init); }
    // Records the offer even when it is about to refuse it, so the test can tell that the owner
    // was asked. Returning false hands the outlet on to the reader's own assigner.
    bool assignOutlet(ge::Ref*, const char* name, ge::Node* node) override {
        outlets.emplace_back(name);
        outletNodes.push_back(node);
        return takeOutlets;
    }
    // Knows a single name and gives null for the rest. The cast handler is only valid when called
    // on an Owner, which holds because the owner is also the target.
    scenebuilder::SEL_MenuHandler resolveMenuItemCallback(ge::Ref*, const char* name) override {
        return std::string(name) == "onPlay" ? static_cast<scenebuilder::SEL_MenuHandler>(&Owner::onPlay) : nullptr;
    }
    scenebuilder::SEL_CallFuncN resolveCallFuncCallback(ge::Ref*, const char* name) override {
        return std::string(name) == "onTick" ? static_cast<scenebuilder::SEL_CallFuncN>(&Owner::onTick) : nullptr;
    }
    scenebuilder::SEL_ControlHandler resolveControlCallback(ge::Ref*, const char* name) override {
        return std::string(name) == "onPress" ? static_cast<scenebuilder::SEL_ControlHandler>(&Owner::onPress)
                                              : nullptr;
    }
    void onPlay(ge::Ref* sender) { played.push_back(sender); }
    void onTick(ge::Node* node) { ticks.push_back(node); }
    // Kept as a number, so the test can compare it with the event value it sent.
    void onPress(ge::Ref*, ge::extension::Control::EventType event) { presses.push_back(static_cast<int>(event)); }

    // Set before reading, since outlets are offered while the tree is being read.
    bool takeOutlets = true;
    std::vector<std::string> outlets;
    std::vector<ge::Node*> outletNodes;
    std::vector<ge::Ref*> played;
    std::vector<ge::Node*> ticks;
    std::vector<int> presses;
};

// Stands in for the assigner given to the reader itself and takes whatever reaches it, so its list
// shows what nobody before it accepted, in reading order.
class FallbackAssigner : public scenebuilder::SBMemberVariableAssigner {
public:
    bool assignOutlet(ge::Ref*, const char* name, ge::Node*) override {
        outlets.emplace_back(name);
        return true;
    }
    std::vector<std::string> outlets;
};

// Runs twice, with an owner that accepts its outlet and one that refuses it. Callbacks must
// resolve to the owner in both passes, as they do not depend on the answer about outlets.
TEST_F(SceneBuilderTest, OwnerTakesOutletsAndResolvesCallbacks) {
    for (bool ownerTakes : {true, false}) {
        Owner* owner = Owner::create();
        owner->takeOutlets = ownerTakes;
        // A local passed by address, so it has to outlive the read that calls it.
        FallbackAssigner fallback;
        // Built by hand, as this test needs an assigner of its own. The autorelease balances the
        // new.
        auto* reader = new SBReader(library, &fallback);
        reader->autorelease();
        ge::Node* root = reader->readNodeTreeFromFile("owner.sbi", owner);
        ASSERT_NE(root, nullptr);
        scene->addChild(root);
        scene->addChild(owner);

        // "btn" goes to the owner first; "root" (read before its children)
        // to the document root, which is no assigner, so the reader's own
        // assigner takes it.
        ASSERT_EQ(owner->outlets, std::vector<std::string>{"btn"});
        auto* item = dynamic_cast<ge::MenuItemImage*>(owner->outletNodes[0]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getTag(), 5);
        if (ownerTakes)
            EXPECT_EQ(fallback.outlets, std::vector<std::string>{"root"});
        else
            EXPECT_EQ(fallback.outlets, (std::vector<std::string>{"root", "btn"}));

        // Activating the item must reach the owner's handler once, with the item itself as sender.
        item->activate();
        ASSERT_EQ(owner->played.size(), 1u);
        EXPECT_EQ(owner->played[0], item);

        auto* button = dynamic_cast<ge::extension::ControlButton*>(root->getChildren().at(1));
        ASSERT_NE(button, nullptr);
        // The handler receives the same event value that was sent, 32, which is also the event the
        // document binds it to.
        button->sendActionsForControlEvents(32);
        EXPECT_EQ(owner->presses, std::vector<int>{32});

        // The callback keyframe of the sequence played on load.
        advance(0.6f);
        ASSERT_EQ(owner->ticks.size(), 1u);
        // A callback keyframe passes the document root as its node, not the owner that resolved
        // it.
        EXPECT_EQ(owner->ticks[0], root);
        // Both nodes leave the scene before the next pass adds a fresh pair.
        root->removeFromParent();
        owner->removeFromParent();
        advance(0.1f);
    }
}

// No owner is passed. The reader collects names and nodes for a script to connect later, in lists
// that run in parallel: entry 0 of the names belongs to entry 0 of the nodes.
TEST_F(SceneBuilderTest, ScriptControlledDocumentsListOutletsAndCallbacks) {
    SBReader* reader = newReader();
    ge::Node* root = reader->readNodeTreeFromFile("script.sbi");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    SBAnimationManager* manager = managerOf(root);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getDocumentControllerName(), "MainScene");

    ASSERT_EQ(reader->getOwnerOutletNames().size(), 1u);
    EXPECT_EQ(reader->getOwnerOutletNames()[0].asString(), "btn");
    ASSERT_EQ(reader->getOwnerOutletNodes().size(), 1u);
    auto* item = dynamic_cast<ge::MenuItem*>(reader->getOwnerOutletNodes().at(0));
    ASSERT_NE(item, nullptr);

    const auto names = reader->getOwnerCallbackNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].asString(), "onPlay");
    EXPECT_EQ(names[1].asString(), "onPress");
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), item);
    ASSERT_EQ(reader->getOwnerCallbackControlEvents().size(), 2u);
    // The event list has one entry for each callback: 1 for the menu item's "onPlay" and 32 for
    // the button's "onPress".
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 1);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[1].asInt(), 32);

    ASSERT_EQ(manager->getKeyframeCallbacks().size(), 1u);
    // The same text is the key under which a function is registered below.
    EXPECT_EQ(manager->getKeyframeCallbacks()[0].asString(), "2:onTap");
    ASSERT_EQ(reader->getNodesWithAnimationManagers().size(), 1u);
    // Another parallel pair: the node at an index carries the manager at that index.
    EXPECT_EQ(reader->getNodesWithAnimationManagers().at(0), root);
    EXPECT_EQ(reader->getAnimationManagersForNodes().at(0), manager);

    // Without a registered function the callback keyframe adds nothing;
    // with one, a clone of it runs at the keyframe's time.
    manager->runAnimationsForSequenceNamed("tap");
    advance(0.6f);
    int calls = 0;
    manager->setKeyframeCallFunc(ge::CallFunc::create([&] { ++calls; }), "2:onTap");
    // The sequence is started again after registering, which restarts its time at zero. The
    // callback is then due between 0.45 and 0.55 s.
    manager->runAnimationsForSequenceNamed("tap");
    advance(0.45f);
    EXPECT_EQ(calls, 0);
    advance(0.1f);
    EXPECT_EQ(calls, 1);
}

// The embedded document's root takes the placeholder's place in the parent, along with its
// position, rotation, scale and tag. The two files differ in the anchor they leave: one stored
// ahead of "visible" does not reach the new root, so 0 stays, while one stored after it gives
// 0.25.
TEST_F(SceneBuilderTest, SubDocumentsReplaceTheirPlaceholder) {
    struct Case {
        const char* file;
        float anchor;  // the extra anchor point reaches the embedded root only after "visible"
    };
    for (const Case& c : {Case{"embed.sbi", 0.0f}, Case{"embed2.sbi", 0.25f}}) {
        ge::Node* root = newReader()->readNodeTreeFromFile(c.file);
        ASSERT_NE(root, nullptr) << c.file;
        ASSERT_EQ(root->getChildrenCount(), 1u);
        ge::Node* embedded = root->getChildren().at(0);
        // The child must be the panel's own root and not the placeholder that loaded it.
        EXPECT_EQ(dynamic_cast<scenebuilder::SBFile*>(embedded), nullptr) << c.file;
        EXPECT_EQ(embedded->getChildrenCount(), 1u);  // the panel's sprite
        EXPECT_EQ(embedded->getPosition(), ge::Vec2(30, 40));
        EXPECT_EQ(embedded->getRotation(), 45.0f);
        EXPECT_EQ(embedded->getScaleX(), 2.0f);
        EXPECT_EQ(embedded->getScaleY(), 3.0f);
        EXPECT_EQ(embedded->getTag(), 9);
        EXPECT_TRUE(embedded->isVisible());  // although the placeholder was hidden
        EXPECT_EQ(embedded->getAnchorPoint().x, c.anchor) << c.file;
        // The sub-document's manager rides on its root.
        ASSERT_NE(managerOf(embedded), nullptr);
        // Parent and embedded document each have their own manager, so their sequences run
        // independently.
        EXPECT_NE(managerOf(embedded), managerOf(root));
        EXPECT_EQ(managerOf(embedded)->getRootNode(), embedded);
    }
}

// Embedding is refused without failing the outer read: the rest of the tree is returned and the
// placeholder stays as an ordinary child with no embedded root. Without the refusal the file would
// load itself without end.
TEST_F(SceneBuilderTest, ADocumentThatEmbedsItselfKeepsItsPlaceholder) {
    ge::test::LogCapture log;
    ge::Node* root = newReader()->readNodeTreeFromFile("self.sbi");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* placeholder = dynamic_cast<scenebuilder::SBFile*>(root->getChildren().at(0));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getEmbeddedRoot(), nullptr);
    EXPECT_TRUE(log.contains("SBReader: refusing to embed self.sbi inside itself or too deep"));
}

TEST_F(SceneBuilderTest, LoadersApplyTheirOwnPropertiesAndPassTheRestOn) {
    ge::test::LogCapture log;
    ge::Node* root = newReader()->readNodeTreeFromFile("loaders.sbi");
    ASSERT_NE(root, nullptr);
    const auto& children = root->getChildren();
    // Fixes the number of children before they are fetched by index.
    ASSERT_EQ(children.size(), 5u);

    auto* button = dynamic_cast<ge::extension::ControlButton*>(children.at(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleForState(ge::extension::Control::State::DISABLED), "Off");
    // A title belongs to one state, so the text for the disabled state must not leak into the
    // normal one.
    EXPECT_NE(button->getTitleForState(ge::extension::Control::State::NORMAL), "Off");

    auto* nineSlice = dynamic_cast<ge::ui::Scale9Sprite*>(children.at(1));
    ASSERT_NE(nineSlice, nullptr);
    EXPECT_EQ(nineSlice->getAnchorPoint(), ge::Vec2::ZERO);
    // The preferred size decides the width of 20; a content size stored in the document must not
    // override it.
    EXPECT_EQ(nineSlice->getPreferredSize().width, 20.0f);
    EXPECT_EQ(nineSlice->getContentSize().width, 20.0f);  // "contentSize" is ignored

    auto* particles = dynamic_cast<ge::ParticleSystemQuad*>(children.at(3));
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->isBlendAdditive());

    EXPECT_TRUE(log.contains("The property 'isMouseEnabled' is not supported!"));
    // A property is recognised by its type as well as its name, so an integer stored under "tag"
    // but labelled is reported and not taken as the node's tag.
    EXPECT_TRUE(log.contains("Unexpected property: 'tag'!"));  // a labelled integer "tag"
    EXPECT_FALSE(log.contains("Unexpected property: 'title|4'!"));  // kept as a custom property
    // No complaint may mention the blend function, because the particle loader handles it itself;
    // the additive check above shows its effect.
    EXPECT_FALSE(log.contains("blendFunc"));
}

// A longer name with a known beginning and a name in other letter case both find nothing and give
// null, so lookup neither matches prefixes nor folds case.
TEST_F(SceneBuilderTest, LoaderLibraryMatchesNamesExactlyAndKeepsTheFirst) {
    EXPECT_NE(dynamic_cast<scenebuilder::SpriteLoader*>(library->getNodeLoader("GESprite")), nullptr);
    EXPECT_EQ(library->getNodeLoader("GESprite2"), nullptr);
    EXPECT_EQ(library->getNodeLoader("gesprite"), nullptr);
    scenebuilder::NodeLoader* first = library->getNodeLoader("GENode");
    // A second registration under a taken name is ignored. Comparing pointers proves that the same
    // loader object is still in place, not just one of the same kind.
    library->registerNodeLoader("GENode", scenebuilder::LayerLoader::create());
    EXPECT_EQ(library->getNodeLoader("GENode"), first);
}

}  // namespace
