#include "scene/Action.h"

#include <cstdio>

#include "scene/Node.h"

namespace ge {

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::setTarget(Node* target) { _target = target; }

void Action::setOriginalTarget(Node* target) { _originalTarget = target; }

std::string Action::description() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

}  // namespace ge
