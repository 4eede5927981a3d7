/*
 * Animates from one scene to another and then has the Director run the incoming one. Entering
 * starts the incoming scene beside the outgoing one and holds input; each subclass calls that base
 * step first, then poses the scenes and starts its actions through runOnScene, which records them.
 * One action ends in finish, which resets both scenes and schedules handOver for a later tick,
 * where replaceScene is called. The flags _cutShort, _cameBack and _handOverScheduled decide
 * whether finish may act, whether actions may start and which scenes leave in onExit.
 */
#include "transitions/TransitionScene.h"

#include <utility>

#include "actions/ActionCamera.h"
#include "actions/ActionGrid.h"
#include "actions/ActionEase.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "scene/EventDispatcher.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace ge {

namespace {

// Gives the captures a depth and stencil buffer, which scene content relying on depth tests or
// stencil clipping needs.
constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

// Back at the origin, unscaled, unturned, without an additional transform.
void resetScene(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(Vec2::ZERO);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(static_cast<const Mat4*>(nullptr));
}

Size winSize() { return Director::getInstance()->getWinSize(); }

}  // namespace

// ------------------------------------------------------------------ TransitionScene

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return createTransition<TransitionScene>(duration, scene);
}

TransitionScene::TransitionScene() = default;
// Matters when the transition goes without onExit or handOver. The callbacks made by finishAction
// hold a bare this, so their actions must be stopped before the object is gone. Both calls do
// nothing when there is nothing left to stop or give back.
TransitionScene::~TransitionScene() {
    stopSceneActions();
    releaseInput();
}

// Only input is held: a contact or a game's event during the transition
// still arrives, so no "separate" comes without its "begin". One hold per
// transition, however often it enters, given back to the dispatcher it was
// taken on.
void TransitionScene::holdInput() {
    if (_inputHeldOn) return;
    _inputHeldOn = Director::getInstance()->getEventDispatcher();
    if (_inputHeldOn) _inputHeldOn->holdInput();
}

void TransitionScene::releaseInput() {
    if (!_inputHeldOn) return;
    _inputHeldOn->releaseInput();
    _inputHeldOn = nullptr;
}

void TransitionScene::runOnScene(Node* scene, Action* action) {
    // Back after being cut short, it runs nothing: it hands over at once.
    if (!scene || !action || _cameBack) return;
    // Recorded before it starts, so that stopSceneActions can reach it whatever ends the
    // transition. The list holds a reference, which keeps the pointer valid even after the action
    // has ended.
    _sceneActions.emplace_back(action);
    scene->runAction(action);
}

void TransitionScene::runGridAction(Node* proxy, ActionInterval* action) {
    if (!action) {
        log("ge: TransitionScene: no grid action for this window; handing over at once");
        finish();
        return;
    }
    // finish may come before StopGrid because it only schedules the hand-over; the grid is still
    // there to be stopped when the sequence moves on.
    runOnScene(proxy, Sequence::create(action, finishAction(), StopGrid::create(), nullptr));
}

void TransitionScene::stopSceneActions() {
    for (const RefPtr<Action>& action : _sceneActions) {
        // An action without a target is not running on any node, so it is just dropped from the
        // list.
        if (Node* target = action->getTarget()) target->stopAction(action.get());
    }
    _sceneActions.clear();
}

// The scenes are checked before any member is set, so a refused call leaves the scenes and the
// duration as they were. The callers that build on this must stop when it returns false.
bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) {
        log("ge: TransitionScene: no scene to go to");
        return false;
    }
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    if (scene == running) {
        log("ge: TransitionScene: the scene to go to is the running scene");
        return false;
    }
    // Called again on a transition already made (scripts may), neither scene
    // may be one that draws the transition itself.
    if (!mayKeep(scene, Keeping::Beside, "TransitionScene::initWithDuration") ||
        !mayKeep(running, Keeping::Beside, "TransitionScene::initWithDuration")) {
        return false;
    }
    if (!Scene::init()) return false;
    // Written as a test for greater than 0 so that NaN fails it too: 1.5 stays 1.5, while -2 and
    // NaN both become 0.
    _duration = duration > 0.0f ? duration : 0.0f;
    _inScene = scene;
    // With no running scene, as at startup, an empty one stands in, so the later steps can use
    // _outScene without a null test.
    _outScene = running ? running : Scene::create();
    if (!_outScene) return false;
    // Virtual, and called here rather than in the constructor so that the subclass's order is the
    // one that counts.
    orderScenes();
    return true;
}

