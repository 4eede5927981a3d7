#pragma once
// A node that clips its children to an axis-aligned rectangle of its own
// space with the GL scissor test. The rectangle follows the node's position
// and the scale of the node and its ancestors; rotation is not followed.
#include "core/math/Geometry.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace ge {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    // Read when the frame renders, so a change needs no new commands.
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    ClippingRectangleNode() = default;
    ~ClippingRectangleNode() override = default;

protected:
    void enableScissor();
    void disableScissor();

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    CustomCommand _beforeVisitCommandScissor;
    CustomCommand _afterVisitCommandScissor;
};

}  // namespace ge
