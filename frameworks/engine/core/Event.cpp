/*
 * Builds the input and notification events and keeps the pointer positions behind mouse events and
 * touches. Each constructor hands its fixed type code to `Event`, so that code always matches the
 * concrete class built here. Positions are stored as given, in view coordinates, and pass through
 * the Director's `convertToGL` only when a location getter asks for them.
 */
#include "core/Event.h"

#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Touch.h"

namespace ge {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

EventKeyboard::EventKeyboard(int keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

// The parameters name the widget losing focus first, while the members hold the gaining one first.
EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

// Reserves all 15 slots at once, so filling the batch up to `MAX_TOUCHES` never reallocates.
EventTouch::EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

// --- mouse -------------------------------------------------------------------

EventMouse::EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    // Must run before `_point` is overwritten, or the previous position would be lost.
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 EventMouse::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 EventMouse::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

Vec2 EventMouse::getDelta() const { return getLocation() - getPreviousLocation(); }

// --- touch -------------------------------------------------------------------

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        // The first report has no earlier position, so previous is set equal to current and the
        // delta is zero. A first call with (10, 20) followed by one with (13, 20) leaves start and
        // previous at (10, 20) and current at (13, 20).
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

}  // namespace ge
