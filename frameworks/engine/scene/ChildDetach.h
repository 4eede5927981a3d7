#pragma once
// Taking children off their parent: one sequence for a node's children and
// for a protected node's second list. Every removal goes through here, so a
// node's parts (Node::markAsPartOf) stay whatever path asks, and what the
// hooks of a change of the tree do to it (a script's "exit" handler closing
// the dialog that is removing it, removing itself again, emptying its
// parent) finds every node it touches alive and leaves the tree whole.
#include "core/Vector.h"

namespace ge {

class Node;

// The one door of every removal. Node keeps the removal state private to
// it (friend): whether a node is leaving its parent now, and whether a
// removal asked meanwhile wants it cleaned up.
//
// Why every node a change touches stays alive: hooks run only in a running
// tree, where each node is held by its parent's list (the root by the
// Director or its owner), and the walks that run them hold what they walk.
// A node leaves that tree only through a removal; one asked from inside
// another change (a hook's) keeps the node it takes away until the
// autorelease pool is next cleared, so the change under way and the
// functions above it (an override finishing its own removal, the ancestor
// whose method started it) still find it. A removal asked outside any
// change lets the node go at once, as ever.
class ChildDetach {
public:
    // Detaches `child`, one of `parent`'s `children`, unless it is a part of
    // its owner (refused, logged under `function`, nothing changed: returns
    // false). Its exit hooks run when it is running (the transition hook
    // only while the parent is too), its bodies leave their physics world,
    // it is cleaned up when `cleanup` asks, and it loses its parent. It is
    // then erased where it stands now: the exit hooks may have changed the
    // list. A child already leaving (asked again from the hooks of its own
    // removal) is left to the removal under way, which cleans it up if
    // either asked: true.
    static bool detach(Node* parent, Vector<Node*>& children, Node* child, bool cleanup, const char* function);

    // Detaches every one of `children` that is not a part, and leaves the
    // list with the parts (and any child an exit hook added), in their
    // order. The children are held until all are detached: exit hooks may
    // drop the last outside reference, stop the parent (and with it the
    // children still to go, whose state is asked as each one goes) or take a
    // child elsewhere (passed over).
    static void detachAll(Node* parent, Vector<Node*>& children, bool cleanup);

    // A change of the tree whose hooks run, for as long as it lives: each
    // removal is one, and an addition to a running parent opens one around
    // its enter hooks (Node::addChildHelper).
    class Change {
    public:
        Change() : _nested(s_changes++ > 0) {}
        ~Change() { --s_changes; }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        // Whether another change was under way when this one began.
        bool nested() const { return _nested; }

    private:
        bool _nested;
    };

private:
    static void leaveParent(const Node* parent, Node* child, bool cleanup);
    static void keepUntilPoolClears(Node* node);

    static int s_changes;  // under way now (main thread only, as the tree)
};

}  // namespace ge
