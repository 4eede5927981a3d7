// UI animations on a stepped clock: seeking between key frames, playing to
// the end with one callback, looping once per cycle, what the end callback
// asks for, the easing curve of every code, and the lifetimes a script can
// get wrong (an object dropped while it plays, a file read again while its
// animation plays, a loop with nothing to play, two frames at one index).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "StudioFixture.h"
#include "TestSupport.h"
#include "core/LogLevel.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "studio/ActionFrame.h"
#include "studio/ActionObject.h"
#include "ui/Helper.h"

namespace studiotest {
namespace {

using ge::Vec2;
using ge::ui::Widget;

class UiActionTest : public StudioTest {
protected:
    // Start.json's tree in the scene; `inner` is the widget of action tag 12.
    void load() {
        root = reader->widgetFromJsonFile("ui/main/Start.json");
        ASSERT_NE(root, nullptr);
        scene->addChild(root);
        inner = ge::ui::Helper::seekActionWidgetByActionTag(root, 12);
        ASSERT_NE(inner, nullptr);
        slide = studio::ActionManagerEx::getInstance()->getActionByName("Start.json", "slide");
        ASSERT_NE(slide, nullptr);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) stage->frame();
    }

    Widget* root = nullptr;
    Widget* inner = nullptr;
    studio::ActionObject* slide = nullptr;
    int calls = 0;
};

TEST_F(UiActionTest, SeekBetweenFrames) {
    load();
    EXPECT_FLOAT_EQ(slide->getTotalTime(), 1.0f);
    slide->updateToFrameByTime(0.15f);
    EXPECT_NEAR(inner->getPositionX(), 15.0f, 1e-3);
    slide->updateToFrameByTime(1.0f);  // exactly the last frame
    EXPECT_NEAR(inner->getPositionX(), 100.0f, 1e-3);
    slide->updateToFrameByTime(5.0f);  // after the last frame: unchanged
    EXPECT_NEAR(inner->getPositionX(), 100.0f, 1e-3);
    EXPECT_FLOAT_EQ(slide->getCurrentTime(), 5.0f);
}

TEST_F(UiActionTest, PlayRunsToTheEndAndCallsBackOnce) {
    load();
    studio::ActionManagerEx::getInstance()->playActionByName(
        "ui/main/Start.json", "slide", ge::CallFunc::create([this] { ++calls; }));
    EXPECT_TRUE(slide->isPlaying());
    frames(30);
    EXPECT_GT(inner->getPositionX(), 0.0f);
    EXPECT_LT(inner->getPositionX(), 100.0f);
    frames(60);
    EXPECT_NEAR(inner->getPositionX(), 100.0f, 1e-3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(slide->isPlaying());
    frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(studio::ActionManagerEx::getInstance()->playActionByName("Start.json", "nothing"), nullptr);
}

// Reading a file's actions and looking one up are loading chatter: lines for
// --verbose, not for the default level.
TEST_F(UiActionTest, ReadingAndFindingActionsShowNoLineAtTheDefaultLevel) {
    ASSERT_EQ(ge::getLogLevel(), ge::LogLevel::Info);
    ge::test::LogCapture capture;
    ge::setLogToStdout(true);  // the fixture keeps the console quiet
    testing::internal::CaptureStderr();
    load();
    studio::ActionManagerEx::getInstance()->getActionByName("Start.json", "slide");
    const std::string shown = testing::internal::GetCapturedStderr();
    ge::setLogToStdout(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(capture.contains("filename == ")) << "the debug line reaches the sinks";
    EXPECT_EQ(shown.find("filename =="), std::string::npos) << shown;
}

TEST_F(UiActionTest, ALoopCallsBackOncePerCycle) {
    load();
    slide->setLoop(true);
    slide->play(ge::CallFunc::create([this] { ++calls; }));
    frames(2 * 60 + 30);  // two and a half cycles of one second
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(slide->isPlaying());
    slide->stop();
    frames(120);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(slide->isPlaying());
}

// A play or stop the end callback asks for stands: an animation replayed
// from its callback plays again (and calls back again), a loop stopped from
// it stays stopped.
TEST_F(UiActionTest, WhatTheEndCallbackAsksForStands) {
    load();
    slide->play(ge::CallFunc::create([this] {
        if (++calls < 3) slide->play();
    }));
    frames(70);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(slide->isPlaying());
    frames(20);
    EXPECT_GT(inner->getPositionX(), 0.0f);
    EXPECT_LT(inner->getPositionX(), 100.0f);
    frames(150);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(slide->isPlaying());
    EXPECT_NEAR(inner->getPositionX(), 100.0f, 1e-3);

    calls = 0;
    slide->setLoop(true);
    slide->play(ge::CallFunc::create([this] {
        ++calls;
        slide->stop();
    }));
    frames(150);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(slide->isPlaying());
}

// Where a key frame moving x from 0 to 100 puts it at t = 0.25 and 0.75, for
// every easing code: printed by `tools/fixtures/easing_values.py ui-codes`
// from the textbook curves, independently of the engine's code (the Bezier
// frame's values are 0, 0.3, 0.7, 1).
struct EasedMove {
    int code;
    float quarter, threeQuarters;
};
const EasedMove kEasedMoves[] = {
    {-1, 24.0625, 75.9375},
    {0, 25, 75},
    {1, 7.612047, 61.73166},
    {2, 38.26834, 92.38795},
    {3, 14.64466, 85.35534},
    {4, 6.25, 56.25},
    {5, 43.75, 93.75},
    {6, 12.5, 87.5},
    {7, 1.5625, 42.1875},
    {8, 57.8125, 98.4375},
    {9, 6.25, 93.75},
    {10, 0.390625, 31.64062},
    {11, 68.35938, 99.60938},
    {12, 3.125, 96.875},
    {13, 0.09765625, 23.73047},
    {14, 76.26953, 99.90234},
    {15, 1.5625, 98.4375},
    {16, 0.5524272, 17.67767},
    {17, 82.32233, 99.44757},
    {18, 1.5625, 98.4375},
    {19, 3.175416, 33.85622},
    {20, 66.14378, 96.82458},
    {21, 6.69873, 93.30127},
    {22, -0.5524272, 8.838835},
    {23, 91.16117, 100.5524},
    {24, -0.78125, 100.7812},
    {25, -6.413656, 18.25903},
    {26, 81.74097, 106.4137},
    {27, -9.968184, 109.9682},
    {28, 2.734375, 52.73438},
    {29, 47.26562, 97.26562},
    {30, 11.71875, 88.28125},
};

TEST_F(UiActionTest, EasingCurveOfEveryCode) {
    ge::Node* node = ge::Node::create();
    for (const EasedMove& row : kEasedMoves) {
        SCOPED_TRACE(row.code);
        studio::ActionMoveFrame frame;
        frame.setPosition(Vec2(100, 0));
        frame.setEasingType(row.code);
        frame.setEasingParameter({0.0f, 0.3f, 0.7f, 1.0f});
        ge::ActionInterval* action = frame.getAction(1.0f);
        ASSERT_NE(action, nullptr);
        node->setPosition(Vec2::ZERO);
        action->startWithTarget(node);
        const struct {
            float time, x;
        } points[] = {{0.0f, 0.0f}, {0.25f, row.quarter}, {0.75f, row.threeQuarters}, {1.0f, 100.0f}};
        for (const auto& point : points) {
            action->update(point.time);
            EXPECT_NEAR(node->getPositionX(), point.x, 1e-3) << "at t = " << point.time;
        }
    }
    // Codes outside the table, and a Bezier curve without its four values,
    // are linear.
    for (int code : {31, -2}) {
        studio::ActionMoveFrame frame;
        frame.setEasingType(code);
        ge::MoveTo* move = ge::MoveTo::create(1.0f, Vec2(10, 0));
        EXPECT_EQ(frame.getEasingAction(move), move);
    }
    studio::ActionMoveFrame bezier;
    bezier.setPosition(Vec2(100, 0));
    bezier.setEasingType(-1);
    bezier.setEasingParameter({0.0f, 1.0f});
    ge::ActionInterval* action = bezier.getAction(1.0f);
    node->setPosition(Vec2::ZERO);
    action->startWithTarget(node);
    action->update(0.5f);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3);
}

TEST_F(UiActionTest, FrameKinds) {
    studio::ActionFadeFrame fade;
    fade.setOpacity(300);
    EXPECT_EQ(fade.getOpacity(), 300);
    ge::Node* node = ge::Node::create();
    ge::ActionInterval* toward = fade.getAction(1.0f);
    toward->startWithTarget(node);
    toward->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 44);  // the low 8 bits of 300

    studio::ActionRotationFrame first;
    first.setRotation(30);
    studio::ActionRotationFrame second;
    second.setRotation(90);
    node->setRotation(30);
    ge::ActionInterval* by = second.getAction(1.0f, &first);
    by->startWithTarget(node);
    by->update(1.0f);
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-3);  // turned by 60
    node->setRotation(0);
    ge::ActionInterval* to = second.getAction(1.0f);
    to->startWithTarget(node);
    to->update(1.0f);
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-3);

    studio::ActionFrame base;
    ge::test::LogCapture log;
    EXPECT_EQ(base.getAction(1.0f), nullptr);
    EXPECT_TRUE(log.contains("Need a definition of <getAction> for ActionFrame"));
}

