#pragma once
// Speed and Follow: actions that run another action at another pace, or keep
// a followed node in the middle of the window.
#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/Action.h"

namespace ge {

class Node;
class ActionInterval;

// Runs an interval action faster (factor > 1) or slower.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction.get(); }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

protected:
    void collectInnerActions(std::vector<const Action*>& out) const override;

private:
    float _speed = 1.0f;
    RefPtr<ActionInterval> _innerAction;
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

    RefPtr<Node> _followedNode;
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
