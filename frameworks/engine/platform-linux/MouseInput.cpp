/*
 * Turns cursor, button and wheel input into mouse events, and the left button into a touch whose
 * begin, moves and end stay paired through _touching.
 */
#include "platform-linux/MouseInput.h"

#include <vector>

#include "core/EventMouse.h"
#include "platform-linux/EglView.h"

namespace ge {

void MouseInput::moved(float x, float y) {
    _x = x;
    _y = y;
    if (!_view) return;
    // With buttons 1 and 2 held the mask is 6, and the scan stops at 1.
    int lowest = -1;
    for (int b = 0; b < 31 && lowest < 0; ++b) {
        if (_buttonsDown & (1 << b)) lowest = b;
    }
    _view->mouseEvent(static_cast<int>(EventMouse::MouseEventType::MOUSE_MOVE), x, y, lowest);
    if (_touching) _view->touchesMoved({{kTouchId, x, y}});
}

void MouseInput::button(int button, bool down) {
    if (!_view) return;
    // A button outside 0 to 30 gets no bit, which keeps the shift within int; its event is still
    // sent.
    const int bit = button >= 0 && button < 31 ? 1 << button : 0;
    _buttonsDown = down ? _buttonsDown | bit : _buttonsDown & ~bit;
    _view->mouseEvent(static_cast<int>(down ? EventMouse::MouseEventType::MOUSE_DOWN
                                            : EventMouse::MouseEventType::MOUSE_UP),
                      _x, _y, button);
    if (button != kLeftButton) return;
    const std::vector<EglView::TouchPoint> touch{{kTouchId, _x, _y}};
    // A repeated press or a stray release changes no touch.
    if (down && !_touching) {
        _touching = true;
        _view->touchesBegan(touch);
    } else if (!down && _touching) {
        _touching = false;
        _view->touchesEnded(touch);
    }
}

void MouseInput::scrolled(float stepsX, float stepsY) {
    if (!_view) return;
    _view->mouseEvent(static_cast<int>(EventMouse::MouseEventType::MOUSE_SCROLL), _x, _y, -1, stepsX, stepsY);
}

}  // namespace ge
