// Scene transitions: the hand-over of every kind, the player's input held
// back while they run (and nothing else), the scenes reset afterwards, fades
// and cross-fades by pixels, and the scenes and durations they refuse or
// correct.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TransitionFixture.h"
#include "actions/ActionInterval.h"
#include "core/EventCustom.h"
#include "core/RefPtr.h"
#include "core/Touch.h"
#include "scene/EventListenerCustom.h"
#include "transitions/TransitionPageTurn.h"
#include "transitions/TransitionProgress.h"
#include "transitions/TransitionScene.h"
#include "transitions/TransitionTiles.h"

namespace ge::test {
namespace {

TEST_F(TransitionTest, FadeCoversAndSwapsAtHalfTime) {
    auto* fade = TransitionFade::create(1.0f, inScene);
    ASSERT_NE(fade, nullptr);
    director->replaceScene(fade);
    stage->frame();  // installs the transition; its actions start
    ASSERT_EQ(director->getRunningScene(), fade);
    EXPECT_TRUE(inputHeld());

    // Frame k after the start has run the actions for (k - 1) / 60 s.
    int darkest = -1, swapped = -1, least = 1000;
    RGBA before{}, after{};
    for (int k = 1; k <= 70 && director->getRunningScene() == fade; ++k) {
        stage->frame();
        const RGBA p = centre();
        if (p[0] + p[1] + p[2] < least) {
            least = p[0] + p[1] + p[2];
            darkest = k;
        }
        if (swapped < 0 && inScene->isVisible() && !outScene->isVisible()) swapped = k;
        if (k == 16) before = p;
        if (k == 46) after = p;
        if (director->getRunningScene() == fade) {
            EXPECT_TRUE(inputHeld()) << k;
        }
    }
    const float coveredAt = static_cast<float>(darkest - 1) * kFrame;
    EXPECT_NEAR(coveredAt, 0.5f, kFrame) << "fully covered";
    EXPECT_LE(least, 2);
    EXPECT_EQ(swapped, darkest) << "swapped when covered";
    EXPECT_GT(before[0], 100);  // the red scene, half faded
    EXPECT_LT(before[0], 160);
    EXPECT_EQ(before[1], 0);
    EXPECT_GT(after[1], 100);   // the green scene, half back
    EXPECT_LT(after[1], 160);

    stage->frame();
    EXPECT_EQ(director->getRunningScene(), inScene);
    EXPECT_TRUE(inputEnabled());
    EXPECT_EQ(centre(), (RGBA{0, 255, 0, 255}));
    expectReset(inScene);
    expectReset(outScene);
}

using MakeTransition = std::function<TransitionScene*(float, Scene*)>;

// Every kind of transition, by name.
const std::vector<std::pair<std::string, MakeTransition>>& everyKind() {
    static const std::vector<std::pair<std::string, MakeTransition>> kinds = {
        {"RotoZoom", [](float d, Scene* s) { return TransitionRotoZoom::create(d, s); }},
        {"JumpZoom", [](float d, Scene* s) { return TransitionJumpZoom::create(d, s); }},
        {"MoveInL", [](float d, Scene* s) { return TransitionMoveInL::create(d, s); }},
        {"MoveInR", [](float d, Scene* s) { return TransitionMoveInR::create(d, s); }},
        {"MoveInT", [](float d, Scene* s) { return TransitionMoveInT::create(d, s); }},
        {"MoveInB", [](float d, Scene* s) { return TransitionMoveInB::create(d, s); }},
        {"SlideInL", [](float d, Scene* s) { return TransitionSlideInL::create(d, s); }},
        {"SlideInR", [](float d, Scene* s) { return TransitionSlideInR::create(d, s); }},
        {"SlideInT", [](float d, Scene* s) { return TransitionSlideInT::create(d, s); }},
        {"SlideInB", [](float d, Scene* s) { return TransitionSlideInB::create(d, s); }},
        {"ShrinkGrow", [](float d, Scene* s) { return TransitionShrinkGrow::create(d, s); }},
        {"FlipX", [](float d, Scene* s) { return TransitionFlipX::create(d, s); }},
        {"FlipY", [](float d, Scene* s) { return TransitionFlipY::create(d, s, 1); }},
        {"FlipAngular", [](float d, Scene* s) { return TransitionFlipAngular::create(d, s); }},
        {"ZoomFlipX", [](float d, Scene* s) { return TransitionZoomFlipX::create(d, s, 0); }},
        {"ZoomFlipY", [](float d, Scene* s) { return TransitionZoomFlipY::create(d, s); }},
        {"ZoomFlipAngular", [](float d, Scene* s) { return TransitionZoomFlipAngular::create(d, s); }},
        {"Fade", [](float d, Scene* s) { return TransitionFade::create(d, s); }},
        {"CrossFade", [](float d, Scene* s) { return TransitionCrossFade::create(d, s); }},
        {"PageTurn", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, false); }},
        {"PageTurnBack", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, true); }},
        {"RadialCCW", [](float d, Scene* s) { return TransitionProgressRadialCCW::create(d, s); }},
        {"RadialCW", [](float d, Scene* s) { return TransitionProgressRadialCW::create(d, s); }},
        {"Horizontal", [](float d, Scene* s) { return TransitionProgressHorizontal::create(d, s); }},
        {"Vertical", [](float d, Scene* s) { return TransitionProgressVertical::create(d, s); }},
        {"InOut", [](float d, Scene* s) { return TransitionProgressInOut::create(d, s); }},
        {"OutIn", [](float d, Scene* s) { return TransitionProgressOutIn::create(d, s); }},
        {"BareProgress", [](float d, Scene* s) { return TransitionProgress::create(d, s); }},
        {"TurnOffTiles", [](float d, Scene* s) { return TransitionTurnOffTiles::create(d, s); }},
        {"SplitCols", [](float d, Scene* s) { return TransitionSplitCols::create(d, s); }},
        {"SplitRows", [](float d, Scene* s) { return TransitionSplitRows::create(d, s); }},
        {"FadeTR", [](float d, Scene* s) { return TransitionFadeTR::create(d, s); }},
        {"FadeBL", [](float d, Scene* s) { return TransitionFadeBL::create(d, s); }},
        {"FadeUp", [](float d, Scene* s) { return TransitionFadeUp::create(d, s); }},
        {"FadeDown", [](float d, Scene* s) { return TransitionFadeDown::create(d, s); }},
    };
    return kinds;
}