void TransitionScene::orderScenes() { _isInSceneOnTop = true; }

// The two scenes are held by reference and not added as children, so they have to be reported
// separately.
void TransitionScene::appendHeldNodes(std::vector<const Node*>& held) const {
    if (_inScene) held.push_back(_inScene.get());
    if (_outScene) held.push_back(_outScene.get());
}

FiniteTimeAction* TransitionScene::finishAction() {
    // Captures this without retaining it. It therefore belongs in actions started through
    // runOnScene, which the destructor stops.
    return CallFunc::create([this] { finish(); });
}

void TransitionScene::finish() {
    // A transition cut short never hands over: the scene that replaced it
    // is the one that counts.
    if (_cutShort || _handOverScheduled) return;
    // Clears whatever pose the animation left, such as the -720 degrees of a roto zoom or a scale
    // just short of 1, so that the incoming scene starts its own life at the origin and at full
    // size.
    resetScene(_inScene.get(), true);
    resetScene(_outScene.get(), false);
    _handOverScheduled = true;
    // Interval 0 asks for a call each frame; handOver unschedules itself on the first. The delay
    // matters because finish usually runs inside one of the transition's own actions, and handOver
    // stops those actions and replaces the scene.
    schedule(GE_SCHEDULE_SELECTOR(TransitionScene::handOver), 0);
}

void TransitionScene::handOver(float) {
    unschedule(GE_SCHEDULE_SELECTOR(TransitionScene::handOver));
    _handOverScheduled = false;
    Director* director = Director::getInstance();
    // Back after being cut short, the Director's flag is that of the pop that
    // brought it back; the one taken when it was installed still holds.
    if (!_cameBack) _isSendCleanupToScene = director->isSendCleanupToScene();
    // With a duration of (nearly) 0 an action may still have run after
    // finish: stop it and reset the scenes again.
    stopSceneActions();
    resetScene(_inScene.get(), true);
    resetScene(_outScene.get(), false);
    director->replaceScene(_inScene.get());
    // It was hidden for the last frames only. Whoever still holds the scene and shows it again
    // would otherwise get an invisible one.
    _outScene->setVisible(true);
}

// Can come before or after finish: either way the pending hand-over is dropped and later calls of
// finish return at once. The flag stays set so that onExit takes the incoming scene out, and
// onEnter recognises a return.
void TransitionScene::cutShort() {
    stopSceneActions();
    unschedule(GE_SCHEDULE_SELECTOR(TransitionScene::handOver));
    _handOverScheduled = false;
    _cutShort = true;
}

void TransitionScene::hideOutShowIn() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

// Subclasses call this first and then go on with their own setup, even when it took the early
// return below. They need no test for that case, since runOnScene refuses their actions once
// _cameBack is set.
void TransitionScene::onEnter() {
    Scene::onEnter();
    holdInput();
    if (_cutShort) {
        // Back after a scene pushed over it was popped: its scenes already
        // left when it was cut short. Rather than stay on screen holding
        // input with no end, it goes on to its incoming scene at once.
        _cutShort = false;
        _cameBack = true;
        // onExit took the incoming scene out when the transition was cut short, so it has to enter
        // again before it can become the running scene.
        _inScene->onEnter();
        finish();
        return;
    }
    // Read now because handOver's replaceScene may change the Director's flag; a transition that
    // is cut short keeps this value for its cleanup.
    _isSendCleanupToScene = Director::getInstance()->isSendCleanupToScene();
    _outScene->onExitTransitionDidStart();
    // The incoming scene enters at the start of the animation, not at the end, so its own actions
    // and schedules run while it is moving into view.
    _inScene->onEnter();
}

