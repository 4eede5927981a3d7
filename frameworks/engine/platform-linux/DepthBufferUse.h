#pragma once
// What the window surface's depth buffer may hold. With the depth test off GL
// neither reads nor writes depth, so a depth buffer nothing was tested
// against since its last clear still holds the cleared value and the frame's
// clear may leave it alone (on a software rasteriser a clear is a pass over
// every pixel). Depth testing is switched only through GL::enableDepthTest,
// which reports here; tools/check_depth_test.py keeps it that way.
// Main thread only.

namespace ge {
namespace depthbuffer {

// The depth test was switched on or off.
void noteDepthTest(bool on);
// True unless the buffer is known to hold the cleared value: after a clear
// with the test off and nothing switching it on since.
bool mayHoldDepth();
// The frame cleared the window's depth buffer.
void noteCleared();
// The contents became undefined: new storage, a discard, a new context.
void noteContentsLost();

// The window surface makes its depth and stencil buffer on first use: code
// about to switch the depth or stencil test on calls this first (the
// buffer, new, is cleared).
void ensureStorage();

}  // namespace depthbuffer
}  // namespace ge