TEST_F(TransitionTest, EveryKindHandsOverAndResetsBothScenes) {
    for (const float duration : {0.2f, 0.0f, -1.0f}) {
        for (const auto& [name, make] : everyKind()) {
            SCOPED_TRACE(name + " over " + std::to_string(duration));
            Scene* from = director->getRunningScene();
            ASSERT_EQ(from, outScene);
            TransitionScene* transition = make(duration, inScene);
            ASSERT_NE(transition, nullptr);
            EXPECT_EQ(transition->getOutScene(), from);
            EXPECT_EQ(transition->getDuration(), duration > 0 ? duration : 0.0f);
            director->replaceScene(transition);
            const int frames = framesUntilHandedOver(30);
            EXPECT_GT(frames, 0);
            EXPECT_LE(frames, duration > 0 ? 16 : 4);
            EXPECT_TRUE(inputEnabled());
            expectReset(inScene);
            expectReset(from);
            // The next round starts from the scene just shown.
            std::swap(inScene, outScene);
        }
    }
}

// A transition holds the player's input back, and only that: a game's own
// events sent while it runs arrive at once, each once, whichever way the
// transition goes (replaced, pushed, over no time, handing over at once);
// input comes back with the hand-over, and scene-graph listeners of the new
// scene are ranked against it, not against the transition.
TEST_F(TransitionTest, OnlyInputIsHeldWhileATransitionRuns) {
    struct Case {
        const char* name;
        std::function<void(Director*, Scene*)> start;
        float contentScale;  // 1000: no render texture can be made
    };
    const std::vector<Case> cases = {
        {"fade", [](Director* d, Scene* s) { d->replaceScene(TransitionFade::create(0.3f, s)); }, 1.0f},
        {"slide", [](Director* d, Scene* s) { d->replaceScene(TransitionSlideInR::create(0.3f, s)); }, 1.0f},
        {"pushed fade", [](Director* d, Scene* s) { d->pushScene(TransitionFade::create(0.3f, s)); }, 1.0f},
        {"fade over no time", [](Director* d, Scene* s) { d->replaceScene(TransitionFade::create(0, s)); }, 1.0f},
        {"cross-fade handing over at once",
         [](Director* d, Scene* s) { d->replaceScene(TransitionCrossFade::create(0.3f, s)); }, 1000.0f},
    };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int sent = 0, heard = 0;
        auto* game = dispatcher->addCustomEventListener("game_event", [&heard](EventCustom*) { ++heard; });
        // Two listeners on nodes of the incoming scene, the one drawn on top
        // registered last: after the hand-over it is called first.
        std::string order;
        Node* bottom = Node::create();
        Node* top = Node::create();
        inScene->addChild(bottom, 1);
        inScene->addChild(top, 2);
        dispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("ranked", [&order](EventCustom*) { order += "bottom "; }), bottom);
        dispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("ranked", [&order](EventCustom*) { order += "top "; }), top);

        director->setContentScaleFactor(c.contentScale);
        c.start(director, inScene);
        int frames = 0;
        for (; frames < 40 && director->getRunningScene() != inScene; ++frames) {
            stage->frame();
            if (director->getRunningScene() == inScene) break;
            EXPECT_TRUE(inputHeld()) << "frame " << frames;
            dispatcher->dispatchCustomEvent("game_event");
            ++sent;
            dispatcher->dispatchCustomEvent("ranked");
        }
        director->setContentScaleFactor(1.0f);
        ASSERT_EQ(director->getRunningScene(), inScene) << "handed over within 40 frames";
        EXPECT_GT(sent, 0) << "the transition ran at least one frame";
        EXPECT_EQ(heard, sent) << "every event sent during the transition arrived once";
        EXPECT_TRUE(inputEnabled());
        order.clear();
        dispatcher->dispatchCustomEvent("ranked");
        EXPECT_EQ(order, "top bottom ");
        stage->frame();
        EXPECT_EQ(heard, sent) << "nothing delivered twice";

        dispatcher->removeEventListener(game);
        dispatcher->removeCustomEventListeners("ranked");
        bottom->removeFromParent();
        top->removeFromParent();
        if (std::string(c.name) == "pushed fade") {
            director->popScene();
            stage->frame();
            ASSERT_EQ(director->getRunningScene(), outScene);
            EXPECT_TRUE(inputEnabled());
        } else {
            std::swap(inScene, outScene);
        }
    }
}

