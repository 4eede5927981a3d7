#pragma once
// A node that hangs its children on a bone of a 3D sprite's skeleton: they
// follow the bone as the skeleton animates.
#include "core/WeakRef.h"
#include "3d/Skeleton3D.h"
#include "scene/Node.h"

namespace ge {

class AttachNode : public Node {
public:
    // The bone is not retained; it belongs to the skeleton of the sprite
    // whose child the attach node is.
    static AttachNode* create(Bone3D* attachBone);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    Mat4 getWorldToNodeTransform() const override;
    Bone3D* getBone() const { return _attachBone; }

    AttachNode() = default;
    ~AttachNode() override = default;

private:
    WeakRef<Bone3D> _attachBone;
};

}  // namespace ge
