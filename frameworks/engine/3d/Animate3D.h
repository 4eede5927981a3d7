#pragma once
// The action that plays an Animation3D on the skeleton of a 3D sprite: each
// step evaluates the curves of the bones the animation animates and hands
// them, with the action's weight, to the bones, which blend the values of
// every animate writing to them. A second animate started on a sprite that
// runs one fades in while the first fades out, over transitionTime seconds of
// the animates' own (speed-scaled) time.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "3d/Animation3D.h"
#include "actions/ActionInterval.h"
#include "core/RefPtr.h"

namespace ge {

class Bone3D;
class Sprite3D;

enum class Animate3DState : int32_t {
    FadeIn = 0,
    FadeOut = 1,
    Running = 2,
};

class Animate3D : public ActionInterval {
public:
    // The whole animation; null (and a log line) without one.
    static Animate3D* create(Animation3D* animation);
    // The range from fromTime lasting duration seconds, cut at the animation's end.
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    // The frames startFrame to endFrame at frameRate frames per second; null
    // (and a log line) for a frame rate that is not positive.
    static Animate3D* createWithFrames(Animation3D* animation, int32_t startFrame, int32_t endFrame,
                                       float frameRate = 30.0f);

    // A negative speed plays backwards at its absolute value.
    void setSpeed(float speed);
    float getSpeed() const { return _playReverse ? -_absoluteSpeed : _absoluteSpeed; }
    // Stores the absolute value.
    void setWeight(float weight);
    float getWeight() const { return _weight; }
    static float getTransitionTime() { return transitionTime; }

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    // The target must be a Sprite3D with a skeleton; another node is refused
    // with a log line and the action then writes nothing.
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    // Erases every map entry that names this animate.
    void removeFromStateMap();
    // Erases the sprite's entries from the three maps; a sprite calls it as
    // it goes, so the maps never name a sprite that no longer exists.
    static void removeSprite(Sprite3D* sprite);

    ~Animate3D() override;

    static const float transitionTime;
    // At most one animate per sprite in each; plain pointers.
    static std::unordered_map<Sprite3D*, Animate3D*> fadingInAnimates;
    static std::unordered_map<Sprite3D*, Animate3D*> fadingOutAnimates;
    static std::unordered_map<Sprite3D*, Animate3D*> runningAnimates;

private:
    friend struct CreateAccess;
    Animate3D() = default;
    bool initWithAnimation(Animation3D* animation);
    void setRange(float fromTime, float duration);

    Animate3DState _state = Animate3DState::Running;
    RefPtr<Animation3D> _animation;
    float _absoluteSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _span = 1.0f;
    bool _playReverse = false;
    float _accumulatedTransitionTime = 0.0f;
    float _lastTime = 0.0f;
    // The bound bones in bone order, with their curves (owned by the animation).
    std::vector<std::pair<Bone3D*, Animation3D::BoneCurves*>> _boneCurves;
    // The target as a 3D sprite with a skeleton; null when not started on one
    // and once the sprite ends (its bones in _boneCurves go with it).
    WeakRef<Sprite3D> _sprite;
};

}  // namespace ge
