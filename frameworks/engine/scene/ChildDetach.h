#pragma once
// Taking children off their parent: one sequence for a node's children and
// for a protected node's second list.
#include "core/Vector.h"

namespace ge {

class Node;

// Detaches `child`, one of `parent`'s `children`: its exit hooks run while
// the parent is running, its bodies leave their physics world, it is cleaned
// up when `cleanup` asks, and it loses its parent. It is then erased where it
// stands now: the exit hooks may have changed the list.
void detachChildFrom(const Node* parent, Vector<Node*>& children, Node* child, bool cleanup);

// Detaches every one of `children` so and empties the list. The children are
// held until all are detached: exit hooks may drop the last outside reference
// (or stop the parent, whose state is asked again for each child).
void detachAllChildrenFrom(const Node* parent, Vector<Node*>& children, bool cleanup);

}  // namespace ge
