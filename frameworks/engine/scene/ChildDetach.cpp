#include "scene/ChildDetach.h"

#include "scene/Node.h"

namespace ge {
namespace {

void leaveParent(const Node* parent, Node* child, bool cleanup) {
    if (parent->isRunning()) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
}

}  // namespace

bool detachChildFrom(const Node* parent, Vector<Node*>& children, Node* child, bool cleanup, const char* function) {
    if (!child->mayLeaveParent(function)) return false;
    leaveParent(parent, child, cleanup);
    const ssize_t index = children.getIndex(child);
    if (index != -1) children.erase(static_cast<size_t>(index));
    return true;
}

void detachAllChildrenFrom(const Node* parent, Vector<Node*>& children, bool cleanup) {
    const Vector<Node*> held = children;
    Vector<Node*> leaving;
    for (Node* child : held) {
        if (!child->getPartOwner()) leaving.pushBack(child);
    }
    if (leaving.empty()) return;
    for (Node* child : leaving) leaveParent(parent, child, cleanup);
    // The exit hooks may have changed the list: the children that still
    // have this parent (the parts, and any a hook added) stay, in order.
    Vector<Node*> staying;
    for (Node* child : children) {
        if (child->getParent() == parent) staying.pushBack(child);
    }
    children = staying;
}

}  // namespace ge
