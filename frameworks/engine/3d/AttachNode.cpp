/*
 * Places a node's subtree on a skeleton bone by multiplying the bone's current world matrix into
 * the parent transform on each visit.
 */
#include "3d/AttachNode.h"

namespace ge {

AttachNode* AttachNode::create(Bone3D* attachBone) {
    return createWith<AttachNode>([&](AttachNode* node) {
        node->_attachBone = attachBone;
        return attachBone != nullptr;
    });
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/) {
    // The bone can move without this node changing, so the dirty flags are passed on every visit.
    Node::visit(renderer, parentTransform * _attachBone->getWorldMatrix(), FLAGS_DIRTY_MASK);
}

Mat4 AttachNode::getWorldToNodeTransform() const {
    const Mat4 bone = _attachBone->getWorldMatrix() * getNodeToParentTransform();
    return _parent ? _parent->getWorldToNodeTransform() * bone : bone;
}

}  // namespace ge