// After a normal hand-over the outgoing scene leaves and the incoming one stays running and learns
// that the transition is done. After a cut short both leave. After a cut short and a return, the
// outgoing scene is already out and the flag is down again, so the incoming one gets its finish
// call as usual.
void TransitionScene::onExit() {
    Scene::onExit();
    releaseInput();
    // Left already when the transition was cut short and came back.
    if (_outScene->isRunning()) _outScene->onExit();
    if (!_cutShort) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // The outgoing scene is not a child, so the base call does not reach it. It is cleaned up only
    // when the Director's flag asked for it; otherwise it may be shown again and must keep its
    // actions and schedules.
    if (_isSendCleanupToScene) _outScene->cleanup();
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // The scene visited second is drawn over the first. Both are visited by hand because neither
    // is a child of the transition.
    Scene* first = _isInSceneOnTop ? _outScene.get() : _inScene.get();
    Scene* second = _isInSceneOnTop ? _inScene.get() : _outScene.get();
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
}

// ------------------------------------------------------------------ TransitionSceneOriented

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, int orientation) {
    return createWith<TransitionSceneOriented>(
        [&](TransitionSceneOriented* t) { return t->initWithDuration(duration, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, int orientation) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    // Stored as given. The flips compare it with 1, so any other value acts like 0.
    _orientation = orientation;
    return true;
}

// ------------------------------------------------------------------ RotoZoom, JumpZoom

TransitionRotoZoom* TransitionRotoZoom::create(float duration, Scene* scene) {
    return createTransition<TransitionRotoZoom>(duration, scene);
}

void TransitionRotoZoom::onEnter() {
    TransitionScene::onEnter();
    // The reversed action multiplies the scale, so the incoming scene must start at 0.001: 0.001
    // times 1000 brings it back to 1. Starting at 1 would blow it up a thousandfold.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float half = _duration / 2;
    // With a duration of 2 the outgoing scene shrinks and makes two full turns during the first
    // second, then waits for one. Reversed, the wait comes first, so the incoming scene stays tiny
    // for a second and then grows while turning the other way.
    ActionInterval* rotoZoom = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f), nullptr),
        DelayTime::create(half), nullptr);
    runOnScene(_outScene.get(), rotoZoom);
    runOnScene(_inScene.get(), Sequence::create(rotoZoom->reverse(), finishAction(), nullptr));
}

TransitionJumpZoom* TransitionJumpZoom::create(float duration, Scene* scene) {
    return createTransition<TransitionJumpZoom>(duration, scene);
}

void TransitionJumpZoom::onEnter() {
    TransitionScene::onEnter();
    const Size s = winSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(Vec2(s.width, 0));
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Four equal parts. With a duration of 2 and a window 800 wide, the outgoing scene shrinks
    // until 0.5 and jumps 800 left until 1, in two hops 200 high; the incoming one waits until 1,
    // jumps from x 800 to 0 until 1.5 and grows to full size until 2.
    const float quarter = _duration / 4;
    JumpBy* jump = JumpBy::create(quarter, Vec2(-s.width, 0), s.width / 4, 2);
    runOnScene(_outScene.get(), Sequence::create(ScaleTo::create(quarter, 0.5f), jump, nullptr));
    // The jump is cloned because an action keeps its target and progress, so one object cannot
    // serve both scenes.
    runOnScene(_inScene.get(), Sequence::create(DelayTime::create(_duration / 2), jump->clone(),
                                         ScaleTo::create(quarter, 1.0f), finishAction(), nullptr));
}

// ------------------------------------------------------------------ MoveIn

TransitionMoveInL* TransitionMoveInL::create(float duration, Scene* scene) {
    return createTransition<TransitionMoveInL>(duration, scene);
}

// The target is absolute, so the same action serves all four directions and the subclasses change
// just the starting position.
ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2::ZERO); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::positionInScene() { _inScene->setPosition(Vec2(-winSize().width, 0)); }

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    // Must come before the action starts, as MoveTo takes its starting point from where the scene
    // is then.
    positionInScene();
    runOnScene(_inScene.get(), Sequence::create(easeActionWithAction(action()), finishAction(), nullptr));
}

TransitionMoveInR* TransitionMoveInR::create(float duration, Scene* scene) {
    return createTransition<TransitionMoveInR>(duration, scene);
}
void TransitionMoveInR::positionInScene() { _inScene->setPosition(Vec2(winSize().width, 0)); }