// A scene pushed over a running transition and popped again: the
// transition, back, goes on to its scene, input comes back, and the pushed
// scene leaves as any popped scene does. Every kind, pushed and replacing
// in turn.
TEST_F(TransitionTest, ASceneOverARunningTransitionPoppedAgain) {
    RGBA inColour{0, 255, 0, 255}, outColour{255, 0, 0, 255};
    bool pushed = false;
    for (const auto& [name, make] : everyKind()) {
        pushed = !pushed;
        SCOPED_TRACE(name + (pushed ? ", pushed" : ", replacing"));
        // Work of the scene the transition goes out of, which a pushed
        // transition must leave alone (that scene comes back).
        Node* work = Node::create();
        outScene->addChild(work);
        work->runAction(DelayTime::create(100.0f));
        TransitionScene* transition = make(0.3f, inScene);
        if (pushed) {
            director->pushScene(transition);
        } else {
            director->replaceScene(transition);
        }
        for (int k = 0; k < 5; ++k) stage->frame();
        const RefPtr<Scene> dialog(Scene::create());
        int dialogExits = 0;
        dialog->setOnExitCallback([&dialogExits] { ++dialogExits; });
        director->pushScene(dialog.get());
        for (int k = 0; k < 3; ++k) stage->frame();
        EXPECT_TRUE(inputEnabled()) << "the dialog hears input";
        director->popScene();
        EXPECT_GT(framesUntilHandedOver(10), 0);
        EXPECT_EQ(dialogExits, 1);
        EXPECT_FALSE(dialog->isRunning());
        EXPECT_TRUE(inputEnabled());
        EXPECT_EQ(centre(), inColour);
        expectReset(inScene);
        if (pushed) {
            director->popScene();
            stage->frame();
            ASSERT_EQ(director->getRunningScene(), outScene);
            EXPECT_TRUE(outScene->isRunning());
            EXPECT_EQ(work->getNumberOfRunningActions(), 1);
            EXPECT_TRUE(inputEnabled());
        } else {
            EXPECT_EQ(work->getNumberOfRunningActions(), 0) << "the replaced scene was cleaned up";
            std::swap(inScene, outScene);
            std::swap(inColour, outColour);
        }
        work->removeFromParent();
    }
}

