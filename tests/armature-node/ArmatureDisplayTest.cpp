// Bone displays and skins: switching, adding and removing displays, skin
// set-up from names and texture records, colours, hit tests, and armatures
// that would show themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ArmatureNodeFixture.h"
#include "armature/DisplayManager.h"
#include "armature/NodeHitTest.h"
#include "armature/Skin.h"
#include "effects/ParticleSystemQuad.h"

namespace ge::test {
namespace {

using studio::Armature;
using studio::Bone;
using studio::DisplayManager;
using studio::Skin;

// Builds small armatures from records and checks what their bones show. A test registers the
// records by name, creates the armature, and then works through a bone or its DisplayManager,
// which holds the list of displays and the index of the current one. Calls to update or step carry
// the pose to the shown node, and tests that draw also add the armature to the scene and run a
// stage frame. Registration has to come before create, since create finds the records by name.
class ArmatureDisplayTest : public ArmatureNodeTest {
protected:
    // "rack": one bone "slot" with three displays (body, arm, nested "pin")
    // showing display 0.
    Armature* makeRack() {
        registerArmature("pin", {bone("tip", "", 0, 0, 0, {"arm.png"})},
                         {movement("still", 2, 0, true, {track("tip", {{0}, {1}})})});
        registerArmature("rack", {bone("slot", "", 0, 0, 0, {"body.png", "arm.png", "armature:pin"})},
                         {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
        // Only create needs both records to be present. The order of the two registrations is
        // free, as the ping and pong case further down shows.
        return Armature::create("rack");
    }
};

TEST_F(ArmatureDisplayTest, ChangingTheDisplayByIndex) {
    Armature* rack = makeRack();
    ASSERT_TRUE(rack);
    Bone* slot = rack->getBone("slot");
    DisplayManager* displays = slot->getDisplayManager();
    ASSERT_EQ(displays->getDecorativeDisplayList().size(), 3u);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    ge::Node* body = displays->getDisplayRenderNode();
    ASSERT_TRUE(dynamic_cast<Skin*>(body));

    // The current index changes nothing but the force flag.
    displays->changeDisplayWithIndex(0, true);
    EXPECT_EQ(displays->getDisplayRenderNode(), body);
    EXPECT_TRUE(displays->isForceChangeDisplay());

    displays->changeDisplayWithIndex(2, false);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), studio::ARMATURE_DISPLAY);
    auto* pin = dynamic_cast<Armature*>(displays->getDisplayRenderNode());
    ASSERT_TRUE(pin);
    // A nested armature is linked both ways, from bone to child and from child to bone, and the
    // two links have to change together.
    EXPECT_EQ(slot->getChildArmature(), pin);
    EXPECT_EQ(pin->getParentBone(), slot);

    // Back to a sprite: the bone no longer has a child armature.
    displays->changeDisplayWithIndex(1, false);
    EXPECT_EQ(slot->getChildArmature(), nullptr);
    // The child's link back is cut as well. pin is read after it stopped being the shown display,
    // so it has to outlive the switch.
    EXPECT_EQ(pin->getParentBone(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), studio::SPRITE_DISPLAY);