TransitionMoveInT* TransitionMoveInT::create(float duration, Scene* scene) {
    return createTransition<TransitionMoveInT>(duration, scene);
}
// The y axis points up, so a positive height places the scene above the window and a negative one
// below it.
void TransitionMoveInT::positionInScene() { _inScene->setPosition(Vec2(0, winSize().height)); }

TransitionMoveInB* TransitionMoveInB::create(float duration, Scene* scene) {
    return createTransition<TransitionMoveInB>(duration, scene);
}
void TransitionMoveInB::positionInScene() { _inScene->setPosition(Vec2(0, -winSize().height)); }

// ------------------------------------------------------------------ SlideIn

namespace {
// The slides stop half a point short of the window's size.
constexpr float kSlideShort = 0.5f;
}  // namespace

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* scene) {
    return createTransition<TransitionSlideInL>(duration, scene);
}

// The scenes overlap by half a point during the slide, and this order decides whose edge shows
// there. Left and top keep the outgoing scene above, right and bottom the incoming one.
void TransitionSlideInL::orderScenes() { _isInSceneOnTop = false; }

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

// Must cancel the offset set by positionInScene, so that the incoming scene ends at 0: in a window
// 800 wide it starts at -799.5 and moves by 799.5. The outgoing scene goes from 0 to 799.5 with
// the same move, which keeps the half point of overlap and leaves no gap between them. A subclass
// overrides both methods together.
ActionInterval* TransitionSlideInL::action() {
    return MoveBy::create(_duration, Vec2(winSize().width - kSlideShort, 0));
}

void TransitionSlideInL::positionInScene() {
    _inScene->setPosition(Vec2(-(winSize().width - kSlideShort), 0));
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    positionInScene();
    runOnScene(_inScene.get(), easeActionWithAction(action()));
    // Both moves last equally long, so one finish, on the outgoing scene, is enough. Each scene
    // gets its own action object from a separate call.
    runOnScene(_outScene.get(), Sequence::create(easeActionWithAction(action()), finishAction(), nullptr));
}

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* scene) {
    return createTransition<TransitionSlideInR>(duration, scene);
}
void TransitionSlideInR::orderScenes() { _isInSceneOnTop = true; }
ActionInterval* TransitionSlideInR::action() {
    return MoveBy::create(_duration, Vec2(-(winSize().width - kSlideShort), 0));
}
void TransitionSlideInR::positionInScene() { _inScene->setPosition(Vec2(winSize().width - kSlideShort, 0)); }

TransitionSlideInT* TransitionSlideInT::create(float duration, Scene* scene) {
    return createTransition<TransitionSlideInT>(duration, scene);
}
void TransitionSlideInT::orderScenes() { _isInSceneOnTop = false; }
// Negative because the scene starts above the window and comes down; the bottom slide mirrors both
// signs.
ActionInterval* TransitionSlideInT::action() {
    return MoveBy::create(_duration, Vec2(0, -(winSize().height - kSlideShort)));
}
void TransitionSlideInT::positionInScene() { _inScene->setPosition(Vec2(0, winSize().height - kSlideShort)); }

TransitionSlideInB* TransitionSlideInB::create(float duration, Scene* scene) {
    return createTransition<TransitionSlideInB>(duration, scene);
}
void TransitionSlideInB::orderScenes() { _isInSceneOnTop = true; }
ActionInterval* TransitionSlideInB::action() {
    return MoveBy::create(_duration, Vec2(0, winSize().height - kSlideShort));
}
void TransitionSlideInB::positionInScene() {
    _inScene->setPosition(Vec2(0, -(winSize().height - kSlideShort)));
}

// ------------------------------------------------------------------ ShrinkGrow

