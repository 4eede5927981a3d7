#include "scene/ChildDetach.h"

#include "scene/Node.h"

namespace ge {
namespace {

// A running child leaves with its exit hooks, whatever its parent's state: a
// parent's own enter and exit walks run its children's hooks before it is
// marked running or after it is marked stopped, and a child removed then has
// either not entered yet (nothing to undo) or entered already (it must
// leave). The transition hook comes first only under a running parent: in
// those walks the child has not finished entering, or has had it already.
void leaveParent(const Node* parent, Node* child, bool cleanup) {
    if (child->isRunning()) {
        if (parent->isRunning()) child->onExitTransitionDidStart();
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
    for (Node* child : leaving) {
        // An earlier child's exit hook may have taken this one already.
        if (child->getParent() == parent) leaveParent(parent, child, cleanup);
    }
    // The exit hooks may have changed the list: the children that still
    // have this parent (the parts, and any a hook added) stay, in order.
    Vector<Node*> staying;
    for (Node* child : children) {
        if (child->getParent() == parent) staying.pushBack(child);
    }
    children = staying;
}

}  // namespace ge
