/*
 * Turns view-level input into what the engine consumes: touches and mouse positions are scaled by
 * the content scale factor and handed to the Director's GL view or event sink, while typed text
 * and keyboard frames go to the IMEDispatcher. Size flows the other way, from _frame and the scale
 * factor through getWidth and getHeight into the EglSurface, whose actual size comes back as _size
 * for the coordinate conversions. init has to succeed before layout does anything, because layout
 * returns early without a surface. Dispatching is synchronous, so listeners run inside these calls
 * and see the state flags as they stand at that moment.
 */
#include "platform-linux/EglView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Director.h"
#include "core/EventMouse.h"
#include "core/EventSink.h"
#include "core/FrameScope.h"
#include "core/IMEDispatcher.h"
#include "core/StringUtils.h"
#include "core/Log.h"
#include "app/TextInputControl.h"
#include "platform-linux/GLView.h"
#include "platform-linux/Screen.h"

namespace ge {

namespace {
// Height of the platform's small system font, in points: the caret sits this
// far above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;
}  // namespace

EglView* EglView::create(const Rect& frame, uint32_t pixelFormat, uint32_t depthFormat, bool preserveBackbuffer,
                         bool multiSampling, unsigned int numberOfSamples) {
    return createWith<EglView>(&EglView::init, frame, pixelFormat, depthFormat, preserveBackbuffer, multiSampling,
                               numberOfSamples);
}

// The frame and scale factor are stored first because getWidth and getHeight, which size the
// surface, are computed from them. Returning false leaves the object without a surface.
bool EglView::init(const Rect& frame, uint32_t pixelFormat, uint32_t depthFormat, bool preserveBackbuffer,
                   bool multiSampling, unsigned int numberOfSamples) {
    _frame = frame;
    _isUseUITextField = true;
    _pixelFormat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;
    _markedText.reset();
    _contentScaleFactor = Screen::getMainScreenScale();
    if (multiSampling) log("ge: multisampling is not offered by the headless surface; drawing without it");

    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EglSurface::Config config;
    // A frame smaller than one pixel, such as an empty one, still asks for a 1 x 1 surface.
    config.width = std::max(getWidth(), 1);
    config.height = std::max(getHeight(), 1);
    config.redBits = attrs.redBits;
    config.greenBits = attrs.greenBits;
    config.blueBits = attrs.blueBits;
    config.alphaBits = attrs.alphaBits;
    config.depthBits = attrs.depthBits;
    config.stencilBits = attrs.stencilBits;
    config.pixelFormat = pixelFormat;
    config.depthFormat = depthFormat;
    _renderer = EglSurface::create(config);
    if (!_renderer) {
        log("ge: OpenGL ES 2.O is required.");
        return false;
    }
    _discardFramebufferSupported = _renderer->isDiscardFramebufferSupported();
    // Kept as the fixed starting position for keyboard moves; setFrame does not change it.
    _originalRect = _frame;
    _keyboardShowNotification.reset();
    // glGetError needs a current context, which EglSurface::create has just provided. An error
    // here is logged but does not fail the creation.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d", error, "EglView::init", __LINE__);
    // Fills _size from the surface. No frame is drawn at this point, since _glView is still null.
    layoutSubviews();
    return true;
}

EglView::~EglView() = default;

// ------------------------------------------------------------------ geometry

void EglView::setFrame(const Rect& frame, bool drawNow) {
    _frame = frame;
    layout(drawNow);
}

void EglView::setContentScaleFactor(float scale) {
    // Written as a negation so that NaN is refused together with zero and negative values.
    if (!(scale > 0)) {
        log("ge: content scale factor %g refused", scale);
        return;
    }
    _contentScaleFactor = scale;
    layoutSubviews();
}

int EglView::getWidth() const {
    // The inner truncation matters when the frame is fractional: a width of 100.9 at scale 1.5
    // gives 100 * 1.5 = 150, where scaling first would give 151. The outer one drops half pixels:
    // 33 at 1.5 is 49.5, so 49.
    return static_cast<int>(std::trunc(std::trunc(_frame.size.width) * _contentScaleFactor));
}

int EglView::getHeight() const {
    return static_cast<int>(std::trunc(std::trunc(_frame.size.height) * _contentScaleFactor));
}

// Brings the surface to the size derived from _frame and the scale factor, so callers must update
// those first. A failed resize is only logged; the rest of the layout still runs.
void EglView::layout(bool drawNow) {
    if (!_renderer) return;
    if (!_renderer->resize(std::max(getWidth(), 1), std::max(getHeight(), 1))) {
        log("ge: the surface of %dx%d pixels is not complete", getWidth(), getHeight());
    }
    // Read back from the surface rather than from getWidth and getHeight, so the conversions
    // follow what the surface reports, including the minimum of 1.
    _size = Size(static_cast<float>(_renderer->getWidth()), static_cast<float>(_renderer->getHeight()));
    // Show the new size now rather than at the next tick.
    if (drawNow && _glView && directorView() == _glView) Director::getInstance()->drawScene();
}

// Scales by the ratio of surface to frame without flipping y. With a 100 x 50 frame on a 200 x 100
// surface, (25, 10) becomes (50, 20). The frame must not have a zero side, as it is the divisor.
Vec2 EglView::convertPointFromViewToSurface(const Vec2& point) const {
    const Size& bounds = _frame.size;
    return Vec2(point.x / bounds.width * _size.width, point.y / bounds.height * _size.height);
}

Rect EglView::convertRectFromViewToSurface(const Rect& rect) const {
    const Size& bounds = _frame.size;
    return Rect(rect.origin.x / bounds.width * _size.width, rect.origin.y / bounds.height * _size.height,
                rect.size.width / bounds.width * _size.width, rect.size.height / bounds.height * _size.height);
}

// ------------------------------------------------------------------- surface

void EglView::swapBuffers() {
    if (_renderer) _renderer->present();
}

std::string EglView::getDescription() const {
    char text[128];
    std::snprintf(text, sizeof text, "<EglView = %08zX | frame = %gx%g, surface = %dx%d>",
                  reinterpret_cast<size_t>(this), _frame.size.width, _frame.size.height, getWidth(), getHeight());
    return text;
}

// ------------------------------------------------------------------- touches

GLView* EglView::directorView() const { return Director::getInstance()->getOpenGLView(); }

// Common path of the four touch entry points. The whole set is dropped when the input stage cannot
// be entered or the Director has no GL view.
void EglView::handleTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) {
    // The touch is input from its first effect on: the editing it ends runs
    // the edit box's callbacks, scripts among them, inside the input stage.
    FrameScope scope(FrameStage::Input, "EglView::handleTouches");
    if (!scope.entered()) return;
    GLView* glView = directorView();
    if (!glView) return;
    // As on the phone, a touch outside the native text control being edited
    // ends the editing; the touch itself goes on to the game.
    if (phase == TouchPhase::BEGAN) {
        if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
            for (const TouchPoint& touch : touches) {
                // Compared in points, before any scaling. One touch outside is enough, so the loop
                // stops after resigning once.
                if (!control->frame().containsPoint(Vec2(touch.x, touch.y))) {
                    control->resignFirstResponder();
                    break;
                }
            }
        }
    }
    // The GL view takes at most ten touches per call: larger sets go in turns.
    for (size_t first = 0; first < touches.size(); first += kMaxTouchesPerCall) {
        intptr_t ids[kMaxTouchesPerCall] = {};
        float xs[kMaxTouchesPerCall] = {};
        float ys[kMaxTouchesPerCall] = {};
        int count = 0;
        // Fills one batch and stops at the array size: 23 touches go out as calls of 10, 10 and 3,
        // and an empty set makes no call.
        for (size_t i = first; i < touches.size() && count < kMaxTouchesPerCall; ++i, ++count) {
            ids[count] = touches[i].id;
            xs[count] = touches[i].x * _contentScaleFactor;
            ys[count] = touches[i].y * _contentScaleFactor;
        }
        switch (phase) {
            case TouchPhase::BEGAN:
                glView->handleTouchesBegin(count, ids, xs, ys);
                break;
            case TouchPhase::MOVED:
                glView->handleTouchesMove(count, ids, xs, ys);
                break;
            case TouchPhase::ENDED:
                glView->handleTouchesEnd(count, ids, xs, ys);
                break;
            case TouchPhase::CANCELLED:
                glView->handleTouchesCancel(count, ids, xs, ys);
                break;
        }
    }
}