    // Indices from files outside the list mean no display.
    for (int index : {3, 99, -7}) {
        SCOPED_TRACE(index);
        // Starts each round from a shown display. Without this the second bad index would begin at
        // -1 and pass without testing anything.
        displays->changeDisplayWithIndex(1, false);
        displays->changeDisplayWithIndex(index, false);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
        EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
        EXPECT_EQ(displays->getDisplayRenderNodeType(), studio::NO_DISPLAY_KIND);
    }
    EXPECT_EQ(displays->getDisplayAt(3), nullptr);
    EXPECT_EQ(displays->getDisplayAt(-1), nullptr);
    ge::test::LogCapture capture;
    // The list holds indices 0 to 2, so 3 is the first one outside; the call logs and leaves the
    // list as it was.
    displays->removeDisplay(3);
    EXPECT_FALSE(capture.lines().empty());
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 3u);
}

TEST_F(ArmatureDisplayTest, NoDisplayToHideLeavesTheCurrentDisplayAlone) {
    // A display whose frame is missing has no node.
    registerArmature("ghost", {bone("slot", "", 0, 0, 0, {"missing.png"})},
                     {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
    Armature* ghost = Armature::create("ghost");
    ASSERT_TRUE(ghost);
    DisplayManager* displays = ghost->getBone("slot")->getDisplayManager();
    // The list entry exists even though its node does not, so the current display and its render
    // node have to be checked separately.
    studio::DecorativeDisplay* current = displays->getCurrentDisplay();
    ASSERT_TRUE(current);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    // With a node on show, an index outside the list clears the current display, as the test above
    // expects. Here there is no node to take away, and the entry stays current.
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(displays->getCurrentDisplay(), current);
}

TEST_F(ArmatureDisplayTest, AForcedDisplayStaysThroughKeyFramesButNotThroughScripts) {
    registerArmature("flip", {bone("slot", "", 0, 0, 0, {"body.png", "arm.png"})},
                     {movement("flip", 4, 0, false, {track("slot", {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 1}, {3}})})});
    Armature* armature = Armature::create("flip");
    Bone* slot = armature->getBone("slot");
    // Key frame 2 of the track asks for display 1. With the flag set before play, that request is
    // passed over and the index stays 0.
    slot->getDisplayManager()->setForceChangeDisplay(true);
    armature->getAnimation()->play("flip", 0);
    step(armature, 4);
    EXPECT_EQ(slot->getDisplayManager()->getCurrentDisplayIndex(), 0);
    // A direct call goes through despite the flag, and its false argument also clears the flag
    // that held off the key frames.
    slot->changeDisplayWithIndex(1, false);
    EXPECT_EQ(slot->getDisplayManager()->getCurrentDisplayIndex(), 1);
    EXPECT_FALSE(slot->getDisplayManager()->isForceChangeDisplay());
}

TEST_F(ArmatureDisplayTest, AddingAndRemovingDisplays) {
    Armature* rack = makeRack();
    Bone* slot = rack->getBone("slot");
    DisplayManager* displays = slot->getDisplayManager();
    {
        // The blocks share one rack, so their order matters. The list starts as body, arm, pin and
        // becomes arm, arm, pin here, then arm, arm, pin, body, then arm, pin, body, then pin,
        // body, and ends as pin, body, plain.
        SCOPED_TRACE("a record at the current index replaces the display and shows it at once");
        ge::Node* before = displays->getDisplayRenderNode();
        auto* record = studio::SpriteDisplayData::create();
        record->displayName = "arm.png";
        displays->addDisplay(record, 0);
        auto* skin = dynamic_cast<Skin*>(displays->getDisplayRenderNode());
        ASSERT_TRUE(skin);
        EXPECT_NE(skin, before);
        EXPECT_EQ(skin->getDisplayName(), "arm.png");
        EXPECT_NE(displays->getDisplayAt(0)->getDisplayData(), record);  // a copy
    }
    {
        SCOPED_TRACE("a record past the end is appended");
        auto* record = studio::SpriteDisplayData::create();
        record->displayName = "body.png";
        displays->addDisplay(record, 10);
        EXPECT_EQ(displays->getDecorativeDisplayList().size(), 4u);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    }
    {
        SCOPED_TRACE("removing the current display leaves the bone without one");
        // The index drops to -1 instead of sliding on to the display that moves into slot 0.
        displays->removeDisplay(0);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
        EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
        EXPECT_EQ(displays->getDecorativeDisplayList().size(), 3u);
    }
    {
        SCOPED_TRACE("removing a display before the current one keeps showing the same one");
        displays->changeDisplayWithIndex(1, false);
        ge::Node* shown = displays->getDisplayRenderNode();
        // pin was shown at index 1. Taking out the entry before it moves it to 0, so the index has
        // to follow down by one for the same node to stay current.
        displays->removeDisplay(0);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
        EXPECT_EQ(displays->getCurrentDisplay()->getDisplay(), shown);
    }
    {
        SCOPED_TRACE("any other node becomes a plain display moved by the bone");
        ge::Node* plain = ge::Node::create();
        slot->addDisplay(plain, 5);
        // Index 5 lay past the end, so the node was appended and is found at the list size minus
        // one, which is 2 here.
        slot->changeDisplayWithIndex(static_cast<int>(displays->getDecorativeDisplayList().size()) - 1, false);
        // This kind does not mean that nothing is shown: the render node is set, so the node
        // pointer is what tells an empty bone from a plain display.
        EXPECT_EQ(displays->getDisplayRenderNodeType(), studio::NO_DISPLAY_KIND);
        EXPECT_EQ(displays->getDisplayRenderNode(), plain);
        rack->update(0);
    }
}

TEST_F(ArmatureDisplayTest, AnAddedSkinTakesTheTransformOfTheNearestSpriteDisplay) {
    registerArmature("tailor", {bone("slot", "", 0, 0, 0, {}), bone("empty", "", 0, 0, 0, {})},
                     {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
    Armature* armature = Armature::create("tailor");
    Bone* slot = armature->getBone("slot");
    auto* record = studio::SpriteDisplayData::create();
    record->displayName = "body.png";
    // 3 and 2 differ from the 0 and 1 that a skin without a neighbour ends up with below, so a
    // match can only come from this record.
    record->skin.x = 3;
    record->skin.scaleX = 2;
    slot->addDisplay(record, 0);
    Skin* skin = Skin::createWithSpriteFrameName("arm.png");
    // The skin brings no placement of its own. It takes the values of the sprite display already
    // at index 0 of the same bone.
    slot->addDisplay(skin, 1);
    EXPECT_FLOAT_EQ(skin->getSkinData().x, 3);
    EXPECT_FLOAT_EQ(skin->getSkinData().scaleX, 2);
    EXPECT_EQ(skin->getBone(), slot);

    Skin* first = Skin::createWithSpriteFrameName("arm.png");
    // This bone has no sprite display to copy from, so the skin keeps an offset of 0 and a scale
    // of 1.
    armature->getBone("empty")->addDisplay(first, 0);
    EXPECT_FLOAT_EQ(first->getSkinData().x, 0);
    EXPECT_FLOAT_EQ(first->getSkinData().scaleX, 1);
}

TEST_F(ArmatureDisplayTest, VisibilityAndHitTests) {
    Armature* rack = makeRack();
    scene->addChild(rack);
    rack->setPosition(32, 32);
    rack->update(0);
    DisplayManager* displays = rack->getBone("slot")->getDisplayManager();
    // The body skin, 4 x 8 centred on the bone at (32, 32).
    EXPECT_TRUE(displays->containPoint(32, 32));
    EXPECT_TRUE(displays->containPoint(30, 28));  // on the corner
    // The skin covers x 30 to 34 and y 28 to 36, edges included, so 35 is one unit too far to the
    // right.
    EXPECT_FALSE(displays->containPoint(35, 32));
    displays->setVisible(false);
    EXPECT_FALSE(displays->containPoint(32, 32));
    displays->setVisible(true);
    displays->changeDisplayWithIndex(2, false);
    EXPECT_FALSE(displays->containPoint(32, 32));  // a nested armature is never hit

    // Hiding before any display exists does not hide a later one.
    registerArmature("late", {bone("slot", "", 0, 0, 0, {"body.png"}), bone("rest", "", 0, 0, 0, {"arm.png"})},
                     {movement("show", 4, 0, false, {track("rest", {{0}, {3}})})});
    Armature* late = Armature::create("late");
    // The movement has a track for rest only, so slot starts with no display although its list
    // holds one.
    DisplayManager* lateDisplays = late->getBone("slot")->getDisplayManager();
    ASSERT_EQ(lateDisplays->getDisplayRenderNode(), nullptr);
    lateDisplays->setVisible(false);
    // setVisible acts on the node shown at the time and is not remembered for the next one, so
    // this display comes up visible.
    lateDisplays->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(lateDisplays->getDisplayRenderNode()->isVisible());
}

TEST_F(ArmatureDisplayTest, TheBoneAtAPointIsTheOneDrawnLast) {
    registerHero();
    Armature* hero = Armature::create("hero");
    scene->addChild(hero);
    hero->setPosition(32, 32);
    // A child that is not a bone is passed over.
    hero->addChild(ge::Node::create(), 5);
    hero->update(0);
    // The answer depends on the order of the children, so they are sorted before asking, and again
    // after the z order changes.
    hero->sortAllChildren();
    // The arm (z 1) spans x 34..38 and overlaps nothing; move it onto the body.
    hero->getBone("arm")->setPosition(-4, 0);
    // The dirty mark makes the next update take up the new offset. The arm then moves from x
    // 34..38 to 30..34, and both bones cover (32, 32).
    hero->getBone("arm")->setTransformDirty(true);
    hero->update(0);
    EXPECT_EQ(hero->getBoneAtPoint(32, 32), hero->getBone("arm"));
    // At z -1 the arm is drawn under the body, so the same point now belongs to the body.
    hero->getBone("arm")->setLocalZOrder(-1);
    hero->sortAllChildren();
    EXPECT_EQ(hero->getBoneAtPoint(32, 32), hero->getBone("body"));
    EXPECT_EQ(hero->getBoneAtPoint(0, 0), nullptr);
}

TEST_F(ArmatureDisplayTest, ContentHitTestEdges) {
    ge::Node* node = ge::Node::create();
    struct Case {
        const char* what;
        ge::Size size;
        ge::Vec2 point;
        bool inside;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"inside", {10, 20}, {5, 5}, true},
        {"far corner", {10, 20}, {10, 20}, true},
        {"origin", {10, 20}, {0, 0}, true},
        {"just outside", {10, 20}, {10.01f, 5}, false},
        {"zero size at the origin", {0, 0}, {0, 0}, true},
        {"zero size elsewhere", {0, 0}, {0.5f, 0}, false},
        {"negative width", {-10, 20}, {-5, 5}, false},
        {"not a number", {10, 20}, {nan, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->setContentSize(c.size);
        // No row uses (-1, -1), so a match below proves that the function wrote the local point,
        // for misses as well as for hits.
        ge::Vec2 local(-1, -1);
        EXPECT_EQ(studio::nodeContentContainsPoint(node, c.point, local), c.inside);
        // A NaN is not equal even to itself, so comparing the local point would fail for that row
        // whatever the function did.
        if (!std::isnan(c.point.x)) {
            EXPECT_EQ(local, c.point);
        }
    }
    // The size is still 10 by 20 from the last row. With the node at x 100, the world point 5
    // becomes 5 - 100 = -95 in its own space: a miss, but the local point is still filled in.
    node->setPosition(100, 0);
    ge::Vec2 local;
    EXPECT_FALSE(studio::nodeContentContainsPoint(node, ge::Vec2(5, 5), local));
    EXPECT_EQ(local, ge::Vec2(-95, 5));
}

TEST_F(ArmatureDisplayTest, SkinsFindTheirFramesAndTextureRecordsByName) {
    auto* cache = ge::SpriteFrameCache::getInstance();
    // Gives existing frames a second name: folder/name.png is the body frame and name.png the arm
    // frame. The display names registered below can then differ from the frame names in folder or
    // extension.
    cache->addSpriteFrame(cache->getSpriteFrameByName("body.png"), "folder/name.png");
    cache->addSpriteFrame(cache->getSpriteFrameByName("arm.png"), "name.png");
    auto* texture = studio::TextureData::create();
    // The record carries no extension, so a display named with .png has to lose it before the
    // lookup.
    texture->name = "folder/name";
    texture->pivotX = 0.25f;
    texture->pivotY = 0.75f;
    studio::ArmatureDataManager::getInstance()->addTextureData("folder/name", texture);
    registerArmature("names", {bone("slot", "", 0, 0, 0, {"folder/name.png", "folder/name", "name.jpg", ""})},
                     {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
    Armature* armature = Armature::create("names");
    ASSERT_TRUE(armature);
    const auto& list = armature->getBone("slot")->getDisplayManager()->getDecorativeDisplayList();
    auto skinAt = [&](size_t i) { return dynamic_cast<Skin*>(list.at(i)->getDisplay()); };
    // Display 0 is named with its extension and display 1 without. Both have to end at the same
    // frame and at the same texture record, whose pivot becomes the anchor.
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(skinAt(i));
        EXPECT_EQ(skinAt(i)->getDisplayName(), "folder/name.png");
        EXPECT_EQ(skinAt(i)->getAnchorPoint(), ge::Vec2(0.25f, 0.75f));
    }
    // There is no frame called name.jpg, but name.png is found in its place. No texture record was
    // added for that name, so the anchor stays at the centre.
    ASSERT_TRUE(skinAt(2));
    EXPECT_EQ(skinAt(2)->getDisplayName(), "name.png");
    EXPECT_EQ(skinAt(2)->getAnchorPoint(), ge::Vec2(0.5f, 0.5f));
    ASSERT_TRUE(skinAt(3));
    EXPECT_EQ(skinAt(3)->getDisplayName(), "");
    EXPECT_EQ(skinAt(3)->getTextureRect().size, ge::Size::ZERO);
}

TEST_F(ArmatureDisplayTest, TheSkinOffsetComesFromTheDisplayFromVersionPointThree) {
    for (float version : {0.2f, 0.3f}) {
        SCOPED_TRACE(version);
        studio::BoneData* record = bone("slot", "", 6, 7, 0, {"body.png"});
        // The bone's x of 6 and the display's x of 2 differ on purpose: the value found in the
        // skin tells which record it was taken from.
        static_cast<studio::SpriteDisplayData*>(record->displays.at(0))->skin.x = 2;
        // Both rounds use the name offset, so the second registration has to replace the first for
        // the new version to count.
        registerArmature("offset", {record}, {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})}, version);
        Armature* armature = Armature::create("offset");
        auto* skin = dynamic_cast<Skin*>(armature->getBone("slot")->getDisplayRenderNode());
        ASSERT_TRUE(skin);
        // Data at 0.2 takes the bone's 6, while 0.3 itself already takes the display's 2.
        EXPECT_FLOAT_EQ(skin->getSkinData().x, version < 0.3f ? 6 : 2);
    }
}

TEST_F(ArmatureDisplayTest, SkinSkewsAreDegreesAndAHiddenSkinCollapsesItsQuad) {
    Skin* skin = Skin::createWithSpriteFrameName("body.png");
    ASSERT_TRUE(skin);
    studio::BaseData values;
    values.skewX = 0.5f;
    values.skewY = 0.5f;
    skin->setSkinData(values);
    // The records hold radians and the node holds degrees: 0.5 * 180 / pi is 28.6479. The y skew
    // also changes its sign.
    EXPECT_NEAR(skin->getRotationSkewX(), 28.6479f, 1e-3);
    EXPECT_NEAR(skin->getRotationSkewY(), -28.6479f, 1e-3);
    skin->updateTransform();
    // Checked while the skin is visible, so the zero corners further down can only come from
    // hiding it.
    EXPECT_NE(skin->getQuad().tr.vertices, ge::Vec3(0, 0, 0));
    skin->setVisible(false);
    skin->updateTransform();
    for (const ge::V3F_C4B_T2F* corner : {&skin->getQuad().bl, &skin->getQuad().br, &skin->getQuad().tl, &skin->getQuad().tr}) {
        EXPECT_EQ(corner->vertices, ge::Vec3(0, 0, 0));
    }
    ge::test::LogCapture capture;
    EXPECT_EQ(Skin::createWithSpriteFrameName("nothing.png"), nullptr);
    // The text is matched letter for letter, so the message and this string have to change
    // together.
    EXPECT_TRUE(capture.contains("Cann't find GESpriteFrame with nothing.png. Please check your .plist file"));
}

TEST_F(ArmatureDisplayTest, TheDisplayTakesTheCascadedColourTimesTheTweenColour) {
    registerHero();
    Armature* hero = Armature::create("hero");
    scene->addChild(hero);
    Bone* body = hero->getBone("body");
    // Only the tween alpha is changed, so the skin keeps the armature's colour unmixed and its
    // opacity becomes 255 * 128 / 255 = 128.
    body->getTweenData()->a = 128;
    hero->setColor(ge::Color3B(255, 128, 0));
    ge::Node* skin = body->getDisplayRenderNode();
    EXPECT_EQ(skin->getColor(), ge::Color3B(255, 128, 0));
    EXPECT_EQ(skin->getOpacity(), 128);
    // The bone's own colour does not last.
    body->setColor(ge::Color3B(0, 0, 255));
    // Blue multiplied by this colour would be black. Expecting the armature's colour alone shows
    // that the cascade replaces the bone's own colour and does not mix the two.
    hero->setColor(ge::Color3B(255, 128, 0));
    EXPECT_EQ(body->getDisplayedColor(), ge::Color3B(255, 128, 0));
}

TEST_F(ArmatureDisplayTest, AParticleDisplayMovesAndScalesWithItsBoneButDoesNotTurn) {
    studio::BoneData* record = bone("torch", "", 0, 0, 0, {});
    auto* fire = studio::ParticleDisplayData::create();
    fire->displayName = std::string(GE_TEST_FIXTURES) + "/particles/finite.plist";
    // The particle record is attached to the bone data before registration, so that create finds
    // it like any other display.
    record->addDisplayData(fire);
    registerArmature("torchbearer", {record},
                     {movement("wave", 10, 0, false,
                               {track("torch", {{0, 10, 5, 0.5f}, {9, 10, 5, 0.5f}})})});
    Armature* armature = Armature::create("torchbearer");
    ASSERT_TRUE(armature);
    scene->addChild(armature);
    armature->getAnimation()->play("wave");
    step(armature, 2);
    auto* system = dynamic_cast<ge::ParticleSystemQuad*>(armature->getBone("torch")->getDisplayRenderNode());
    ASSERT_TRUE(system);
    EXPECT_EQ(system->getParent(), armature);
    // The system has the armature as its parent but is not among its children. Ordinary removal of
    // children would therefore miss that pointer, and it has to be cleared separately when the
    // armature goes.
    EXPECT_FALSE(armature->getChildren().contains(system));
    // Both key frames hold the same pose, so the expected place does not depend on how far two
    // steps get.
    EXPECT_NEAR(system->getPositionX(), 10, 1e-3);
    EXPECT_NEAR(system->getPositionY(), 5, 1e-3);
    EXPECT_EQ(system->getRotation(), 0);
    stage.frame();  // drawn through its own visit
    // The system outlives the armature without pointing back at it.
    ge::RefPtr<ge::ParticleSystemQuad> kept(system);
    armature->removeFromParent();
    stage.frame();
    EXPECT_EQ(kept->getParent(), nullptr);
}

TEST_F(ArmatureDisplayTest, AnArmatureThatWouldShowItselfIsRefused) {
    LogCapture capture;
    {
        SCOPED_TRACE("directly, from its records");
        registerArmature("loop", {bone("slot", "", 0, 0, 0, {"armature:loop"})},
                         {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
        Armature* loop = Armature::create("loop");
        // Creation itself succeeds. Only the display that would close the loop is left out, and
        // the log names the armature.
        ASSERT_TRUE(loop);
        EXPECT_EQ(loop->getBone("slot")->getDisplayRenderNode(), nullptr);
        EXPECT_TRUE(capture.contains("loop"));
        step(loop, 5);
    }
    {
        SCOPED_TRACE("through another armature");
        registerArmature("ping", {bone("slot", "", 0, 0, 0, {"armature:pong"})},
                         {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
        registerArmature("pong", {bone("slot", "", 0, 0, 0, {"armature:ping"})},
                         {movement("show", 4, 0, false, {track("slot", {{0}, {3}})})});
        Armature* ping = Armature::create("ping");
        ASSERT_TRUE(ping);
        auto* pong = dynamic_cast<Armature*>(ping->getBone("slot")->getDisplayRenderNode());
        ASSERT_TRUE(pong);
        // The chain is cut at the second level: ping shows pong, and the slot of that pong, which
        // asks for ping again, stays empty.
        EXPECT_EQ(pong->getBone("slot")->getDisplayRenderNode(), nullptr);
        // Drawing walks through the nested displays, so it would not come to an end if the loop
        // were still there.
        scene->addChild(ping);
        stage.frame();
    }
    {
        SCOPED_TRACE("added by a script");
        registerHero();
        Armature* hero = Armature::create("hero");
        Armature* other = Armature::create("hero");
        // An armature cannot be shown by its own bone, so the arm keeps the single display it had.
        hero->getBone("arm")->addDisplay(hero, 0);
        other->getBone("arm")->addDisplay(hero, 1);
        other->getBone("arm")->changeDisplayWithIndex(1, false);
        // Makes sure that other really shows hero before the loop is tried; otherwise the refusal
        // below would prove nothing.
        ASSERT_EQ(hero->getParentBone(), other->getBone("arm"));
        // Accepting this would make hero show other while other shows hero. The body's display 0
        // has to stay the node it already had on show.
        hero->getBone("body")->addDisplay(other, 0);  // other shows hero already
        EXPECT_EQ(hero->getBone("arm")->getDisplayManager()->getDecorativeDisplayList().size(), 1u);
        EXPECT_EQ(hero->getBone("body")->getDisplayManager()->getDisplayAt(0)->getDisplay(),
                  hero->getBone("body")->getDisplayRenderNode());
        // Stepping other also reaches the hero nested in it, so this covers the links left after
        // the refusals.
        step(other, 3);
    }
}

TEST_F(ArmatureDisplayTest, BoneTreeChanges) {
    registerArmature("tree", {bone("root", "", 0, 0, 0, {"body.png"}), bone("mid", "root", 1, 0, 0, {"body.png"}),
                              bone("leaf", "mid", 1, 0, 0, {"body.png"}), bone("other", "", 0, 0, 0, {})},
                     {movement("show", 4, 0, false,
                               {track("root", {{0}, {3}}), track("mid", {{0}, {3}}), track("leaf", {{0}, {3}})})});
    Armature* tree = Armature::create("tree");
    ASSERT_TRUE(tree);
    Bone* root = tree->getBone("root");
    Bone* mid = tree->getBone("mid");
    Bone* leaf = tree->getBone("leaf");
    LogCapture capture;
    // Loops are refused.
    root->addChildBone(root);
    // mid already hangs below root, so this would close a loop of two; the next call tries the
    // same from leaf, two levels down.
    mid->addChildBone(root);
    tree->changeBoneParent(root, "leaf");
    EXPECT_EQ(root->getParentBone(), nullptr);
    // One line for each of the three refusals, so none of them passes in silence.
    EXPECT_EQ(capture.lines().size(), 3u);
    // A parent the armature does not hold makes the bone a root bone.
    tree->changeBoneParent(leaf, "nobody");
    EXPECT_EQ(leaf->getParentBone(), nullptr);
    tree->changeBoneParent(leaf, "other");
    EXPECT_EQ(leaf->getParentBone(), tree->getBone("other"));
    // Removing with recursion detaches the whole branch.
    tree->changeBoneParent(leaf, "mid");
    // leaf was put back under mid just before, so the branch has two bones and the recursion has
    // something to reach.
    tree->removeBone(mid, true);
    EXPECT_EQ(tree->getBone("mid"), nullptr);
    // leaf and mid are read after they left the armature, so the bones have to outlive their
    // removal.
    EXPECT_EQ(leaf->getParentBone(), nullptr);
    EXPECT_EQ(mid->getParentBone(), nullptr);
    EXPECT_TRUE(root->getChildBones().empty());
    // Runs the animation although it still has tracks for the removed bones; those tracks have to
    // be tolerated.
    step(tree, 2);
    // An empty parent name leaves the bone outside the tree.
    Bone* other = tree->getBone("other");
    tree->changeBoneParent(other, "");
    step(tree, 2);
    EXPECT_EQ(tree->getBone("other"), other);
}

TEST_F(ArmatureDisplayTest, SettingTheSameChildArmatureOrZOrderChangesNothing) {
    Armature* rack = makeRack();
    Bone* slot = rack->getBone("slot");
    slot->changeDisplayWithIndex(2, false);
    Armature* pin = slot->getChildArmature();
    ASSERT_TRUE(pin);
    // A replaced child loses its parent bone, as the null case below shows, so the same pointer
    // must not be handled as a replacement.
    slot->setChildArmature(pin);
    EXPECT_EQ(pin->getParentBone(), slot);
    slot->setChildArmature(nullptr);
    EXPECT_EQ(pin->getParentBone(), nullptr);

    rack->sortAllChildren();
    const int order = slot->getLocalZOrder();
    slot->setLocalZOrder(order);
    rack->addChild(ge::Node::create(), order);  // sorted later by arrival
    // auto makes a copy of the list here. A reference would compare the list with itself and pass
    // whatever happened.
    const auto before = rack->getChildren().raw();
    slot->setLocalZOrder(order);
    EXPECT_EQ(rack->getChildren().raw(), before);
}

TEST_F(ArmatureDisplayTest, OffsetPointOfAnArmatureWithoutDisplays) {
    registerArmature("bare", {bone("slot", "", 0, 0, 0, {})},
                     {movement("show", 4, 0, false, {track("slot", {{0, 0, 0, 0, -1}, {3, 0, 0, 0, -1}})})});
    Armature* bare = Armature::create("bare");
    ASSERT_TRUE(bare);
    // Kept by value, because the call below is the one that may change it.
    const ge::Vec2 anchor = bare->getAnchorPoint();
    bare->updateOffsetPoint();
    // With no display there are no bounds, so the size is zero. An anchor worked out as offset
    // over size would divide by zero, so the old anchor has to stay.
    EXPECT_EQ(bare->getContentSize(), ge::Size::ZERO);
    EXPECT_EQ(bare->getAnchorPoint(), anchor);

    registerHero();
    Armature* hero = Armature::create("hero");
    // Body 28..32 wide... the body spans x -2..2, the arm 2..6, both y -4..4.
    EXPECT_EQ(hero->getContentSize(), ge::Size(8, 8));
    // Together the bones span x -2..6 and y -4..4, which gives 8 by 8. The offset is the way from
    // the lower left corner to the origin, (2, 4), and the anchor sits on that same point.
    EXPECT_EQ(hero->getOffsetPoints(), ge::Vec2(2, 4));
    EXPECT_EQ(hero->getAnchorPointInPoints(), ge::Vec2(2, 4));
}

}  // namespace
}  // namespace ge::test

namespace ge::test {
namespace {

TEST_F(ArmatureDisplayTest, CollisionBodiesFollowTheShownSkin) {
    auto* texture = studio::TextureData::create();
    texture->name = "body";
    texture->width = 4;
    texture->height = 8;
    auto* contour = studio::ContourData::create();
    for (const ge::Vec2& v : {ge::Vec2(0, 0), ge::Vec2(2, 0), ge::Vec2(2, 2)}) contour->addVertex(v);
    texture->addContourData(contour);
    // Filed under body, without an extension, and before create, so that the skin for body.png
    // finds its contour. No such record is added for the arm.
    studio::ArmatureDataManager::getInstance()->addTextureData("body", texture);
    registerArmature("boxer", {bone("fist", "", 10, 0, 0, {"body.png", "arm.png"})},
                     {movement("jab", 10, 0, false, {track("fist", {{0, 0}, {9, 9}})})});
    Armature* boxer = Armature::create("boxer");
    ASSERT_TRUE(boxer);
    boxer->setPosition(20, 30);
    scene->addChild(boxer);
    Bone* fist = boxer->getBone("fist");
    studio::ColliderDetector* detector = fist->getColliderDetector();
    ASSERT_TRUE(detector);
    EXPECT_TRUE(detector->getActive());
    boxer->getAnimation()->play("jab");
    step(boxer, 10);
    // Contour points are relative to the skin's anchor, mapped into the
    // armature's parent: the fist at 10 + 9, the armature at (20, 30).
    ASSERT_EQ(detector->getBodies().size(), 1u);
    // Refers to the body's own vertices, not to a copy, so it is used only before the display
    // changes below.
    const std::vector<ge::Vec2>& points = detector->getBodies().at(0)->getTransformedVertices();
    ASSERT_EQ(points.size(), 3u);
    // The first two contour points lie 2 apart and are still 2 apart after mapping, so no scale
    // has crept in.
    EXPECT_NEAR(points[1].x - points[0].x, 2, 1e-4);
    // The first contour point is (0, 0), so it lands on the fist itself: 20 + 10 + 9 = 39 across
    // and 30 up.
    EXPECT_NEAR(points[0].x, 39, 1e-3);
    EXPECT_NEAR(points[0].y, 30, 1e-3);
    boxer->drawColliders();
    // Another display has no bodies; the detector stops following.
    fist->changeDisplayWithIndex(1, false);
    // The bone answers for its current display only. The earlier detector still exists, which is
    // why it can be asked below whether it was switched off.
    EXPECT_EQ(fist->getColliderDetector(), nullptr);
    EXPECT_FALSE(detector->getActive());
    stage.frame();
}

}  // namespace
}  // namespace ge::test
