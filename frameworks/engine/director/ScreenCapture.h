#pragma once
// Saving the picture on screen to an image file, and collecting the nodes
// whose names match a pattern. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace ge {

class Node;
class Renderer;

namespace utils {

// (succeeded, output path)
using CaptureCallback = std::function<void(bool, const std::string&)>;

// Asks for a capture of the screen as the next frame drawn ends: after
// everything else drawn in it, each request with its own render command, so
// several captures in one frame keep their own names and callbacks. The file
// goes into the writable folder (an absolute name must lie inside it); the
// final extension picks the format (".png" PNG, anything else JPEG). A name
// outside the writable folder or a missing GL view is logged and reported at
// once as a failure. Otherwise afterCaptured is called once, after the frame
// has been drawn (never in the middle of drawing, so it may change the
// scene): with true, or with false when the file could not be written. A
// request made from such a callback (or once the frame's render has begun)
// waits for the next frame. afterCaptured may be empty.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The Director's side, main thread. Before the frame's render: one command
// per waiting request, which reads the framebuffer when the render runs it.
void queueScreenCaptures(Renderer* renderer);
// Once the frame is drawn: saves what each command read and calls back
// (false for a command the render never ran).
void finishScreenCaptures();
// When the Director ends: drops the requests still waiting, without a call.
void dropScreenCaptures();

// The descendants matched by `name` under Node::enumerateChildren's pattern
// rules, in enumeration order; not retained.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

}  // namespace utils
}  // namespace ge
