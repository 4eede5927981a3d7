/*
 * Changes scenes with a page-turn grid action, drawing each scene through its own NodeGrid proxy.
 * Going forward, the outgoing scene turns away on top of the incoming one; going backwards, the
 * incoming scene plays the same turn in reverse on top. Entering points the proxies at the scenes
 * and starts the action, drawing visits them in stacking order, and leaving detaches them.
 */
#include "transitions/TransitionPageTurn.h"

#include "actions/ActionGrid.h"
#include "actions/ActionGrid3D.h"
#include "actions/ActionInstant.h"
#include "core/Director.h"
#include "core/Log.h"
#include "scene/NodeGrid.h"

namespace ge {

TransitionPageTurn* TransitionPageTurn::create(float duration, Scene* scene, bool backwards) {
    return createWith<TransitionPageTurn>(
        [&](TransitionPageTurn* t) { return t->initWithDuration(duration, scene, backwards); });
}

TransitionPageTurn::TransitionPageTurn()
    : _inSceneProxy(NodeGrid::create()), _outSceneProxy(NodeGrid::create()) {}

TransitionPageTurn::~TransitionPageTurn() = default;

bool TransitionPageTurn::initWithDuration(float duration, Scene* scene, bool backwards) {
    _back = backwards;
    return _inSceneProxy && _outSceneProxy && TransitionScene::initWithDuration(duration, scene);
}

void TransitionPageTurn::orderScenes() { _isInSceneOnTop = _back; }

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    PageTurn3D* turn = PageTurn3D::create(_duration, vector);
    if (!turn || !_back) return turn;
    return ReverseTime::create(turn);
}

void TransitionPageTurn::onEnter() {
    TransitionScene::onEnter();
    _inSceneProxy->setTarget(_inScene.get());
    _outSceneProxy->setTarget(_outScene.get());
    // The proxies are members, not added as children here, so entering, drawing and leaving are
    // passed on to them by hand.
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size s = Director::getInstance()->getWinSize();
    // The longer side gets the 16 cells; a square window counts as portrait and gets 12 x 16.
    const Size grid = s.width > s.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* turn = actionWithSize(grid);
    if (!turn) {
        log("ge: TransitionPageTurn: no page-turn action; handing over at once");
        finish();
        return;
    }
    if (!_back) {
        runOnScene(_outSceneProxy.get(), Sequence::create(turn, finishAction(), StopGrid::create(), nullptr));
    } else {
        // Hidden until the sequence's Show runs, so the incoming scene is not seen lying flat
        // before the reversed turn begins.
        _inSceneProxy->setVisible(false);
        runOnScene(_inSceneProxy.get(),
                   Sequence::create(Show::create(), turn, finishAction(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // The proxy visited second is painted over the first, so the scene on top must come last.
    NodeGrid* first = _isInSceneOnTop ? _outSceneProxy.get() : _inSceneProxy.get();
    NodeGrid* second = _isInSceneOnTop ? _inSceneProxy.get() : _outSceneProxy.get();
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
}

void TransitionPageTurn::onExit() {
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    _inSceneProxy->onExit();
    TransitionScene::onExit();
}

}  // namespace ge
