/*
 * Wipes between two scenes by sweeping a still picture of one of them. On entering, the base
 * transition starts both scenes, chooseModifiedScene picks the scene to capture and the sweep's
 * ends, the capture is drawn once, and makeProgressNode wraps it in a timer. The sweep's last step
 * calls finish, so the hand-over itself stays with TransitionScene. The subclasses differ in the
 * timer shape they pass to makeTimer; TransitionProgressInOut also swaps the captured scene and
 * the sweep's direction.
 */
#include "transitions/TransitionProgress.h"

#include "actions/ActionInterval.h"
#include "actions/ActionProgressTimer.h"
#include "core/Director.h"
#include "core/Log.h"
#include "scene/ProgressTimer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace ge {

namespace {

constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

// How a subclass sets up its timer.
struct TimerShape {
    ProgressTimer::Type type;
    bool reverse;
    Vec2 midpoint;
    Vec2 barChangeRate;
    float percentage;
};

// Radial timers take only the direction from the shape and bar timers only the midpoint and change
// rate, so the fields of the other kind are ignored.
ProgressTimer* makeTimer(RenderTexture* texture, const TimerShape& shape) {
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    if (!node) return nullptr;
    // The capture is upside down.
    node->getSprite()->setFlippedY(true);
    node->setType(shape.type);
    if (shape.type == ProgressTimer::Type::RADIAL) {
        node->setReverseDirection(shape.reverse);
    } else {
        node->setMidpoint(shape.midpoint);
        node->setBarChangeRate(shape.barChangeRate);
    }
    // Should match the _from that chooseModifiedScene sets, so that the timer already shows the
    // start of the sweep before ProgressFromTo takes its first step.
    node->setPercentage(shape.percentage);
    const Size s = Director::getInstance()->getWinSize();
    node->setPosition(Vec2(s.width / 2, s.height / 2));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

}  // namespace

TransitionProgress* TransitionProgress::create(float duration, Scene* scene) {
    return createTransition<TransitionProgress>(duration, scene);
}

void TransitionProgress::orderScenes() { _isInSceneOnTop = false; }

ProgressTimer* TransitionProgress::makeProgressNode(RenderTexture*) { return nullptr; }

void TransitionProgress::chooseModifiedScene() {
    _sceneToBeModified = _outScene.get();
    _from = 100;
    _to = 0;
}

void TransitionProgress::onEnter() {
    TransitionScene::onEnter();
    chooseModifiedScene();

    const Size s = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                   Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!texture) {
        log("ge: TransitionProgress: no render texture; handing over at once");
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(Vec2(s.width / 2, s.height / 2));
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Cleared to opaque black, so that places the scene leaves undrawn do not let the live scene
    // show through the capture.
    texture->beginWithClear(0, 0, 0, 1);
    _sceneToBeModified->visit();
    texture->end();

    // Done after the capture, since a hidden scene would leave the picture empty. With the
    // outgoing scene captured, the live incoming one is what the shrinking picture uncovers.
    if (_sceneToBeModified == _outScene.get()) hideOutShowIn();

    ProgressTimer* node = makeProgressNode(texture);
    if (!node) {
        log("ge: TransitionProgress: no progress node; handing over at once");
        finish();
        return;
    }
    // After a return from being cut short the base has already called finish, and runOnScene drops
    // this sweep.
    runOnScene(node, Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishAction(), nullptr));
    addChild(node, 2, kProgressTag);
}

void TransitionProgress::onExit() {
    removeChildByTag(kProgressTag, true);
    TransitionScene::onExit();
}

#define GE_PROGRESS_TRANSITION(Name, ...)                                                                  \
    Name* Name::create(float duration, Scene* scene) { return createTransition<Name>(duration, scene); } \
    ProgressTimer* Name::makeProgressNode(RenderTexture* texture) { return makeTimer(texture, TimerShape{__VA_ARGS__}); }

GE_PROGRESS_TRANSITION(TransitionProgressRadialCCW, ProgressTimer::Type::RADIAL, false, Vec2(), Vec2(), 100)
GE_PROGRESS_TRANSITION(TransitionProgressRadialCW, ProgressTimer::Type::RADIAL, true, Vec2(), Vec2(), 100)
GE_PROGRESS_TRANSITION(TransitionProgressHorizontal, ProgressTimer::Type::BAR, false, Vec2(1, 0), Vec2(1, 0), 100)
GE_PROGRESS_TRANSITION(TransitionProgressVertical, ProgressTimer::Type::BAR, false, Vec2(0, 0), Vec2(0, 1), 100)
GE_PROGRESS_TRANSITION(TransitionProgressInOut, ProgressTimer::Type::BAR, false, Vec2(0.5f, 0.5f), Vec2(1, 1), 0)
GE_PROGRESS_TRANSITION(TransitionProgressOutIn, ProgressTimer::Type::BAR, false, Vec2(0.5f, 0.5f), Vec2(1, 1), 100)

#undef GE_PROGRESS_TRANSITION

void TransitionProgressInOut::orderScenes() { _isInSceneOnTop = false; }

// The live outgoing scene stays drawn over the live incoming one, and the picture of the incoming
// scene grows above both from 0 to 100.
void TransitionProgressInOut::chooseModifiedScene() {
    _sceneToBeModified = _inScene.get();
    _from = 0;
    _to = 100;
}

}  // namespace ge
