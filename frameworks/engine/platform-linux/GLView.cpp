/*
 * Maps between screen pixels and the game's design coordinates, and turns raw finger input into
 * touch events. The screen size, design size and policy give two scales and a viewport rectangle,
 * which drawing, scissoring and touch positions all use. Touches live in a table shared by all
 * views: beginning takes a slot, moving updates it, and ending or cancelling frees it. Nothing
 * locks that table, so touch calls belong on one thread.
 */
#include "platform-linux/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Director.h"
#include "core/EventSink.h"
#include "core/Log.h"
#include "core/Touch.h"

namespace ge {

namespace {

GLContextAttrs g_glContextAttrs = {5, 6, 5, 0, 16, 0};

// The live touches, shared by every GL view. A slot owns its touch's
// reference while the finger is down.
Touch* g_touches[GLView::MAX_TOUCHES] = {};
// Bit i is set while slot i is taken. The bits, g_touches and the id map describe the same fingers
// and must change together.
uint32_t g_indexBitsUsed = 0;
std::map<intptr_t, int> g_touchIdToIndex;

// Takes the lowest free slot: with bits 101 in use it returns 1 and leaves 111. One 32-bit word
// holds the flags, so MAX_TOUCHES cannot exceed 32. The result is -1 when every slot is taken.
int takeUnusedIndex() {
    for (int i = 0; i < GLView::MAX_TOUCHES; ++i) {
        const uint32_t bit = 1u << i;
        if (!(g_indexBitsUsed & bit)) {
            g_indexBitsUsed |= bit;
            return i;
        }
    }
    return -1;
}

void freeIndex(int index) { g_indexBitsUsed &= ~(1u << index); }

void dispatchTouchEvent(EventTouch* event) {
    // With no sink the event is dropped, but the callers' slot bookkeeping still takes place.
    if (EventSink* sink = Director::getInstance()->getEventSink()) sink->deliverInput(event);
}

}  // namespace

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) { g_glContextAttrs = glContextAttrs; }

GLContextAttrs GLView::getGLContextAttrs() { return g_glContextAttrs; }

void GLView::pollInputEvents() { pollEvents(); }

// Replaces any design size set before and leaves the scales and viewport alone. They are worked
// out in applyResolutionPolicy, so a design size has to be set after this.
void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
}

// --- resolution ------------------------------------------------------------------------

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) return;
    const int policy = static_cast<int>(resolutionPolicy);
    // Relies on STRETCH being the lowest value and UNSET the highest; a policy added outside that
    // range would be refused.
    if (policy < static_cast<int>(ResolutionPolicy::STRETCH) || policy > static_cast<int>(ResolutionPolicy::UNSET)) {
        log("ge: GLView::setDesignResolutionSize: unknown resolution policy %d", policy);
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    applyResolutionPolicy();
}

// Works out the scales and the centred viewport, then updates the Director. With a 1200x600 screen
// and an 800x600 design the scales start at 1.5 and 1, and the cases below go on from there.
void GLView::applyResolutionPolicy() {
    // Written as a negated test so that NaN sizes are turned away along with zero and negative
    // ones. The divisions below need sizes above zero.
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0)) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        // The larger scale fills the screen and crops the design: 1.5 gives a 1200x900 viewport at
        // y -150.
        case ResolutionPolicy::COVER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        // The smaller scale shows the whole design with borders: 1 gives an 800x600 viewport at x
        // 200.
        case ResolutionPolicy::FIT:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::UNSET:
            // No policy keeps the two scales apart, but a window resized
            // while the game runs keeps its design's aspect: the whole
            // design shows, with borders on one axis, not a squashed one.
            if (_frameResized) _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        // Keeps the design height and overwrites the stored width: 1200 / 1 makes it 1200.
        case ResolutionPolicy::KEEP_HEIGHT:
            _scaleX = _scaleY;
            // Rounded up so that the design covers the whole screen width; the viewport may then
            // be slightly wider than the screen and start just left of 0.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        // Keeps the design width and overwrites the stored height: 600 / 1.5 makes it 400.
        case ResolutionPolicy::KEEP_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        default:
            break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    Director* director = Director::getInstance();
    // The Director holds its own copy of the design size, which must follow each change made
    // above.
    director->_winSizeInPoints = getDesignResolutionSize();
    director->createStatsLabel();
    director->setGLDefaultValues();
}

