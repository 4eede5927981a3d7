#include "scene/Action.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::setTarget(Node* target) { _target = target; }

void Action::setOriginalTarget(Node* target) { _originalTarget = target; }

bool Action::contains(const Action* action) const {
    if (!action) return false;
    // Held actions may be shared, so each is looked into once; the walk is
    // bounded all the same, and a tree past the bound counts as holding it.
    constexpr size_t kMaxActions = 1u << 20;
    std::vector<const Action*> pending{this};
    std::unordered_set<const Action*> seen{this};
    std::vector<const Action*> inner;
    while (!pending.empty()) {
        const Action* current = pending.back();
        pending.pop_back();
        if (current == action) return true;
        inner.clear();
        current->collectInnerActions(inner);
        for (const Action* held : inner) {
            if (!held || !seen.insert(held).second) continue;
            if (seen.size() > kMaxActions) return true;
            pending.push_back(held);
        }
    }
    return false;
}

void Action::markStoppedInStep(bool stopped) const {
    // The same walk as contains(): held actions may be shared. Runs only
    // when an action is let go of during its own step.
    std::vector<const Action*> pending{this};
    std::unordered_set<const Action*> seen{this};
    std::vector<const Action*> inner;
    while (!pending.empty()) {
        const Action* current = pending.back();
        pending.pop_back();
        current->_stoppedInStep = stopped;
        inner.clear();
        current->collectInnerActions(inner);
        for (const Action* held : inner) {
            if (!held || !seen.insert(held).second) continue;
            pending.push_back(held);
        }
    }
}

bool Action::mayHold(const Action* inner, const char* who) const {
    if (!inner) {
        log("ge: %s: the action must not be null", who);
        return false;
    }
    if (inner->contains(this)) {
        log("ge: %s: refused: the action would contain itself", who);
        return false;
    }
    return true;
}

std::string Action::description() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

}  // namespace ge
