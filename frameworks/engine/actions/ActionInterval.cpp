/*
 * Turns frame time into progress and passes it down a tree of actions. ActionInterval::step
 * converts the elapsed time into a value from 0 to 1 for update, and the composite actions map
 * that value onto the actions they hold. A composite starts, updates and stops its children itself
 * instead of calling their step, except RepeatForever, which steps its child. A child therefore
 * has to be started on a target before it is updated. When updateHeld or stepHeld returns false,
 * the caller does nothing more in that update. Cloning or reversing a composite gives null when a
 * child yields no copy.
 */
#include "actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>

#include "actions/ActionInstant.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

namespace {

// Stands in as the second half of a one-action sequence.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create() { return createWith<ExtraAction>(); }
    // Both clone and reverse must return an action: a Sequence or Spawn gives up on its own copy
    // as soon as one half returns null.
    ExtraAction* clone() const override { return create(); }
    ExtraAction* reverse() const override { return create(); }
};

// Looks only at the action's own type, so a Sequence made up of instant actions does not count as
// instant.
bool isInstant(const FiniteTimeAction* action) {
    return dynamic_cast<const ActionInstant*>(action) != nullptr;
}

// Collects a null-terminated argument list after the first action.
Vector<FiniteTimeAction*> collectArguments(FiniteTimeAction* first, va_list args) {
    Vector<FiniteTimeAction*> actions;
    // The caller must end the list with a null pointer, or va_arg reads past the arguments. A null
    // first action gives an empty list, which checkActions then rejects.
    for (FiniteTimeAction* action = first; action; action = va_arg(args, FiniteTimeAction*)) {
        actions.pushBack(action);
    }
    return actions;
}

// The who text names the calling factory in the log. Running this first lets the factories use
// at(0) and every later entry without further tests.
bool checkActions(const Vector<FiniteTimeAction*>& actions, const char* who) {
    if (actions.size() == 0) {
        log("ge: %s: the action list is empty", who);
        return false;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!actions.at(i)) {
            log("ge: %s: action %d is null", who, static_cast<int>(i));
            return false;
        }
    }
    return true;
}

}  // namespace

// --- ActionInterval ---

bool ActionInterval::initWithDuration(float duration) {
    // Zero and negative durations finish on the step after the first.
    _duration = duration > 0.0f ? duration : FLT_EPSILON;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

// Cannot be true right after the first step, because that step leaves _elapsed at 0 and the
// duration is always above 0.
bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

// The first step ignores dt so that update sees progress 0 before any time counts. With a duration
// of 2 and steps of 0.5, the progress runs 0, 0.25, 0.5, 0.75, 1. A dt that overshoots the end is
// clamped to 1, but _elapsed keeps the excess, which RepeatForever reads.
void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    float progress = _elapsed / std::max(_duration, FLT_EPSILON);
    update(std::clamp(progress, 0.0f, 1.0f));
}

// --- Sequence ---

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    if (!checkActions(actions, "Sequence::create")) return nullptr;
    // A pair needs two halves, so a lone action is joined with an ExtraAction.
    if (actions.size() == 1) return createWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* chain = actions.at(0);
    for (size_t i = 1; i < actions.size(); ++i) {
        // Pairs nest to the left: a, b, c becomes ((a, b), c).
        chain = createWithTwoActions(chain, actions.at(i));
        if (!chain) return nullptr;
    }
    // The cast holds because at least two actions were given, so the loop has replaced the first
    // action with a Sequence.
    return static_cast<Sequence*>(chain);
}

Sequence* Sequence::create(FiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    Vector<FiniteTimeAction*> actions = collectArguments(first, args);
    va_end(args);
    return create(actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return createWith<Sequence>(&Sequence::initWithTwoActions, one, two);
}

Sequence::~Sequence() = default;

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        log("ge: Sequence: both actions must not be null");
        return false;
    }
    float first = one->getDuration();
    ActionInterval::initWithDuration(first + two->getDuration());
    // Durations of 1 and 3 give a total of 4 and a split of 0.25. If the second action has no
    // length the split is 1, and that action runs only when progress reaches 1.
    _split = std::clamp(first / _duration, 0.0f, 1.0f);
    return holdInner(_actions[0], one, "Sequence") && holdInner(_actions[1], two, "Sequence");
}

