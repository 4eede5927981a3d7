// What a script can do wrong with armatures, bones and players: objects kept
// past their owners, listeners that tear the armature down while events are
// delivered, lone bones and null arguments. Nothing may crash or read freed
// memory (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include "ArmatureNodeFixture.h"
#include "armature/DisplayManager.h"
#include "armature/Skin.h"

namespace ge::test {
namespace {

using studio::Armature;
using studio::Bone;

TEST_F(ArmatureNodeTest, ListenersMayRemoveTheArmatureAndItsBonesWhileEventsAreDelivered) {
    registerArmature("drummer", {bone("body", "", 0, 0, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                     {movement("beat", 5, 0, false,
                               {track("body", {{0}, {1, 0, 0, 0, 0, 0, "a"}, {2, 0, 0, 0, 0, 0, "b"}, {4}}),
                                track("arm", {{0}, {1, 0, 0, 0, 0, 0, "c"}, {4}})})});
    Armature* armature = Armature::create("drummer");
    ASSERT_TRUE(armature);
    scene->addChild(armature);
    int frames = 0, movements = 0;
    armature->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string&, int, int) {
        ++frames;
        Armature* owner = bone->getArmature();
        if (owner) owner->removeBone(owner->getBone("arm"), true);
    });
    armature->getAnimation()->setMovementEventCallFunc(
        [&](Armature* a, studio::MovementEventType, const std::string&) {
            ++movements;
            a->removeFromParent();  // the last reference but the delivery's
        });
    armature->getAnimation()->play("beat");
    movements = 0;
    scene->addChild(armature);
    armature->update(10.0f / 60.0f);
    EXPECT_GE(frames, 2);
    EXPECT_EQ(movements, 1);
    stage.frame();
}

TEST_F(ArmatureNodeTest, PiecesKeptByAScriptOutliveTheirArmature) {
    registerArmature("sword", {bone("blade", "", 0, 0, 0, {"arm.png"})},
                     {movement("still", 2, 0, true, {track("blade", {{0}, {1}})})});
    registerArmature("knight", {bone("hand", "", 0, 0, 0, {"armature:sword", "body.png"})},
                     {movement("hold", 4, 0, true, {track("hand", {{0}, {3}})})});
    ge::RefPtr<studio::ArmatureAnimation> player;
    ge::RefPtr<Bone> hand;
    ge::RefPtr<Armature> sword;
    ge::RefPtr<studio::Skin> skin;
    ge::RefPtr<studio::Tween> tween;
    {
        ge::RefPtr<Armature> knight(Armature::create("knight"));
        ASSERT_TRUE(knight);
        knight->getAnimation()->play("hold");
        player = knight->getAnimation();
        hand = knight->getBone("hand");
        sword = hand->getChildArmature();
        skin = dynamic_cast<studio::Skin*>(hand->getDisplayManager()->getDisplayAt(1)->getDisplay());
        tween = hand->getTween();
        ASSERT_TRUE(sword && skin);
    }
    stage.frame();  // the frame's autorelease pool lets the knight go
    // The knight is gone; nothing kept points at it.
    player->update(1 / 60.0f);
    player->play("hold");
    player->gotoAndPlay(1);
    player->setSpeedScale(3);
    EXPECT_EQ(player->getCurrentMovementID(), "");
    hand->update(1 / 60.0f);
    hand->changeDisplayWithIndex(1, false);
    EXPECT_EQ(sword->getParentBone(), nullptr);
    sword->update(1 / 60.0f);
    skin->updateArmatureTransform();
    EXPECT_EQ(skin->getNodeToWorldTransform(), skin->getNodeToParentTransform());
    tween->update(1 / 60.0f);
    hand = nullptr;  // the bone goes; the tween forgets it
    tween->update(1 / 60.0f);
    tween->gotoAndPlay(0);
}

TEST_F(ArmatureNodeTest, LoneBonesAndNullArgumentsAreHarmless) {
    LogCapture capture;
    Bone* lone = Bone::create();
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->getName(), "");
    ASSERT_TRUE(lone->getBoneData());
    ASSERT_TRUE(lone->getTween());
    EXPECT_EQ(lone->getDisplayRenderNode(), nullptr);
    lone->update(1 / 60.0f);
    lone->setBoneData(nullptr);
    lone->addChildBone(nullptr);
    lone->addDisplay(static_cast<studio::DisplayData*>(nullptr), 0);
    lone->addDisplay(static_cast<ge::Node*>(nullptr), 0);  // a plain display without a node
    lone->changeDisplayWithIndex(0, false);
    lone->changeDisplayWithName("nothing", false);
    lone->removeDisplay(0);
    lone->removeDisplay(0);
    lone->getTween()->play(nullptr, 0, 0, 0, 0);
    lone->getTween()->gotoAndPlay(5);
    lone->getTween()->update(1 / 60.0f);

    registerHero();
    Armature* hero = Armature::create("hero");
    hero->addBone(nullptr, "");
    hero->removeBone(nullptr, true);
    hero->removeBone(lone, true);  // not its bone
    hero->changeBoneParent(nullptr, "body");
    hero->setAnimation(nullptr);
    hero->addBone(lone, "body");
    EXPECT_EQ(lone->getParentBone(), hero->getBone("body"));
    Armature* other = Armature::create("hero");
    other->addBone(lone, "");  // a bone of another armature is refused
    EXPECT_EQ(lone->getArmature(), hero);
    // A bone added under the name of an existing one replaces it.
    Bone* twin = Bone::create("arm");
    Bone* arm = hero->getBone("arm");
    hero->addBone(twin, "");
    EXPECT_EQ(hero->getBone("arm"), twin);
    EXPECT_EQ(arm->getArmature(), nullptr);
    hero->getAnimation()->play("walk");
    step(hero, 20);
    // One-frame tracks and a zero-length movement.
    registerArmature("blink", {bone("body", "", 0, 0, 0, {"body.png"})},
                     {movement("one", 1, 0, true, {track("body", {{0, 3}})}),
                      movement("none", 0, 0, false, {track("body", {{0, 4}})})});
    Armature* blink = Armature::create("blink");
    for (const char* name : {"one", "none"}) {
        blink->getAnimation()->play(name, 3);
        blink->getAnimation()->gotoAndPlay(0);
        step(blink, 5);
    }
}

}  // namespace
}  // namespace ge::test
