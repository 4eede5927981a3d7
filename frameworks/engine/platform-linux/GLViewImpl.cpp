/*
 * Joins the engine's view interface to one EglView. The creation paths that start from a rectangle
 * choose the buffer formats, build an EglView and then meet the existing-view path in
 * initWithEAGLView, which links both ways: this object holds the view through a RefPtr, and the
 * view gets a plain pointer back. That back pointer is cleared in end or in the destructor,
 * whichever finds the view still held. After end the view is null, so swaps, keyboard requests and
 * resizes do nothing and the content scale reads 1.
 */
#include "platform-linux/GLViewImpl.h"

#include <cmath>

#include "core/Director.h"
#include "core/Log.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/Screen.h"

namespace ge {

namespace {
// Shared by the whole process, so a change made by convertAttrs holds for the views created later
// too.
uint32_t g_pixelFormat = EglSurface::kFormatRGB565;
uint32_t g_depthFormat = EglSurface::kDepth16;
}  // namespace

void GLViewImpl::convertAttrs() {
    // Colour and depth are judged apart, and each needs its full match: 8/8/8/0 colour with 24/8
    // depth and stencil keeps RGB565 but takes depth 24 with stencil 8.
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        g_pixelFormat = EglSurface::kFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) g_depthFormat = EglSurface::kDepth24Stencil8;
}

uint32_t GLViewImpl::getPixelFormat() { return g_pixelFormat; }
uint32_t GLViewImpl::getDepthFormat() { return g_depthFormat; }

GLViewImpl* GLViewImpl::createWithEAGLView(EglView* view) {
    return createWith<GLViewImpl>(&GLViewImpl::initWithEAGLView, view);
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    return createWithRect(viewName, Screen::getMainScreenBounds(), 1.0f);
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) { return create(viewName); }

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    return createWith<GLViewImpl>(&GLViewImpl::initWithRect, viewName, rect, frameZoomFactor);
}

bool GLViewImpl::initWithEAGLView(EglView* view) {
    if (!view) {
        log("ge: a GL view needs a platform view");
        return false;
    }
    _eaglview = view;
    _eaglview->setGLView(this);
    const auto width = static_cast<float>(view->getWidth());
    const auto height = static_cast<float>(view->getHeight());
    _screenSize = Size(width, height);
    _designResolutionSize = Size(width, height);
    return true;
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    // The formats must be settled before EglView::create, which takes them as arguments.
    convertAttrs();
    EglView* view = EglView::create(rect, g_pixelFormat, g_depthFormat, false, false, 0);
    if (!view) return false;
    return initWithEAGLView(view);
}

GLViewImpl::~GLViewImpl() {
    // After end the pointer is already null and there is nothing left to unlink.
    if (_eaglview) _eaglview->setGLView(nullptr);
}

// Stops the frame clock and lets the platform view go. The Director, which
// holds this object, releases it right after.
void GLViewImpl::end() {
    GEDirectorCaller::destroy();
    if (_eaglview) {
        // The back pointer is cleared before the reference is dropped, since the view may live on
        // if something else holds it.
        _eaglview->setGLView(nullptr);
        _eaglview = nullptr;
    }
}

bool GLViewImpl::isOpenGLReady() { return _eaglview != nullptr; }

void GLViewImpl::swapBuffers() {
    if (_eaglview) _eaglview->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!_eaglview) return;
    if (open) {
        _eaglview->becomeFirstResponder();
    } else {
        _eaglview->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    if (!(contentScaleFactor > 0) || !std::isfinite(contentScaleFactor)) {
        log("ge: GLViewImpl::setContentScaleFactor: the scale %g is not a positive number", contentScaleFactor);
        return false;
    }
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview) _eaglview->layoutSubviews();
    return true;
}

float GLViewImpl::getContentScaleFactor() const { return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f; }

bool GLViewImpl::isRetinaDisplay() const { return getContentScaleFactor() == 2.0f; }

void* GLViewImpl::getEAGLView() const { return _eaglview.get(); }

void GLViewImpl::resizeView(const Rect& frame) {
    if (!_eaglview) return;
    _eaglview->setFrame(frame, false);
    // Read back from the view after setFrame, because the frame is in points and the screen size
    // in pixels. The policy below works from this size, so it has to come last.
    _screenSize = Size(static_cast<float>(_eaglview->getWidth()), static_cast<float>(_eaglview->getHeight()));
    _frameResized = true;
    applyResolutionPolicy();
    Director* director = Director::getInstance();
    if (director && director->getOpenGLView() == this) director->drawScene();
}

}  // namespace ge
