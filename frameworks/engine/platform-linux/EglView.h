#pragma once
// The platform view the game draws into: it owns the GL surface, presents
// frames, hands touches (in pixels) to the Director's GL view, is the
// keyboard's text-input client and turns keyboard notifications into
// input-method events. Its frame is in points; the surface has the frame's
// size times the content scale factor in pixels.
//
// Nothing here waits for a window system: touches, typed text and keyboard
// notifications are injected by the application shell (or a test).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "platform-linux/EglSurface.h"

namespace ge {

class GLView;

class EglView : public Ref {
public:
    // The most touches handed to the GL view in one call.
    static const int kMaxTouchesPerCall = 10;

    struct TouchPoint {
        intptr_t id;  // stable from begin to end
        float x, y;   // in the view, points, origin at the top left
    };

    enum class KeyboardNotification { WILL_SHOW, DID_SHOW, WILL_HIDE, DID_HIDE };

    // A view over the frame with its own GL surface; null when the surface
    // cannot be had (logged). The content scale factor is the main screen's.
    static EglView* create(const Rect& frame, uint32_t pixelFormat = EglSurface::kFormatRGB565,
                           uint32_t depthFormat = 0, bool preserveBackbuffer = false, bool multiSampling = false,
                           unsigned int numberOfSamples = 0);

    // --- geometry ----------------------------------------------------------
    const Rect& getFrame() const { return _frame; }
    // A new frame or scale lays the view out again; `drawNow` false leaves
    // the immediate frame of the layout to the caller.
    void setFrame(const Rect& frame, bool drawNow = true);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scale);
    // The surface size in pixels: the bounds size truncated, times the
    // content scale factor, truncated.
    int getWidth() const;
    int getHeight() const;
    // Resizes the surface to the view; when the Director shows this view a
    // frame is drawn at once so that the new size shows.
    void layoutSubviews() { layout(true); }
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // --- surface -----------------------------------------------------------
    EglSurface* getSurface() const { return _renderer.get(); }
    bool makeCurrent() { return _renderer && _renderer->makeCurrent(); }
    void swapBuffers();
    uint32_t getPixelFormat() const { return _pixelFormat; }
    uint32_t getDepthFormat() const { return _depthFormat; }
    // Backing size after the last layout.
    const Size& getSurfaceSize() const { return _size; }
    bool isMultiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }

    // The GL view that wraps this one (set by GLViewImpl).
    void setGLView(GLView* glView) { _glView = glView; }

    // --- touches (positions in points; handed on in pixels) ------------------
    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);
    // A mouse event at (x, y) in the view's points from the top left, for
    // the mouse listeners: `type` is an EventMouse::MouseEventType, `button`
    // 0 left, 1 right, 2 middle (-1 for none), the scroll in wheel steps.
    // The event's cursor is the point in the design size from the top left,
    // as a touch's, so getLocation gives GL points.
    void mouseEvent(int type, float x, float y, int button, float scrollX = 0, float scrollY = 0);

    // --- text input ----------------------------------------------------------
    // The view takes the keyboard only after becomeFirstResponder; until
    // then a platform text field is assumed to have it.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    // Text being composed by an input method; committed by unmarkText.
    void setMarkedText(const std::string& text);
    void unmarkText();
    const std::optional<std::string>& getMarkedText() const { return _markedText; }
    const Rect& getCaretRect() const { return _caretRect; }

    // --- keyboard --------------------------------------------------------------
    // A keyboard notification with the keyboard's frames in view points.
    void onKeyboardNotification(KeyboardNotification kind, const Rect& begin, const Rect& end, float duration);
    bool isKeyboardShown() const { return _isKeyboardShown; }
    // Moves the view up by the distance (design units; negative counts as 0)
    // from where it was created. Applied at once.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Runs the last will-show notification again, for a newly chosen edit box.
    void doAnimationWhenAnotherEditBeClicked();

    // --- the simulated on-screen keyboard -------------------------------------
    // Its frame when up (view points, origin at the top left) and the time it
    // takes to slide. Without a frame (the default) no notification is posted.
    void setSimulatedKeyboard(const Rect& frame, float duration);
    const Rect& getSimulatedKeyboardFrame() const { return _simulatedKeyboard; }
    // Slides the keyboard in from below the view (will-show, did-show), or
    // out (will-hide, did-hide); nothing when it is already there or gone.
    // Taking or leaving the first responder shows or hides it.
    void showKeyboard();
    void hideKeyboard();

    std::string getDescription() const;
    ~EglView() override;

private:
    friend struct CreateAccess;
    EglView() = default;
    bool init(const Rect& frame, uint32_t pixelFormat, uint32_t depthFormat, bool preserveBackbuffer,
              bool multiSampling, unsigned int numberOfSamples);
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };
    void handleTouches(TouchPhase phase, const std::vector<TouchPoint>& touches);
    GLView* directorView() const;
    void layout(bool drawNow);

    struct StoredNotification {
        Rect begin;
        Rect end;
        float duration;
    };

    RefPtr<EglSurface> _renderer;
    GLView* _glView = nullptr;  // not retained: it holds this view
    uint32_t _pixelFormat = EglSurface::kFormatRGB565;
    uint32_t _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _isUseUITextField = true;
    bool _isFirstResponder = false;
    std::optional<std::string> _markedText;
    Rect _caretRect;
    Rect _originalRect;
    Rect _frame;
    float _contentScaleFactor = 1.0f;
    std::optional<StoredNotification> _keyboardShowNotification;
    bool _isKeyboardShown = false;
    bool _multiSampling = false;
    Rect _simulatedKeyboard;
    float _simulatedKeyboardDuration = 0.25f;
};

}  // namespace ge
