/*
 * Steps the running actions of many nodes, one pass per update. A node has one entry in _elements,
 * found through _index, which holds a reference to the node and to its actions until they are
 * removed. A step can run callbacks that add or remove actions, even the one being stepped, so
 * removal works with update: the stepping action is kept alive until its step returns, and the
 * entry being walked is deleted only after the walk. Deleting an entry releases its node, which
 * may free it.
 */
#include "scene/ActionManager.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/Node.h"

namespace ge {

ActionManager::~ActionManager() { removeAllActions(); }

// The pointer leads into _elements and is good only until that entry is deleted. Null means the
// node has no entry, which callers treat as nothing to do.
ActionManager::Element* ActionManager::find(const Node* target) const {
    if (!target) return nullptr;
    auto it = _index.find(target);
    return it == _index.end() ? nullptr : &*it->second;
}

// The paused argument counts only when this call creates the entry; a node that already has one
// keeps its own state.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ge: ActionManager::addAction: the action and the target must not be null");
        return;
    }
    Element* element = find(target);
    if (!element) {
        Element fresh;
        fresh.target = target;
        fresh.paused = paused;
        _elements.push_back(std::move(fresh));
        _index[target] = std::prev(_elements.end());
        element = &_elements.back();
        target->retain();
    }
    for (Action* running : element->actions) {
        if (running == action) {
            log("ge: ActionManager::addAction: the action is already running on this target");
            return;
        }
    }
    element->actions.reserve(4);
    action->retain();
    element->actions.push_back(action);
    // An action added by a callback can be reached later in the same update. Remembering it lets
    // update charge that step to allowStartedStep.
    if (_updating) _startedInUpdate.insert(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    targets.reserve(_elements.size());
    // Removal erases entries from _elements, so the nodes are copied out first.
    for (Element& element : _elements) targets.push_back(element.target);
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (Action* action : element->actions) {
        if (action == element->currentAction && !element->currentActionSalvaged) salvageStepping(element);
    }
    std::vector<Action*> dropped;
    dropped.swap(element->actions);
    // The loop in update increments this to 0, so an action added to the emptied entry later in
    // the same step is still visited.
    element->actionIndex = -1;
    releaseElementOrDefer(element);
    for (Action* action : dropped) action->release();
}

// The entry is found through the original target, which the base stop() leaves set, so update can
// stop an action first and remove it afterwards.
void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i] == action) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    // Removing the last action can delete the entry; keep it until the end.
    Element* saved = _currentTarget;
    bool savedSalvaged = _currentTargetSalvaged;
    _currentTarget = element;
    _currentTargetSalvaged = false;
    for (size_t i = 0; i < element->actions.size();) {
        Action* action = element->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            // The next action slides into this index, so i stays put.
            removeActionAtIndex(i, element);
        } else {
            ++i;
        }
    }
    bool drop = _currentTargetSalvaged;
    _currentTarget = saved;
    _currentTargetSalvaged = savedSalvaged;
    // With the outer _currentTarget restored, an entry that update is walking is deferred once
    // more, while another is deleted here.
    if (drop) releaseElementOrDefer(element);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (!element) return nullptr;
    for (Action* action : element->actions) {
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    return element ? static_cast<ssize_t>(element->actions.size()) : 0;
}