TEST_F(TransitionTest, DrawingOrderAndOrientations) {
    EXPECT_TRUE(TransitionScene::create(1, inScene)->isInSceneOnTop());
    EXPECT_FALSE(TransitionSlideInL::create(1, inScene)->isInSceneOnTop());
    EXPECT_TRUE(TransitionSlideInR::create(1, inScene)->isInSceneOnTop());
    EXPECT_FALSE(TransitionSlideInT::create(1, inScene)->isInSceneOnTop());
    EXPECT_TRUE(TransitionSlideInB::create(1, inScene)->isInSceneOnTop());
    EXPECT_EQ(TransitionFlipX::create(1, inScene)->getOrientation(), 1);
    EXPECT_EQ(TransitionFlipY::create(1, inScene)->getOrientation(), 0);
    EXPECT_EQ(TransitionFlipAngular::create(1, inScene)->getOrientation(), 1);
    EXPECT_EQ(TransitionZoomFlipY::create(1, inScene)->getOrientation(), 0);
    EXPECT_EQ(TransitionZoomFlipAngular::create(1, inScene, 0)->getOrientation(), 0);

    // The ease of the move-in wraps a new action; MoveTo (0, 0) each call.
    auto* move = TransitionMoveInL::create(1, inScene);
    ActionInterval* a = move->action();
    ActionInterval* b = move->action();
    EXPECT_NE(a, b);
    EXPECT_NE(move->easeActionWithAction(a), a);
}

TEST_F(TransitionTest, JumpZoomMovesTheScenesOnSchedule) {
    director->replaceScene(TransitionJumpZoom::create(2.0f, inScene));
    stage->frame();
    // Frame k after the start has run the actions for (k - 1) / 60 s.
    int k = 0;
    auto at = [&](float seconds) {
        while (static_cast<float>(k - 1) * kFrame < seconds - kFrame / 2) {
            stage->frame();
            ++k;
        }
    };
    at(0.5f);  // the out scene shrank to half
    EXPECT_NEAR(outScene->getScale(), 0.5f, 0.01f);
    EXPECT_NEAR(outScene->getPositionX(), 0.0f, 0.01f);
    at(1.0f);  // then jumped left by the width
    EXPECT_NEAR(outScene->getPositionX(), -kSize, 0.01f);
    EXPECT_NEAR(inScene->getPositionX(), kSize, 0.01f);  // the in scene waited
    EXPECT_NEAR(inScene->getScale(), 0.5f, 0.01f);
    at(1.5f);  // and jumped in
    EXPECT_NEAR(inScene->getPositionX(), 0.0f, 0.01f);
    EXPECT_NEAR(inScene->getScale(), 0.5f, 0.01f);
    at(1.75f);
    EXPECT_NEAR(inScene->getScale(), 0.75f, 0.02f);
}

TEST_F(TransitionTest, CrossFadeDrawsThroughRenderTextures) {
    director->replaceScene(TransitionCrossFade::create(1.0f, inScene));
    stage->frame();
    for (int k = 0; k < 31; ++k) stage->frame();
    // Half-way the red capture, half transparent, is blended over the green
    // one: each colour at half strength.
    const RGBA mid = centre();
    EXPECT_NEAR(mid[0], 128, 6);
    EXPECT_NEAR(mid[1], 128, 6);
    EXPECT_GT(framesUntilHandedOver(40), 0);
    EXPECT_EQ(centre(), (RGBA{0, 255, 0, 255}));
}