TEST_F(UiActionTest, AnObjectDroppedWhilePlayingStopsItsCheck) {
    load();
    auto* object = new studio::ActionObject();
    auto* node = new studio::ActionNode();
    node->setActionTag(12);
    auto* a = new studio::ActionMoveFrame();
    auto* b = new studio::ActionMoveFrame();
    b->setFrameIndex(10);
    b->setPosition(Vec2(50, 0));
    node->addFrame(a);
    node->addFrame(b);
    node->bindTargetFromRoot(root);
    object->addActionNode(node);
    object->play();
    a->release();
    b->release();
    node->release();
    object->release();  // the scheduler must not call it again (ASan)
    frames(5);
}

TEST_F(UiActionTest, ReadingAFileAgainStopsItsPlayingAnimations) {
    load();
    ge::RefPtr<studio::ActionObject> old = slide;
    slide->play();
    frames(5);
    Widget* again = reader->widgetFromJsonFile("ui/main/Start.json");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(old->isPlaying());
    EXPECT_NE(studio::ActionManagerEx::getInstance()->getActionByName("Start.json", "slide"), old.get());
    frames(5);
    studio::ActionManagerEx::getInstance()->releaseActions();
    EXPECT_EQ(studio::ActionManagerEx::getInstance()->getActionByName("Start.json", "slide"), nullptr);
}

