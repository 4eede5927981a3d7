#pragma once
// The base of every action: something that changes a node over time (or at
// once) while the action manager steps it, one step per frame.
#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

class Node;

class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    // A new autoreleased copy, or null (the base cannot be copied).
    Action* clone() const override { return nullptr; }
    // The action that undoes this one, or null.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    // Sets both the original target and the target.
    virtual void startWithTarget(Node* target);
    // Clears the target; the action manager calls it once the action is done.
    virtual void stop();
    // Seconds since the previous step.
    virtual void step(float dt) {}
    // Progress from 0 to 1.
    virtual void update(float time) {}

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target) { _originalTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    virtual std::string description() const;

protected:
    Action() = default;

    // Neither target is retained: the action manager holds the node.
    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a known length in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

class ActionInterval;

// Runs an interval action faster (factor > 1) or slower.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

private:
    float _speed = 1.0f;
    ActionInterval* _innerAction = nullptr;
};

// Keeps a followed node in the middle of the window by moving the target
// (usually the layer holding it), within an optional world boundary.
class Follow : public Action {
public:
    // A zero rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    bool isDone() const override;
    void stop() override;
    void step(float dt) override;

private:
    bool initWithTarget(Node* followedNode, const Rect& rect);

    Node* _followedNode = nullptr;
    Rect _worldRect;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
};

}  // namespace ge
