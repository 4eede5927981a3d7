/*
 * Keeps the Director's three matrix stacks, each a vector whose last element is the current
 * matrix. The calls that change a stack find it through one shared helper and touch only that last
 * element. Each stack must therefore hold at least one matrix, which resetMatrixStack provides,
 * because back() on an empty vector is undefined.
 */
#include "core/Director.h"

#include "core/Log.h"

// The Director's matrix stacks, projection, coordinate conversion, GL
// defaults and statistics overlay.
namespace ge {

namespace {

std::vector<Mat4>* stackOf(std::vector<Mat4>& modelView, std::vector<Mat4>& projection,
                           std::vector<Mat4>& texture, int type) {
    switch (type) {
        case Director::MATRIX_STACK_MODELVIEW: return &modelView;
        case Director::MATRIX_STACK_PROJECTION: return &projection;
        case Director::MATRIX_STACK_TEXTURE: return &texture;
        // Null is how an unknown type reaches the callers, which then leave all stacks untouched.
        default: return nullptr;
    }
}

}  // namespace

void Director::pushMatrix(int type) {
    auto* stack = stackOf(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (!stack) return;
    // Copies the top, so later multiplies build on the current matrix and popMatrix brings it
    // back. push_back accepts an element of its own vector even when it has to reallocate.
    stack->push_back(stack->back());
}

void Director::popMatrix(int type) {
    auto* stack = stackOf(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (!stack) return;
    // The top is read every frame: the last matrix must stay.
    if (stack->size() <= 1) {
        log("ge: Director::popMatrix: matrix stack %d has nothing pushed", type);
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(int type) {
    auto* stack = stackOf(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (stack) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(int type, const Mat4& mat) {
    auto* stack = stackOf(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (stack) stack->back() = mat;
}

void Director::multiplyMatrix(int type, const Mat4& mat) {
    auto* stack = stackOf(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (stack) stack->back() = stack->back() * mat;
}

// The reference points into the vector: a push that reallocates leaves it dangling, and a load or
// multiply changes what it shows. Copy the matrix to keep it.
const Mat4& Director::getMatrix(int type) const {
    if (type == MATRIX_STACK_PROJECTION) return _projectionMatrixStack.back();
    if (type == MATRIX_STACK_TEXTURE) return _textureMatrixStack.back();
    return _modelViewMatrixStack.back();
}

void Director::resetMatrixStack() {
    // Drops pushes still outstanding, so a popMatrix owed from before finds one matrix and is
    // refused.
    _modelViewMatrixStack.assign(1, Mat4::IDENTITY);
    _projectionMatrixStack.assign(1, Mat4::IDENTITY);
    _textureMatrixStack.assign(1, Mat4::IDENTITY);
    // Room for 64 nested model-view matrices before a push has to move them.
    _modelViewMatrixStack.reserve(64);
}

// Grows with the window height in points: a height of 640 gives about 553.3.
float Director::getZEye() const { return _winSizeInPoints.height / 1.1566f; }

// --- Not built yet: projection, conversion, GL defaults, statistics. --------
// These keep their declared effects on the Director's state only.

void Director::setProjection(int projection) { _projection = projection; }

void Director::setViewport() {}

void Director::setGLDefaultValues() {}

void Director::setAlphaBlending(bool) {}

void Director::setDepthTest(bool) {}

Vec2 Director::convertToGL(const Vec2& point) const { return point; }

Vec2 Director::convertToUI(const Vec2& point) const { return point; }

void Director::createStatsLabel() {}

void Director::showStats() {}

void Director::calculateMPF() {}

}  // namespace ge
