#pragma once
// The platform-neutral half of the drawing surface: the frame size in
// pixels, the design resolution that game coordinates use, the policy that
// maps one onto the other and the resulting scales and viewport. It also
// keeps the process-wide table of live touches: the platform view hands it
// raw touches in pixels and it dispatches touch events in design units.
#include <cstdint>
#include <string>
#include <vector>

#include "core/EventTouch.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

class Touch;

enum class ResolutionPolicy : int {
    // Each axis scaled on its own; the design area fills the frame.
    STRETCH = 0,
    // One scale, the larger: the design area covers the frame and is cut on one axis.
    COVER = 1,
    // One scale, the smaller: the whole design area shows, with borders on one axis.
    FIT = 2,
    // Height kept; the design width follows the frame's aspect.
    KEEP_HEIGHT = 3,
    // Width kept; the design height follows the frame's aspect.
    KEEP_WIDTH = 4,
    // No policy set yet: the frame's first size is the design size, and
    // a later frame keeps its aspect as FIT does.
    UNSET = 5,
};

// Colour, depth and stencil bits the surface is created with.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

class GLView : public Ref {
public:
    // Most live touches at once.
    static const int MAX_TOUCHES = 15;

    ~GLView() override;

    // Read by the platform view before the surface is created.
    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents();
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Also resets the design size to the frame size; nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform's native view; none here.
    virtual void* getEAGLView() const { return nullptr; }

    // The part of the design area that shows on the frame.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when width or height is 0; a policy that is none of the
    // codes above is refused with a log line.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Viewport and scissor boxes given in design units.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }
    const std::string& getViewName() const { return _viewName; }

    // Raw touches: platform ids (stable per finger from begin to end) and
    // positions in surface pixels with the origin at the top left.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // Cancels every live touch in one CANCELLED event. The platform calls it
    // when the application leaves the foreground: a touch whose end never
    // arrives would otherwise hold its slot for good.
    void cancelAllTouches();

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // The live touches in slot order.
    std::vector<Touch*> getAllTouches() const;

protected:
    GLView();

    void applyResolutionPolicy();
    void handleTouchesEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
    // The frame changed after the start (a resized window).
    bool _frameResized = false;
};

}  // namespace ge