// Only COVER pushes part of the design off screen. In the 1200x600 example 800x400 of the 800x600
// design is visible, and getVisibleOrigin gives (0, 100), half of the hidden height.
Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

// Design units are scaled to pixels and shifted by the viewport's origin. The casts cut fractions
// off towards zero.
void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
               static_cast<GLsizei>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

// Asks GL itself, so the view's context must be current.
bool GLView::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

// Reverses setScissorInPoints, without the fractions lost there: at scale 1.5 and origin 0, an x
// of 10.5 is stored as pixel 15 and comes back as 10.
Rect GLView::getScissorRect() const {
    GLfloat box[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

// --- touches ---------------------------------------------------------------------------

std::vector<Touch*> GLView::getAllTouches() const {
    // The pointers are borrowed: no reference is added, so a caller that keeps a touch beyond its
    // end must retain it.
    std::vector<Touch*> touches;
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        if (g_indexBitsUsed & (1u << i)) touches.push_back(g_touches[i]);
    }
    return touches;
}

// Gives each new finger a slot and sends all of them in one BEGAN event.
void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        // A finger that is already down keeps its slot and is not reported again.
        if (g_touchIdToIndex.count(id)) continue;

        const int unusedIndex = takeUnusedIndex();
        if (unusedIndex == -1) {
            log("The touches is more than MAX_TOUCHES, unusedIndex = %d", unusedIndex);
            // Fingers beyond the limit get no map entry, so their later moves and ends are logged
            // and skipped.
            continue;
        }
        Touch* touch = g_touches[unusedIndex] = new Touch();
        // Screen pixels become design coordinates: with the COVER example, pixel (300, 150) gives
        // (300 - 0) / 1.5 = 200 and (150 + 150) / 1.5 = 200.
        touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdToIndex.emplace(id, unusedIndex);
        touchEvent._touches.push_back(touch);
    }

    if (touchEvent._touches.empty()) {
        log("touchesBegan: size = 0");
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        auto found = g_touchIdToIndex.find(id);
        if (found == g_touchIdToIndex.end()) {
            log("if the index doesn't exist, it is an error");
            continue;
        }
        Touch* touch = g_touches[found->second];
        if (!touch) {
            log("Moving touches with id: %ld error", static_cast<long>(id));
            return;
        }
        // The same Touch object is updated in place, so a listener sees one pointer for a finger
        // from beginning to end.
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent._touches.push_back(touch);
    }

    if (touchEvent._touches.empty()) {
        log("touchesMoved: size = 0");
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(&touchEvent);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

// Shared by ending and cancelling, which differ only in the event code. Slots are freed before the
// event goes out, so getAllTouches called by a listener no longer includes these touches.
void GLView::handleTouchesEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                      float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        auto found = g_touchIdToIndex.find(id);
        if (found == g_touchIdToIndex.end()) {
            log("if the index doesn't exist, it is an error");
            continue;
        }
        const int index = found->second;
        Touch* touch = g_touches[index];
        if (!touch) {
            log("Ending touches with id: %ld error", static_cast<long>(id));
            return;
        }
        // The final position is recorded first, so listeners see where the finger left the screen.
        touch->setTouchInfo(index, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent._touches.push_back(touch);
        g_touches[index] = nullptr;
        freeIndex(index);
        g_touchIdToIndex.erase(found);
    }

    if (touchEvent._touches.empty()) {
        log("touchesEnded or touchesCancel: size = 0");
        return;
    }
    touchEvent.setEventCode(eventCode);
    dispatchTouchEvent(&touchEvent);
    // The slots' references; a listener that retained a touch keeps it.
    for (Touch* touch : touchEvent._touches) touch->release();
}

// Ends every live touch without needing ids or positions, so each is reported where it was last
// seen. With no touches down it returns silently.
void GLView::cancelAllTouches() {
    EventTouch touchEvent;
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        if (!(g_indexBitsUsed & (1u << i))) continue;
        if (g_touches[i]) touchEvent._touches.push_back(g_touches[i]);
        g_touches[i] = nullptr;
        freeIndex(i);
    }
    // Later input for the old ids is then treated as unknown until the finger begins again.
    g_touchIdToIndex.clear();
    if (touchEvent._touches.empty()) return;

    touchEvent.setEventCode(EventTouch::EventCode::CANCELLED);
    dispatchTouchEvent(&touchEvent);
    // Released only after delivery, because the event holds plain pointers to the touches.
    for (Touch* touch : touchEvent._touches) touch->release();
}

}  // namespace ge
