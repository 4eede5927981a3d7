#pragma once
// Progress transitions: one scene is captured into a render texture once
// and shown through a progress timer whose percentage sweeps, revealing the
// incoming scene (or covering the outgoing one). When the render texture
// cannot be made, or a class gives no progress node (the base), the
// transition hands over at once, so input comes back.
#include "core/WeakRef.h"
#include "transitions/TransitionScene.h"

namespace ge {

class ProgressTimer;
class RenderTexture;

class TransitionProgress : public TransitionScene {
public:
    // The tag of the progress node.
    static constexpr int kProgressTag = 0xC001;

    static TransitionProgress* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    void orderScenes() override;
    // The node that shows the capture; the base gives none.
    virtual ProgressTimer* makeProgressNode(RenderTexture* texture);
    // The scene to capture and the sweep: the out scene, 100 to 0.
    virtual void chooseModifiedScene();

    float _to = 0.0f;
    float _from = 0.0f;
    WeakRef<Scene> _sceneToBeModified;
};

// Radial sweeps, counter-clockwise and clockwise.
class TransitionProgressRadialCCW : public TransitionProgress {
public:
    static TransitionProgressRadialCCW* create(float duration, Scene* scene);

protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    static TransitionProgressRadialCW* create(float duration, Scene* scene);

protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

// Bar sweeps: horizontal, vertical, from the centre out, from the edges in.
class TransitionProgressHorizontal : public TransitionProgress {
public:
    static TransitionProgressHorizontal* create(float duration, Scene* scene);

protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressVertical : public TransitionProgress {
public:
    static TransitionProgressVertical* create(float duration, Scene* scene);

protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

// Captures the incoming scene and grows it from the centre, 0 to 100.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float duration, Scene* scene);

protected:
    void orderScenes() override;
    void chooseModifiedScene() override;
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

class TransitionProgressOutIn : public TransitionProgress {
public:
    static TransitionProgressOutIn* create(float duration, Scene* scene);

protected:
    ProgressTimer* makeProgressNode(RenderTexture* texture) override;
};

}  // namespace ge
