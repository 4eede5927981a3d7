/*
 * Brackets the subtree's render commands with two custom commands, one that turns the GL scissor
 * test on and one that turns it off. visit only queues them; enableScissor runs when the frame is
 * rendered and works out the rectangle then, from the region, position and scales current at that
 * moment. Because the commands are members whose callbacks capture this, the node must outlive the
 * rendering of the frame.
 */
#include "scene/ClippingRectangleNode.h"

#include <GLES2/gl2.h>

#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "renderer/Renderer.h"

namespace ge {

ClippingRectangleNode* ClippingRectangleNode::create() {
    return createWith<ClippingRectangleNode>(&ClippingRectangleNode::init);
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = create();
    if (node) node->setClippingRegion(clippingRegion);
    return node;
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!renderer) return;
    // Queued even while invisible: the pair stays balanced either way.
    _beforeVisitCommandScissor.init(_globalZOrder);
    _beforeVisitCommandScissor.func = [this] { enableScissor(); };
    renderer->addCommand(&_beforeVisitCommandScissor, this);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCommandScissor.init(_globalZOrder);
    _afterVisitCommandScissor.func = [this] { disableScissor(); };
    renderer->addCommand(&_afterVisitCommandScissor, this);
}

void ClippingRectangleNode::enableScissor() {
    if (!_clippingEnabled) return;
    glEnable(GL_SCISSOR_TEST);

    float scaleX = _scaleX;
    float scaleY = _scaleY;
    // Multiplies the scales up to the root. A region 50 wide on a node with scale 2, under a
    // parent with scale 3, gives 50 * 6 = 300 points.
    for (const Node* parent = _parent; parent; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // The world position already carries every scale; only the size needs it.
    const Vec2 origin = convertToWorldSpace(_clippingRegion.origin);
    const float width = _clippingRegion.size.width * scaleX;
    const float height = _clippingRegion.size.height * scaleY;
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        view->setScissorInPoints(origin.x, origin.y, width, height);
    } else {
        // No view to map points to pixels: they are taken as pixels.
        glScissor(static_cast<GLint>(origin.x), static_cast<GLint>(origin.y), static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height));
    }
}

void ClippingRectangleNode::disableScissor() {
    if (_clippingEnabled) glDisable(GL_SCISSOR_TEST);
}

}  // namespace ge
