#pragma once
// Positions and scales of builder scene files in the units they are stored
// in: relative to a corner of the container, as percentages, or in design
// units scaled by the process-wide resolution scale. The node loaders use
// them when they read a node and the animation manager when it animates one.
#include <string>

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {
class Node;
}

namespace scenebuilder {

// The process-wide resolution scale of builder files, 1.0 at start.
float resolutionScale();
void setResolutionScale(float scale);

// The absolute position of a stored position of the given type code
// (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right, 4 percent,
// 5 design units); any other code gives (0, 0).
ge::Vec2 resolvePosition(const ge::Vec2& position, int type, const ge::Size& containerSize,
                         const std::string& propertyName);

// Sets the node's x scale, then its y scale; type 1 multiplies both by the
// resolution scale first.
void applyScaleWithType(ge::Node* node, float scaleX, float scaleY, int type, const std::string& propertyName);

// A size of the given type (0 absolute, 1 percent, 2 relative to the
// container, 3 horizontal percent, 4 vertical percent, 5 design units).
// Any other type keeps the stored size and sets *unknownType.
ge::Size resolveSize(const ge::Size& size, int type, const ge::Size& containerSize, bool* unknownType = nullptr);

}  // namespace scenebuilder