// Does nothing for a node without an entry. Update reads the flag before a node's first step, so
// pausing from one of its own steps takes effect in the next update.
void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (Element& element : _elements) {
        // Nodes already paused are left out, so passing the result to resumeTargets does not wake
        // them.
        if (!element.paused) {
            element.paused = true;
            paused.pushBack(element.target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

// With A, B, C and B stepping at actionIndex 1, removing A lowers it to 0, and the loop's
// increment then lands on C. The entry may be gone on return unless it is _currentTarget, so
// callers must not touch it.
void ActionManager::removeActionAtIndex(size_t index, Element* element) {
    Action* action = element->actions[index];
    if (action == element->currentAction && !element->currentActionSalvaged) salvageStepping(element);
    element->actions.erase(element->actions.begin() + static_cast<ssize_t>(index));
    // Keep the update loop on the action that followed the removed one.
    if (static_cast<int>(index) <= element->actionIndex) element->actionIndex--;
    action->release();
    if (element->actions.empty()) releaseElementOrDefer(element);
}

// Callers check currentActionSalvaged first, because update gives back just one reference per
// step; an action removed, added and removed again in one step must not be retained twice.
void ActionManager::salvageStepping(Element* element) {
    // Kept alive until its step returns, and marked stopped so that the
    // composites in it step nothing more in that step.
    element->currentAction->retain();
    element->currentAction->markStoppedInStep(true);
    element->currentActionSalvaged = true;
}

void ActionManager::releaseElementOrDefer(Element* element) {
    if (!element->actions.empty()) return;
    if (element == _currentTarget) {
        _currentTargetSalvaged = true;
    } else {
        deleteElement(element);
    }
}

void ActionManager::deleteElement(Element* element) {
    Node* target = element->target;
    auto it = _index.find(target);
    if (it == _index.end()) return;
    // The entry is dead after this, hence the local copy of target. The node goes last, once list
    // and index agree again.
    _elements.erase(it->second);
    _index.erase(it);
    target->release();  // may free the node
}

void ActionManager::update(float dt) {
    // An action's callback may call update again: the inner walk would step
    // the action that is running and reset the outer walk's place.
    if (_updating) {
        log("ge: ActionManager::update: called while it updates; refused");
        return;
    }
    _updating = true;
    for (auto it = _elements.begin(); it != _elements.end();) {
        Element* element = &*it;
        _currentTarget = element;
        _currentTargetSalvaged = false;
        // The target stays alive while its own actions run.
        Node* target = element->target;
        target->retain();

        if (!element->paused) {
            for (element->actionIndex = 0;
                 element->actionIndex >= 0 && element->actionIndex < static_cast<int>(element->actions.size());
                 ++element->actionIndex) {
                Action* action = element->actions[static_cast<size_t>(element->actionIndex)];
                // A refused action stays in the list and is stepped by the next update, since the
                // set is cleared at the end of this one.
                if (!_startedInUpdate.empty() && _startedInUpdate.count(action) != 0 && !allowStartedStep()) continue;
                element->currentAction = action;
                element->currentActionSalvaged = false;

                action->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step; its mark ends with the
                    // step (it may run again), and the reference we kept goes.
                    element->currentAction = nullptr;
                    action->markStoppedInStep(false);
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    // Cleared before the removal so that removeActionAtIndex does not salvage the
                    // action; its step is over, and nothing would release the extra reference.
                    element->currentAction = nullptr;
                    removeAction(action);
                }
                element->currentAction = nullptr;
            }
        }

        // Advance before the entry can be erased, which would invalidate the iterator.
        ++it;
        _currentTarget = nullptr;
        // A callback may have added an action after the entry was emptied; such an entry stays.
        if (_currentTargetSalvaged && element->actions.empty()) deleteElement(element);
        target->release();
    }
    _currentTarget = nullptr;
    _startedInUpdate.clear();
    _startedSteps = 0;
    _updating = false;
}

// One allowance is shared by all nodes in an update. Without it, an action whose step starts
// another on the same node, and so on, could keep the loop from ending. The message is logged only
// at the first refusal.
bool ActionManager::allowStartedStep() {
    if (_startedSteps < kMaxStartedStepsPerUpdate) {
        ++_startedSteps;
        return true;
    }
    if (!_toldOfStartedBound) {
        _toldOfStartedBound = true;
        log("ge: ActionManager::update: more than %d actions started and stepped in one update; the rest wait for "
            "the next one",
            kMaxStartedStepsPerUpdate);
    }
    return false;
}

}  // namespace ge
