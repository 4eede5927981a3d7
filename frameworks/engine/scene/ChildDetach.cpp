#include "scene/ChildDetach.h"

#include "scene/Node.h"

namespace ge {

int ChildDetach::s_changes = 0;

// One more reference, which the pool lets go of when it is next cleared.
void ChildDetach::keepUntilPoolClears(Node* node) {
    node->retain();
    node->autorelease();
}

// A running child leaves with its exit hooks, whatever its parent's state: a
// parent's own enter and exit walks run its children's hooks before it is
// marked running or after it is marked stopped, and a child removed then has
// either not entered yet (nothing to undo) or entered already (it must
// leave). The transition hook comes first only under a running parent: in
// those walks the child has not finished entering, or has had it already.
// The transition hook may have stopped it already (its parent's exit, which
// a hook asked for): it leaves once. Hooks of its own under way (a walk that
// reached it, whose hook asked for this removal) are not run again: the
// exit under way ends its leaving; after the transition's, it still exits.
void ChildDetach::leaveParent(const Node* parent, Node* child, bool cleanup) {
    child->_leavingParent = true;
    child->_cleanupOnLeaving = cleanup;
    if (child->isRunning()) {
        if (parent->isRunning() && !child->_exitTransitionUnderWay) child->onExitTransitionDidStart();
        if (child->isRunning() && !child->_exitUnderWay) child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (child->_cleanupOnLeaving) child->cleanup();
    child->setParent(nullptr);
    child->_leavingParent = false;
    child->_cleanupOnLeaving = false;
}

bool ChildDetach::detach(Node* parent, Vector<Node*>& children, Node* child, bool cleanup, const char* function) {
    if (!child->mayLeaveParent(function)) return false;
    if (child->_leavingParent) {
        // Asked again from the hooks of its removal under way, which ends it.
        child->_cleanupOnLeaving = child->_cleanupOnLeaving || cleanup;
        return true;
    }
    const Change change;
    if (change.nested()) keepUntilPoolClears(child);
    const RefPtr<Node> held(child);
    leaveParent(parent, child, cleanup);
    const ssize_t index = children.getIndex(child);
    if (index != -1) children.erase(static_cast<size_t>(index));
    return true;
}

void ChildDetach::detachAll(Node* parent, Vector<Node*>& children, bool cleanup) {
    const Vector<Node*> held = children;
    Vector<Node*> leaving;
    for (Node* child : held) {
        if (child->getPartOwner()) continue;
        if (child->_leavingParent) {
            // Its removal under way ends it (see detach).
            child->_cleanupOnLeaving = child->_cleanupOnLeaving || cleanup;
        } else {
            leaving.pushBack(child);
        }
    }
    if (leaving.empty()) return;
    const Change change;
    for (Node* child : leaving) {
        // An earlier child's exit hook may have taken this one already.
        if (child->getParent() != parent || child->_leavingParent) continue;
        if (change.nested()) keepUntilPoolClears(child);
        leaveParent(parent, child, cleanup);
    }
    // The exit hooks may have changed the list: the children that still
    // have this parent (the parts, any a hook added, and one whose removal
    // under way asked for this one, which that removal ends) stay, in order
    // and once (a child that left and a hook added again is listed twice).
    Vector<Node*> staying;
    for (Node* child : children) {
        if (child->getParent() == parent && !staying.contains(child)) staying.pushBack(child);
    }
    children = staying;
}

}  // namespace ge
