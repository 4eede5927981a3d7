#pragma once
// The engine's GL view on this platform: wraps one EglView and answers the
// platform questions of the engine (content scale, keyboard state, swap, end).
#include <string>

#include "platform-linux/GLView.h"
#include "core/RefPtr.h"

namespace ge {

class EglView;

class GLViewImpl : public GLView {
public:
    // Wraps an existing view; screen and design size are its pixel size.
    static GLViewImpl* createWithEAGLView(EglView* view);
    // A new view over the main screen's bounds.
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);
    // The name and zoom factor are not used.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);

    // Formats the next views are created with (GL internal formats):
    // RGB565 and 16-bit depth until convertAttrs sees 8/8/8/8 colour bits
    // (RGBA8) or 24 depth and 8 stencil bits (depth 24 with stencil 8).
    static void convertAttrs();
    static uint32_t getPixelFormat();
    static uint32_t getDepthFormat();

    bool initWithEAGLView(EglView* view);
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    // Both scales become the factor; false, with a log line, unless it is a
    // finite number above 0.
    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    // True only at exactly 2.
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;
    // The platform view takes a new frame (view points; a desktop window was
    // resized): the frame size becomes its new size in pixels, the current
    // resolution policy is applied to it again (scales, viewport, the
    // Director's window size and projection), and, when the Director shows
    // this view, a frame is drawn at once.
    void resizeView(const Rect& frame);
    EglView* getView() const { return _eaglview.get(); }

    ~GLViewImpl() override;

private:
    friend struct CreateAccess;
    GLViewImpl() = default;
    RefPtr<EglView> _eaglview;  // nothing else owns it here
};

}  // namespace ge