void EglView::touchesBegan(const std::vector<TouchPoint>& touches) { handleTouches(TouchPhase::BEGAN, touches); }
void EglView::touchesMoved(const std::vector<TouchPoint>& touches) { handleTouches(TouchPhase::MOVED, touches); }
void EglView::touchesEnded(const std::vector<TouchPoint>& touches) { handleTouches(TouchPhase::ENDED, touches); }
void EglView::touchesCancelled(const std::vector<TouchPoint>& touches) {
    handleTouches(TouchPhase::CANCELLED, touches);
}

// Does nothing without both a GL view and an event sink. The type is cast unchecked, so the caller
// must pass a valid enumerator.
void EglView::mouseEvent(int type, float x, float y, int button, float scrollX, float scrollY) {
    GLView* glView = directorView();
    EventSink* sink = Director::getInstance()->getEventSink();
    if (!glView || !sink) return;
    const Rect& viewport = glView->getViewPortRect();
    EventMouse event(static_cast<EventMouse::MouseEventType>(type));
    // Points become pixels, then the viewport origin is removed and the design scale divided out.
    // With x = 100, content scale 2, viewport origin 20 and scaleX 1.5, the cursor is (200 - 20) /
    // 1.5 = 120.
    event.setCursorPosition((x * _contentScaleFactor - viewport.origin.x) / glView->getScaleX(),
                            (y * _contentScaleFactor - viewport.origin.y) / glView->getScaleY());
    event.setMouseButton(button);
    event.setScrollData(scrollX, scrollY);
    // The event lives on this stack frame, so its address is valid only during the delivery.
    sink->deliverInput(&event);
}