TransitionShrinkGrow* TransitionShrinkGrow::create(float duration, Scene* scene) {
    return createTransition<TransitionShrinkGrow>(duration, scene);
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionShrinkGrow::onEnter() {
    TransitionScene::onEnter();
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // Scaling pivots on the anchor point. In a window 800 wide the outgoing scene shrinks towards
    // x 267 and the incoming one grows out of x 533, so the two pass side by side rather than on
    // one centre.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    runOnScene(_outScene.get(), 
        Sequence::create(easeActionWithAction(ScaleTo::create(_duration, 0.01f)), finishAction(), nullptr));
    // Carries no finish of its own; the outgoing scene's action has the same length and calls it.
    runOnScene(_inScene.get(), easeActionWithAction(ScaleTo::create(_duration, 1.0f)));
}

// ------------------------------------------------------------------ flips

namespace {

// One flip's figures: the incoming camera's start angle Z and the delta
// angle Z for orientation 1 and for the other, and the cameras' angles X.
struct FlipShape {
    // For each orientation, the start angle plus the delta comes to a full turn or to zero, which
    // is the scene seen from the front: 270 + 90 = 360, and 90 - 90 = 0. A new row has to keep
    // this, or the incoming scene ends its turn askew.
    float angleZ1, delta1, angleZ0, delta0;
    float inAngleX, outAngleX;
    bool zoom;
    bool showTwice;  // the angular zoom flip shows the scene once more
};

template <typename T>
T* createFlip(float duration, Scene* scene, int orientation) {
    return createWith<T>([&](T* t) { return t->initWithDuration(duration, scene, orientation); });
}

// The in and out scenes' actions; the in scene starts hidden.
std::pair<ActionInterval*, ActionInterval*> flipActions(Scene* in, float duration, int orientation,
                                                        const FlipShape& shape, FiniteTimeAction* finish) {
    // One delta serves both cameras. For kFlipX with orientation 1 the outgoing camera goes from 0
    // to 90 in the first half, until the scene is edge on; the incoming one goes from 270 to 360
    // in the second. The other orientation turns from 0 to -90 and then from 90 to 0.
    const float a = orientation == 1 ? shape.angleZ1 : shape.angleZ0;
    const float delta = orientation == 1 ? shape.delta1 : shape.delta0;
    const float half = duration / 2;
    // Keeps the incoming scene out of sight during the first half; the Show in its action reveals
    // it at the halfway point.
    in->setVisible(false);
    ActionInterval* inCamera = OrbitCamera::create(half, 1, 0, a, delta, shape.inAngleX, 0);
    ActionInterval* outCamera = OrbitCamera::create(half, 1, 0, 0, delta, shape.outAngleX, 0);
    ActionInterval* inAction;
    ActionInterval* outAction;
    if (shape.zoom) {
        // The sizes meet in the middle: the outgoing scene has shrunk to 0.5 when it is hidden,
        // and the incoming one takes over at 0.5 and grows to 1.
        in->setScale(0.5f);
        Spawn* turnIn = Spawn::create(inCamera, ScaleTo::create(half, 1.0f), Show::create(), nullptr);
        inAction = shape.showTwice
                       ? Sequence::create(DelayTime::create(half), turnIn, Show::create(), finish, nullptr)
                       : Sequence::create(DelayTime::create(half), turnIn, finish, nullptr);
        // The closing delay does nothing visible; it makes this action last the whole duration,
        // like the incoming scene's.
        outAction = Sequence::create(Spawn::create(outCamera, ScaleTo::create(half, 0.5f), nullptr), Hide::create(),
                                     DelayTime::create(half), nullptr);
    } else {
        // The finish call sits in the incoming scene's action alone, after its turn, so the
        // hand-over waits for the second half to end.
        inAction = Sequence::create(DelayTime::create(half), Show::create(), inCamera, finish, nullptr);
        outAction = Sequence::create(outCamera, Hide::create(), DelayTime::create(half), nullptr);
    }
    return {inAction, outAction};
}

constexpr FlipShape kFlipX{270, 90, 90, -90, 0, 0, false, false};
constexpr FlipShape kFlipY{90, -90, 270, 90, 90, 90, false, false};
constexpr FlipShape kFlipAngular{270, 90, 90, -90, -45, 45, false, false};
constexpr FlipShape kZoomFlipX{270, 90, 90, -90, 0, 0, true, false};
constexpr FlipShape kZoomFlipY{90, -90, 270, 90, 90, 90, true, false};
constexpr FlipShape kZoomFlipAngular{270, 90, 90, -90, -45, 45, true, true};

}  // namespace

