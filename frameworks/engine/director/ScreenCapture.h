#pragma once
// Saving the picture on screen to an image file, and collecting the nodes
// whose names match a pattern. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace ge {

class Node;

namespace utils {

// (succeeded, output path)
using CaptureCallback = std::function<void(bool, const std::string&)>;

// Queues a capture of the screen after everything else drawn in the current
// frame; each request has its own render command, so several captures in one
// frame keep their own names and callbacks. The file goes into the writable
// folder (an absolute name must lie inside it); the final extension picks the
// format (".png" PNG, anything else JPEG). A name outside the writable folder
// or a missing GL view is logged and reported at once as a failure.
// afterCaptured may be empty.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The capture itself, run by the render command with the GL context current:
// reads the framebuffer, turns it top row first and saves it.
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The descendants matched by `name` under Node::enumerateChildren's pattern
// rules, in enumeration order; not retained.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

}  // namespace utils
}  // namespace ge
