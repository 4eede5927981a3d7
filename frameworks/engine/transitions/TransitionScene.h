#pragma once
// Scene transitions: a temporary scene that the Director runs in place of
// the current one while it animates from the outgoing scene to the incoming
// one, and that then asks the Director to make the incoming scene the
// running one. The base holds and draws both scenes, holds the player's
// input back while it runs (EventDispatcher::holdInput, from onEnter to
// onExit; contacts and custom events still arrive) and does the hand-over;
// the subclasses here move, scale, turn, hide or fade the scenes
// themselves.
//
// Creation refuses a null incoming scene, and one that is the running scene
// itself; a negative duration runs as 0 (the animation ends at the first
// step).
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"

namespace ge {

class Action;
class ActionInterval;
class FiniteTimeAction;

// The transitions that can shape the time of their actions.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

class TransitionScene : public Scene {
public:
    static TransitionScene* create(float duration, Scene* scene);

    // Takes the Director's running scene (or a new empty scene) as the
    // outgoing scene; both scenes are retained.
    bool initWithDuration(float duration, Scene* scene);

    // Called by the final action: resets both scenes (the incoming one
    // shown, the outgoing one hidden) and hands over at the next tick.
    void finish();
    void hideOutShowIn();
    // The Director calls this when another scene replaces the transition
    // before it handed over: its actions and the pending hand-over stop, and
    // when it leaves it takes its incoming scene out with it, since that
    // scene will not become the running scene through it. Should it enter
    // again (the scene pushed over it is popped), it hands over at once.
    void cutShort();

    Scene* getInScene() const { return _inScene.get(); }
    Scene* getOutScene() const { return _outScene.get(); }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    TransitionScene();
    ~TransitionScene() override;

protected:
    void appendHeldNodes(std::vector<const Node*>& held) const override;
    // Sets the drawing order; the base draws the incoming scene on top.
    virtual void orderScenes();
    void handOver(float dt);
    // A call of finish, to end an action sequence.
    FiniteTimeAction* finishAction();
    // Runs an action of the transition on one of its scenes, proxies or own
    // nodes; every action that can call finish goes through here.
    void runOnScene(Node* node, Action* action);
    // Stops those of them still running.
    void stopSceneActions();
    void holdInput();
    void releaseInput();
    // Runs sequence(action, finish, StopGrid) on a grid proxy; without an
    // action (none could be made for the window) hands over at once.
    void runGridAction(Node* proxy, ActionInterval* action);

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    bool _cutShort = false;
    // Entered again after being cut short (a scene pushed over it was
    // popped): it runs no action and hands over at once.
    bool _cameBack = false;
    bool _handOverScheduled = false;
    // The dispatcher whose input this transition holds back, from onEnter
    // until onExit (or its end, should it go without leaving).
    RefPtr<EventDispatcher> _inputHeldOn;
    // The actions run on the scenes; those still running are stopped at the
    // hand-over, and should the transition go before it.
    std::vector<RefPtr<Action>> _sceneActions;
};

// The creation shared by every transition taking a duration and a scene.
template <typename T>
T* createTransition(float duration, Scene* scene) {
    return createWith<T>([&](T* transition) { return transition->initWithDuration(duration, scene); });
}

// A transition with an orientation (0 or 1; see the flips).
class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float duration, Scene* scene, int orientation);
    bool initWithDuration(float duration, Scene* scene, int orientation);
    int getOrientation() const { return _orientation; }

protected:
    int _orientation = 0;
};

// Turns the outgoing scene away shrinking, and the incoming one back in.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float duration, Scene* scene);
    void onEnter() override;
};

// The outgoing scene shrinks and jumps out to the left; the incoming one
// jumps in from the right and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float duration, Scene* scene);
    void onEnter() override;
};

// The incoming scene moves in from the left over the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float duration, Scene* scene);
    // MoveTo(duration, (0, 0)), a new action each call.
    virtual ActionInterval* action();
    // An EaseOut of rate 2 around the action.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    virtual void positionInScene();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float duration, Scene* scene);

protected:
    void positionInScene() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float duration, Scene* scene);

protected:
    void positionInScene() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float duration, Scene* scene);

protected:
    void positionInScene() override;
};

// Both scenes slide, the incoming one from the left, by half a point less
// than the window's width.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float duration, Scene* scene);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The MoveBy both scenes run, a new action each call.
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    void orderScenes() override;
    virtual void positionInScene();
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void orderScenes() override;
    void positionInScene() override;
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void orderScenes() override;
    void positionInScene() override;
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void orderScenes() override;
    void positionInScene() override;
};

// The outgoing scene shrinks to the left, the incoming one grows.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float duration, Scene* scene);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
};

// The flips turn the scenes' cameras around them: the outgoing scene turns
// away during the first half, the incoming one in during the second.
class TransitionFlipX : public TransitionSceneOriented {
public:
    static TransitionFlipX* create(float duration, Scene* scene, int orientation);
    static TransitionFlipX* create(float duration, Scene* scene);  // orientation 1
    void onEnter() override;
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    static TransitionFlipY* create(float duration, Scene* scene, int orientation);
    static TransitionFlipY* create(float duration, Scene* scene);  // orientation 0
    void onEnter() override;
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    static TransitionFlipAngular* create(float duration, Scene* scene, int orientation);
    static TransitionFlipAngular* create(float duration, Scene* scene);  // orientation 1
    void onEnter() override;
};

class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    static TransitionZoomFlipX* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipX* create(float duration, Scene* scene);  // orientation 1
    void onEnter() override;
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    static TransitionZoomFlipY* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipY* create(float duration, Scene* scene);  // orientation 0
    void onEnter() override;
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    static TransitionZoomFlipAngular* create(float duration, Scene* scene, int orientation);
    static TransitionZoomFlipAngular* create(float duration, Scene* scene);  // orientation 1
    void onEnter() override;
};

// Fades to a colour (black by default) over the first half, swaps the
// scenes, and fades back over the second.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer (negative as a signed tag).
    static constexpr int kFadeTag = static_cast<int>(0xFADEFADEu);

    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    static TransitionFade* create(float duration, Scene* scene);
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    Color4B _color;
};

// Captures both scenes into render textures and fades the outgoing capture
// away over the incoming one. When a render texture cannot be made, it
// hands over at once, so input comes back.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);
    void onEnter() override;
    void onExit() override;
    // Draws nothing itself: only the layer of the two captures shows.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

}  // namespace ge