void Sequence::collectInnerActions(std::vector<const Action*>& out) const {
    out.push_back(_actions[0].get());
    out.push_back(_actions[1].get());
}

Sequence* Sequence::clone() const {
    FiniteTimeAction* one = _actions[0]->clone();
    FiniteTimeAction* two = _actions[1]->clone();
    return one && two ? createWithTwoActions(one, two) : nullptr;
}

// Swaps the order as well as reversing each half, so a then b becomes reversed b then reversed a.
Sequence* Sequence::reverse() const {
    FiniteTimeAction* one = _actions[1]->reverse();
    FiniteTimeAction* two = _actions[0]->reverse();
    if (!one || !two) {
        log("ge: Sequence::reverse: an action of the sequence cannot be reversed");
        return nullptr;
    }
    return createWithTwoActions(one, two);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Neither half is started here. Each is started by update when its share of the progress
    // begins, so the second one sees the target as the first left it.
    _last = -1;
}

void Sequence::stop() {
    // Only the half updated last can still be running; update stops the other one when it crosses
    // the split.
    if (_last != -1) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float time) {
    int found;
    float local;
    if (time < _split) {
        found = 0;
        // Rescales the overall progress to the current half. With a split of 0.25, time 0.1 gives
        // the first half 0.4, and time 0.5 gives the second half about 0.33. The split tests avoid
        // dividing by 0 when one half has no length.
        local = _split > 0.0f ? time / _split : 1.0f;
    } else {
        found = 1;
        local = _split < 1.0f ? (time - _split) / (1.0f - _split) : 1.0f;
    }

    if (found == 1 && _last != 1) {
        // The first action may have been skipped by a long frame: complete it.
        if (_last == -1) _actions[0]->startWithTarget(_target);
        // Forces the first half to its exact end even if the last frame left it at, say, 0.9, so
        // the second half starts from the finished state.
        if (!updateHeld(_actions[0].get(), 1.0f)) return;
        _actions[0]->stop();
    } else if (found == 0 && _last == 1) {
        // Played backwards (ReverseTime): rewind the second action.
        if (!updateHeld(_actions[1].get(), 0.0f)) return;
        _actions[1]->stop();
    }

    // An instant action runs once, not every frame it is current.
    if (found == _last && isInstant(_actions[found].get())) return;
    // Entering a half from either side starts it, which also covers returning to the first half
    // when time runs backwards.
    if (found != _last) _actions[found]->startWithTarget(_target);
    if (!updateHeld(_actions[found].get(), local)) return;
    // Recorded only after the update went through, since stop uses _last to pick the half to stop.
    _last = found;
}

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    return createWith<Repeat>(&Repeat::initWithAction, action, times);
}

Repeat::~Repeat() = default;

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        log("ge: Repeat: the action must not be null");
        return false;
    }
    if (!holdInner(_innerAction, action, "Repeat")) return false;
    // With times at 0 the product is 0 and initWithDuration raises it to the epsilon, but isDone
    // is already true because 0 runs are wanted.
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action) { holdInner(_innerAction, action, "Repeat::setInnerAction"); }

void Repeat::collectInnerActions(std::vector<const Action*>& out) const { out.push_back(_innerAction.get()); }

Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = _innerAction->clone();
    return inner ? create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = _innerAction->reverse();
    return inner ? create(inner, _times) : nullptr;
}

// Counts runs, not time. If the time is up while runs are still owed, step keeps calling update
// with progress 1 until they are made.
bool Repeat::isDone() const { return _total >= _times; }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _total = 0;
    if (_times > 0) _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    // When every run is complete, update has already stopped a non-instant inner action. With
    // times at 0 it was never started, and this test skips it too.
    if (_total < _times) _innerAction->stop();
    ActionInterval::stop();
}