TEST_F(TransitionTest, CrossFadeWithoutRenderTexturesStillHandsOver) {
    // No render texture can be that large.
    director->setContentScaleFactor(1000.0f);
    LogCapture log;
    director->replaceScene(TransitionCrossFade::create(1.0f, inScene));
    const int frames = framesUntilHandedOver(5);
    director->setContentScaleFactor(1.0f);
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(inputEnabled());
    EXPECT_TRUE(log.contains("no render texture for the incoming scene"));
    expectReset(inScene);
    expectReset(outScene);
}

TEST_F(TransitionTest, WithoutARunningSceneAnEmptySceneGoesOut) {
    stage.reset();
    stage.emplace(kSize, kSize, "transitions");
    ASSERT_TRUE(stage->ok());
    director = stage->director;
    ASSERT_EQ(director->getRunningScene(), nullptr);
    auto* fade = TransitionFade::create(0.1f, inScene);
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), inScene);
    director->runWithScene(fade);
    EXPECT_GT(framesUntilHandedOver(20), 0);
}

TEST_F(TransitionTest, RefusesAMissingOrRunningScene) {
    LogCapture log;
    EXPECT_EQ(TransitionFade::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionFlipX::create(1, nullptr, 1), nullptr);
    EXPECT_EQ(TransitionSceneOriented::create(1, nullptr, 0), nullptr);
    EXPECT_EQ(TransitionMoveInL::create(1, nullptr), nullptr);
    EXPECT_TRUE(log.contains("no scene to go to"));
    EXPECT_EQ(TransitionCrossFade::create(1, outScene), nullptr);
    EXPECT_TRUE(log.contains("is the running scene"));
}

TEST_F(TransitionTest, ATransitionReplacedMidWayLeavesNoCallback) {
    director->replaceScene(TransitionMoveInR::create(1.0f, inScene));
    for (int k = 0; k < 10; ++k) stage->frame();
    Scene* third = Scene::create();
    director->replaceScene(third);
    for (int k = 0; k < 80; ++k) stage->frame();  // the first transition's finish never fires
    EXPECT_EQ(director->getRunningScene(), third);
    EXPECT_TRUE(inputEnabled());
}

TEST_F(TransitionTest, ATransitionReplacedByAnotherEndsOnTheLastOnesScene) {
    for (const auto& [name, make] : everyKind()) {
        SCOPED_TRACE(name);
        Scene* from = director->getRunningScene();
        const RefPtr<Scene> first(Scene::create());
        director->replaceScene(make(0.3f, first.get()));
        stage->frame();
        director->replaceScene(TransitionMoveInL::create(0.3f, inScene));
        EXPECT_GT(framesUntilHandedOver(40), 0);
        for (int k = 0; k < 40; ++k) stage->frame();  // the first one's end must not take over later
        EXPECT_EQ(director->getRunningScene(), inScene);
        EXPECT_FALSE(first->isRunning());
        EXPECT_FALSE(from->isRunning());
        EXPECT_TRUE(inputEnabled());
        expectReset(inScene);
        std::swap(inScene, outScene);
    }
}

