#pragma once
// Taking children off their parent: one sequence for a node's children and
// for a protected node's second list. Every removal goes through here, so a
// node's parts (Node::markAsPartOf) stay whatever path asks.
#include "core/Vector.h"

namespace ge {

class Node;

// Detaches `child`, one of `parent`'s `children`, unless it is a part of its
// owner (refused, logged under `function`, nothing changed: returns false).
// Its exit hooks run when it is running (the transition hook only while the
// parent is too), its bodies leave their physics world, it is cleaned up when
// `cleanup` asks, and it loses its parent. It is then erased where it stands
// now: the exit hooks may have changed the list.
bool detachChildFrom(const Node* parent, Vector<Node*>& children, Node* child, bool cleanup, const char* function);

// Detaches every one of `children` that is not a part, and leaves the list
// with the parts (and any child an exit hook added), in their order. The
// children are held until all are detached: exit hooks may drop the last
// outside reference, stop the parent (and with it the children still to go,
// whose state is asked as each one goes) or take a child elsewhere (passed
// over).
void detachAllChildrenFrom(const Node* parent, Vector<Node*>& children, bool cleanup);

}  // namespace ge
