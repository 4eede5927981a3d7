// The timeline records and the builder's own actions.
#include <gtest/gtest.h>

#include "SceneBuilderFixture.h"
#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scenebuilder/SBAnimationManager.h"
#include "scenebuilder/SBSequence.h"

namespace {

using sbtest::SceneBuilderTest;
using namespace scenebuilder;

TEST_F(SceneBuilderTest, NewRecordsStartEmpty) {
    auto sequence = ge::RefPtr<SBSequence>::adopt(new SBSequence());
    EXPECT_EQ(sequence->getDuration(), 0.0f);
    EXPECT_EQ(sequence->getSequenceId(), 0);
    EXPECT_EQ(sequence->getChainedSequenceId(), 0);
    EXPECT_EQ(sequence->getCallbackChannel(), nullptr);
    auto keyframe = ge::RefPtr<SBKeyframe>::adopt(new SBKeyframe());
    EXPECT_EQ(keyframe->getEasingType(), static_cast<int>(EasingType::Instant));

    // Setting the held channel again keeps it alive.
    auto* channel = new SBSequenceProperty();
    // The count goes from 1 at creation to 2 here and back to 1 after release(), leaving the
    // sequence as sole owner. Setting the same pointer again must therefore not drop the old
    // reference before taking the new one, or the channel would die in between.
    sequence->setCallbackChannel(channel);
    channel->release();
    sequence->setCallbackChannel(sequence->getCallbackChannel());
    ASSERT_EQ(sequence->getCallbackChannel(), channel);
    EXPECT_EQ(channel->getReferenceCount(), 1u);
}

TEST_F(SceneBuilderTest, RotationsTakeThePlainDifference) {
    auto* node = ge::Node::create();
    scene->addChild(node);
    // From 350 to 10 the plain difference is -340, so half way the node stands at 350 - 170 = 180.
    // Taking the shorter way round would pass through 0 instead.
    node->setRotation(350.0f);
    node->runAction(SBRotateTo::create(1.0f, 10.0f));
    auto* actions = stage->director->getActionManager();
    actions->update(0.0f);  // the first step starts the action
    advance(0.5f, 0.25f);
    EXPECT_NEAR(node->getRotation(), 180.0f, 0.01f);
    advance(0.5f, 0.25f);
    EXPECT_NEAR(node->getRotation(), 10.0f, 0.01f);
    EXPECT_EQ(SBRotateTo::create(1.0f, 10.0f)->reverse(), nullptr);

    node->setRotationSkewX(0.0f);
    node->runAction(SBRotateXTo::create(1.0f, 90.0f));
    actions->update(0.0f);
    advance(0.5f, 0.25f);
    EXPECT_NEAR(node->getRotationSkewX(), 45.0f, 0.01f);
    // The cast proves that clone() keeps the concrete class and does not fall back to a base
    // action.
    EXPECT_NE(dynamic_cast<SBRotateYTo*>(SBRotateYTo::create(1.0f, 1.0f)->clone()), nullptr);
}

TEST_F(SceneBuilderTest, InstantEaseReachesTheEndOnTheFirstFrame) {
    auto* node = ge::Node::create();
    scene->addChild(node);
    node->setOpacity(0);
    node->runAction(SBEaseInstant::create(ge::FadeTo::create(1.0f, 255)));
    // Exactly one update runs, and it is the one that starts the action. A bare FadeTo over a
    // second would still be near 0 here; the wrapper hands it the end value at once.
    advance(1.0f / 60.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(SBEaseInstant::create(nullptr), nullptr);
}

TEST_F(SceneBuilderTest, SpriteFrameActionSetsItsFrameBothWays) {
    auto* texture = stage->director->getTextureCache()->addImage("red.png");
    ASSERT_NE(texture, nullptr);
    auto* frame = ge::SpriteFrame::createWithTexture(texture, ge::Rect(0, 0, 2, 2));
    auto* sprite = ge::Sprite::create();
    scene->addChild(sprite);
    // The reversed action has no earlier frame to restore, so it must set the same one. The 2 x 2
    // rectangle makes that visible in the width.
    sprite->runAction(SBSetSpriteFrame::create(frame)->reverse());
    advance(1.0f / 60.0f);
    EXPECT_EQ(sprite->getSpriteFrame()->getRect().size.width, 2.0f);
    // Without a frame nothing changes.
    sprite->runAction(SBSetSpriteFrame::create(nullptr));
    advance(1.0f / 60.0f);
    EXPECT_EQ(sprite->getContentSize().width, 2.0f);
}

// Type 0 jumps to the end, type 1 returns the action unwrapped, and types 2 and 6 take the option
// as rate and period. For types 8 and 13 only the chosen class is checked.
TEST_F(SceneBuilderTest, EasingTypesWrapSegmentsButNeverSequences) {
    auto manager = ge::RefPtr<SBAnimationManager>::adopt(new SBAnimationManager());
    auto ease = [&](int type, float option) {
        return manager->easedAction(ge::MoveTo::create(1.0f, ge::Vec2(1, 1)), type, option);
    };
    auto* in = dynamic_cast<ge::EaseIn*>(ease(2, 2.0f));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getRate(), 2.0f);
    auto* elastic = dynamic_cast<ge::EaseElasticOut*>(ease(6, 0.3f));
    ASSERT_NE(elastic, nullptr);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    EXPECT_NE(dynamic_cast<ge::EaseBounceIn*>(ease(8, 5.0f)), nullptr);
    EXPECT_NE(dynamic_cast<ge::EaseBackInOut*>(ease(13, 0.0f)), nullptr);
    EXPECT_NE(dynamic_cast<SBEaseInstant*>(ease(0, 0.0f)), nullptr);
    EXPECT_NE(dynamic_cast<ge::MoveTo*>(ease(1, 0.0f)), nullptr);
    // The capture has to exist before the next call, because the unknown type 14 logs its message
    // while easing. The action still comes back unwrapped, so the segment plays without easing.
    ge::test::LogCapture log;
    EXPECT_NE(dynamic_cast<ge::MoveTo*>(ease(14, 0.0f)), nullptr);
    EXPECT_TRUE(log.contains("SBReader: Unkown easing type 14"));
    auto* sequence = ge::Sequence::createWithTwoActions(ge::DelayTime::create(1.0f), ge::Show::create());
    // A sequence is returned as the very same pointer even for a type that would wrap a plain
    // segment.
    EXPECT_EQ(manager->easedAction(sequence, 5, 0.3f), sequence);
}

TEST_F(SceneBuilderTest, SoundChannelDelaysCountFromTheStart) {
    auto manager = ge::RefPtr<SBAnimationManager>::adopt(new SBAnimationManager());
    auto channel = ge::RefPtr<SBSequenceProperty>::adopt(new SBSequenceProperty());
    for (float time : {0.0f, 1.5f}) {
        auto* keyframe = ge::createWith<SBKeyframe>();
        keyframe->setTime(time);
        keyframe->setValue(ge::Value(ge::ValueVector{ge::Value("ping.wav"), ge::Value(2.0f), ge::Value(0.0f),
                                                     ge::Value(1.0f)}));
        // getKeyframes() hands out the channel's own list, so the push changes the channel itself.
        channel->getKeyframes().pushBack(keyframe);
    }
    auto* action = manager->actionForSoundChannel(channel.get());
    ASSERT_NE(action, nullptr);
    // Keyframes at 0 and 1.5 give a total of 1.5: the last start time sets the length and the
    // sounds add nothing to it. A channel without keyframes yields no action at all, which callers
    // must expect as null.
    EXPECT_FLOAT_EQ(action->getDuration(), 1.5f);
    auto empty = ge::RefPtr<SBSequenceProperty>::adopt(new SBSequenceProperty());
    EXPECT_EQ(manager->actionForSoundChannel(empty.get()), nullptr);
    EXPECT_EQ(manager->actionForCallbackChannel(empty.get()), nullptr);
}

TEST_F(SceneBuilderTest, MovedAnimationsFollowTheNewNode) {
    auto manager = ge::RefPtr<SBAnimationManager>::adopt(new SBAnimationManager());
    auto* root = ge::Node::create();
    auto* from = ge::Node::create();
    auto* to = ge::Node::create();
    root->addChild(from);
    root->addChild(to);
    scene->addChild(root);
    manager->setRootNode(root);
    manager->setBaseValue(ge::Value(static_cast<unsigned char>(40)), from, "opacity");
    SBAnimationManager::SequencesById none;
    // Registers the node under sequence id 0 with no animated property. The opacity seen at the
    // end can then come only from the base value of 40.
    none[0] = SBAnimationManager::PropertyMap();
    manager->addNode(from, none);
    auto* sequence = ge::createWith<SBSequence>();
    // The record keeps its initial id 0, which is the id run below. The chained id is set to -1
    // because the initial 0 would name this same sequence.
    sequence->setDuration(1.0f);
    sequence->setChainedSequenceId(-1);
    manager->getSequences().pushBack(sequence);

    manager->moveAnimationsFromNode(from, to);
    // Running the sequence applies the base values. After the move they are looked up under the
    // new node, so it gets 40 while the old one keeps its untouched 255.
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.0f);
    EXPECT_EQ(to->getOpacity(), 40);
    EXPECT_EQ(from->getOpacity(), 255);
}

}  // namespace
