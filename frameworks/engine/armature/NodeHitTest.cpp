/*
 * Tests a world point against a node's content rectangle by first converting it to node space,
 * where the rectangle starts at the origin.
 */
#include "armature/NodeHitTest.h"

#include "core/math/Geometry.h"
#include "scene/Node.h"

namespace studio {

bool nodeContentContainsPoint(const ge::Node* node, const ge::Vec2& point, ge::Vec2& localPoint) {
    localPoint = node->convertToNodeSpace(point);
    const ge::Size& size = node->getContentSize();
    return ge::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(localPoint);
}

}  // namespace studio