// Input the player began before a transition ends as it should during it,
// while what begins during it reaches nobody, also when it ends after the
// hand-over. The listeners stay across the scenes, as a HUD's would: a touch
// claimed before the fade and lifted during it is cancelled for its claiming
// listener (no tap lands on a scene that is going), a key or mouse button
// pressed before and released during it is heard released.
TEST_F(TransitionTest, InputBegunBeforeATransitionEndsDuringIt) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    EventSink* sink = director->getEventSink();
    std::string claimed, all, keys, mouse;
    auto note = [](std::string& log, const char* what, int code) { log += what + std::to_string(code) + " "; };

    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [&](Touch* t, Event*) {
        note(claimed, "began", t->getId());
        return true;
    };
    oneByOne->onTouchMoved = [&](Touch* t, Event*) { note(claimed, "moved", t->getId()); };
    oneByOne->onTouchEnded = [&](Touch* t, Event*) { note(claimed, "ended", t->getId()); };
    oneByOne->onTouchCancelled = [&](Touch* t, Event*) { note(claimed, "cancelled", t->getId()); };
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    auto batch = [&all](const char* what) {
        return [&all, what](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches) all += what + std::to_string(t->getId()) + " ";
        };
    };
    allAtOnce->onTouchesBegan = batch("began");
    allAtOnce->onTouchesMoved = batch("moved");
    allAtOnce->onTouchesEnded = batch("ended");
    allAtOnce->onTouchesCancelled = batch("cancelled");
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](int code, Event*) { note(keys, "press", code); };
    keyboard->onKeyReleased = [&](int code, Event*) { note(keys, "release", code); };
    auto* buttons = EventListenerMouse::create();
    auto button = [](Event* e) { return static_cast<EventMouse*>(e)->getMouseButton(); };
    buttons->onMouseDown = [&](Event* e) { note(mouse, "down", button(e)); };
    buttons->onMouseUp = [&](Event* e) { note(mouse, "up", button(e)); };
    for (EventListener* listener : std::vector<EventListener*>{oneByOne, allAtOnce, keyboard, buttons}) {
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // Platform touch ids; the window numbers the touches 0, 1, 2 in order.
    auto touch = [this](void (GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id) {
        float x = 10, y = 10;
        (stage->view->*phase)(1, &id, &x, &y);
    };
    auto key = [sink](int code, bool pressed) {
        EventKeyboard event(code, pressed);
        sink->deliverInput(&event);
    };
    auto mouseButton = [sink](int which, EventMouse::MouseEventType type) {
        EventMouse event(type);
        event.setMouseButton(which);
        sink->deliverInput(&event);
    };
    using Mouse = EventMouse::MouseEventType;

    touch(&GLView::handleTouchesBegin, 100);  // touch 0: lifted during the fade
    touch(&GLView::handleTouchesBegin, 300);  // touch 1: lifted after it
    key(5, true);
    mouseButton(0, Mouse::MOUSE_DOWN);
    director->replaceScene(TransitionFade::create(0.3f, inScene));
    stage->frame();
    ASSERT_NE(director->getRunningScene(), inScene);
    touch(&GLView::handleTouchesBegin, 200);  // touch 2: begun during the fade
    key(6, true);
    mouseButton(1, Mouse::MOUSE_DOWN);
    stage->frame();
    touch(&GLView::handleTouchesMove, 100);
    touch(&GLView::handleTouchesMove, 200);
    touch(&GLView::handleTouchesEnd, 100);
    key(5, false);
    mouseButton(0, Mouse::MOUSE_UP);
    ASSERT_GT(framesUntilHandedOver(40), 0);
    touch(&GLView::handleTouchesMove, 200);
    touch(&GLView::handleTouchesEnd, 200);
    touch(&GLView::handleTouchesMove, 300);
    touch(&GLView::handleTouchesEnd, 300);
    key(6, false);
    mouseButton(1, Mouse::MOUSE_UP);

    EXPECT_EQ(claimed, "began0 began1 cancelled0 moved1 ended1 ");
    EXPECT_EQ(all, "began0 began1 cancelled0 moved1 ended1 ");
    EXPECT_EQ(keys, "press5 release5 ");
    EXPECT_EQ(mouse, "down0 up0 ");

    // Input begun after the hand-over is whole again.
    claimed.clear(), keys.clear(), mouse.clear();
    touch(&GLView::handleTouchesBegin, 400);
    touch(&GLView::handleTouchesEnd, 400);
    key(6, true);
    key(6, false);
    mouseButton(1, Mouse::MOUSE_DOWN);
    mouseButton(1, Mouse::MOUSE_UP);
    EXPECT_EQ(claimed, "began0 ended0 ");
    EXPECT_EQ(keys, "press6 release6 ");
    EXPECT_EQ(mouse, "down1 up1 ");
    dispatcher->removeEventListener(oneByOne);
    dispatcher->removeEventListener(allAtOnce);
    dispatcher->removeEventListener(keyboard);
    dispatcher->removeEventListener(buttons);
}

}  // namespace
}  // namespace ge::test
