/*
 * Runs transitions in which a grid action works on one scene through the proxy while the other
 * scene waits. On entry each transition lets its base class enter, points the proxy at the
 * outgoing scene and hands runGridAction an action, or null when none could be made. The turn-off
 * and fade families draw both scenes, ordered by _isInSceneOnTop; the split family draws the proxy
 * alone and changes its target halfway. On exit the proxy leaves before the base class does, so
 * both belong inside the same enter and exit pair.
 */
#include "transitions/TransitionTiles.h"

#include "actions/ActionEase.h"
#include "actions/ActionInstant.h"
#include "actions/ActionTiledGrid.h"
#include "core/Director.h"
#include "scene/NodeGrid.h"

namespace ge {

namespace {

// (trunc(12 x width / height), 12) cells.
Size tileGridSize() {
    // A 480 x 320 window has an aspect of 1.5 and gives 18 x 12 cells; 320 x 480 gives 8 x 12. A
    // window without height gets aspect 0, so no division by zero, and a grid of zero columns.
    const Size s = Director::getInstance()->getWinSize();
    const float aspect = s.height > 0 ? s.width / s.height : 0.0f;
    return Size(static_cast<float>(static_cast<int>(12.0f * aspect)), 12.0f);
}

// The scene first and the proxy over it, or the other way round.
void drawWithProxy(Scene* scene, NodeGrid* proxy, bool proxyFirst, Renderer* renderer, const Mat4& transform,
                   uint32_t flags) {
    // The casts give both arms of the conditional the common type Node*, as neither class converts
    // to the other.
    Node* first = proxyFirst ? static_cast<Node*>(proxy) : scene;
    Node* second = proxyFirst ? static_cast<Node*>(scene) : proxy;
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
}

}  // namespace

// ------------------------------------------------------------------ TileProxy

TileProxy::TileProxy() : _proxy(NodeGrid::create()) {}
TileProxy::~TileProxy() = default;

void TileProxy::enterProxy(Scene* scene) {
    _proxy->setTarget(scene);
    _proxy->onEnter();
}

void TileProxy::leaveProxy() {
    // The target is dropped first, so the proxy no longer refers to a scene while it exits.
    _proxy->setTarget(nullptr);
    _proxy->onExit();
}

// ------------------------------------------------------------------ TurnOffTiles

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float duration, Scene* scene) {
    return createTransition<TransitionTurnOffTiles>(duration, scene);
}

// False makes drawWithProxy visit the incoming scene first, so it shows where tiles of the
// outgoing scene have gone.
void TransitionTurnOffTiles::orderScenes() { _isInSceneOnTop = false; }

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

void TransitionTurnOffTiles::onEnter() {
    TransitionScene::onEnter();
    enterProxy(_outScene.get());
    TurnOffTiles* off = TurnOffTiles::create(_duration, tileGridSize());
    // A missing action skips the easing hook and reaches runGridAction as null.
    runGridAction(_proxy.get(), off ? easeActionWithAction(off) : nullptr);
}

void TransitionTurnOffTiles::onExit() {
    leaveProxy();
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    drawWithProxy(_inScene.get(), _proxy.get(), _isInSceneOnTop, renderer, transform, flags);
}

// ------------------------------------------------------------------ SplitCols, SplitRows

TransitionSplitCols* TransitionSplitCols::create(float duration, Scene* scene) {
    return createTransition<TransitionSplitCols>(duration, scene);
}

// Half the duration, because onEnter plays the action and then its reverse: a 2 second transition
// splits for 1 second and joins for 1 second.
ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::onEnter() {
    TransitionScene::onEnter();
    enterProxy(_outScene.get());
    ActionInterval* split = action();
    ActionInterval* back = split ? split->reverse() : nullptr;
    // Both halves are needed; without the reverse the incoming scene would never be put together.
    if (!split || !back) {
        runGridAction(_proxy.get(), nullptr);
        return;
    }
    // The outgoing scene splits apart, the callback puts the incoming scene into the same proxy,
    // and the reverse closes the columns over it. The callback captures this, so the sequence must
    // not run after the transition is gone.
    ActionInterval* both = Sequence::create(
        split, CallFunc::create([this] { _proxy->setTarget(_inScene.get()); }), back, nullptr);
    // The easing wraps the whole sequence, so one speed curve spans both halves.
    runGridAction(_proxy.get(), easeActionWithAction(both));
}

void TransitionSplitCols::onExit() {
    leaveProxy();
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    _proxy->visit(renderer, transform, flags);
}

TransitionSplitRows* TransitionSplitRows::create(float duration, Scene* scene) {
    return createTransition<TransitionSplitRows>(duration, scene);
}

// Only the action differs; entry, the change of target and drawing are inherited and reach this
// override through the virtual call.
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, 3); }

// ------------------------------------------------------------------ FadeTR and the other sweeps

TransitionFadeTR* TransitionFadeTR::create(float duration, Scene* scene) {
    return createTransition<TransitionFadeTR>(duration, scene);
}

void TransitionFadeTR::orderScenes() { _isInSceneOnTop = false; }

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    enterProxy(_outScene.get());
    // This virtual call is what lets a subclass change the sweep by overriding actionWithSize
    // alone.
    ActionInterval* fade = actionWithSize(tileGridSize());
    runGridAction(_proxy.get(), fade ? easeActionWithAction(fade) : nullptr);
}

void TransitionFadeTR::onExit() {
    leaveProxy();
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    drawWithProxy(_inScene.get(), _proxy.get(), _isInSceneOnTop, renderer, transform, flags);
}

TransitionFadeBL* TransitionFadeBL::create(float duration, Scene* scene) {
    return createTransition<TransitionFadeBL>(duration, scene);
}
ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) { return FadeOutBLTiles::create(_duration, size); }

TransitionFadeUp* TransitionFadeUp::create(float duration, Scene* scene) {
    return createTransition<TransitionFadeUp>(duration, scene);
}
ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) { return FadeOutUpTiles::create(_duration, size); }

TransitionFadeDown* TransitionFadeDown::create(float duration, Scene* scene) {
    return createTransition<TransitionFadeDown>(duration, scene);
}
ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

}  // namespace ge
