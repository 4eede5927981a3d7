#pragma once
// Whether a point in world coordinates falls inside a node's content
// rectangle (edges included); `localPoint` receives the point in the node's
// own coordinates whatever the answer.
#include "core/math/Vec2.h"

namespace ge {
class Node;
}

namespace studio {

bool nodeContentContainsPoint(const ge::Node* node, const ge::Vec2& point, ge::Vec2& localPoint);

}  // namespace studio
