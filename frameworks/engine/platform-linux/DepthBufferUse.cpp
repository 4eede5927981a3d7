#include "platform-linux/DepthBufferUse.h"

#include "platform-linux/EglSurface.h"

namespace ge {
namespace depthbuffer {

namespace {
// Unknown until someone switches the test: taken as on.
bool g_testOn = true;
bool g_mayHoldDepth = true;
}  // namespace

void noteDepthTest(bool on) {
    g_testOn = on;
    if (on) g_mayHoldDepth = true;
}

bool mayHoldDepth() { return g_mayHoldDepth; }

void noteCleared() {
    // A test left on goes on writing from here.
    g_mayHoldDepth = g_testOn;
}

void noteContentsLost() { g_mayHoldDepth = true; }

void ensureStorage() { EglSurface::attachDepthBufferOfCurrent(); }

}  // namespace depthbuffer
}  // namespace ge