// ---------------------------------------------------------------- text input

bool EglView::canBecomeFirstResponder() {
    // Asking has a side effect: text still being composed is discarded, not committed.
    _markedText.reset();
    return !_isUseUITextField;
}

bool EglView::becomeFirstResponder() {
    // Must be cleared before the question below, whose answer is the inverse of this flag; in the
    // other order a first call would be refused.
    _isUseUITextField = false;
    _isFirstResponder = canBecomeFirstResponder();
    if (_isFirstResponder) showKeyboard();
    return _isFirstResponder;
}

bool EglView::resignFirstResponder() {
    // Remembered before the flags change, so the keyboard is hidden only if this view held it. The
    // flags are already updated when the hide notifications reach listeners.
    const bool was = _isFirstResponder;
    _isUseUITextField = true;
    _isFirstResponder = false;
    if (was) hideKeyboard();
    return true;
}

namespace {
// Typed text goes on only when it is well-formed UTF-8.
void dispatchTypedText(const std::string& text) {
    std::u32string characters;
    // The conversion serves only as a check; the original bytes are what is dispatched.
    if (!StringUtils::UTF8ToUTF32(text, characters)) {
        log("ge: typed text of %zu bytes is not UTF-8; refused", text.size());
        return;
    }
    IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}
}  // namespace

void EglView::insertText(const std::string& text) {
    // Direct input replaces a composition in progress: the marked text is dropped without being
    // dispatched.
    _markedText.reset();
    dispatchTypedText(text);
}

