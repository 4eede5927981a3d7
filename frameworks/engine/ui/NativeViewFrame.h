#pragma once
// Where a native view floats over the GL view to cover a node: the node's
// world box in the platform view's points (origin at the top left), worked
// out in double precision. Main thread only.
namespace ge {
class Node;
}

namespace ge::ui {

struct NativeViewFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// False (and the frame left as it was) without a Director or a GL view.
bool nativeViewFrameOf(Node* node, NativeViewFrame* frame);

}  // namespace ge::ui
