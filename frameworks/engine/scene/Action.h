#pragma once
// The base of every action: something that changes a node over time (or at
// once) while the action manager (scene/ActionManager.h) steps it, one step
// per frame. The concrete actions live in actions/.
#include <string>
#include <vector>

#include "core/Clonable.h"
#include "core/RefPtr.h"
#include "core/Ref.h"
#include "core/WeakRef.h"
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

    // Null once the node has ended, even while a script still holds the action.
    Node* getTarget() const { return _target.get(); }
    void setTarget(Node* target);
    Node* getOriginalTarget() const { return _originalTarget.get(); }
    void setOriginalTarget(Node* target);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    virtual std::string description() const;

    // True when `action` is this one or is held, at any depth, by this one
    // (a sequence's actions, a repeat's inner action, ...).
    bool contains(const Action* action) const;

    // Whether the step under way stopped this action or one holding it (a
    // CallFunc stopping its node's actions, removing the node with
    // clean-up): the action manager marks the whole tree of a stepped action
    // it lets go of, until that step returns.
    bool stoppedInStep() const { return _stoppedInStep; }

protected:
    Action() = default;

    // Every action that runs an action it holds steps it through these: they
    // tell whether this action goes on after it. A stopped action runs
    // nothing more, not even the next instant action of its sequence in the
    // same frame, and changes none of its own state (it may have been run
    // again already, from the same step).
    bool updateHeld(Action* inner, float time) {
        inner->update(time);
        return !_stoppedInStep;
    }
    bool stepHeld(Action* inner, float dt) {
        inner->step(dt);
        return !_stoppedInStep;
    }

    // The actions this one holds and runs; none for most actions.
    virtual void collectInnerActions(std::vector<const Action*>& out) const {}

    // Every action that holds another one takes it through here: stores
    // `inner` in `slot` unless it is null or is, or holds, this action (an
    // action that ran itself would never end). Refusals are logged under
    // `who` and leave the slot as it was.
    template <typename T, typename U>
    bool holdInner(RefPtr<T>& slot, U* inner, const char* who) {
        if (!mayHold(inner, who)) return false;
        slot = inner;
        return true;
    }
    bool mayHold(const Action* inner, const char* who) const;

private:
    friend class ActionManager;
    // Marks (or clears) this action and every one it holds, each once. The
    // mark belongs to the step under way, not to the action's value.
    void markStoppedInStep(bool stopped) const;
    mutable bool _stoppedInStep = false;

protected:

    // Neither target is retained (the action manager holds the node while the
    // action runs); both become null when the node ends.
    WeakRef<Node> _originalTarget;
    WeakRef<Node> _target;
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

}  // namespace ge
