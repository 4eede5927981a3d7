#pragma once
// A page turn: the outgoing scene is turned away like a book page through a
// grid proxy running a page-turn effect, or, backwards, the incoming scene
// is turned in.
#include "core/RefPtr.h"
#include "transitions/TransitionScene.h"

namespace ge {

class NodeGrid;

class TransitionPageTurn : public TransitionScene {
public:
    // Null when the scene is refused.
    static TransitionPageTurn* create(float duration, Scene* scene, bool backwards);
    bool initWithDuration(float duration, Scene* scene, bool backwards);

    // The page-turn effect over a grid of that size, reversed when turning
    // backwards.
    ActionInterval* actionWithSize(const Size& vector);

    NodeGrid* getInSceneProxy() const { return _inSceneProxy.get(); }
    NodeGrid* getOutSceneProxy() const { return _outSceneProxy.get(); }

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    TransitionPageTurn();
    ~TransitionPageTurn() override;

protected:
    void orderScenes() override;

    RefPtr<NodeGrid> _inSceneProxy;
    RefPtr<NodeGrid> _outSceneProxy;
    bool _back = false;
};

}  // namespace ge