TEST_F(UiActionTest, ALoopWithNothingToPlayEndsAfterOneCycle) {
    ge::RefPtr<studio::ActionObject> object(new studio::ActionObject());
    object->release();
    ge::RefPtr<studio::ActionNode> node(new studio::ActionNode());
    node->release();
    node->setActionTag(999);  // no widget has it
    object->addActionNode(node.get());
    object->setLoop(true);
    object->play(ge::CallFunc::create([this] { ++calls; }));
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(object->isPlaying());
}

TEST_F(UiActionTest, TwoFramesAtOneIndexSeekToTheLaterOne) {
    load();
    ge::RefPtr<studio::ActionNode> node(new studio::ActionNode());
    node->release();
    node->setActionTag(12);
    for (auto [index, x] : {std::pair{0, 0.0f}, std::pair{5, 20.0f}, std::pair{5, 40.0f}, std::pair{10, 80.0f}}) {
        auto* frame = new studio::ActionMoveFrame();
        frame->setFrameIndex(index);
        frame->setPosition(Vec2(x, 0));
        node->addFrame(frame);
        frame->release();
    }
    node->bindTargetFromRoot(root);
    node->setUnitTime(0.1f);
    node->updateActionToTime(0.5f);
    EXPECT_NEAR(inner->getPositionX(), 20.0f, 1e-3);  // exactly the first frame at 5
    node->updateActionToTime(0.75f);
    EXPECT_TRUE(std::isfinite(inner->getPositionX()));
    EXPECT_NEAR(inner->getPositionX(), 60.0f, 1e-3);
    EXPECT_EQ(node->getFirstFrameIndex(), 0);
    EXPECT_EQ(node->getLastFrameIndex(), 10);
    // Indices at the ends of int: the spans are taken without overflow.
    auto* far = new studio::ActionMoveFrame();
    far->setFrameIndex(INT_MIN);
    node->addFrame(far);
    far->release();
    auto* last = new studio::ActionMoveFrame();
    last->setFrameIndex(INT_MAX);
    node->addFrame(last);
    last->release();
    node->setUnitTime(0.1f);
    node->updateActionToTime(1.0f);
}

}  // namespace
}  // namespace studiotest
