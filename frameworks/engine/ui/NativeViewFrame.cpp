/*
 * Converts a node's content box from world coordinates, with y pointing up, into a native view
 * frame with y pointing down, measured in units of the platform's content scale factor.
 */
#include "ui/NativeViewFrame.h"

#include "core/Director.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"
#include "scene/Node.h"

namespace ge::ui {

bool nativeViewFrameOf(Node* node, NativeViewFrame* out) {
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!node || !view) return false;
    auto* platform = static_cast<EglView*>(view->getEAGLView());
    const double factor = platform ? platform->getContentScaleFactor() : 1.0;
    const Size frame = view->getFrameSize();
    const double scaleX = view->getScaleX();
    const double scaleY = view->getScaleY();
    const Size win = director->getWinSize();
    const Size size = node->getContentSize();
    const Vec2 lb = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 rt = node->convertToWorldSpace(Vec2(size.width, size.height));
    out->x = (frame.width / 2.0 + (lb.x - win.width / 2.0) * scaleX) / factor;
    // Uses the node's top edge because y is flipped. With frame height 600, window height 300,
    // scale 2 and factor 1, a top edge at 300 gives 300 - 150 * 2 = 0.
    out->y = (frame.height / 2.0 - (rt.y - win.height / 2.0) * scaleY) / factor;
    out->width = (rt.x - lb.x) * scaleX / factor;
    out->height = (rt.y - lb.y) * scaleY / factor;
    return true;
}

}  // namespace ge::ui