// The base onEnter comes first because it enters the incoming scene, and flipActions then hides
// it. The actions are built anew at each entry, since they carry a finish callback and progress of
// their own.
#define GE_FLIP_TRANSITION(Name, shape, defaultOrientation)                                                   \
    Name* Name::create(float duration, Scene* scene, int orientation) {                                       \
        return createFlip<Name>(duration, scene, orientation);                                                \
    }                                                                                                         \
    Name* Name::create(float duration, Scene* scene) { return createFlip<Name>(duration, scene, defaultOrientation); } \
    void Name::onEnter() {                                                                                    \
        TransitionScene::onEnter();                                                                           \
        auto [in, out] = flipActions(_inScene.get(), _duration, _orientation, shape, finishAction());         \
        runOnScene(_inScene.get(), in);                                                                       \
        runOnScene(_outScene.get(), out);                                                                     \
    }

GE_FLIP_TRANSITION(TransitionFlipX, kFlipX, 1)
GE_FLIP_TRANSITION(TransitionFlipY, kFlipY, 0)
GE_FLIP_TRANSITION(TransitionFlipAngular, kFlipAngular, 1)
GE_FLIP_TRANSITION(TransitionZoomFlipX, kZoomFlipX, 1)
GE_FLIP_TRANSITION(TransitionZoomFlipY, kZoomFlipY, 0)
GE_FLIP_TRANSITION(TransitionZoomFlipAngular, kZoomFlipAngular, 1)

#undef GE_FLIP_TRANSITION

// ------------------------------------------------------------------ Fade

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return createWith<TransitionFade>([&](TransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    // Alpha 0 makes the layer start out invisible; FadeIn brings it up to full cover.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeTag);
    const float half = _duration / 2;
    // The swap happens between the two fades, when the layer covers the window, so the change of
    // scenes is not seen. With a duration of 2 the colour is full at 1, the scenes swap there, and
    // the incoming scene is clear at 2.
    runOnScene(layer, Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                       FadeOut::create(half), finishAction(), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    // The false leaves the layer's cleanup out of the removal.
    removeChildByTag(kFadeTag, false);
}

// ------------------------------------------------------------------ CrossFade

namespace {

// A render texture of the window in whole points holding one picture of the
// scene, centred; null (logged) when none can be made.
RenderTexture* capture(Scene* scene, const char* which) {
    const Size s = winSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                   Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!texture) {
        log("ge: TransitionCrossFade: no render texture for the %s scene; handing over at once", which);
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(Vec2(s.width / 2, s.height / 2));
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    return createTransition<TransitionCrossFade>(duration, scene);
}

// Leaves out the base's visits too, so the live scenes do not draw beneath their captures.
void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    RenderTexture* inTexture = capture(_inScene.get(), "incoming");
    // Tried only when the first capture worked, so a failure is logged once and no second texture
    // is asked for.
    RenderTexture* outTexture = inTexture ? capture(_outScene.get(), "outgoing") : nullptr;
    if (!inTexture || !outTexture) {
        finish();
        return;
    }
    // The incoming capture is drawn first and simply added to what is there; the outgoing one is
    // blended over it by its alpha. Where the outgoing picture is opaque, opacity 255 hides the
    // incoming one, 128 shows about half of each, and 0 leaves just the incoming one. This depends
    // on the order of the two addChild calls.
    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // Runs on the sprite because that is the node whose opacity the blend uses. The incoming
    // capture stays at 255 throughout.
    runOnScene(outTexture->getSprite(), Sequence::create(FadeTo::create(_duration, 0),
                                                         CallFunc::create([this] { hideOutShowIn(); }),
                                                         finishAction(), nullptr));
    addChild(layer, 2, TransitionFade::kFadeTag);
}

void TransitionCrossFade::onExit() {
    // Finds the layer by the tag it shares with TransitionFade. After a failed capture no layer
    // was added, and there is none to remove.
    removeChildByTag(TransitionFade::kFadeTag, false);
    TransitionScene::onExit();
}

}  // namespace ge
