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

void detachChildFrom(const Node* parent, Vector<Node*>& children, Node* child, bool cleanup) {
    leaveParent(parent, child, cleanup);
    const ssize_t index = children.getIndex(child);
    if (index != -1) children.erase(static_cast<size_t>(index));
}

void detachAllChildrenFrom(const Node* parent, Vector<Node*>& children, bool cleanup) {
    const Vector<Node*> held = children;
    for (Node* child : held) leaveParent(parent, child, cleanup);
    children.clear();
}

}  // namespace ge
