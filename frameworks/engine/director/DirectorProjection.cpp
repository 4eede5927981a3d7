// The Director's projection, viewport, GL defaults and coordinate
// conversion. The matrix stacks are in core/Director.cpp.
#include <GLES2/gl2.h>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/Log.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "platform-linux/GLView.h"
#include "renderer/GLStateCache.h"
#include "scene/EventDispatcher.h"

namespace ge {

// --- projection and GL defaults ----------------------------------------------------------------

void DisplayLinkDirector::setViewport() {
    // Without a GL view the call does nothing. setProjection runs it first, so the viewport and
    // the matrices come from the same window size.
    if (_openGLView) _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void DisplayLinkDirector::setProjection(int projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
        case PROJECTION_2D: {
            // The identity goes in first because multiplyMatrix combines with what the stack
            // holds; without it the previous projection would stay in the product.
            loadIdentityMatrix(MATRIX_STACK_PROJECTION);
            Mat4 orthoMatrix;
            // One unit is one point, with the origin at the bottom left: in a 960 x 640 window, x
            // from 0 to 960 and y from 0 to 640 fill the view.
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
            multiplyMatrix(MATRIX_STACK_PROJECTION, orthoMatrix);
            loadIdentityMatrix(MATRIX_STACK_MODELVIEW);
            break;
        }
        case PROJECTION_3D: {
            const float zeye = getZEye();
            loadIdentityMatrix(MATRIX_STACK_PROJECTION);
            Mat4 perspective;
            // The eye stands zeye in front of the z = 0 plane, so the far plane lies half a window
            // height behind that plane.
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            multiplyMatrix(MATRIX_STACK_PROJECTION, perspective);
            Mat4 lookAt;
            const Vec3 eye(size.width / 2, size.height / 2, zeye);
            const Vec3 center(size.width / 2, size.height / 2, 0.0f);
            Mat4::createLookAt(eye, center, Vec3(0.0f, 1.0f, 0.0f), &lookAt);
            // The camera is part of the projection stack, which leaves the model-view stack at
            // identity for the scene.
            multiplyMatrix(MATRIX_STACK_PROJECTION, lookAt);
            loadIdentityMatrix(MATRIX_STACK_MODELVIEW);
            break;
        }
        case PROJECTION_CUSTOM:
            // The caller owns the matrices.
            break;
        default:
            log("ge: Director: unrecognized projection");
            break;
    }

    // Stored and marked dirty before the event goes out, so that a listener finds the new
    // projection in place.
    _projection = projection;
    GL::setProjectionMatrixDirty();
    if (_eventDispatcher && _eventProjectionChanged) _eventDispatcher->dispatchEvent(_eventProjectionChanged.get());
}

void DisplayLinkDirector::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        // Expects colours already multiplied by their alpha, hence GL_ONE for the source.
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on) {
    if (on) {
        glClearDepthf(1.0f);
        GL::enableDepthTest(true);
        // At equal depth the later fragment passes, so drawing order still decides within one
        // plane.
        glDepthFunc(GL_LEQUAL);
    } else {
        GL::enableDepthTest(false);
    }
}

// --- coordinate conversion ---------------------------------------------------------------------

Vec2 DisplayLinkDirector::convertToGL(const Vec2& point) const {
    if (!_openGLView) return point;
    const Mat4 transform = getMatrix(MATRIX_STACK_PROJECTION) * getMatrix(MATRIX_STACK_MODELVIEW);
    const Mat4 inverse = transform.getInversed();
    // Clip-space depth of the world origin: the touch lands on the z = 0 plane.
    const float zClip = transform.m[14] / transform.m[15];

    const Size glSize = _openGLView->getDesignResolutionSize();
    // UI y runs down and clip y runs up: with a 960 x 640 design size, (0, 0) becomes (-1, 1) and
    // (480, 320) becomes (0, 0).
    const Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 glCoord;
    inverse.transformVector(clipCoord, &glCoord);
    // The inverse of a perspective matrix leaves a w other than 1, which has to be divided out.
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 DisplayLinkDirector::convertToUI(const Vec2& glPoint) const {
    if (!_openGLView) return glPoint;
    const Mat4 transform = getMatrix(MATRIX_STACK_PROJECTION) * getMatrix(MATRIX_STACK_MODELVIEW);
    Vec4 clipCoord;
    transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clipCoord);
    const float factor = 1.0f / clipCoord.w;
    clipCoord.x *= factor;
    clipCoord.y *= factor;

    const Size glSize = _openGLView->getDesignResolutionSize();
    // Undoes the mapping in convertToGL: clip (-1, 1) gives (0, 0), the top left corner.
    return Vec2(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (-clipCoord.y * 0.5f + 0.5f));
}

}  // namespace ge