// Splits the progress into whole runs and a remainder. With 4 runs and time 0.6, runs is 2.4: two
// runs are finished and the third is updated to 0.4.
void Repeat::update(float time) {
    if (_times == 0) return;
    // Counted in double: a float cannot hold every count, and a float at
    // 2^32 does not convert back to unsigned.
    const double runs = static_cast<double>(time) * static_cast<double>(_times);
    const double times = static_cast<double>(_times);
    // Runs of a near-zero length may all fall due in one update: at most
    // kMaxRunsPerUpdate of them happen in it, the rest on the next updates
    // (the repeat is not done until they have).
    unsigned int budget = kMaxRunsPerUpdate;
    if (isInstant(_innerAction.get())) {
        // Each run of an instant action happens as that run begins.
        auto due = static_cast<unsigned int>(std::min(std::floor(runs) + 1.0, times));
        while (_total < due && budget-- > 0) {
            if (!updateHeld(_innerAction.get(), 1.0f)) return;
            ++_total;
        }
        return;
    }
    auto finished = static_cast<unsigned int>(std::min(std::floor(runs), times));
    while (_total < finished) {
        if (budget-- == 0) return;  // the current run has started; it goes on next update
        if (!updateHeld(_innerAction.get(), 1.0f)) return;
        _innerAction->stop();
        ++_total;
        // The next run has to be started before the loop or the final update touches it; after the
        // last run nothing is started, matching the test in stop.
        if (_total < _times) _innerAction->startWithTarget(_target);
    }
    if (_total < _times) {
        // The clamp matters when time moves backwards, as under ReverseTime: completed runs are
        // not undone, and the negative remainder becomes 0.
        updateHeld(_innerAction.get(), static_cast<float>(std::clamp(runs - static_cast<double>(_total), 0.0, 1.0)));
    }
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("ge: RepeatForever: the action must not be null");
        return nullptr;
    }
    // No duration is set on the repeat itself, as its step override works from the inner action's
    // time and isDone is always false.
    return createWith<RepeatForever>(
        [action](RepeatForever* repeat) { return repeat->holdInner(repeat->_innerAction, action, "RepeatForever"); });
}

RepeatForever::~RepeatForever() = default;

void RepeatForever::setInnerAction(ActionInterval* action) {
    holdInner(_innerAction, action, "RepeatForever::setInnerAction");
}

void RepeatForever::collectInnerActions(std::vector<const Action*>& out) const {
    out.push_back(_innerAction.get());
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = _innerAction->clone();
    return inner ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = _innerAction->reverse();
    return inner ? create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

// Bypasses ActionInterval::step, so the inner action keeps the time and this object's own _elapsed
// does not advance.
void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    // A stop asked in the step matters only where the next run would
    // start: asked after isDone, it costs the frames of a run nothing.
    if (!_innerAction->isDone() || stoppedInStep()) return;
    // Carry the time past the end into the next run, but never more than
    // one run's worth, so a long frame cannot spin.
    float length = _innerAction->getDuration();
    // With a length of 1 and an elapsed time of 2.3, the excess is 1.3 and the overshoot 0.3; the
    // whole run in between is dropped, not replayed.
    float overshoot = std::fmod(std::max(_innerAction->getElapsed() - length, 0.0f), length);
    _innerAction->startWithTarget(_target);
    // A freshly started action ignores the dt of its first step, so a step of 0 uses that up and
    // the overshoot in the next call counts.
    if (!stepHeld(_innerAction.get(), 0.0f)) return;
    stepHeld(_innerAction.get(), overshoot);
}

// --- Spawn ---

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) {
    if (!checkActions(actions, "Spawn::create")) return nullptr;
    if (actions.size() == 1) return createWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* group = actions.at(0);
    for (size_t i = 1; i < actions.size(); ++i) {
        // Nests to the left like Sequence::create, with each new pair as long as its longer
        // member.
        group = createWithTwoActions(group, actions.at(i));
        if (!group) return nullptr;
    }
    return static_cast<Spawn*>(group);
}

Spawn* Spawn::create(FiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    Vector<FiniteTimeAction*> actions = collectArguments(first, args);
    va_end(args);
    return create(actions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return createWith<Spawn>(&Spawn::initWithTwoActions, one, two);
}

Spawn::~Spawn() = default;

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        log("ge: Spawn: both actions must not be null");
        return false;
    }
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));
    // The shorter action waits out the rest of the longer one.
    if (d1 > d2) {
        // Durations of 3 and 1 turn the second member into a Sequence of itself and a delay of 2.
        // Both members then span the full length, which is why update can hand them the same
        // progress.
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    return holdInner(_one, one, "Spawn") && holdInner(_two, two, "Spawn");
}

