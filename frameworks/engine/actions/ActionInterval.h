#pragma once
// Actions that run over a duration: each step advances the elapsed time and
// calls update with the progress (0 on the first step, 1 at the end).
//
// Also here: the composition actions (Sequence, Repeat, RepeatForever, Spawn,
// ReverseTime, TargetedAction) and the actions that change one property of
// their target over time.
#include <string>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "scene/Action.h"

namespace ge {

class ActionInterval : public FiniteTimeAction {
public:
    // A zero (or negative) duration becomes the float epsilon, so progress
    // never divides by 0.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // Kept for scripts; an interval action has no amplitude.
    float getAmplitudeRate() { return 0.0f; }
    void setAmplitudeRate(float) {}

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// Two actions one after the other; longer lists nest pairs.
class Sequence : public ActionInterval {
public:
    // Null when the list is empty or holds a null action.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    // A null-terminated list.
    static Sequence* create(FiniteTimeAction* first, ...);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    RefPtr<FiniteTimeAction> _actions[2];
    float _split = 0.0f;  // progress at which the second action takes over
    int _last = -1;       // the action updated last, -1 before the first
};

// The inner action a number of times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;

    // The most runs of the inner action one update makes; runs due beyond
    // it (a huge count of a zero-length action) follow on later updates.
    static constexpr unsigned int kMaxRunsPerUpdate = 10000;

    FiniteTimeAction* getInnerAction() const { return _innerAction.get(); }
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    RefPtr<FiniteTimeAction> _innerAction;
    unsigned int _times = 0;
    unsigned int _total = 0;  // runs completed
    float _nextDt = 0.0f;     // progress at which the current run ends
};

// Repeats the inner action until stopped.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return _innerAction.get(); }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    RefPtr<ActionInterval> _innerAction;
};

// Actions that run together; the shorter ones are padded with a delay.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* create(FiniteTimeAction* first, ...);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    RefPtr<FiniteTimeAction> _one;
    RefPtr<FiniteTimeAction> _two;
};

// Does nothing for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float time) override {}
};

// Plays a copy of the inner action backwards in time.
class ReverseTime : public ActionInterval {
public:
    static ReverseTime* create(FiniteTimeAction* action);
    ~ReverseTime() override;

    ReverseTime* clone() const override;
    // The inner action again, forwards.
    ReverseTime* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    RefPtr<FiniteTimeAction> _other;
};

// Runs the inner action on another node than the one running this action.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    Node* getForcedTarget() const { return _forcedTarget.get(); }
    void setForcedTarget(Node* target);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    RefPtr<FiniteTimeAction> _action;
    RefPtr<Node> _forcedTarget;
};

// --- property actions ---

// Moves by a delta. Several moves on one node add up: each step takes over
// what others changed since the previous one.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, const Vec3& delta);

    bool _is3D = false;
    Vec3 _delta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // An absolute move has no reverse.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec3 _endPosition;
};

// Jumps by a delta in a number of parabolic hops.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 _endPosition;
};

// A cubic Bezier curve: two control points and the end, relative to the
// start for BezierBy, absolute for BezierTo.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, const BezierConfig& config);

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);

    BezierTo* clone() const override;
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    BezierConfig _toConfig;
};

// Scales to absolute factors (X, Y, Z).
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    // The Z scale ends at 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, float sx, float sy, float sz);

    Vec3 _start;
    Vec3 _end;
    Vec3 _delta;
};

// Multiplies the scale by the factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    static ScaleBy* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Rotates to angles in degrees, the short way round. One angle sets X and Y
// alike; a Vec3 rotates in 3D.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);
    static RotateTo* create(float duration, const Vec3& angle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    bool initWithDuration(float duration, const Vec3& angles, bool is3D);

    bool _is3D = false;
    Vec3 _dst;
    Vec3 _start;
    Vec3 _diff;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    bool initWithDuration(float duration, const Vec3& angles, bool is3D);

    bool _is3D = false;
    Vec3 _delta;
    Vec3 _start;
};

class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);

    SkewTo* clone() const override;
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, float skewX, float skewY);

    Vec2 _start;
    Vec2 _end;
    Vec2 _delta;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Changes the content size.
class ResizeTo : public ActionInterval {
public:
    static ResizeTo* create(float duration, const Size& size);

    ResizeTo* clone() const override;
    ResizeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool initWithDuration(float duration, const Size& size);

    Size _start;
    Size _end;
    Size _delta;
};

class ResizeBy : public ResizeTo {
public:
    static ResizeBy* create(float duration, const Size& delta);

    ResizeBy* clone() const override;
    ResizeBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Toggles visibility a number of times; the original visibility comes back
// when it stops.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

private:
    int _times = 0;
    bool _originalVisible = true;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // The opacity found when the fade started.
    uint8_t getFromOpacity() const { return _fromOpacity; }

protected:
    bool initWithDuration(float duration, uint8_t opacity);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    ~FadeIn() override;

    FadeIn* clone() const override;
    // A FadeTo from the opacity found at start to 0.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    // The fade this one undoes: its start opacity is where this one ends.
    // Retained, so the reverse never reads a freed action.
    void setReverseAction(FadeTo* action);

private:
    RefPtr<FadeTo> _reverseAction;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    ~FadeOut() override;

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void setReverseAction(FadeTo* action);

private:
    RefPtr<FadeTo> _reverseAction;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    int16_t _deltaR = 0, _deltaG = 0, _deltaB = 0;
    int16_t _fromR = 0, _fromG = 0, _fromB = 0;
};

}  // namespace ge
