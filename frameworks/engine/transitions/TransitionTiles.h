#pragma once
// Transitions that break a scene into a grid of tiles through a grid proxy
// (a NodeGrid whose target is the scene) and animate the tiles: turning them
// off, splitting columns or rows apart and together, or fading them out in
// a sweep. The transition draws the proxy in place of that scene. The tile
// grid is (trunc(12 x width / height), 12); when no grid action can be made
// for the window, the transition hands over at once.
#include "core/RefPtr.h"
#include "transitions/TransitionScene.h"

namespace ge {

class NodeGrid;

// The proxy every tile transition owns, and how it enters, draws and leaves.
class TileProxy {
public:
    TileProxy();
    ~TileProxy();
    NodeGrid* get() const { return _proxy.get(); }

protected:
    // The proxy shows the scene and enters.
    void enterProxy(Scene* scene);
    // The target cleared, the proxy leaves.
    void leaveProxy();

    RefPtr<NodeGrid> _proxy;
};

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene, public TileProxy {
public:
    static TransitionTurnOffTiles* create(float duration, Scene* scene);
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void orderScenes() override;
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene, public TileProxy {
public:
    static TransitionSplitCols* create(float duration, Scene* scene);
    // SplitCols of half the duration, 3 columns; a new action each call.
    virtual ActionInterval* action();
    // An EaseInOut of rate 3 around the action.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    // Draws the proxy only.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float duration, Scene* scene);
    // SplitRows of half the duration, 3 rows.
    ActionInterval* action() override;
};

class TransitionFadeTR : public TransitionScene, public TransitionEaseScene, public TileProxy {
public:
    static TransitionFadeTR* create(float duration, Scene* scene);
    // The tiled fade of the whole duration over a grid of that size.
    virtual ActionInterval* actionWithSize(const Size& size);
    // The action itself.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void orderScenes() override;
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

}  // namespace ge