void Spawn::collectInnerActions(std::vector<const Action*>& out) const {
    out.push_back(_one.get());
    out.push_back(_two.get());
}

Spawn* Spawn::clone() const {
    FiniteTimeAction* one = _one->clone();
    FiniteTimeAction* two = _two->clone();
    return one && two ? createWithTwoActions(one, two) : nullptr;
}

// Members keep their places, but a padded one is a Sequence whose reverse puts the delay first. An
// action that ended 2 seconds early going forwards therefore starts 2 seconds late in reverse.
Spawn* Spawn::reverse() const {
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    if (!one || !two) {
        log("ge: Spawn::reverse: an action of the spawn cannot be reversed");
        return nullptr;
    }
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    // Both members are started together and stopped together; a padding Sequence works out for
    // itself which of its halves is running.
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float time) {
    // Instant members (only when both are instant) run on the first update.
    if (isInstant(_one.get()) && _elapsed > 0.0f) return;
    if (!updateHeld(_one.get(), time)) return;
    updateHeld(_two.get(), time);
}

// --- DelayTime ---

DelayTime* DelayTime::create(float duration) {
    return createWith<DelayTime>(&DelayTime::initWithDuration, duration);
}

DelayTime* DelayTime::clone() const { return create(_duration); }
DelayTime* DelayTime::reverse() const { return create(_duration); }

// --- ReverseTime ---

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    if (!action) {
        log("ge: ReverseTime: the action must not be null");
        return nullptr;
    }
    // Works on a clone, so the caller's action can still be run elsewhere without sharing its
    // running state. An action whose clone gives null cannot be played backwards.
    FiniteTimeAction* copy = action->clone();
    if (!copy) {
        log("ge: ReverseTime: the action cannot be copied");
        return nullptr;
    }
    return createWith<ReverseTime>([copy](ReverseTime* reverse) {
        return reverse->holdInner(reverse->_other, copy, "ReverseTime") &&
               reverse->initWithDuration(copy->getDuration());
    });
}

ReverseTime::~ReverseTime() = default;

void ReverseTime::collectInnerActions(std::vector<const Action*>& out) const { out.push_back(_other.get()); }

ReverseTime* ReverseTime::clone() const { return create(_other.get()); }

ReverseTime* ReverseTime::reverse() const {
    // Backwards twice is forwards.
    return create(const_cast<ReverseTime*>(this));
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop() {
    _other->stop();
    ActionInterval::stop();
}

// Time 0 puts the inner action at its end and time 1 at its beginning; at 0.25 it is updated with
// 0.75. Inner actions must cope with falling progress, as Sequence::update does.
void ReverseTime::update(float time) { updateHeld(_other.get(), 1.0f - time); }

// --- TargetedAction ---

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    if (!action) {
        log("ge: TargetedAction: the action must not be null");
        return nullptr;
    }
    return createWith<TargetedAction>([&](TargetedAction* targeted) {
        if (!targeted->holdInner(targeted->_action, action, "TargetedAction")) return false;
        // A null target is accepted: the inner action is then left alone while this action still
        // runs out its duration.
        targeted->setForcedTarget(target);
        return targeted->initWithDuration(action->getDuration());
    });
}

TargetedAction::~TargetedAction() = default;

void TargetedAction::collectInnerActions(std::vector<const Action*>& out) const { out.push_back(_action.get()); }

// Does not restart the inner action, which stays started on the earlier node until the next
// startWithTarget.
void TargetedAction::setForcedTarget(Node* target) { _forcedTarget = target; }

TargetedAction* TargetedAction::clone() const {
    FiniteTimeAction* action = _action->clone();
    // The copy acts on the same forced node; only the inner action is duplicated.
    return action ? create(_forcedTarget.get(), action) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    FiniteTimeAction* action = _action->reverse();
    return action ? create(_forcedTarget.get(), action) : nullptr;
}

void TargetedAction::startWithTarget(Node* target) {
    // The base class gets the node running this action, while the inner action gets the forced
    // one, so the two can differ.
    ActionInterval::startWithTarget(target);
    if (_forcedTarget) _action->startWithTarget(_forcedTarget.get());
}

void TargetedAction::stop() {
    if (_forcedTarget) _action->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float time) {
    if (_forcedTarget) updateHeld(_action.get(), time);
}

}  // namespace ge