void EglView::deleteBackward() {
    _markedText.reset();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void EglView::setMarkedText(const std::string& text) {
    log("setMarkedText");
    // Only stored here; the input-method listeners get nothing until unmarkText.
    if (!_markedText || *_markedText != text) _markedText = text;
}

void EglView::unmarkText() {
    log("unmarkText");
    if (!_markedText) return;
    const std::string text = std::move(*_markedText);
    // Moving the string out leaves the optional engaged, so it is reset explicitly, and before
    // dispatching, so that listeners no longer see marked text and cannot commit it twice.
    _markedText.reset();
    dispatchTypedText(text);
}

// ------------------------------------------------------------------ keyboard

void EglView::onKeyboardNotification(KeyboardNotification kind, const Rect& beginInView, const Rect& endInView,
                                     float duration) {
    // Works on copies, because the untouched view rectangles are needed below for replaying.
    Rect begin = beginInView;
    Rect end = endInView;
    const float viewHeight = _frame.size.height;
    // Bottom-left origin, then pixels.
    for (Rect* rect : {&begin, &end}) {
        // In a view 320 high, a keyboard at y = 200 with height 120 lands at 320 - 200 - 120 = 0,
        // and one waiting below at y = 320 lands at -120.
        rect->origin.y = viewHeight - rect->origin.y - rect->size.height;
        rect->origin.x *= _contentScaleFactor;
        rect->origin.y *= _contentScaleFactor;
        rect->size.width *= _contentScaleFactor;
        rect->size.height *= _contentScaleFactor;
    }

    GLView* glView = directorView();
    const float offsetY = glView ? glView->getViewPortRect().origin.y : 0.0f;
    log("offestY = %f", offsetY);
    // A negative viewport origin means the design area starts below the surface's bottom edge, so
    // heights are measured from there. With an offset of -40, an end rectangle at y = 0 and 240
    // high stays at 0 and becomes 280 high.
    if (offsetY < 0.0f) {
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    // Design units.
    const float scaleX = glView ? glView->getScaleX() : 1.0f;
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    for (Rect* rect : {&begin, &end}) {
        rect->origin.x /= scaleX;
        rect->size.width /= scaleX;
        rect->origin.y /= scaleY;
        rect->size.height /= scaleY;
    }

    KeyboardNotificationInfo info{begin, end, duration};
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    switch (kind) {
        case KeyboardNotification::WILL_SHOW:
            // Stored unconverted, since a replay passes through the same conversion again;
            // converted values would be scaled twice.
            _keyboardShowNotification = StoredNotification{beginInView, endInView, duration};
            dispatcher->dispatchKeyboardWillShow(info);
            break;
        case KeyboardNotification::DID_SHOW:
            dispatcher->dispatchKeyboardDidShow(info);
            _caretRect = end;
            // Back to a top-left origin. With all scales at 1, a view 320 high and a keyboard 120
            // high at y = 0, the caret is at 320 - (0 + 120 + 12) = 188.
            _caretRect.origin.y = viewHeight - (end.origin.y + end.size.height + kSmallSystemFontSize);
            _caretRect.size.height = 0;
            // Set after the dispatch, so did-show listeners still read the keyboard as not shown;
            // likewise did-hide listeners still read it as shown, though the caret rectangle is
            // already empty.
            _isKeyboardShown = true;
            break;
        case KeyboardNotification::WILL_HIDE:
            dispatcher->dispatchKeyboardWillHide(info);
            break;
        case KeyboardNotification::DID_HIDE:
            _caretRect = Rect();
            dispatcher->dispatchKeyboardDidHide(info);
            _isKeyboardShown = false;
            break;
    }
}

void EglView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    GLView* glView = directorView();
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    // Design units to pixels to points: a distance of 100 with scaleY 1.5 and content scale 2
    // moves the view by 75 points.
    const float offset = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    // Starting from the original rectangle keeps repeated calls from adding up, and a distance of
    // 0 puts the view back.
    Rect frame = _originalRect;
    frame.origin.y -= offset;
    _frame = frame;  // moving the view keeps its size: no new layout
}

void EglView::doAnimationWhenAnotherEditBeClicked() {
    if (!_keyboardShowNotification) return;
    // Copied so that the references passed on do not point into the optional that the will-show
    // case reassigns. Hiding does not clear the stored notification, so it can be replayed after
    // the keyboard has gone.
    const StoredNotification stored = *_keyboardShowNotification;
    onKeyboardNotification(KeyboardNotification::WILL_SHOW, stored.begin, stored.end, stored.duration);
}

// -------------------------------------------------------- simulated keyboard

void EglView::setSimulatedKeyboard(const Rect& frame, float duration) {
    // Only stores the values; a keyboard already up is not moved and no notification is sent.
    _simulatedKeyboard = frame;
    _simulatedKeyboardDuration = duration;
}

void EglView::showKeyboard() {
    // A zero size means no keyboard is simulated. The shown flag keeps a repeated call from
    // notifying twice.
    if (_simulatedKeyboard.size.equals(Size::ZERO) || _isKeyboardShown) return;
    Rect below = _simulatedKeyboard;
    // With the origin at the top left, y equal to the view height places the keyboard just under
    // the bottom edge.
    below.origin.y = _frame.size.height;
    onKeyboardNotification(KeyboardNotification::WILL_SHOW, below, _simulatedKeyboard, _simulatedKeyboardDuration);
    onKeyboardNotification(KeyboardNotification::DID_SHOW, below, _simulatedKeyboard, _simulatedKeyboardDuration);
}

void EglView::hideKeyboard() {
    if (_simulatedKeyboard.size.equals(Size::ZERO) || !_isKeyboardShown) return;
    Rect below = _simulatedKeyboard;
    below.origin.y = _frame.size.height;
    // The reverse of showing: the slide begins at the keyboard's frame and ends below the view.
    // Both notifications are sent at once, and the duration is passed along without being waited
    // for.
    onKeyboardNotification(KeyboardNotification::WILL_HIDE, _simulatedKeyboard, below, _simulatedKeyboardDuration);
    onKeyboardNotification(KeyboardNotification::DID_HIDE, _simulatedKeyboard, below, _simulatedKeyboardDuration);
}

}  // namespace ge
