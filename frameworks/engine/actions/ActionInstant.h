#pragma once
// Actions that finish in the step in which they start.
#include <functional>

#include "core/RefPtr.h"
#include "core/math/Vec2.h"
#include "scene/Action.h"

namespace ge {

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return true; }
    // The only step completes the action: update(1).
    void step(float dt) override;
    void update(float time) override {}

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

protected:
    ActionInstant() = default;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float time) override;
    Show* clone() const override;
    ActionInstant* reverse() const override;  // a Hide
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float time) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override;  // a Show
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float time) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
};

// Removes the target from its parent.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float time) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

private:
    bool _cleanup = true;
};

// Puts the target at a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float time) override;
    Place* clone() const override;
    Place* reverse() const override;

private:
    Vec2 _position;
};

// Sets the horizontal flip of a sprite target; other targets are left alone.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flipX);
    void update(float time) override;
    FlipX* clone() const override;
    // The opposite flip.
    FlipX* reverse() const override;

private:
    bool _flipX = false;
};

// Sets the vertical flip of a sprite target.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flipY);
    void update(float time) override;
    FlipY* clone() const override;
    FlipY* reverse() const override;

private:
    bool _flipY = false;
};

using SEL_CallFunc = void (Ref::*)();

// Calls a function once.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);
    // A member function of a target, which is retained while held.
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);
    ~CallFunc() override;

    // Runs the member function on the selector target when there is one,
    // else the stored function.
    virtual void execute();
    void update(float time) override;
    CallFunc* clone() const override;
    CallFunc* reverse() const override;

    Ref* getTargetCallback() const { return _selectorTarget.get(); }
    void setTargetCallback(Ref* selectorTarget);

protected:
    friend struct CreateAccess;
    CallFunc() = default;

    std::function<void()> _function;
    RefPtr<Ref> _selectorTarget;
    SEL_CallFunc _selector = nullptr;
};

// Calls a function with the node running the action.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);
    void execute() override;
    CallFuncN* clone() const override;

private:
    std::function<void(Node*)> _functionN;
};

}  // namespace ge
